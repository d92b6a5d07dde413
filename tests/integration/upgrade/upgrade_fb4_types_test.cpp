// vantiro-update upgrade on Firebird 4 for its new types (INT128, DECFLOAT,
// NUMERIC of more than 18 digits, TIME and TIMESTAMP WITH TIME ZONE): each
// older database with rows converges to the newer script, through ALTER ...
// TYPE where the server takes the change and through a copy where it refuses
// it, every kept row unchanged or cast (compared as the server's text, which
// the connection's legacy binding would round). On Firebird 3 a script with
// these types is refused with an error that names them.
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

struct TCase {
    const char* Name;
    const char* Older;  // schema and rows
    const char* Newer;  // the script upgraded to
    bool Converges = true;
};

const TCase kCases[] = {
    // New columns, domains, tables and routines of every new type.
    {"created",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));
INSERT INTO A VALUES (1, 'um');
INSERT INTO A VALUES (2, NULL);
)",
     R"(CREATE DOMAIN D_VALOR AS DECFLOAT(16) DEFAULT 1.5E0 CHECK (VALUE <> 0);
CREATE DOMAIN D_INSTANTE AS TIMESTAMP WITH TIME ZONE DEFAULT TIMESTAMP '2020-01-01 10:00 America/Sao_Paulo';
CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), G INT128 DEFAULT 170141183460469231731687303715884105727,
  V D_VALOR, M NUMERIC(38,4) DEFAULT 0, I D_INSTANTE, H TIME WITH TIME ZONE DEFAULT TIME '10:00 +03:00',
  L TIMESTAMP WITHOUT TIME ZONE, DF DECFLOAT);
CREATE TABLE B (K INT128 NOT NULL PRIMARY KEY, Q DECIMAL(25,6) CHECK (Q >= 0));
SET TERM ^ ;
CREATE PROCEDURE P (A INT128, B TIMESTAMP WITH TIME ZONE, C DECFLOAT(16) = 2.5E0) RETURNS (R NUMERIC(38,2)) AS
DECLARE VARIABLE X DECFLOAT(34);
BEGIN X = C; R = A + X; SUSPEND; END^
CREATE FUNCTION F (A NUMERIC(30,2)) RETURNS DECFLOAT AS BEGIN RETURN A * 2; END^
SET TERM ; ^
)"},
    // Changes the server makes in place (ALTER ... TYPE).
    {"altered_in_place",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, I INTEGER, B BIGINT, N NUMERIC(18,4), D DOUBLE PRECISION,
  F DECFLOAT(16), G INT128, M NUMERIC(38,4), T TIMESTAMP WITH TIME ZONE);
INSERT INTO A VALUES (1, 2147483647, 9223372036854775807, 12345678901234.5678, 1.5, 1.25,
  170141183460469231731687303715884105727, 1234567890123456789012345678.1234,
  TIMESTAMP '2020-01-01 10:00 America/Sao_Paulo');
INSERT INTO A VALUES (2, -5, -7, -0.0001, -2.75, -3, -1, -0.5, TIMESTAMP '1999-12-31 23:59:59.9999 +05:30');
INSERT INTO A VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, I INT128, B NUMERIC(38,2), N NUMERIC(30,4), D DECFLOAT(34),
  F DECFLOAT(34), G VARCHAR(50), M NUMERIC(25,2), T TIME WITH TIME ZONE);
)"},
    // Changes the server refuses: copies through a temporary column, the
    // values cast.
    {"copied",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, G INT128, F DECFLOAT(34), T TIMESTAMP, Z TIME WITH TIME ZONE,
  M NUMERIC(38,4), S VARCHAR(40), D DATE, W TIMESTAMP WITH TIME ZONE, E DECFLOAT(34));
INSERT INTO A VALUES (1, 9223372036854775807, 12.345, TIMESTAMP '2020-01-01 10:00', TIME '10:00 America/Sao_Paulo',
  2147483647.4, '1.5E3', DATE '2021-06-30', TIMESTAMP '2020-01-01 10:00 Europe/Berlin', 1.25);
INSERT INTO A VALUES (2, -1, -0.005, TIMESTAMP '1999-12-31 23:59:59', TIME '23:00 +03:00', -7, '-42', DATE '2000-02-29',
  TIMESTAMP '2021-03-28 02:30 UTC', -1E10);
INSERT INTO A VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, G BIGINT, F NUMERIC(18,2), T TIMESTAMP WITH TIME ZONE, Z TIME,
  M INTEGER, S DECFLOAT(34), D TIMESTAMP WITH TIME ZONE, W TIMESTAMP, E DOUBLE PRECISION);
)"},
    // Defaults and checks with the new literals, changed and removed.
    {"defaults_and_checks",
     R"(CREATE DOMAIN D_V AS DECFLOAT DEFAULT 1.5E0;
CREATE TABLE A (ID INTEGER NOT NULL, V DECFLOAT DEFAULT 1.5E0,
  T TIMESTAMP WITH TIME ZONE DEFAULT TIMESTAMP '2020-01-01 10:00 America/Sao_Paulo',
  G INT128 CHECK (G > 0), X D_V, H TIME WITH TIME ZONE DEFAULT TIME '10:00 UTC');
INSERT INTO A (ID, V, G) VALUES (1, 3.25, 7);
)",
     R"(CREATE DOMAIN D_V AS DECFLOAT DEFAULT 2.5E0 CHECK (VALUE > -1E6);
CREATE TABLE A (ID INTEGER NOT NULL, V DECFLOAT DEFAULT 2.5E-3,
  T TIMESTAMP WITH TIME ZONE DEFAULT TIMESTAMP '2021-06-30 12:00 Europe/Lisbon',
  G INT128 CHECK (G > -170141183460469231731687303715884105727), X D_V, H TIME WITH TIME ZONE);
)"},
    // A domain of a new type widened in place, one narrowed through a copy of
    // every column on it, and columns moved between a new and an old type.
    {"domains",
     R"(CREATE DOMAIN D_N AS NUMERIC(18,2);
CREATE DOMAIN D_F AS DECFLOAT(34);
CREATE TABLE A (ID INTEGER NOT NULL, N D_N, F D_F, F2 D_F, O INT128, P NUMERIC(19,2));
INSERT INTO A VALUES (1, 1234567890123456.78, 1.5, 2.25, 42, 99.99);
INSERT INTO A VALUES (2, -0.01, -1E15, NULL, NULL, -1);
)",
     R"(CREATE DOMAIN D_N AS NUMERIC(38,2);
CREATE DOMAIN D_F AS DECFLOAT(16);
CREATE TABLE A (ID INTEGER NOT NULL, N D_N, F D_F, F2 D_F, O BIGINT, P NUMERIC(18,2));
)"},
    // New-type columns and a table of them dropped.
    {"dropped",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, G INT128, T TIME WITH TIME ZONE, K VARCHAR(5));
CREATE TABLE B (X DECFLOAT(16), Y TIMESTAMP WITH TIME ZONE);
INSERT INTO A VALUES (1, 5, TIME '10:00 UTC', 'k');
INSERT INTO B VALUES (1.5, TIMESTAMP '2020-01-01 10:00 UTC');
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, K VARCHAR(5));
)"},
    // A value that does not fit the copy's type: the copy fails as a whole and
    // is undone, the column and its rows stay as they were.
    {"copy_that_does_not_fit",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, G INT128);
INSERT INTO A VALUES (1, 170141183460469231731687303715884105727);
INSERT INTO A VALUES (2, 3);
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, G BIGINT);
)",
     false},
};

class UpgradeFb4Types : public ::testing::TestWithParam<TCase> {};

TEST_P(UpgradeFb4Types, ConvergesFromADatabaseWithRows) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() < 4) GTEST_SKIP() << "Firebird 4's types";
    const TCase& c = GetParam();
    const convergence::TUpgrade u =
        convergence::CheckUpgrade(std::string("fb4t_") + c.Name, std::string("SET SQL DIALECT 3;\n") + c.Older,
                                  std::string("SET SQL DIALECT 3;\n") + c.Newer, c.Converges);
    if (!c.Converges) {
        EXPECT_NE(u.Log.find("A.G: 1 rows (values that do not fit BIGINT)"), std::string::npos) << u.Log;
    }
}

INSTANTIATE_TEST_SUITE_P(Firebird4Types, UpgradeFb4Types, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The upgrade's own script, run by isql, converges as the program's run does.
TEST(UpgradeFb4Types, IsqlRunsTheUpgradeScript) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() < 4) GTEST_SKIP() << "Firebird 4's types";
    for (const TCase& c : kCases)
        if (std::string(c.Name) == "copied" || std::string(c.Name) == "altered_in_place")
            convergence::CheckIsqlUpgrade(std::string("fb4t_isql_") + c.Name,
                                          std::string("SET SQL DIALECT 3;\n") + c.Older,
                                          std::string("SET SQL DIALECT 3;\n") + c.Newer);
}

// The data check counts, on the server, the rows whose values do not fit
// the narrower type (the connection never reads the values themselves).
TEST(UpgradeFb4Types, DataCheckCountsTheRowsThatDoNotFit) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() < 4) GTEST_SKIP() << "Firebird 4's types";
    fb_script_db::TScriptDb db(env, "fb4t_check",
                               "SET SQL DIALECT 3;\n"
                               "CREATE TABLE A (ID INTEGER NOT NULL, G INT128, F DECFLOAT(34), N NUMERIC(38,4));\n"
                               "INSERT INTO A VALUES (1, 170141183460469231731687303715884105727, 1E20, 12.3456);\n"
                               "INSERT INTO A VALUES (2, -170141183460469231731687303715884105727, -1E19, 1.5);\n"
                               "INSERT INTO A VALUES (3, 3, 1.5, 1);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp(
        "fb4t_check_newer",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, G BIGINT, F BIGINT, N NUMERIC(18,2));\n");
    const std::string log = convergence::TempFile("fb4t_check", ".log");
    const auto run = convergence::RunCli(
        env, "upgrade --check --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    EXPECT_EQ(run.Exit, 1) << run.Out << run.Err;
    for (const char* counted :
         {"A.G: 2 rows (values that do not fit BIGINT)", "A.F: 2 rows (values that do not fit BIGINT)",
          "A.N: 1 rows (values that do not fit NUMERIC(18,2))"})
        EXPECT_NE(run.Out.find(std::string("check: ") + counted), std::string::npos) << counted << "\n" << run.Out;
}

// The copies are the ones the server refuses in place; the rest are ALTER
// ... TYPE.
TEST(UpgradeFb4Types, CopiesOnlyWhatTheServerRefusesInPlace) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() < 4) GTEST_SKIP() << "Firebird 4's types";
    fb_script_db::TScriptDb db(env, "fb4t_which",
                               "SET SQL DIALECT 3;\nCREATE TABLE A (I INTEGER, G INT128, T TIMESTAMP);\n"
                               "INSERT INTO A VALUES (1, 2, TIMESTAMP '2020-01-01 10:00');\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp(
        "fb4t_which_newer", "SET SQL DIALECT 3;\nCREATE TABLE A (I INT128, G BIGINT, T TIMESTAMP WITH TIME ZONE);\n");
    const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_NE(diff.Out.find("ALTER TABLE A ALTER COLUMN I TYPE INT128"), std::string::npos) << diff.Out;
    EXPECT_NE(diff.Out.find("ALTER TABLE A ADD IBC$N_G BIGINT"), std::string::npos) << diff.Out;
    EXPECT_NE(diff.Out.find("UPDATE A SET IBC$N_T = CAST(T AS TIMESTAMP WITH TIME ZONE)"), std::string::npos)
        << diff.Out;
    EXPECT_EQ(diff.Out.find("IBC$N_I"), std::string::npos) << diff.Out;
}

// Firebird 3 has none of the types: the script is refused before anything
// is compared or changed, with an error that names the type and its line.
TEST(UpgradeFb4Types, Firebird3RefusesTheScript) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() != 3) GTEST_SKIP() << "Firebird 3 has no such types";
    fb_script_db::TScriptDb db(
        env, "fb4t_on_fb3", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER);\nINSERT INTO A VALUES (1);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script =
        convergence::WriteTemp("fb4t_on_fb3_newer", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER,\n  G INT128);\n");
    const std::string log = convergence::TempFile("fb4t_on_fb3", ".log");
    const auto run = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    EXPECT_EQ(run.Exit, 2) << run.Out << run.Err;
    EXPECT_NE(run.Err.find(":3:"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("the type INT128 needs Firebird 4 or later; the script is read for Firebird 3"),
              std::string::npos)
        << run.Err;
    const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
    EXPECT_EQ(diff.Exit, 2) << diff.Out << diff.Err;
    // Nothing changed: the table has its one column and its row.
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'A'"), "1");
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM A"), "1");
}

}  // namespace
