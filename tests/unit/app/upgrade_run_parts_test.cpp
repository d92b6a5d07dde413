// The text parts of the database upgrade run: the pre-script block, the version
// line, the statements of a script runner's text, the backup file and run folder
// names.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/UpgradeRun.h"

namespace {

using vantiro::ExtractPreScript;

TEST(PreScript, BlockAfterTheFirstLineUpToTheClosingLine) {
    // 123 characters in all. The expected text keeps 100 of the 120 x, so the limit is counted
    // after the "-- " has been dropped.
    const std::string longLine = "-- " + std::string(120, 'x');
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        bool Present, Closed;
        std::string Text;
    } cases[] = {
        {"update",
         {"", "/*", "-- UPDATE T SET A = 1;", "*/", "CREATE TABLE T (A INTEGER);"},
         true,
         true,
         "\r\nUPDATE T SET A = 1;\r\n"},
        {"first line", {"/*", "-- UPDATE T SET A = 1;", "*/"}, false, false, ""},
        {"no block", {"SET SQL DIALECT 3;", "CREATE TABLE T (A INTEGER);"}, false, false, ""},
        {"indented closing line is not the end",
         {"x", "/*", "-- A;", " */", "-- B;"},
         true,
         false,
         "\r\nA;\r\n\r\nB;\r\n"},
        {"at most 100 characters", {"x", "/*", longLine, "*/"}, true, true, "\r\n" + std::string(100, 'x') + "\r\n"},
        {"short lines give empty lines", {"x", "/*", "--", "*/"}, true, true, "\r\n\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto p = ExtractPreScript(c.Lines);
        EXPECT_EQ(p.Present, c.Present);
        EXPECT_EQ(p.Closed, c.Closed);
        EXPECT_EQ(p.Text, c.Text);
    }
}

// Lines that are empty or hold only blanks are skipped from the end. An empty script gives an
// empty text.
TEST(PreScript, VersionStatementIsTheLastLineThatIsNotBlank) {
    EXPECT_EQ(
        vantiro::VersionStatement({"CREATE TABLE T (A INTEGER);", "INSERT INTO SIS_VERSAO VALUES ('2');", "", "  "}),
        "INSERT INTO SIS_VERSAO VALUES ('2');");
    EXPECT_EQ(vantiro::VersionStatement({}), "");
}

TEST(ScriptRunner, SplitsAtSemicolonsOutsideQuotesAndComments) {
    const auto s = vantiro::SplitSqlStatements(
        "delete from sis_versao;\r"
        "INSERT INTO T (A) VALUES ('a;b''c'); -- a comment; with a semicolon\r\n"
        "/* block; comment */ UPDATE \"X;Y\" SET A = 1;\r\n"
        "commit work;\r\n;  ;");
    // Comments are dropped with the semicolons in them, and the empty pieces of ";  ;" add no
    // statements. The assertion stops the test before s[3] could be read out of range.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], "delete from sis_versao");
    EXPECT_EQ(s[1], "INSERT INTO T (A) VALUES ('a;b''c')");
    EXPECT_EQ(s[2], "UPDATE \"X;Y\" SET A = 1");
    EXPECT_EQ(s[3], "commit work");
}

TEST(RunNames, BackupFileAndRunFolder) {
    EXPECT_EQ(vantiro::BackupFileName("server:C:\\DADOS\\LOJA.GDB"), "LOJA.gbk");
    EXPECT_EQ(vantiro::BackupFileName("127.0.0.1/3050:/var/lib/firebird/loja.fdb"), "loja.gbk");
    EXPECT_EQ(vantiro::BackupFileName("/dados/loja.fdb"), "loja.gbk");
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so month 0 must come out as "01".
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 5;
    tm.tm_hour = 7;
    tm.tm_min = 3;
    // With -1, mktime works out itself whether daylight saving applies. mktime reads the fields as
    // local time, so the folder name has to be formatted in local time too.
    tm.tm_isdst = -1;
    EXPECT_EQ(vantiro::RunFolderName(std::mktime(&tm)), "update_20260105_0703");
}

}  // namespace
