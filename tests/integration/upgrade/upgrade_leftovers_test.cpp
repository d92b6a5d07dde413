// vantiro-update upgrade on the real server, from databases that an older
// version's interrupted copy left (IBCTEMP columns, its temporary domain),
// and from tables whose columns the script orders otherwise: the run
// converges (a new diff finds nothing, the system tables, positions
// included, equal those of a database made from the script), the values
// the leftover held are in the column it was made for, and only the columns
// that stand elsewhere are moved.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

struct TCase {
    const char* Name;
    const char* Older;   // schema and rows as the interrupted run left them
    const char* Newer;   // the script
    const char* Select;  // rows to check after the upgrade
    const char* Rows;    // their sorted values
    int Moves;           // the ALTER ... POSITION statements of the comparison's own (-1: not counted)
};

#define TRIGGER(state)                             \
    "SET TERM ^ ;\nCREATE TRIGGER TR FOR T " state \
    " BEFORE UPDATE POSITION 0 AS BEGIN "          \
    "NEW.ID = OLD.ID + 1000; END^\nSET TERM ; ^\n"

const TCase kCases[] = {
    // Cut after the old column's DROP: the values live only in IBCTEMP.
    {"old_copy_column_gone",
     "CREATE TABLE T (ID INTEGER NOT NULL, Z VARCHAR(5), IBCTEMP INTEGER);\n"
     "INSERT INTO T VALUES (1, 'a', 10);\nINSERT INTO T VALUES (2, 'b', NULL);\nINSERT INTO T VALUES (3, 'c', -7);\n"
     "COMMIT;\n" TRIGGER("INACTIVE"),
     "CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER, Z VARCHAR(5));\n" TRIGGER("ACTIVE"), "SELECT ID, N, Z FROM T",
     "1|10|a\n2|<null>|b\n3|-7|c\n", -1},
    // Cut during the copy: the old column holds every value.
    {"old_copy_beside_its_column",
     "CREATE TABLE T (ID INTEGER NOT NULL, N VARCHAR(10), IBCTEMP INTEGER);\n"
     "INSERT INTO T VALUES (1, '10', 10);\nINSERT INTO T VALUES (2, '20', NULL);\nCOMMIT;\n" TRIGGER("INACTIVE"),
     "CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER);\n" TRIGGER("ACTIVE"), "SELECT ID, N FROM T", "1|10\n2|20\n", -1},
    // A domain's copy cut after one column took its copy's place and the
    // other's old column was dropped.
    {"old_domain_copy_half_done",
     "CREATE DOMAIN D AS VARCHAR(40);\nCREATE DOMAIN IBC$D AS VARCHAR(10);\n"
     "CREATE TABLE T (ID INTEGER NOT NULL, M IBC$D, IBCTEMP2 IBC$D);\n"
     "INSERT INTO T VALUES (1, 'm1', 'n1');\nINSERT INTO T VALUES (2, NULL, 'n2');\nCOMMIT;\n",
     "CREATE DOMAIN D AS VARCHAR(10);\nCREATE TABLE T (ID INTEGER NOT NULL, N D, M D);\n", "SELECT ID, N, M FROM T",
     "1|n1|m1\n2|n2|<null>\n", -1},
    // Column order: one added column put in the middle is the only one moved.
    {"added_in_the_middle",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, B VARCHAR(5), C INTEGER);\n"
     "INSERT INTO T VALUES (1, 2, 'b', 3);\nCOMMIT;\n",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, X INTEGER, B VARCHAR(5), C INTEGER);\n",
     "SELECT ID, A, X, B, C FROM T", "1|2|<null>|b|3\n", 1},
    // Dropped, added and reordered at once: the moves lead to the script's
    // positions, without a gap where the dropped column stood.
    {"dropped_added_and_reordered",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, OLD INTEGER, B VARCHAR(5), C INTEGER);\n"
     "INSERT INTO T VALUES (1, 2, 9, 'b', 3);\nCOMMIT;\n",
     "CREATE TABLE T (C INTEGER, ID INTEGER NOT NULL, X INTEGER, A INTEGER, B VARCHAR(5));\n",
     "SELECT C, ID, X, A, B FROM T", "3|1|<null>|2|b\n", 2},
    {"dropped_before_the_last",
     "CREATE TABLE T (ID INTEGER NOT NULL, OLD INTEGER, B VARCHAR(5));\nINSERT INTO T VALUES (1, 9, 'b');\n"
     "COMMIT;\n",
     "CREATE TABLE T (ID INTEGER NOT NULL, B VARCHAR(5));\n", "SELECT ID, B FROM T", "1|b\n", 1},
};

class UpgradeLeftovers : public ::testing::TestWithParam<TCase> {};

TEST_P(UpgradeLeftovers, ConvergeWithEveryValue) {
    const TCase& k = GetParam();
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string newer = std::string("SET SQL DIALECT 3;\n") + k.Newer;
    fb_script_db::TScriptDb oldDb(env, std::string("left_") + k.Name, std::string("SET SQL DIALECT 3;\n") + k.Older);
    ASSERT_TRUE(oldDb.Created) << oldDb.Output;
    fb_script_db::TScriptDb fresh(env, std::string("left_") + k.Name + "_new", newer);
    ASSERT_TRUE(fresh.Created) << fresh.Output;

    const std::string script = convergence::WriteTemp(std::string("left_") + k.Name, newer);
    const std::string log = convergence::TempFile(std::string("left_") + k.Name, ".log");
    const auto run = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + oldDb.TcpName + "' --log '" + log + "'");
    const std::string upgradeSql = convergence::Slurp(log.substr(0, log.size() - 4) + ".sql");
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err << convergence::Slurp(log);
    EXPECT_NE(run.Out.find(", 0 failed, 0 skipped, verified;"), std::string::npos) << run.Out;

    const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + oldDb.TcpName + "'");
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_TRUE(convergence::NonHeaderStatements(diff.Out).empty()) << "still differs:\n" << diff.Out;
    EXPECT_EQ(convergence::Take(env, oldDb.TcpName).Schema, convergence::Take(env, fresh.TcpName).Schema);
    {
        fb_test::TFbConn c(env, oldDb.TcpName);
        c.Conn.Database.NoDBTriggers = true;
        c.Conn.SetConnected(true);
        EXPECT_EQ(convergence::SortedRows(c, k.Select), k.Rows);
        EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME STARTING WITH 'IBC'"), "0");
        EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME STARTING WITH 'IBC'"), "0");
    }
    if (k.Moves >= 0) {
        static const std::regex move(R"(ALTER TABLE T ALTER COLUMN \S+ POSITION \d+;)");
        const auto n =
            std::distance(std::sregex_iterator(upgradeSql.begin(), upgradeSql.end(), move), std::sregex_iterator());
        EXPECT_EQ(n, k.Moves) << upgradeSql;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeLeftovers, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.Name); });

// An older version's temporary column that two of the script's columns
// could stand behind: the upgrade stops before anything runs (exit 2), names
// the table, and the schema and the values are as they were.
TEST(UpgradeLeftoversAmbiguous, StopBeforeAnythingRuns) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "left_ambiguous",
                               "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER NOT NULL, IBCTEMP INTEGER);\n"
                               "INSERT INTO T VALUES (1, 5);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const auto before = convergence::Take(env, db.TcpName);
    const std::string script = convergence::WriteTemp(
        "left_ambiguous", "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER NOT NULL, N INTEGER, M INTEGER);\n");
    const auto run = convergence::RunCli(env, "upgrade --script '" + script + "' --database '" + db.TcpName +
                                                  "' --log '" + convergence::TempFile("left_ambiguous", ".log") + "'");
    EXPECT_EQ(run.Exit, 2) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("Table T: an interrupted upgrade of an older version left temporary columns"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(convergence::Take(env, db.TcpName).Schema, before.Schema);
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    EXPECT_EQ(convergence::SortedRows(c, "SELECT ID, IBCTEMP FROM T"), "1|5\n");
}

}  // namespace
