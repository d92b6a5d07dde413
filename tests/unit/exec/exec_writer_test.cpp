/*
 * Adds statements to a TIBSQLExec and compares the script that WriteScript makes of them, line by
 * line, with literal expectations. The table of cases drives one parameterized test, which adds a
 * case's statements in order, sets their flags and writes the list. Two further tests cover the
 * ScriptLine marks that WriteScript can leave on the statements, and the masking of passwords,
 * which changes the script but not the stored text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/dbcIBSQLExec.h"

using namespace dbc;

namespace {

// Filled by position, so the order of the fields matters: in the case table a single trailing true
// means executed, and false, true means an undo statement that has not run.
struct St {
    TStatementType type;
    std::string text;
    TStatementObjectKind kind = okNone;
    TStatementAction action = saNone;
    bool executed = false;
    bool undo = false;
};

struct WriterCase {
    const char* name;
    std::vector<St> statements;
    bool generateCommit;
    std::vector<std::string> expected;
};

// The semicolon inside the body is the reason for SET TERM: with ; as the terminator, isql would
// end the statement at NEW.X = 1.
const std::string kTrigger1 = "CREATE TRIGGER T1 FOR A\r\nACTIVE BEFORE INSERT AS\r\nBEGIN\r\n  NEW.X = 1;\r\nEND";
const std::string kTrigger2 = "CREATE TRIGGER T2 FOR A\r\nACTIVE AFTER INSERT AS\r\nBEGIN\r\nEND";
// The same text as kTrigger1, split by hand at its CRLFs, so the two must be changed together.
const std::vector<std::string> kTrigger1Lines = {"CREATE TRIGGER T1 FOR A", "ACTIVE BEFORE INSERT AS", "BEGIN",
                                                 "  NEW.X = 1;", "END"};
const std::vector<std::string> kTrigger2Lines = {"CREATE TRIGGER T2 FOR A", "ACTIVE AFTER INSERT AS", "BEGIN", "END"};

// Joins the parts in order. kWriterCases calls it during static initialization, which works
// because the line vectors are defined above the table in this file and so are built first.
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// A trigger or procedure opens a run with SET TERM ^ ; and a later plain statement or commit
// closes it. Comments, executed statements and undo statements leave it open, and so does the end
// of the list. A generated commit uses the terminator in force: COMMIT WORK ^ inside the run,
// COMMIT WORK; outside. A view of several lines gets its ; on a line of its own, a one-line view
// at its end. An undo statement becomes a comment, so a comment end within its text is split by a
// space.
const WriterCase kWriterCases[] = {
    {"TwoTriggersThenTableAndComment",
     {{TStatementType::Trigger, kTrigger1, okTrigger, saCreate},
      {TStatementType::Trigger, kTrigger2, okTrigger, saCreate},
      {TStatementType::Statement, "ALTER TABLE A ADD Y INTEGER", okTable, saAlter},
      {TStatementType::Comment, "/* done */"}},
     false,
     cat({{"SET TERM ^ ;", ""},
          kTrigger1Lines,
          {"^", ""},
          kTrigger2Lines,
          {"^", "", "SET TERM ; ^", "", "ALTER TABLE A ADD Y INTEGER;", "", "/* done */"}})},
    {"CommentBetweenTriggersKeepsTheRunOpen",
     {{TStatementType::Trigger, kTrigger1, okTrigger, saCreate},
      {TStatementType::Comment, "/* between */"},
      {TStatementType::Trigger, kTrigger2, okTrigger, saCreate},
      {TStatementType::Statement, "DROP TABLE B", okTable, saDrop}},
     false,
     cat({{"SET TERM ^ ;", ""},
          kTrigger1Lines,
          {"^", "", "/* between */"},
          kTrigger2Lines,
          {"^", "", "SET TERM ; ^", "", "DROP TABLE B;", ""}})},
    {"GeneratedCommitInsideAndOutsideTheRun",
     {{TStatementType::Trigger, kTrigger1, okTrigger, saCreate},
      {TStatementType::Statement, "ALTER TABLE A ADD Y INTEGER", okTable, saAlter},
      {TStatementType::Description, "COMMENT ON TABLE A IS\r\n'Clientes'", okTable, saDescription},
      {TStatementType::Comment, "/* no commit after a comment */"},
      {TStatementType::SetNames, "SET NAMES WIN1252"}},
     true,
     cat({{"SET TERM ^ ;", ""},
          kTrigger1Lines,
          {"^", "", "COMMIT WORK ^", "SET TERM ; ^", "", "ALTER TABLE A ADD Y INTEGER;", "", "COMMIT WORK;",
           "COMMENT ON TABLE A IS", "'Clientes';", "", "COMMIT WORK;", "/* no commit after a comment */",
           "SET NAMES WIN1252;", ""}})},
    {"CommitStatementClosesTheRun",
     {{TStatementType::Procedure, "CREATE PROCEDURE P AS\r\nBEGIN\r\n  EXIT;\r\nEND", okProcedure, saCreate},
      {TStatementType::Commit, "COMMIT WORK;", okNone, saCommit},
      {TStatementType::Statement, "DROP TABLE B", okTable, saDrop}},
     false,
     {"SET TERM ^ ;", "", "CREATE PROCEDURE P AS", "BEGIN", "  EXIT;", "END", "^", "", "SET TERM ; ^", "",
      "COMMIT WORK;", "DROP TABLE B;", ""}},
    {"ViewOfSeveralLinesAndOfOneLine",
     {{TStatementType::Statement, "  CREATE VIEW V (A, B) AS\r\nSELECT A, B\r\nFROM T  \r\n", okView, saCreate},
      {TStatementType::Statement, "CREATE VIEW W AS SELECT 1 X FROM RDB$DATABASE", okView, saCreate}},
     false,
     {"CREATE VIEW V (A, B) AS", "SELECT A, B", "FROM T", ";", "", "CREATE VIEW W AS SELECT 1 X FROM RDB$DATABASE;",
      ""}},
    {"HeaderStatements",
     {{TStatementType::Comment, "/* Server version: WI-V3.0.11 */\r\n"},
      {TStatementType::SetNames, "SET NAMES WIN1252"},
      {TStatementType::SqlDialect, "SET SQL DIALECT 3"},
      {TStatementType::Connect, "CONNECT 'srv:/db/loja.fdb' USER 'SYSDBA' PASSWORD 'segredo'"},
      {TStatementType::Set, "SET AUTODDL ON"},
      {TStatementType::ReConnect, "RECONNECT"}},
     false,
     {"/* Server version: WI-V3.0.11 */", "SET NAMES WIN1252;", "", "SET SQL DIALECT 3;", "",
      // isql's own credentials connect; connecting again is its reconnection.
      "/* User and password: isql's -user and -password, or ISC_USER and ISC_PASSWORD */",
      "CONNECT 'srv:/db/loja.fdb';", "", "SET AUTODDL ON;", "", "COMMIT;", "CONNECT 'srv:/db/loja.fdb';", ""}},
    {"ExecutedStatementsWriteNothingAndAnOpenRunStaysOpen",
     {{TStatementType::Statement, "DROP TABLE DONE", okTable, saDrop, true},
      {TStatementType::Trigger, kTrigger2, okTrigger, saCreate},
      {TStatementType::Statement, "DROP TABLE ALSO_DONE", okTable, saDrop, true}},
     false,
     cat({{"SET TERM ^ ;", ""}, kTrigger2Lines, {"^", ""}})},
    {"UndoStatementsAreWrittenAsComments",
     {{TStatementType::Statement, "ALTER TABLE A ADD TMP$X VARCHAR(3)", okColumn, saCreate},
      {TStatementType::Trigger, "ALTER TRIGGER T1 INACTIVE", okTrigger, saAlter},
      {TStatementType::Trigger, "ALTER TRIGGER T1 ACTIVE", okTrigger, saAlter, false, true},
      {TStatementType::Statement, "ALTER TABLE A\r\nDROP TMP$X /* temp */", okColumn, saDrop, false, true},
      {TStatementType::Statement, "UPDATE A SET TMP$X = X", okTable, saUpdate}},
     true,
     {"ALTER TABLE A ADD TMP$X VARCHAR(3);", "", "COMMIT WORK;", "SET TERM ^ ;", "", "ALTER TRIGGER T1 INACTIVE", "^",
      "", "COMMIT WORK ^", "/* Undo when the group fails: ALTER TRIGGER T1 ACTIVE */",
      "/* Undo when the group fails: ALTER TABLE A", "DROP TMP$X /* temp * / */", "SET TERM ; ^", "",
      "UPDATE A SET TMP$X = X;", "", "COMMIT WORK;"}},
    {"PasswordsOfUserStatementsMaskedColumnsNamedPasswordKept",
     {{TStatementType::Statement, "ALTER  USER\r\nGESTOR PASSWORD 'segredo'"},
      {TStatementType::Statement, "create or alter user X password 'p' firstname 'x'"},
      {TStatementType::Statement, "UPDATE USUARIOS SET PASSWORD = 'novo'", okTable, saUpdate},
      {TStatementType::Statement, "ALTER TABLE USUARIOS ADD PASSWORD VARCHAR(20)", okColumn, saCreate}},
     false,
     {"ALTER  USER", "GESTOR PASSWORD '********';", "", "create or alter user X password '********' firstname 'x';", "",
      // A statement that changes rows is committed, as the executor commits it.
      "UPDATE USUARIOS SET PASSWORD = 'novo';", "", "COMMIT;", "", "ALTER TABLE USUARIOS ADD PASSWORD VARCHAR(20);",
      ""}},
    {"CommentOfALineBreakIsOneEmptyLine",
     {{TStatementType::Statement, "DROP TABLE A", okTable, saDrop},
      {TStatementType::Comment, "\r\n"},
      {TStatementType::Statement, "DROP TABLE B", okTable, saDrop}},
     false,
     {"DROP TABLE A;", "", "", "DROP TABLE B;", ""}},
};

// Found by GoogleTest through argument-dependent lookup, so it must stay in the namespace of
// WriterCase. Without it a failure would print the bytes of the struct instead of the case name.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class Writer : public ::testing::TestWithParam<WriterCase> {};

}  // namespace

TEST_P(Writer, WritesTheExpectedLines) {
    const WriterCase& c = GetParam();
    TIBSQLExec exec;
    exec.IBServerOptions.IBCompareOptions.GenerateCOMMIT = c.generateCommit;
    for (const auto& s : c.statements) {
        // AddCommit is called for its effect, and the new statement is then fetched as the last of
        // the list. The text of a Commit row is therefore not used; the COMMIT WORK; in the output
        // is the executor's own.
        TStatement* st = s.type == TStatementType::Comment  ? exec.AddComment(s.text)
                         : s.type == TStatementType::Commit ? (exec.AddCommit(), exec.Statements(exec.Count() - 1))
                                                            : exec.AddStatement(s.text, s.type, "", s.kind, s.action);
        ASSERT_NE(st, nullptr);
        st->Executed = s.executed;
        st->Undo = s.undo;
        if (s.undo) st->Group = 1;
    }
    // A line already present shows that WriteScript appends to the list it gets and does not clear
    // it.
    TStringList lines{"-- kept"};
    exec.WriteScript(lines, false);
    TStringList expected{"-- kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Writer, ::testing::ValuesIn(kWriterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriterMarks, ScriptLineIsTheFirstLineOfEachStatementText) {
    TIBSQLExec exec;
    auto* a = exec.AddStatement("DROP TABLE A", TStatementType::Statement, "A", okTable, saDrop);
    auto* t = exec.AddStatement(kTrigger1, TStatementType::Trigger, "T1", okTrigger, saCreate);
    auto* b = exec.AddStatement("DROP TABLE B", TStatementType::Statement, "B", okTable, saDrop);
    TStringList lines;
    exec.WriteScript(lines, true);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(a->ScriptLine, 0);
    EXPECT_EQ(lines[static_cast<size_t>(t->ScriptLine)], "CREATE TRIGGER T1 FOR A");
    EXPECT_EQ(lines[static_cast<size_t>(b->ScriptLine)], "DROP TABLE B;");
    TStringList unmarked;
    // A value the writer would not produce here, to show that a write with false as its second
    // argument leaves the marks alone.
    b->ScriptLine = 99;
    exec.WriteScript(unmarked, false);
    EXPECT_EQ(b->ScriptLine, 99);
}

TEST(WriterMasks, ConnectPasswordMaskedOnlyInTheScript) {
    // The rows cover a doubled quote inside the password, double quotes, no quotes, a missing
    // closing quote, and the word password inside a path or as a user name, where nothing is
    // masked.
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"CONNECT 'h:/d.fdb' USER 'SYSDBA' PASSWORD 'a''b'", "CONNECT 'h:/d.fdb' USER 'SYSDBA' PASSWORD '********'"},
        {"connect 'h:/d.fdb' password \"pw\" role 'R'", "connect 'h:/d.fdb' password \"********\" role 'R'"},
        {"CONNECT 'h:/password.fdb' USER 'PASSWORD'", "CONNECT 'h:/password.fdb' USER 'PASSWORD'"},
        {"CONNECT 'h:/d.fdb' PASSWORD x1", "CONNECT 'h:/d.fdb' PASSWORD ********"},
        {"CONNECT 'h:/d.fdb' PASSWORD 'unterminated", "CONNECT 'h:/d.fdb' PASSWORD '********"},
        {"CREATE DATABASE 'h:/n.fdb' USER 'U' PASSWORD 'p' PAGE_SIZE 8192",
         "CREATE DATABASE 'h:/n.fdb' USER 'U' PASSWORD '********' PAGE_SIZE 8192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MaskConnectPassword(c.text), c.written);
        TIBSQLExec exec;
        auto* st = exec.AddStatement(
            c.text, std::string(c.text).rfind("CREATE", 0) == 0 ? TStatementType::CreateDb : TStatementType::Connect);
        TStringList lines;
        exec.WriteScript(lines, false);
        EXPECT_EQ(st->Text(), c.text);
        if (st->StatementType == TStatementType::CreateDb) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], std::string(c.written) + ";");
            continue;
        }
        // A CONNECT is written without its user and password, which isql takes from its own.
        const std::string text = c.text;
        ASSERT_EQ(lines.size(), 3u);
        // The 8 is the length of CONNECT and its space, so text[8] is the opening quote and the
        // search from 9 finds the closing one. For 'h:/d.fdb' that is at 17, and 17 - 7 gives 10
        // characters, the path with both quotes. A ROLE is dropped too, and a lower-case connect
        // comes out in capitals.
        EXPECT_EQ(lines[1], "CONNECT " + text.substr(8, text.find('\'', 9) - 7) + ";");
        EXPECT_EQ(lines[0].rfind("/* ", 0), 0u);
    }
}
