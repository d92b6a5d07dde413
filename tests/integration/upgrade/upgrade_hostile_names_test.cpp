// Names that break SQL text unless they are quoted with their quotes doubled
// (the table of tests/support/hostile_names.h: embedded double and single
// quotes, a semicolon, comment marks, a reserved word, lower case, blanks and
// Windows-1252 letters). For each, a schema whose every object carries the
// name is upgraded on the real server: a table and its columns widened,
// converted through a copy, dropped and added; a domain widened and another
// converted through a new domain; constraints, an index, views, a procedure,
// a trigger, generators, an exception, a role, grants and comments created,
// changed and dropped; the data check counts first. The upgrade converges and
// every kept value stays. Where the data does not fit, the data check names the
// rows with queries the server runs, and a failed copy is undone; the engine's
// creation script of the schema builds it.
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"
#include "cp1252.h"
#include "engine/model/dbcQuoting.h"
#include "hostile_names.h"

namespace {

using convergence::Q;
using test_support::Cp1252;
using test_support::THostileName;

// A single-quoted literal, its quotes doubled.
std::string L(const std::string& text) {
    std::string r = "'";
    for (char c : text) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// Where the script's comments, literals and quoted names do not nest as a
// server reads them: a "*/" outside a comment (a comment ended early by a
// name in it) or an element left open at the end; empty when they do.
std::string UnbalancedAt(const std::string& script) {
    size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        if (c == '/' && script.compare(i, 2, "/*") == 0) {
            const size_t e = script.find("*/", i + 2);
            if (e == std::string::npos) return "unclosed comment: " + script.substr(i, 80);
            i = e + 2;
        } else if (c == '*' && script.compare(i, 2, "*/") == 0) {
            return "comment end outside a comment: " + script.substr(i > 60 ? i - 60 : 0, 120);
        } else if (c == '-' && script.compare(i, 2, "--") == 0) {
            const size_t e = script.find('\n', i);
            i = e == std::string::npos ? script.size() : e + 1;
        } else if (c == '\'' || c == '"') {
            size_t e = i + 1;
            while (true) {
                e = script.find(c, e);
                if (e == std::string::npos) return "unclosed quote: " + script.substr(i, 80);
                if (e + 1 < script.size() && script[e + 1] == c) {
                    e += 2;
                    continue;
                }
                break;
            }
            i = e + 1;
        } else {
            ++i;
        }
    }
    return "";
}

// The names of the objects of one schema, all derived from one hostile name,
// as quoted identifiers.
struct TSchemaNames {
    std::string S, T, C, K, X, N, M, D, J, U, I, P, F, FK, CK, G, H, V, W, R, Y, E, Tr, O;
    explicit TSchemaNames(const std::string& s)
        : S(s),
          T(Q(s)),
          C(Q(s)),
          K(Q(s + "K")),
          X(Q(s + "X")),
          N(Q(s + "N")),
          M(Q(s + "M")),
          D(Q(s + "D")),
          J(Q(s + "J")),
          U(Q(s + "U")),
          I(Q(s + "I")),
          P(Q(s + "P")),
          F(Q(s + "F")),
          FK(Q(s + "FK")),
          CK(Q(s + "CK")),
          G(Q(s + "G")),
          H(Q(s + "H")),
          V(Q(s + "V")),
          W(Q(s + "W")),
          R(Q(s + "R")),
          Y(Q(s + "Y")),
          E(Q(s + "E")),
          Tr(Q(s + "T")),
          O(Q(s + "O")) {}
};

std::string Lines(std::initializer_list<std::string> lines) {
    std::string r = "SET SQL DIALECT 3;\nSET NAMES WIN1252;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET WIN1252;\n";
    for (const std::string& l : lines) r += l + "\n";
    return r;
}

// D is widened in place, J converted through a new domain; C is widened, K
// converted through a copy, X dropped, N added; the index changes its order,
// the view V its columns, the procedure its body, the exception its message;
// W and H are dropped.
std::string Older(const TSchemaNames& n) {
    return Lines({
        "CREATE DOMAIN " + n.D + " AS VARCHAR(10);",
        "CREATE DOMAIN " + n.J + " AS VARCHAR(10);",
        "CREATE GENERATOR " + n.G + ";",
        "SET GENERATOR " + n.G + " TO 100;",
        "CREATE GENERATOR " + n.H + ";",
        "CREATE EXCEPTION " + n.E + " " + L(n.S + " is wrong") + ";",
        "CREATE ROLE " + n.O + ";",
        "CREATE TABLE " + n.T + " (ID INTEGER NOT NULL, " + n.C + " VARCHAR(10), " + n.K + " VARCHAR(10), " + n.X +
            " INTEGER, " + n.M + " " + n.D + ", " + n.U + " " + n.J + ", CONSTRAINT " + n.P + " PRIMARY KEY (ID));",
        "CREATE INDEX " + n.I + " ON " + n.T + " (" + n.C + ");",
        "CREATE TABLE " + n.F + " (ID INTEGER NOT NULL, " + n.C + " INTEGER, CONSTRAINT " + n.FK +
            " FOREIGN KEY (ID) REFERENCES " + n.T + " (ID));",
        "CREATE VIEW " + n.V + " (ID, " + n.C + ") AS SELECT ID, " + n.C + " FROM " + n.T + ";",
        "CREATE VIEW " + n.W + " AS SELECT ID FROM " + n.T + ";",
        "SET TERM ^ ;",
        "CREATE PROCEDURE " + n.R + " RETURNS (Q INTEGER) AS",
        "BEGIN",
        "  SELECT COUNT(*) FROM " + n.T + " INTO :Q;",
        "  SUSPEND;",
        "END^",
        "CREATE PROCEDURE " + n.Y + " RETURNS (Q VARCHAR(20)) AS",
        "DECLARE VARIABLE Z " + n.J + ";",
        "BEGIN",
        "  SELECT MAX(" + n.U + ") FROM " + n.T + " INTO :Z;",
        "  Q = Z;",
        "  SUSPEND;",
        "END^",
        "CREATE TRIGGER " + n.Tr + " FOR " + n.T + " ACTIVE BEFORE INSERT POSITION 0 AS",
        "BEGIN",
        "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(" + n.G + ", 1);",
        "END^",
        "SET TERM ; ^",
        "GRANT SELECT ON " + n.T + " TO " + n.O + ";",
        "GRANT UPDATE (" + n.C + ") ON " + n.T + " TO PUBLIC;",
        "GRANT UPDATE (" + n.K + ") ON " + n.T + " TO " + n.O + ";",
        "COMMENT ON TABLE " + n.T + " IS " + L(n.S + "'s table") + ";",
        "COMMENT ON COLUMN " + n.T + "." + n.K + " IS " + L("It's " + n.S) + ";",
        "COMMIT;",
        "INSERT INTO " + n.T + " VALUES (1, 'um', '42', 7, 'eme', '11');",
        "INSERT INTO " + n.T + " VALUES (2, NULL, NULL, NULL, NULL, NULL);",
        "INSERT INTO " + n.T + " (" + n.C + ", " + n.K + ", " + n.M + ", " + n.U +
            ") VALUES ('tr''es', '-5', 'it''s', '-3');",
        "INSERT INTO " + n.F + " VALUES (1, 5);",
    });
}

std::string Newer(const TSchemaNames& n) {
    return Lines({
        "CREATE DOMAIN " + n.D + " AS VARCHAR(30);",
        "CREATE DOMAIN " + n.J + " AS INTEGER;",
        "CREATE GENERATOR " + n.G + ";",
        "CREATE EXCEPTION " + n.E + " " + L(n.S + " is wrong again") + ";",
        "CREATE ROLE " + n.O + ";",
        "CREATE TABLE " + n.T + " (ID INTEGER NOT NULL, " + n.C + " VARCHAR(20), " + n.K + " INTEGER, " + n.M + " " +
            n.D + ", " + n.U + " " + n.J + ", " + n.N + " INTEGER DEFAULT 0, CONSTRAINT " + n.P + " PRIMARY KEY (ID));",
        "CREATE DESCENDING INDEX " + n.I + " ON " + n.T + " (" + n.C + ");",
        "CREATE TABLE " + n.F + " (ID INTEGER NOT NULL, " + n.C + " INTEGER, CONSTRAINT " + n.FK +
            " FOREIGN KEY (ID) REFERENCES " + n.T + " (ID) ON DELETE CASCADE, CONSTRAINT " + n.CK + " CHECK (" + n.C +
            " > 0));",
        "CREATE VIEW " + n.V + " (ID, " + n.C + ", " + n.K + ") AS SELECT ID, " + n.C + ", " + n.K + " FROM " + n.T +
            ";",
        "SET TERM ^ ;",
        "CREATE PROCEDURE " + n.R + " RETURNS (Q INTEGER) AS",
        "BEGIN",
        "  SELECT COUNT(*) FROM " + n.T + " WHERE " + n.K + " IS NOT NULL INTO :Q;",
        "  SUSPEND;",
        "END^",
        "CREATE PROCEDURE " + n.Y + " RETURNS (Q VARCHAR(20)) AS",
        "DECLARE VARIABLE Z " + n.J + ";",
        "BEGIN",
        "  SELECT MAX(" + n.U + ") FROM " + n.T + " INTO :Z;",
        "  Q = Z;",
        "  SUSPEND;",
        "END^",
        "CREATE TRIGGER " + n.Tr + " FOR " + n.T + " ACTIVE BEFORE INSERT POSITION 0 AS",
        "BEGIN",
        "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(" + n.G + ", 1);",
        "END^",
        "SET TERM ; ^",
        "GRANT SELECT ON " + n.T + " TO " + n.O + ";",
        "GRANT UPDATE (" + n.C + ") ON " + n.T + " TO PUBLIC;",
        "GRANT UPDATE (" + n.K + ") ON " + n.T + " TO " + n.O + ";",
        "GRANT SELECT ON " + n.V + " TO " + n.O + ";",
        "GRANT EXECUTE ON PROCEDURE " + n.R + " TO " + n.O + ";",
        "COMMENT ON TABLE " + n.T + " IS " + L(n.S + "'s table, again") + ";",
        "COMMENT ON COLUMN " + n.T + "." + n.K + " IS " + L("It's " + n.S) + ";",
        "COMMENT ON COLUMN " + n.T + "." + n.C + " IS " + L(n.S + " */ widened") + ";",
        "COMMENT ON VIEW " + n.V + " IS " + L("view of " + n.S) + ";",
        "COMMENT ON PROCEDURE " + n.R + " IS " + L("count of " + n.S) + ";",
        "COMMENT ON DOMAIN " + n.D + " IS " + L("domain's") + ";",
        "COMMENT ON SEQUENCE " + n.G + " IS " + L("gen's") + ";",
        "COMMENT ON TRIGGER " + n.Tr + " IS " + L("trigger's") + ";",
        "COMMENT ON EXCEPTION " + n.E + " IS " + L("exception's") + ";",
        "COMMENT ON ROLE " + n.O + " IS " + L("role's") + ";",
    });
}

class HostileNames : public ::testing::TestWithParam<THostileName> {};

TEST_P(HostileNames, UpgradeConvergesAndKeepsEveryValue) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const TSchemaNames n(Cp1252(GetParam().Utf8));
    const auto u =
        convergence::CheckUpgrade(std::string("upg_names_") + GetParam().Case, Older(n), Newer(n), true, "--check");
    EXPECT_NE(u.Log.find("check: no rows would fail or lose data"), std::string::npos) << u.Log;
    EXPECT_EQ(UnbalancedAt(u.Script), "") << u.Script;
    // The changes went through statements that carry the names.
    auto W = [](const std::string& name) { return dbc::NeedsQuoting(name, dbc::st_FireBird_3x) ? Q(name) : name; };
    for (const std::string& part : {"ALTER TABLE " + n.T + " DROP " + W(n.S + "X"), "DROP GENERATOR " + W(n.S + "H"),
                                    "DROP VIEW " + W(n.S + "W"), "ALTER TABLE " + n.T + " ADD " + W(n.S + "N")})
        EXPECT_NE(u.Script.find(part), std::string::npos) << part << "\n" << u.Script;
}

// The data check's queries with the names: the server runs every one, the
// rows are counted, and nothing is changed.
TEST_P(HostileNames, DataCheckCountsTheRowsThatDoNotFit) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const TSchemaNames n(Cp1252(GetParam().Utf8));
    const std::string older = Lines({
        "CREATE TABLE " + n.T + " (ID INTEGER, " + n.C + " VARCHAR(20), " + n.K + " VARCHAR(10), " + n.M + " INTEGER);",
        "CREATE TABLE " + n.X + " (ID INTEGER);",
        "CREATE TABLE " + n.F + " (ID INTEGER, " + n.C + " INTEGER);",
        "COMMIT;",
        "INSERT INTO " + n.T + " VALUES (1, 'muito longo aqui', 'abc', NULL);",
        "INSERT INTO " + n.T + " VALUES (1, 'curto', '12', 3);",
        "INSERT INTO " + n.X + " VALUES (1);",
        "INSERT INTO " + n.F + " VALUES (1, 99);",
        "INSERT INTO " + n.F + " VALUES (2, 1);",
    });
    const std::string newer = Lines({
        "CREATE TABLE " + n.T + " (ID INTEGER NOT NULL, " + n.C + " VARCHAR(8), " + n.K + " INTEGER, " + n.M +
            " INTEGER NOT NULL, " + n.N + " INTEGER NOT NULL, CONSTRAINT " + n.P + " UNIQUE (ID));",
        "CREATE TABLE " + n.F + " (ID INTEGER, " + n.C + " INTEGER, CONSTRAINT " + n.FK + " FOREIGN KEY (" + n.C +
            ") REFERENCES " + n.T + " (ID));",
    });
    const auto u =
        convergence::CheckUpgrade(std::string("upg_names_check_") + GetParam().Case, older, newer, false, "--check");
    const std::string& out = u.Run.Out;
    const std::string& S = n.S;
    for (const std::string& line : {
             "check: " + S + "X: 1 rows (rows lost: the table is dropped): SELECT COUNT(*) FROM " + n.X,
             "check: " + S + "." + S + ": 1 rows (values that do not fit VARCHAR(8)): SELECT COUNT(*) FROM " + n.T +
                 " WHERE CHAR_LENGTH(" + n.C + ") > 8",
             "check: " + S + "." + S + "K: at least 1 row (values that do not convert to INTEGER): SELECT COUNT(CAST(" +
                 n.K + " AS INTEGER)) - COUNT(" + n.K + ") FROM " + n.T,
             "check: " + S + "." + S + "M: 1 rows (NULLs under a new NOT NULL): SELECT COUNT(*) FROM " + n.T +
                 " WHERE " + n.M + " IS NULL",
             "check: " + S + "." + S + "N: 2 rows (rows of a table that gains a NOT NULL column without a default): " +
                 "SELECT COUNT(*) FROM " + n.T,
             "check: " + S + "(\"ID\"): 2 rows (duplicates under a new unique constraint)",
             "check: " + S + "F(" + n.C + "): 1 rows (orphans under a new foreign key to " + S +
                 "): SELECT COUNT(*) FROM " + n.F + " C WHERE C." + n.C +
                 " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + n.T + " P WHERE P.\"ID\" = C." + n.C + ")",
             std::string("Upgrade refused: 7 objects have rows that would fail or lose data; nothing run"),
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("count failed"), std::string::npos) << out;
}

}  // namespace

namespace {

// A copy whose values do not convert fails; its undo statements, with the
// names, run and leave the table, its trigger and its data as they were.
TEST_P(HostileNames, AFailedCopyIsUndone) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const TSchemaNames n(Cp1252(GetParam().Utf8));
    const std::string older = Lines({
        "CREATE DOMAIN " + n.J + " AS VARCHAR(10);",
        "CREATE TABLE " + n.T + " (ID INTEGER NOT NULL, " + n.K + " VARCHAR(10), " + n.U + " " + n.J + ");",
        "SET TERM ^ ;",
        "CREATE TRIGGER " + n.Tr + " FOR " + n.T + " ACTIVE BEFORE UPDATE POSITION 0 AS",
        "BEGIN",
        "  NEW.ID = OLD.ID;",
        "END^",
        "SET TERM ; ^",
        "COMMIT;",
        "INSERT INTO " + n.T + " VALUES (1, 'abc', 'x');",
        "INSERT INTO " + n.T + " VALUES (2, '7', '8');",
    });
    const std::string newer = Lines({
        "CREATE DOMAIN " + n.J + " AS INTEGER;",
        "CREATE TABLE " + n.T + " (ID INTEGER NOT NULL, " + n.K + " INTEGER, " + n.U + " " + n.J + ");",
        "SET TERM ^ ;",
        "CREATE TRIGGER " + n.Tr + " FOR " + n.T + " ACTIVE BEFORE UPDATE POSITION 0 AS",
        "BEGIN",
        "  NEW.ID = OLD.ID;",
        "END^",
        "SET TERM ; ^",
    });
    const auto u = convergence::CheckUpgrade(std::string("upg_names_undo_") + GetParam().Case, older, newer, false);
    EXPECT_NE(u.Log.find("< Undo >: "), std::string::npos) << u.Log;
    EXPECT_EQ(UnbalancedAt(u.Script), "") << u.Script;
}

}  // namespace

namespace {

// The creation script the engine writes of the schema (extract) builds it on
// the server: a new comparison with the script finds nothing.
TEST_P(HostileNames, CreationScriptBuildsTheSchema) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const TSchemaNames n(Cp1252(GetParam().Utf8));
    const std::string script = cli_runner::WriteTemp(std::string("names_extract_") + GetParam().Case, Newer(n));
    const auto extracted = convergence::RunCli(env, "extract --script '" + script + "'");
    ASSERT_EQ(extracted.Exit, 0) << extracted.Err;
    EXPECT_EQ(UnbalancedAt(extracted.Out), "") << extracted.Out;
    fb_script_db::TScriptDb db(env, std::string("names_extract_") + GetParam().Case,
                               "SET NAMES WIN1252;\n" + extracted.Out);
    ASSERT_TRUE(db.Created) << db.Output << extracted.Out;
    const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_TRUE(convergence::NonHeaderStatements(diff.Out).empty()) << diff.Out;
}

}  // namespace

namespace {

// The column that only the database has is named like the tail of a DROP of
// two others: its drop removes it alone, and both others keep their values.
TEST(HostileNames, ADroppedColumnNamedLikeTwoDropsDropsOnlyItself) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const auto u = convergence::CheckUpgrade(
        "upg_names_two_drops",
        Lines({"CREATE TABLE T (ID INTEGER NOT NULL, X VARCHAR(10), V INTEGER, \"X\"\", DROP \"\"V\" INTEGER);",
               "COMMIT;", "INSERT INTO T VALUES (1, 'xis', 5, 9);", "INSERT INTO T VALUES (2, NULL, 6, NULL);"}),
        Lines({"CREATE TABLE T (ID INTEGER NOT NULL, X VARCHAR(10), V INTEGER);"}));
    EXPECT_NE(u.Script.find("ALTER TABLE T DROP \"X\"\", DROP \"\"V\";"), std::string::npos) << u.Script;
}

}  // namespace

namespace {
INSTANTIATE_TEST_SUITE_P(Names, HostileNames, ::testing::ValuesIn(test_support::kHostileNames),
                         [](const auto& info) { return std::string(info.param.Case); });
}  // namespace
