// Execute on the real server: failures in the middle, BreakOnError, guarded
// groups, lists that touch nothing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "exec_test_util.h"

using namespace dbc;
using exec_test::Rows;

namespace {

// A statement of a case; group 0 is none, other numbers name a group of the case.
struct S {
    // The first two fields have no default; a row that gives only these and perhaps a group is
    // logged by its SQL text.
    TStatementType type;
    std::string sql;
    // Only a number local to the case: the test exchanges it for one from NewGroup, so rows with
    // the same number share a group.
    int group = 0;
    // An undo statement runs only when its group fails, and is passed over when the group
    // succeeds.
    bool undo = false;
    // Name, action and parent make the caption in the log: ID with saAlter and parent T is logged
    // as "T (ID): alter", and A with saCreate as "A: create".
    std::string name = "";
    TStatementObjectKind kind = okNone;
    TStatementAction action = saNone;
    std::string parent = "";
};

// The expected text has one line per row, columns joined by '|', NULL as <null> and a line end
// after each row, as in "1|um\n2|<null>\n".
struct Check {
    std::string sql;
    std::string expected;
};

// One run of the executor and all that must hold after it. The rows of kCases fill these fields by
// position, so a new field goes at the end with a default, or every row must change.
struct ExecuteCase {
    const char* name;
    std::vector<S> statements;
    bool breakOnError;
    bool result;
    int errors;
    // Statements of a failed group that were never tried; its undo statements are not counted.
    // narrowName has eight forward statements, so a failure at the third leaves 5.
    int skipped;
    bool unchanged;                     // the table, its rows and its trigger exactly as before
    std::vector<Check> checks;          // further readings afterwards
    // Other lines may stand between these, except when header is false: then the log must equal
    // the list exactly.
    std::vector<std::string> logLines;  // lines the log holds, in this order
    int breaks;                         // "< Break on Error! >" lines
    bool header = true;                 // the list starts with the CONNECT of the database
};

// The rows decide which copies succeed: 'tres longo' has 10 characters, so it fits VARCHAR(10) and
// VARCHAR(20) but not VARCHAR(3), and the NULL name must survive a copy. TU writes to TU_LOG for
// each updated row, so an update made with the trigger active leaves a trace. TU reads only ID, so
// NAME can be dropped.
const std::vector<std::string> kSchema = {
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), QTY NUMERIC(9,2) DEFAULT 0)",
    "CREATE TABLE TU_LOG (ID INTEGER)",
    "CREATE TRIGGER TU FOR T ACTIVE AFTER UPDATE AS BEGIN INSERT INTO TU_LOG VALUES (NEW.ID); END",
    "INSERT INTO T VALUES (1, 'um', 1.5)",
    "INSERT INTO T VALUES (2, NULL, 2)",
    "INSERT INTO T VALUES (3, 'tres longo', 3.25)",
    "GRANT UPDATE (NAME) ON T TO PUBLIC",
    "COMMENT ON COLUMN T.NAME IS 'nome'",
};

// Everything a failed group must leave as it was.
const char* const kStateQueries[] = {
    "SELECT RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, "
    "F.RDB$CHARACTER_LENGTH, RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, RF.RDB$DESCRIPTION FROM RDB$RELATION_FIELDS RF "
    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'T' "
    "ORDER BY RF.RDB$FIELD_POSITION",
    "SELECT * FROM T ORDER BY ID",
    "SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'T'",
    "SELECT COUNT(*) FROM TU_LOG",
    "SELECT RDB$USER, RDB$PRIVILEGE, RDB$FIELD_NAME FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'T' "
    "AND RDB$USER = 'PUBLIC'",
};

// The temporary-column technique for NAME as VARCHAR(n), one guarded group.
std::vector<S> narrowName(int n, int group) {
    // The new column and the cast share one type, so a value that is too long fails in the UPDATE,
    // before NAME is dropped.
    const std::string type = "VARCHAR(" + std::to_string(n) + ")";
    // Order matters. TU is switched off before the UPDATE, which would otherwise fill TU_LOG; NAME
    // is dropped before TMP$NAME can take its name; the grant is repeated because the column's
    // privilege goes with the dropped column. The two undo rows restore the trigger and remove the
    // temporary column. After a success the second would fail, since TMP$NAME has been renamed by
    // then.
    return {
        {TStatementType::Statement, "ALTER TABLE T ADD TMP$NAME " + type, group},
        {TStatementType::Statement, "ALTER TRIGGER TU INACTIVE", group},
        {TStatementType::Statement, "UPDATE T SET TMP$NAME = CAST(NAME AS " + type + ")", group},
        {TStatementType::Statement, "ALTER TRIGGER TU ACTIVE", group},
        {TStatementType::Statement, "ALTER TABLE T DROP NAME", group, false, "NAME", okColumn, saDrop, "T"},
        {TStatementType::Statement, "ALTER TABLE T ALTER TMP$NAME TO NAME", group},
        {TStatementType::Statement, "ALTER TABLE T ALTER NAME POSITION 2", group},
        {TStatementType::Statement, "GRANT UPDATE (NAME) ON T TO PUBLIC", group},
        {TStatementType::Statement, "ALTER TRIGGER TU ACTIVE", group, true},
        {TStatementType::Statement, "ALTER TABLE T DROP TMP$NAME", group, true},
    };
}

// The first list is taken by value, so it can be extended and returned while the second stays
// untouched. List order is execution order.
std::vector<S> concat(std::vector<S> a, const std::vector<S>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const S kCreateA{TStatementType::Statement, "CREATE TABLE A (X INTEGER)", 0, false, "A", okTable, saCreate};
const S kCreateB{TStatementType::Statement, "CREATE TABLE B (X INTEGER)", 0, false, "B", okTable, saCreate};
// Firebird refuses to narrow ID from INTEGER to SMALLINT, so this statement fails and leaves T as
// it was.
const S kRefused{
    TStatementType::Statement, "ALTER TABLE T ALTER ID TYPE SMALLINT", 0, false, "ID", okColumn, saAlter, "T"};
// LIST over no rows gives NULL, so "<null>" means that none of the three tables exists.
const char* const kTablesAB =
    "SELECT LIST(TRIM(RDB$RELATION_NAME), ',') FROM (SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
    "WHERE RDB$RELATION_NAME IN ('A', 'B', 'AFTER_GROUP') ORDER BY 1)";
// Zero after a failed group means the undo dropped the column, and after a successful one that the
// rename took it away.
const char* const kTmpColumns =
    "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'TMP$NAME'";
// RDB$FIELD_POSITION counts from 0 while ALTER ... POSITION counts from 1, so POSITION 2 reads
// back as 1: "1|20" is the second column with 20 characters.
const char* const kNameType =
    "SELECT RF.RDB$FIELD_POSITION, F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
    "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'T' AND RF.RDB$FIELD_NAME = 'NAME'";
// Stands outside the group, so its table tells whether the run went on after the group failed: it
// exists without BreakOnError and is absent with it.
const S kAfterGroup{
    TStatementType::Statement, "CREATE TABLE AFTER_GROUP (X INTEGER)", 0, false, "AFTER_GROUP", okTable, saCreate};

// With narrowName(3, 1) the third statement fails: the other five forward statements are skipped
// and both undo rows run. Under BreakOnError the undo rows still run, but the rest is neither
// logged nor counted as skipped, hence 0. In the last case the undo row comes first in the list,
// yet waits for the failure; run in its place it would drop a column not yet added.
const ExecuteCase kCases[] = {
    {"FailingStatementInTheMiddle",
     {kCreateA, kRefused, kCreateB},
     false,
     false,
     1,
     0,
     true,
     {{kTablesAB, "A,B\n"}},
     {"Updating target database...", "< Exec SQL >: A: create", "< Exec SQL >: T (ID): alter",
      "< Exec SQL >: B: create", "< Script executed: 1 errors... >"},
     0},
    {"FailingStatementInTheMiddleWithBreakOnError",
     {kCreateA, kRefused, kCreateB},
     true,
     false,
     1,
     0,
     true,
     {{kTablesAB, "A\n"}},
     {"< Exec SQL >: A: create", "< Exec SQL >: T (ID): alter", "< Break on Error! >",
      "< Script executed: 1 errors... >"},
     1},
    {"OnlyCommentsAndSetStatements",
     {{TStatementType::Comment, "/* nothing to do */"},
      {TStatementType::Set, "SET AUTODDL ON"},
      {TStatementType::SqlDialect, "SET SQL DIALECT 3", 0, false, "3"},
      {TStatementType::Commit, "COMMIT WORK;", 0, false, "COMMIT WORK", okNone, saCommit},
      {TStatementType::CharSet, "SET NAMES WIN1252", 0, false, "WIN1252"}},
     false,
     true,
     0,
     0,
     true,
     {},
     {"Updating target database...", "< Script executed succesfully! >"},
     0,
     false},
    {"GuardedGroupWhoseCopyFails",
     concat(narrowName(3, 1), {kAfterGroup}),
     false,
     false,
     1,
     5,
     true,
     {{kTablesAB, "AFTER_GROUP\n"}, {kTmpColumns, "0\n"}},
     {"< Exec SQL >: ALTER TABLE T ADD TMP$NAME VARCHAR(3)", "< Exec SQL >: ALTER TRIGGER TU INACTIVE",
      "< Exec SQL >: UPDATE T SET TMP$NAME = CAST(NAME AS VARCHAR(3))",
      "< Skipping statement >: ALTER TRIGGER TU ACTIVE (its group failed at: UPDATE T SET TMP$NAME = CAST(NAME AS "
      "VARCHAR(3)))",
      "< Skipping statement >: T (NAME): alter (its group failed at: UPDATE T SET TMP$NAME = CAST(NAME AS "
      "VARCHAR(3)))",
      "< Undo >: ALTER TRIGGER TU ACTIVE", "< Exec SQL >: ALTER TRIGGER TU ACTIVE",
      "< Undo >: ALTER TABLE T DROP TMP$NAME", "< Exec SQL >: AFTER_GROUP: create", "< Statements skipped: 5 >",
      "< Script executed: 1 errors... >"},
     0},
    {"GuardedGroupThatSucceedsSkipsItsUndo",
     narrowName(20, 1),
     false,
     true,
     0,
     0,
     false,
     {{kTmpColumns, "0\n"},
      {kNameType, "1|20\n"},
      {"SELECT ID, NAME FROM T ORDER BY ID", "1|um\n2|<null>\n3|tres longo\n"},
      {"SELECT COUNT(*) FROM TU_LOG", "0\n"},
      {"SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TU'", "0\n"},
      {"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'NAME'", "1\n"}},
     {"< Exec SQL >: ALTER TABLE T ALTER NAME POSITION 2", "< Exec SQL >: GRANT UPDATE (NAME) ON T TO PUBLIC",
      "< Script executed succesfully! >"},
     0},
    {"GuardedGroupFailsWithBreakOnErrorStillUndoes",
     concat(narrowName(3, 1), {kAfterGroup}),
     true,
     false,
     1,
     0,
     true,
     {{kTablesAB, "<null>\n"}, {kTmpColumns, "0\n"}},
     {"< Exec SQL >: UPDATE T SET TMP$NAME = CAST(NAME AS VARCHAR(3))", "< Break on Error! >",
      "< Undo >: ALTER TRIGGER TU ACTIVE", "< Undo >: ALTER TABLE T DROP TMP$NAME", "< Script executed: 1 errors... >"},
     1},
    {"RunGoesOnWithTheNextGroup",
     concat(narrowName(3, 1), {{TStatementType::Statement, "ALTER TABLE T ADD EXTRA INTEGER", 2},
                               {TStatementType::Statement, "ALTER TABLE T DROP EXTRA", 2, true}}),
     false,
     false,
     1,
     5,
     false,
     {{kTmpColumns, "0\n"},
      {kNameType, "1|10\n"},
      {"SELECT ID, NAME, EXTRA FROM T ORDER BY ID", "1|um|<null>\n2|<null>|<null>\n3|tres longo|<null>\n"}},
     {"< Exec SQL >: ALTER TABLE T ADD EXTRA INTEGER", "< Script executed: 1 errors... >"},
     0},
    {"UndoPlacedBeforeTheFailingStatementRunsAtTheFailure",
     {{TStatementType::Statement, "ALTER TABLE T DROP TMP$NAME", 1, true},
      {TStatementType::Statement, "ALTER TABLE T ADD TMP$NAME VARCHAR(3)", 1},
      {TStatementType::Statement, "UPDATE T SET TMP$NAME = NAME", 1},
      {TStatementType::Statement, "ALTER TABLE T DROP NAME", 1}},
     false,
     false,
     1,
     1,
     true,
     {{kTmpColumns, "0\n"}},
     {"< Exec SQL >: UPDATE T SET TMP$NAME = NAME", "< Undo >: ALTER TABLE T DROP TMP$NAME",
      "< Skipping statement >: ALTER TABLE T DROP NAME (its group failed at: UPDATE T SET TMP$NAME = NAME)"},
     0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExecuteCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const ExecuteCase& c, std::ostream* os) { *os << c.name; }

class Execute : public ::testing::TestWithParam<ExecuteCase> {};

}  // namespace

TEST_P(Execute, EdgeCases) {
    const ExecuteCase& c = GetParam();
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "exec_run");
    ASSERT_TRUE(db.Created) << db.CreateError;
    exec_test::Setup(env, db.TcpName, kSchema);
    // A fatal assertion inside a helper leaves only that helper, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;
    std::vector<std::string> before;
    // Read before the executor starts; before[i] belongs to kStateQueries[i] and is compared by
    // that index at the end.
    for (const char* q : kStateQueries) before.push_back(Rows(env, db.TcpName, q));

    exec_test::TRun run(env, db.TcpName);
    int attaches = 0;
    // Counts attachments of the executor's own connection, to show that a list without work for
    // the server never attaches.
    run.Conn.OnBeforeConnect = [&](TObject*) { ++attaches; };
    if (c.header)
        run.Add("CONNECT '" + db.TcpName + "' USER '" + env.User + "' PASSWORD '" + env.Password + "'",
                TStatementType::Connect);
    // From the case's group number to the executor's. NewGroup is called once, at the first
    // statement of each group, so the later ones join it.
    std::map<int, int32_t> groups;
    for (const auto& s : c.statements) {
        TStatement* st = run.Add(s.sql, s.type, s.name, s.kind, s.action, s.parent);
        ASSERT_NE(st, nullptr);
        if (s.group) {
            if (!groups.count(s.group)) groups[s.group] = run.Exec.NewGroup();
            st->Group = groups[s.group];
            st->Undo = s.undo;
        }
    }
    run.Exec.BreakOnError = c.breakOnError;

    EXPECT_EQ(run.Exec.Execute(), c.result) << run.AllLog() << run.AllErrors();
    EXPECT_EQ(run.Exec.ErrorCount, c.errors) << run.AllErrors();
    // ErrorCount and the reported messages are checked apart, so a failure counted but not
    // reported, or reported twice, shows up.
    EXPECT_EQ(static_cast<int>(run.Errors.size()), c.errors) << run.AllErrors();
    EXPECT_EQ(run.Exec.SkippedCount, c.skipped);
    EXPECT_EQ(run.CountLog("< Break on Error! >"), c.breaks);
    EXPECT_FALSE(run.Conn.GetConnected()) << "the connection was closed before the run";
    if (!c.header) {
        // Comments and SET statements only: the database was never attached.
        EXPECT_EQ(attaches, 0);
        EXPECT_EQ(run.Log, c.logLines);
    }
    // One position moves forward through the log for all expected lines, which checks their order
    // while letting other lines pass between them.
    size_t at = 0;
    for (const auto& line : c.logLines) {
        while (at < run.Log.size() && run.Log[at] != line) ++at;
        EXPECT_LT(at, run.Log.size()) << "missing or out of order: " << line << "\n" << run.AllLog();
        // Steps past the match, so a line expected twice must be in the log twice.
        if (at < run.Log.size()) ++at;
    }
    if (!c.result) {
        ASSERT_FALSE(run.Log.empty());
        EXPECT_EQ(run.Log.back(), fmt::format("< Script executed: {} errors... >", c.errors));
    }
    // Each failing statement keeps the server's message.
    int failed = 0;
    // A skipped statement must keep an empty ErrorText: in the group whose copy fails, five are
    // skipped and only the UPDATE has a text, so the count is 1.
    for (int i = 0; i < run.Exec.Count(); ++i) {
        const std::string& e = run.Exec.Statements(i)->ErrorText;
        if (e.empty()) continue;
        ++failed;
        EXPECT_NE(std::find(run.Errors.begin(), run.Errors.end(), e), run.Errors.end()) << e;
    }
    EXPECT_EQ(failed, c.errors);
    if (c.unchanged) {
        for (size_t i = 0; i < std::size(kStateQueries); ++i)
            EXPECT_EQ(Rows(env, db.TcpName, kStateQueries[i]), before[i]) << kStateQueries[i];
    }
    // The CONNECT statement carries the password in its text, so no log line may repeat it.
    for (const auto& l : run.Log) EXPECT_EQ(l.find(env.Password), std::string::npos) << l;
    for (const auto& k : c.checks) EXPECT_EQ(Rows(env, db.TcpName, k.sql), k.expected) << k.sql;
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, Execute, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
