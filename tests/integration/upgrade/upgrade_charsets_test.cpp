// Character sets and collations through vantiro-update upgrade on the real
// server, each from a database with rows: new columns, domains and procedure
// parameters get the character set and collation the script gives them, a
// changed one of an existing column or domain is made, and the system tables
// then equal those of a database made from the script (character sets and
// collations compared) with every kept row unchanged. A change the run is not
// allowed to make is named by the check after it, and the run fails.
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

struct TCase {
    const char* Name;
    const char* Older;  // schema and rows
    const char* Newer;  // the script upgraded to
};

#define DB "SET NAMES WIN1252;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET WIN1252;\nSET SQL DIALECT 3;\n"

const TCase kCases[] = {
    {"new_columns",
     DB "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nINSERT INTO A VALUES (1, 'a\xe7\xe3o');\n"
        "INSERT INTO A VALUES (2, NULL);\n",
     DB "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), U VARCHAR(10) CHARACTER SET UTF8,\n"
        "  O CHAR(8) CHARACTER SET OCTETS, K VARCHAR(10) COLLATE PXW_INTL,\n"
        "  UK VARCHAR(12) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI, T BLOB SUB_TYPE TEXT CHARACTER SET UTF8,\n"
        "  W VARCHAR(10) CHARACTER SET WIN1252);\n"},
    {"new_table", DB "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\n",
     DB "CREATE TABLE A (ID INTEGER NOT NULL);\n"
        "CREATE TABLE B (U VARCHAR(10) CHARACTER SET UTF8, O VARCHAR(4) CHARACTER SET OCTETS,\n"
        "  K CHAR(3) COLLATE PXW_SWEDFIN);\n"},
    {"new_domains", DB "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\n",
     DB "CREATE DOMAIN DU AS VARCHAR(10) CHARACTER SET UTF8;\nCREATE DOMAIN DOC AS CHAR(16) CHARACTER SET OCTETS;\n"
        "CREATE DOMAIN DK AS VARCHAR(10) COLLATE PXW_INTL;\n"
        "CREATE DOMAIN DUK AS VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI;\n"
        "CREATE TABLE A (ID INTEGER NOT NULL, U DU, O DOC, K DK, UK DUK);\n"},
    {"new_procedure_parameters", DB "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\n",
     DB "CREATE TABLE A (ID INTEGER NOT NULL);\nSET TERM ^ ;\n"
        "CREATE PROCEDURE P (U VARCHAR(10) CHARACTER SET UTF8, O CHAR(4) CHARACTER SET OCTETS,\n"
        "  K VARCHAR(10) COLLATE PXW_INTL) RETURNS (R VARCHAR(20) CHARACTER SET UTF8) AS\n"
        "BEGIN R = U; SUSPEND; END^\n"
        "CREATE FUNCTION F (S VARCHAR(10) CHARACTER SET UTF8, K VARCHAR(10) COLLATE PXW_INTL)\n"
        "  RETURNS VARCHAR(10) CHARACTER SET UTF8 AS\nBEGIN RETURN S; END^\n"
        "CREATE FUNCTION G (K VARCHAR(10)) RETURNS VARCHAR(10) COLLATE PXW_SWEDFIN AS\nBEGIN RETURN K; END^\n"
        "SET TERM ; ^\n"},
    {"procedure_parameter_changes",
     DB "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\nSET TERM ^ ;\n"
        "CREATE PROCEDURE P (U VARCHAR(10), K VARCHAR(10) COLLATE PXW_INTL) RETURNS (R VARCHAR(20)) AS\n"
        "BEGIN R = U; SUSPEND; END^\nSET TERM ; ^\n",
     DB "CREATE TABLE A (ID INTEGER NOT NULL);\nSET TERM ^ ;\n"
        "CREATE PROCEDURE P (U VARCHAR(10) CHARACTER SET UTF8, K VARCHAR(10)) RETURNS (R VARCHAR(20) COLLATE PXW_INTL) "
        "AS\nBEGIN R = U; SUSPEND; END^\nSET TERM ; ^\n"},
    {"column_collation_changes",
     DB "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M VARCHAR(10) COLLATE PXW_INTL, L CHAR(4));\n"
        "INSERT INTO A VALUES (1, 'a\xe7\xe3o', '\xc9"
        "bano', 'x');\nINSERT INTO A VALUES (2, NULL, 'z', NULL);\n",
     DB "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) COLLATE PXW_INTL, M VARCHAR(10),\n"
        "  L CHAR(4) COLLATE PXW_SWEDFIN);\n"},
    {"column_charset_changes",
     DB "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), U VARCHAR(10) CHARACTER SET UTF8);\n"
        "CREATE INDEX A_N ON A (N);\n"
        "INSERT INTO A VALUES (1, 'a\xe7\xe3o', 'p\xeas');\nINSERT INTO A VALUES (2, NULL, NULL);\n",
     DB "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) CHARACTER SET UTF8, U VARCHAR(10));\n"
        "CREATE INDEX A_N ON A (N);\n"},
    {"domain_collation_changes",
     DB "CREATE DOMAIN DK AS VARCHAR(10) COLLATE PXW_INTL;\nCREATE DOMAIN DN AS VARCHAR(10);\n"
        "CREATE TABLE A (ID INTEGER NOT NULL, K DK, N DN);\n"
        "INSERT INTO A VALUES (1, 'a\xe7\xe3o', '\xc9"
        "bano');\nINSERT INTO A VALUES (2, NULL, NULL);\n",
     DB "CREATE DOMAIN DK AS VARCHAR(10) COLLATE PXW_SWEDFIN;\nCREATE DOMAIN DN AS VARCHAR(10) COLLATE PXW_INTL;\n"
        "CREATE TABLE A (ID INTEGER NOT NULL, K DK, N DN);\n"},
    {"domain_charset_changes",
     DB "CREATE DOMAIN DU AS VARCHAR(10);\nCREATE TABLE A (ID INTEGER NOT NULL, U DU);\n"
        "INSERT INTO A VALUES (1, 'a\xe7\xe3o');\nINSERT INTO A VALUES (2, NULL);\n",
     DB "CREATE DOMAIN DU AS VARCHAR(10) CHARACTER SET UTF8;\nCREATE TABLE A (ID INTEGER NOT NULL, U DU);\n"},
};

class UpgradeCharsets : public ::testing::TestWithParam<TCase> {};

TEST_P(UpgradeCharsets, ConvergeWithTheRowsKept) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const TCase& c = GetParam();
    const auto u = convergence::CheckUpgrade(std::string("upg_cs_") + c.Name, c.Older, c.Newer);
    EXPECT_EQ(u.Run.Err.find("still differs"), std::string::npos) << u.Run.Err;
}

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeCharsets, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// A collation change needs a copy, which --no-conversion leaves out: the check
// after the run names the column and what differs, and the run fails with the
// schema and the rows as they were.
TEST(UpgradeCharsetsLeftOut, AreNamedAndTheRunFails) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const auto u = convergence::CheckUpgrade(
        "upg_cs_left_out",
        DB
        "CREATE DOMAIN DK AS VARCHAR(10) COLLATE PXW_INTL;\n"
        "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), K DK);\nINSERT INTO A VALUES (1, 'a\xe7\xe3o', 'b');\n",
        DB
        "CREATE DOMAIN DK AS VARCHAR(10) COLLATE PXW_SWEDFIN;\n"
        "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) COLLATE PXW_INTL, K DK);\n",
        false, "--no-conversion");
    EXPECT_NE(u.Run.Out.find(", not verified;"), std::string::npos) << u.Run.Out;
    EXPECT_NE(u.Run.Err.find("still differs after the upgrade: table A column N: collation differs (script: PXW_INTL, "
                             "database: none)"),
              std::string::npos)
        << u.Run.Err;
    EXPECT_NE(u.Run.Err.find("still differs after the upgrade: domain DK: collation differs (script: PXW_SWEDFIN, "
                             "database: PXW_INTL)"),
              std::string::npos)
        << u.Run.Err;
}

// A character-set change whose values do not convert: the copy fails as a
// whole and its group is undone; the check names the column, the run fails,
// and the schema and every row are as they were.
TEST(UpgradeCharsetsRefused, ValuesThatDoNotConvertChangeNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const auto u = convergence::CheckUpgrade(
        "upg_cs_no_fit",
        DB
        "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nINSERT INTO A VALUES (1, 'a\xe7\xe3o');\n"
        "INSERT INTO A VALUES (2, 'plain');\n",
        DB "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) CHARACTER SET ASCII);\n", false);
    EXPECT_NE(u.Log.find("< Undo >: "), std::string::npos) << u.Log;
    EXPECT_NE(u.Run.Err.find("still differs after the upgrade: table A column N: character set differs (script: "
                             "ASCII, database: WIN1252)"),
              std::string::npos)
        << u.Run.Err;
}

// The database's default character set: a script that states another one
// (CREATE DATABASE ... DEFAULT CHARACTER SET) makes it the database's, and
// every column without one of its own takes it, by the program and by isql;
// SET NAMES alone names the client's and changes nothing. Values that do not
// convert are counted first, and the run changes nothing.
TEST(UpgradeDefaultCharset, TheScriptsDefaultBecomesTheDatabases) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string older =
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), T BLOB SUB_TYPE TEXT);\n"
        "INSERT INTO A VALUES (1, 'abc', 'texto');\nINSERT INTO A VALUES (2, NULL, NULL);\n";
    const std::string table = "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), T BLOB SUB_TYPE TEXT, M CHAR(2));\n";
    struct {
        const char* what;
        std::string newer;
        const char* databaseDefault;  // after the upgrade
    } cases[] = {
        {"stated", "SET SQL DIALECT 3;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET WIN1252;\n" + table, "WIN1252"},
        {"SET NAMES only", "SET SQL DIALECT 3;\nSET NAMES WIN1252;\n" + table, "NONE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto u = convergence::CheckUpgrade("upg_default_cs", older, c.newer);
        EXPECT_EQ(u.Script.find("ALTER DATABASE SET DEFAULT CHARACTER SET") != std::string::npos,
                  std::string(c.databaseDefault) != "NONE")
            << u.Script;
        convergence::CheckIsqlUpgrade("upg_default_cs_isql", older, c.newer);
    }
    // A value NONE holds that ASCII cannot: counted, and nothing runs.
    fb_script_db::TScriptDb db(env, "upg_default_cs_refused",
                               older + "INSERT INTO A VALUES (3, 'a\xe7\xe3o', NULL);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp(
        "upg_default_cs_refused", "SET SQL DIALECT 3;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET ASCII;\n" + table);
    const auto r = convergence::RunCli(env, "upgrade --check --script '" + script + "' --database '" + db.TcpName +
                                                "' --log '" + convergence::TempFile("upg_default_cs", ".log") + "'");
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("check: A.N: at least 1 row (values that do not convert to CHARACTER SET ASCII): SELECT "
                         "COUNT(CAST(\"N\" AS VARCHAR(10) CHARACTER SET ASCII)) - COUNT(\"N\") FROM \"A\""),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Out.find("check: A.T:"), std::string::npos) << r.Out;
    EXPECT_EQ(convergence::DefaultCharSet(env, db.TcpName), "NONE");
}

}  // namespace
