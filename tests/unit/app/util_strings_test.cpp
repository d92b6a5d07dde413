// Text helpers of uFuncoes: database names, padding, replacing, version comparison.
#include <gtest/gtest.h>

#include "app/uFuncoes.h"

using namespace vantiro;

namespace {

struct ServerNameCase {
    const char* Name;
    const char* Server;
    const char* Path;
};

class ServerNameTest : public ::testing::TestWithParam<ServerNameCase> {};

// The two functions must cut at the same colon. Without a colon the server is empty and the whole
// name is the path.
TEST_P(ServerNameTest, SplitsAtTheFirstColon) {
    const auto& c = GetParam();
    EXPECT_EQ(ExtractServerName(c.Name), c.Server) << c.Name;
    EXPECT_EQ(ExtractServerPath(c.Name), c.Path) << c.Name;
}

// Only the first colon counts, so a local Windows path gives its drive letter "C" as the server
// and loses it from the path. A port written as "srv/3051" stays part of the server, and a leading
// colon gives an empty server.
INSTANTIATE_TEST_SUITE_P(DatabaseNames, ServerNameTest,
                         ::testing::Values(ServerNameCase{"servidor:C:\\DADOS\\X.GDB", "servidor", "C:\\DADOS\\X.GDB"},
                                           ServerNameCase{"C:\\DADOS\\X.GDB", "C", "\\DADOS\\X.GDB"},
                                           ServerNameCase{"/dados/x.fdb", "", "/dados/x.fdb"},
                                           ServerNameCase{"127.0.0.1:/var/lib/x.fdb", "127.0.0.1", "/var/lib/x.fdb"},
                                           ServerNameCase{"srv/3051:C:\\D\\X.GDB", "srv/3051", "C:\\D\\X.GDB"},
                                           ServerNameCase{":C:\\X.GDB", "", "C:\\X.GDB"},
                                           ServerNameCase{"servidor:", "servidor", ""}, ServerNameCase{"", "", ""}));

struct PadCase {
    const char* Text;
    int N;
    const char* Result;
};

// The result has exactly N characters: "80" is filled up to "0080", while "12345" loses its first
// character and becomes "2345". An N of zero or less gives an empty text.
TEST(PadZerosTest, KeepsTheLastNCharactersOfZerosAndText) {
    const PadCase cases[] = {
        {"80", 4, "0080"}, {"2345", 4, "2345"}, {"12345", 4, "2345"}, {"", 4, "0000"},
        {"9a", 4, "009a"}, {"7", 1, "7"},       {"7", 0, ""},         {"123", -1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PadZeros(c.Text, c.N), c.Result) << c.Text << "," << c.N;
}

TEST(ReplaceCharTest, ReplacesEveryOccurrence) {
    EXPECT_EQ(ReplaceChar("http://h/sistema/update/a.exe", '/', '\\'), "http:\\\\h\\sistema\\update\\a.exe");
    EXPECT_EQ(ReplaceChar("abc", 'x', 'y'), "abc");
    EXPECT_EQ(ReplaceChar("", '/', '\\'), "");
    // The byte 0xE7 is negative where char is signed; it must still be found and replaced like any
    // other.
    EXPECT_EQ(ReplaceChar("a\xE7\xE7", '\xE7', 'c'), "acc");
}

// The answer is "S" when the server's version is the newer one, otherwise "N".
struct NewerCase {
    const char* Local;
    const char* Server;
    const char* Answer;
};

class IsNewerVersionTest : public ::testing::TestWithParam<NewerCase> {};

// Each part is compared as text after padding to four characters, which is why 1.9 is older than
// 1.10.
TEST_P(IsNewerVersionTest, ComparesPaddedParts) {
    const auto& c = GetParam();
    EXPECT_EQ(IsNewerVersion(c.Local, c.Server), c.Answer) << "local " << c.Local << " server " << c.Server;
}

// Four parts are compared, from left to right. "1.12345" against "1.2346" compares "2345" with
// "2346" and gives "S". "0.9" against "0.9a" compares "0009" with "009a", where the third
// character decides. If either side is empty the answer is "N", so an unknown version never starts
// an update.
INSTANTIATE_TEST_SUITE_P(
    Versions, IsNewerVersionTest,
    ::testing::Values(NewerCase{"1.2", "1.2.0.0", "N"},  // missing parts count as zero
                      NewerCase{"1.2.0.0", "1.2", "N"}, NewerCase{"1.9.0.0", "1.10.0.0", "S"},  // 0009 < 0010
                      NewerCase{"1.10.0.0", "1.9.0.0", "N"}, NewerCase{"2.80.8.0", "2.80.10.0", "S"},
                      NewerCase{"2.80.8.0", "2.80.8", "N"}, NewerCase{"2.80.8.0", "2.80.8.0", "N"},
                      NewerCase{"2.80.8.0", "2.80.8.1", "S"},
                      NewerCase{"1.12345", "1.2346", "S"},  // only the last four digits count
                      NewerCase{"1.12345", "1.2344", "N"},
                      NewerCase{"0.9", "0.9a", "S"},                                   // letters are compared as bytes
                      NewerCase{"0.9a", "0.9", "N"}, NewerCase{"1..3", "1.0.3", "N"},  // an empty part is zero
                      NewerCase{"", "9.9.9.9", "N"},                                   // no local version: never newer
                      NewerCase{"1.0", "", "N"}, NewerCase{"", "", "N"},
                      NewerCase{"1.0.0.0.1", "1.0.0.0.2", "N"},  // a fifth part is ignored
                      NewerCase{"1.0.0.0.9", "1.0.0.1", "S"}));

}  // namespace
