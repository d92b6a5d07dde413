// vantiro-update extract --script: output, messages and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli_runner.h"
#include "temp_folder.h"

namespace {

// Runs the vantiro-update program as a user would and checks exit status, standard output and
// standard error. A test writes its scripts into the fixture's temporary folder, passes their
// paths to Run and examines the Result. The statuses seen here are 0 for success, 1 for a script
// that cannot be parsed or converted, and 2 for bad usage, including files that cannot be read or
// written.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

using test_support::ReadBytes;

class ExtractCommand : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) { return folder_.Write(name, text); }
    // The argument is one command line, so the tests put each path in single quotes to keep it a
    // single argument.
    Result Run(const std::string& args) {
        const cli_runner::TCli r = cli_runner::Run(args);
        // Filled by position: out and err are both strings, so swapping them would still compile.
        return {r.Exit, r.Out, r.Err};
    }
    test_support::TTempFolder folder_{"vantiro_cli_extract"};
};

TEST_F(ExtractCommand, WritesTheCreationScriptOfSeveralFiles) {
    auto a =
        Write("a.sql", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, L VARCHAR(15) [5]);\n");
    auto b = Write("b.sql", "CREATE VIEW V AS SELECT ID FROM A;\n");
    Result r = Run("extract --script '" + a + "' '" + b + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("CREATE TABLE A"), std::string::npos) << r.out;
    // The input declares [5]; the output spells out the lower bound, which is 1 when left out.
    EXPECT_NE(r.out.find("[1:5]"), std::string::npos) << "array bounds are written back";
    EXPECT_NE(r.out.find("CREATE VIEW V"), std::string::npos);
    EXPECT_NE(r.out.find("\r\n"), std::string::npos) << "scripts use CR LF";

    auto o = folder_.File("out.sql");
    r = Run("extract --script '" + a + "' -o '" + o + "'");
    EXPECT_EQ(r.status, 0);
    // With -o the script goes to the file alone.
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(ReadBytes(o).find("CREATE TABLE A"), std::string::npos);
}

TEST_F(ExtractCommand, ParseErrorsGoToStandardErrorWithTheirPosition) {
    auto bad = Write("bad.sql", "CREATE TABLE A (ID INTEGER);\nFOO BAR;\n");
    Result r = Run("extract --script '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    // FOO stands on the second line, hence ":2:". The column is left open.
    EXPECT_NE(r.err.find(bad + ":2:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unknown statement: <Ident>"), std::string::npos) << r.err;
}

TEST_F(ExtractCommand, UnreadableInputIsBadUsage) {
    auto good = Write("good.sql", "CREATE TABLE A (ID INTEGER);\n");
    // One readable file does not save the run: a single missing one makes the status 2.
    Result r = Run("extract --script '" + good + "' '" + folder_.File("missing.sql") + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.sql"), std::string::npos) << r.err;
    r = Run("extract");
    EXPECT_EQ(r.status, 2);
}

TEST_F(ExtractCommand, AScriptWithAByteOrderMarkIsReadAsUtf8) {
    // A description with a cedilla and a euro sign: Windows-1252 bytes E7 and 80 in the output.
    auto bom = Write("bom.sql",
                     "\xEF\xBB\xBFSET SQL DIALECT 3;\r\nCREATE TABLE A (ID INTEGER);\r\n"
                     "COMMENT ON TABLE A IS 'Pre\xC3\xA7o \xE2\x82\xAC';\r\n");
    Result r = Run("extract --script '" + bom + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SET SQL DIALECT 3;"), std::string::npos) << r.out;
    // C3 A7 becomes E7 and E2 82 AC becomes 80.
    EXPECT_NE(r.out.find("'Pre\xE7o \x80'"), std::string::npos) << r.out;
    // The mark is a literal of its own because the C of CREATE is a hexadecimal digit and would be
    // drawn into the escape BF. In the script above, S follows and ends it.
    auto cyrillic = Write("cyr.sql",
                          "\xEF\xBB\xBF"
                          "CREATE TABLE A (ID INTEGER);\r\nCOMMENT ON TABLE A IS '\xD0\x96';\r\n");
    r = Run("extract --script '" + cyrillic + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(cyrillic + ":2:24: the character U+0416 has no Windows-1252 code"), std::string::npos)
        << r.err;
    // The table was parsed before the bad character, yet none of the script may be printed.
    EXPECT_EQ(r.out.find("CREATE TABLE"), std::string::npos) << r.out;
    r = Run("extract --script '" + folder_.Path() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(folder_.Path() + ": is a folder"), std::string::npos) << r.err;
}

TEST_F(ExtractCommand, AnOutputThatCannotBeWrittenIsBadUsage) {
    auto good = Write("good.sql", "CREATE TABLE A (ID INTEGER);\n");
    // A full device accepts the open and fails once the script is flushed.
    for (const std::string& out : {folder_.Path(), folder_.File("missing/out.sql"), std::string("/dev/full")}) {
        SCOPED_TRACE(out);
        Result r = Run("extract --script '" + good + "' -o '" + out + "'");
        EXPECT_EQ(r.status, 2);
        // The same message for a folder, a path below a missing folder and a full device, so a
        // failure at the last flush must be reported like one at opening.
        EXPECT_NE(r.err.find("vantiro-update: cannot write " + out), std::string::npos) << r.err;
    }
}

}  // namespace
