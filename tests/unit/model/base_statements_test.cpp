/*
 * Exercises the statement list of TCustomSQLExec: adding, captions, deleting, loading and its
 * events. RecordingList replaces the step that takes over the loaded lines, so the load tests see
 * what a file, a stream or an event delivers without any parsing. The fixture collects the
 * reported errors, while the event tests at the end use a plain TCustomSQLExec without an error
 * handler.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "recording_sink.h"
#include "engine/model/dbcStatements.h"
#include "temp_folder.h"

using namespace dbc;

namespace {

// Records what a loaded script hands to the list.
class RecordingList : public TCustomSQLExec {
public:
    TStringList loaded;
    int loads = 0;
    // Replaces the earlier lines and counts the call, so a test can tell an empty load from none
    // at all.
    void LoadFromStrings(const TStringList& lines) override {
        loaded = lines;
        ++loads;
    }
};

class Statements : public ::testing::Test {
protected:
    void SetUp() override {
        list.OnErrorMessage = [this](TObject*, const std::string& e) { errors.push_back(e); };
    }
    RecordingList list;
    std::vector<std::string> errors;
};

}  // namespace

// The default terminator is a semicolon and a CRLF, a comment gets none, and a terminator passed
// by the caller is taken as given.
TEST_F(Statements, AddKeepsOrderAndTerminators) {
    list.AddStatement("A", TStatementType::Statement);
    list.AddStatement("B", TStatementType::Procedure, "P", okProcedure, saCreate);
    list.AddStatement("-- note", TStatementType::Comment);
    list.AddStatement("C", TStatementType::Statement, "", okNone, saNone, "", "\r\n");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Statements(0)->Text(), "A");
    EXPECT_EQ(list.Statements(0)->Terminator, ";\r\n");
    EXPECT_EQ(list.Statements(1)->Terminator, ";\r\n");
    EXPECT_EQ(list.Statements(1)->StatementType, TStatementType::Procedure);
    EXPECT_EQ(list.Statements(2)->Terminator, "");
    EXPECT_EQ(list.Statements(3)->Terminator, "\r\n");
    EXPECT_EQ(list.Statements(0)->Owner, &list);
}

TEST_F(Statements, LinesAndLineCount) {
    auto* st = list.AddStatement("CREATE TABLE T (\r\n  A INTEGER)", TStatementType::Statement, "T", okTable, saCreate);
    EXPECT_EQ(st->LineCount, 2);
    EXPECT_EQ(st->Lines, (TStringList{"CREATE TABLE T (", "  A INTEGER)"}));
    EXPECT_EQ(st->ObjectName, "T");
    EXPECT_EQ(st->ObjectKind, okTable);
    EXPECT_EQ(st->Action, saCreate);
}

// A column is captioned by its parent table with the column in brackets, and as an alter even for
// a drop, since the table is what gets altered. Script and commit entries show the bare name. With
// no name, kind or action the first line of the text serves, which is why the second line does not
// appear.
TEST_F(Statements, Captions) {
    struct Case {
        TStatementObjectKind kind;
        TStatementAction action;
        const char* name;
        const char* parent;
        const char* expected;
    } cases[] = {
        {okColumn, saDrop, "PRICE", "ITEMS", "ITEMS (PRICE): alter"},
        {okColumn, saCreate, "PRICE", "ITEMS", "ITEMS (PRICE): alter"},
        {okProcedure, saCreateEmpty, "P", "", "P: create empty"},
        {okProcedure, saEmptyBody, "P", "", "P: empty body"},
        {okTrigger, saRestoreBody, "T", "", "T: restore body"},
        {okProcedure, saEmptyBeforeDrop, "P", "", "P: empty before drop"},
        {okTable, saAlter, "T", "", "T: alter"},
        {okTable, saDrop, "T", "", "T: drop"},
        {okDomain, saDescription, "D", "", "D: description"},
        {okTable, saInsert, "T", "", "T: insert"},
        {okTable, saUpdate, "T", "", "T: update"},
        {okTable, saDelete, "T", "", "T: delete"},
        {okNone, saScript, "3", "", "3"},
        {okNone, saCommit, "X", "", "X"},
        {okNone, saNone, "", "", "SET AUTODDL ON"},
    };
    for (const auto& c : cases) {
        auto* st = list.AddStatement("SET AUTODDL ON\r\nsecond line", TStatementType::Statement, c.name, c.kind,
                                     c.action, c.parent);
        EXPECT_EQ(st->Caption(), c.expected);
    }
}

TEST_F(Statements, RejectedStatementsAreFreedAndCallersGoOn) {
    int offered = 0;
    // The handler sees the object name already set and answers through the reference. A refusal
    // makes AddStatement return null, so callers that set such a handler must check the result
    // before using it.
    list.OnStatementAdd = [&](TStatement* st, bool& accept) {
        ++offered;
        accept = st->ObjectName == "KEEP";
    };
    EXPECT_EQ(list.AddStatement("A", TStatementType::Statement, "DROP_ME"), nullptr);
    EXPECT_NE(list.AddStatement("B", TStatementType::Statement, "KEEP"), nullptr);
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(Statements, CreateEventMaySupplyTheStatement) {
    struct Tagged : TStatement {
        using TStatement::TStatement;
    };
    // The handler gets the list as sender and puts its own object into the reference; AddStatement
    // goes on with that one and returns it.
    list.OnStatementCreate = [](TObject* sender, TStatement*& st) {
        st = new Tagged(static_cast<TCustomSQLExec*>(sender));
    };
    auto* st = list.AddStatement("A", TStatementType::Statement);
    EXPECT_NE(dynamic_cast<Tagged*>(st), nullptr);
}

TEST_F(Statements, DeleteAndClear) {
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    for (auto s : {"A", "B", "C"}) list.AddStatement(s, TStatementType::Statement);
    list.DeleteStatement(1);
    // Indexes outside the list are ignored: after B is gone 0 and 1 are left, and 7 and -1 change
    // nothing.
    list.DeleteStatement(7);
    list.DeleteStatement(-1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Statements(1)->Text(), "C");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(Statements, LoadFromFileReadsAnyLineBreak) {
    const test_support::TTempFolder folder("stmt_load");
    // CRLF, LF and a lone CR each end a line, which makes four lines, and the last one counts
    // without a break behind it.
    const std::string path =
        folder.Write("stmt_load.sql", "CREATE TABLE A (X INTEGER);\r\nCOMMIT;\nSELECT 1\rFROM RDB$DATABASE;");
    list.LoadFromFile(path);
    EXPECT_EQ(list.ScriptFileName, path);
    EXPECT_EQ(list.loaded, (TStringList{"CREATE TABLE A (X INTEGER);", "COMMIT;", "SELECT 1", "FROM RDB$DATABASE;"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Statements, MissingFileIsReportedNotThrown) {
    // A name left from an earlier load must not outlive a failed one, so it is cleared, and
    // LoadFromStrings is not reached.
    list.ScriptFileName = "old.sql";
    list.LoadFromFile("/nonexistent/db.sql");
    EXPECT_EQ(errors, (std::vector<std::string>{"File not found: /nonexistent/db.sql"}));
    EXPECT_EQ(list.ErrorCount, 1);
    EXPECT_EQ(list.ScriptFileName, "");
    EXPECT_EQ(list.loads, 0);
}

TEST_F(Statements, LoadScriptEventSuppliesTheLines) {
    // The handler does not touch loaded, yet its lines are used, and no missing file is reported
    // for the made-up name.
    list.OnLoadScript = [](TObject*, const std::string& name, TStringList& lines, bool& loaded) {
        lines = {"-- " + name, "SELECT 1 FROM RDB$DATABASE;"};
    };
    list.LoadFromFile("virtual.sql");
    EXPECT_EQ(list.ScriptFileName, "virtual.sql");
    EXPECT_EQ(list.loaded, (TStringList{"-- virtual.sql", "SELECT 1 FROM RDB$DATABASE;"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Statements, StreamsAndNilStream) {
    std::istringstream in("a\r\nb");
    list.LoadFromStream(&in);
    EXPECT_EQ(list.loaded, (TStringList{"a", "b"}));
    // A null stream still reaches LoadFromStrings, with no lines, and so replaces what was loaded
    // before.
    list.LoadFromStream(nullptr);
    EXPECT_TRUE(list.loaded.empty());
    EXPECT_EQ(list.loads, 2);
}

TEST(StatementsEvents, ErrorWithoutHandlerGoesToTheSinkAsUnhandled) {
    test_support::TRecordingSink sink;
    TCustomSQLExec list;
    list.Diagnostics = &sink;
    // The error goes to the sink and still raises ErrorCount. Progress reaches the sink too, as
    // the pair 1, 2.
    list.DoErrorMessage("boom");
    list.DoLogNextLine("no handler, no call");
    list.DoProgressUpdate(1, 2);
    EXPECT_EQ(sink.Unhandled(), (std::vector<std::string>{"boom"}));
    EXPECT_EQ(sink.Steps, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(list.ErrorCount, 1);
    // Executing an empty list succeeds, and it sets ErrorCount back to 0 from the 1 above.
    EXPECT_TRUE(list.Execute());
    EXPECT_EQ(list.ErrorCount, 0);
}

TEST(StatementsEvents, EventsReachTheirHandlers) {
    TCustomSQLExec list;
    // One vector serves the four handlers, so the comparison also checks the order in which they
    // were called.
    std::vector<std::string> seen;
    list.OnLogNextLine = [&](TObject* s, const std::string& t) { seen.push_back("log:" + t); };
    list.OnProgressUpdate = [&](TObject*, int v, int m) {
        seen.push_back(std::to_string(v) + "/" + std::to_string(m));
    };
    list.OnBeforeStatementExecute = [&](TObject*, int i) { seen.push_back("before:" + std::to_string(i)); };
    list.OnAfterStatementExecute = [&](TObject*, int i) { seen.push_back("after:" + std::to_string(i)); };
    list.DoLogNextLine("x");
    list.DoProgressUpdate(3, 9);
    list.DoBeforeStatementExecute(2);
    list.DoAfterStatementExecute(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"log:x", "3/9", "before:2", "after:2"}));
}
