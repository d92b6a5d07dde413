// The shared text helpers: trimming, ASCII case, database names.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/model/dbcNameMap.h"
#include "engine/model/dbcSharedText.h"
#include "engine/model/dbcSparseText.h"
#include "engine/model/dbcText.h"
#include "engine/model/dbcTextFile.h"
#include "temp_folder.h"

using namespace dbc;

TEST(Text, TrimTakesEveryControlCharacterAndSpace) {
    // The explicit length of 15 keeps the NUL at index 12, where a plain literal would end.
    // Trimming takes the six bytes before A and the five after \xE7, while the space inside "A b"
    // stays.
    const std::string padded = std::string("\t\r\n \x01 A b\xE7 \x1A\0 \n", 15);
    EXPECT_EQ(Trim(padded), "A b\xE7");
    EXPECT_EQ(TrimLeft(padded), std::string("A b\xE7 \x1A\0 \n", 9));
    EXPECT_EQ(TrimRight(padded), "\t\r\n \x01 A b\xE7");
    EXPECT_EQ(Trim(" \r\n"), "");
    EXPECT_EQ(TrimRight(""), "");
}

TEST(Text, UpperCaseLeavesAccentsAlone) {
    EXPECT_EQ(UpperCase("rdb$Field_1 \xE7\xE3o"), "RDB$FIELD_1 \xE7\xE3O");
    EXPECT_TRUE(SameText("Rdb$Relations", "RDB$RELATIONS"));
    // \xE7 and \xC7 differ by 0x20, just as an ASCII letter and its capital do, so a fold that
    // changed that bit without checking for A to Z would make them equal.
    EXPECT_FALSE(SameText("\xE7", "\xC7"));
    EXPECT_FALSE(SameText("AB", "ABC"));
}

// Texts equal but for ASCII letter case hash alike under upperCase, at every
// length around the eight-byte steps; other texts, even of one byte apart,
// hash apart.
TEST(Text, HashTextFoldsCaseOnlyWhenAsked) {
    // The 24 letters take the loop through zero, one, two and three whole eight-byte steps, with
    // every tail of one to seven bytes after the first three of those.
    const std::string lower = "abcdefghijklmnopqrstuvwx";
    const std::string mixed = "AbCdEfGhIjKlMnOpQrStUvWx";
    for (size_t n = 0; n <= lower.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string_view a(lower.data(), n), b(mixed.data(), n);
        EXPECT_EQ(HashText(a, true), HashText(UpperCase(std::string(a)), true));
        EXPECT_EQ(HashText(a, true), HashText(b, true));
        // With no bytes both views are the same text, so the inequalities below could not hold,
        // and n - 1 would wrap around.
        if (n == 0) continue;
        EXPECT_NE(HashText(a), HashText(b));
        std::string other(a);
        other[n / 2] = '\xE7';  // not a letter: no case to fold
        EXPECT_NE(HashText(a, true), HashText(other, true));
        // A text and its prefix one byte shorter must not collide, so the tail after the last full
        // step has to count in the hash.
        EXPECT_NE(HashText(a), HashText(std::string_view(lower.data(), n - 1)));
    }
}

TEST(Text, NameMapFindsEveryKeyAcrossGrowth) {
    TNameMap<int> map;
    for (int i = 0; i < 500; ++i) {
        // value points at the entry and is written before the next insert. The test never uses it
        // later, when growth could have moved the entry; the second loop looks each key up afresh.
        auto [value, made] = map.TryEmplace("KEY_" + std::to_string(i));
        ASSERT_TRUE(made);
        *value = i;
    }
    EXPECT_FALSE(map.TryEmplace("KEY_7").second);
    // For a key already present, operator[] gives the stored value, so 8 becomes 1008 and the
    // count stays at 500.
    map["KEY_8"] += 1000;
    EXPECT_EQ(map.Count(), 500u);
    for (int i = 0; i < 500; ++i) {
        const int* v = map.Find("KEY_" + std::to_string(i));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, i == 8 ? 1008 : i);
    }
    EXPECT_EQ(map.Find("key_1"), nullptr);  // exact bytes
    EXPECT_EQ(map.Find(""), nullptr);
    map.Clear();
    EXPECT_EQ(map.Find("KEY_1"), nullptr);
    EXPECT_EQ(map.Count(), 0u);
}

// A database name with the two parts expected of it. An empty Host means that nothing was split
// off and Path holds the whole name unchanged.
struct LocationCase {
    const char* Name;
    const char* Host;
    const char* Path;
};

class DatabaseLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(DatabaseLocationTest, SplitsHostFromPath) {
    const auto& c = GetParam();
    const TDatabaseLocation l = SplitDatabaseName(c.Name);
    EXPECT_EQ(l.Host, c.Host) << c.Name;
    EXPECT_EQ(l.Path, c.Path) << c.Name;
}

// The first colon ends the host, so "srv/3051:C:\D\X.FDB" gives "srv/3051" and keeps the drive
// colon in the path. No host is split off when the colon follows a single drive letter, comes
// first in the name, or stands in a name that begins with two backslashes.
INSTANTIATE_TEST_SUITE_P(Names, DatabaseLocationTest,
                         ::testing::Values(LocationCase{"127.0.0.1:/var/lib/x.fdb", "127.0.0.1", "/var/lib/x.fdb"},
                                           LocationCase{"srv/3051:C:\\D\\X.FDB", "srv/3051", "C:\\D\\X.FDB"},
                                           LocationCase{"C:\\DADOS\\X.FDB", "", "C:\\DADOS\\X.FDB"},
                                           LocationCase{"/dados/x.fdb", "", "/dados/x.fdb"},
                                           LocationCase{"\\\\srv\\share:x.fdb", "", "\\\\srv\\share:x.fdb"},
                                           LocationCase{":x.fdb", "", ":x.fdb"}, LocationCase{"", "", ""},
                                           LocationCase{"localhost:employee", "localhost", "employee"}));

TEST(Text, ReadTextLinesSplitsAFileAtEveryLineBreak) {
    test_support::TTempFolder dir;
    // The 27 bytes mix CRLF, LF and CR, and the explicit length carries the NUL between D and E
    // through. The CRLF pair after C gives one empty line, not three.
    const std::string bytes = std::string("SET TERM ^ ;\r\nA\xE7\nB\rC\r\n\r\nD\0E", 27);
    TStringList lines{"kept"};
    ASSERT_TRUE(ReadTextLines(dir.Write("s.sql", bytes), lines));
    EXPECT_EQ(lines, SplitLines(bytes));
    EXPECT_EQ(lines, (TStringList{"SET TERM ^ ;", "A\xE7", "B", "C", "", std::string("D\0E", 3)}));
    // An empty file is a success and replaces the old lines with none, whereas a file that cannot
    // be opened returns false and leaves the list as it was.
    ASSERT_TRUE(ReadTextLines(dir.Write("empty.sql", ""), lines));
    EXPECT_TRUE(lines.empty());
    lines = {"kept"};
    EXPECT_FALSE(ReadTextLines(dir.File("missing.sql"), lines));
    EXPECT_EQ(lines, TStringList{"kept"});
}

TEST(Text, JoinedLineTextIsTheJoinOfTheSplitLines) {
    // Every kind of break, breaks at both ends, runs of breaks, a NUL byte.
    const std::string cases[] = {"",
                                 "\n",
                                 "\r",
                                 "\r\n",
                                 "a",
                                 "a\r\n",
                                 "a\n",
                                 "a\r\nb",
                                 "a\nb\rc\r\nd",
                                 "\r\n\r\na\r\n\r\n",
                                 "\n\r",
                                 "a\r\r\nb\n\n",
                                 std::string("x\0y\nz", 5)};
    // The joined text must match splitting and joining again: "a\nb\rc\r\nd" becomes
    // "a\r\nb\r\nc\r\nd" with a count of 4.
    for (const std::string& text : cases) {
        const TStringList lines = SplitLines(text);
        // Starting at -1 shows that the count is written even for the empty text, where it must be
        // 0.
        int32_t count = -1;
        EXPECT_EQ(JoinedLineText(text, &count), JoinLines(lines)) << testing::PrintToString(text);
        EXPECT_EQ(count, static_cast<int32_t>(lines.size())) << testing::PrintToString(text);
    }
}

TEST(Text, ReadTextFileReadsTheBytesOrLeavesTheTextAlone) {
    test_support::TTempFolder dir;
    // Mixed breaks, a NUL and a byte above 0x7F must come back unchanged, since this reader,
    // unlike ReadTextLines, does not split or normalise.
    const std::string bytes = std::string("A\r\n\0\xE7\n", 6);
    std::string text = "kept";
    ASSERT_TRUE(ReadTextFile(dir.Write("s.sql", bytes), text));
    EXPECT_EQ(text, bytes);
    text = "kept";
    EXPECT_FALSE(ReadTextFile(dir.File("missing.sql"), text));
    EXPECT_EQ(text, "kept");
}

// A conversion and its outcome. Line and column start at 1, and the column counts characters, not
// bytes: after two accented letters of two bytes each, the emoji is at column 3. For the cases
// that succeed, the two positions are not compared.
struct Utf8Case {
    const char* what;
    std::string utf8;
    bool ok;
    std::string win1252;   // when ok
    int32_t line, column;  // where it stops when not ok
};

TEST(Text, Utf8ToWin1252ConvertsOrNamesTheFirstCharacterItCannot) {
    const Utf8Case cases[] = {
        {"ASCII and line breaks", "A\r\nB\nC", true, "A\r\nB\nC", 0, 0},
        {"Latin-1 letters", "a\xC3\xA7\xC3\xA3o \xC3\x89", true, "a\xE7\xE3o \xC9", 0, 0},
        {"the code page's 0x80 row", "\xE2\x82\xAC \xE2\x80\x9C\xC5\xA0\xE2\x84\xA2", true, "\x80 \x93\x8A\x99", 0, 0},
        {"a Cyrillic letter", "AB\r\nCD\xD0\x96", false, "", 2, 3},
        {"an emoji after accents", "\xC3\xA7\xC3\xA7\xF0\x9F\x98\x80", false, "", 1, 3},
        {"U+0081, a hole of the code page", "\xC2\x81", false, "", 1, 1},
        {"a lone continuation byte", "x\ny\x80", false, "", 2, 2},
        {"a cut sequence at the end", "ab\xC3", false, "", 1, 3},
        {"an overlong form", "\xC0\xAF", false, "", 1, 1},
        {"a surrogate", "\xED\xA0\x80", false, "", 1, 1},
        {"CR alone ends a line", "a\rb\xD0\x96", false, "", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "kept", what;
        int32_t line = 0, column = 0;
        ASSERT_EQ(Utf8ToWin1252(c.utf8, out, line, column, what), c.ok) << what;
        if (c.ok) {
            EXPECT_EQ(out, c.win1252);
        } else {
            // A failure must not leave a half-converted text behind.
            EXPECT_EQ(out, "kept");
            EXPECT_EQ(line, c.line);
            EXPECT_EQ(column, c.column);
            EXPECT_FALSE(what.empty());
        }
    }
    std::string out, what;
    int32_t line = 0, column = 0;
    // The bytes \xD0\x96 carry 0x10 and 0x16, and 0x10 * 64 + 0x16 is 0x416, the code named in the
    // message.
    ASSERT_FALSE(Utf8ToWin1252("\xD0\x96", out, line, column, what));
    EXPECT_EQ(what, "the character U+0416 has no Windows-1252 code");
}

TEST(Text, ReadScriptFileConvertsAFileWithAByteOrderMarkAndRefusesAFolder) {
    test_support::TTempFolder dir;
    std::string text, error;
    int32_t line = -1, column = -1;
    // Without the mark the bytes are taken as they are, UTF-8 look-alikes too.
    ASSERT_TRUE(ReadScriptFile(dir.Write("plain.sql", "A\xC3\xA7\r\n"), text, error, &line, &column)) << error;
    EXPECT_EQ(text, "A\xC3\xA7\r\n");
    // The mark itself is dropped and the rest converted: \xC3\xA7 becomes \xE7 and the three bytes
    // of the euro sign become \x80. The two position pointers may be left out.
    ASSERT_TRUE(ReadScriptFile(dir.Write("bom.sql", "\xEF\xBB\xBFINSERT 'a\xC3\xA7\xE2\x82\xAC';\r\n"), text, error));
    EXPECT_EQ(text, "INSERT 'a\xE7\x80';\r\n");
    text = "kept";
    // The character U+4E2D follows "X " on the second line, which gives position 2:3. Both the
    // text and the line list must survive the failure.
    const std::string bad = dir.Write("bad.sql", "\xEF\xBB\xBF-- one\r\nX \xE4\xB8\xAD;\r\n");
    EXPECT_FALSE(ReadScriptFile(bad, text, error, &line, &column));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 3);
    TStringList lines{"kept"};
    EXPECT_FALSE(ReadScriptLines(bad, lines, error));
    EXPECT_EQ(error, bad + ":2:3: the character U+4E2D has no Windows-1252 code");
    EXPECT_EQ(lines, TStringList{"kept"});
    EXPECT_FALSE(ReadScriptFile(dir.Path(), text, error, &line, &column));
    EXPECT_EQ(error, dir.Path() + ": is a folder");
    // The position left by the previous failure, 2:3, is reset when the error has no place in the
    // text.
    EXPECT_EQ(line, 0);
    EXPECT_FALSE(ReadScriptFile(dir.File("missing.sql"), text, error));
    EXPECT_EQ(error, "Cannot open file: " + dir.File("missing.sql"));
}

TEST(SparseText, ReadsAndWritesAsAString) {
    TSparseText t;
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.str(), "");
    t = std::string("AB\0C", 4);
    EXPECT_EQ(t, std::string("AB\0C", 4));
    // Comparison goes by length and does not stop at the NUL, or "AB\0C" would equal "AB".
    EXPECT_NE(t, "AB");
    t += "D";
    EXPECT_EQ(t.size(), 5u);
    // Once set, clearing keeps the string a reference was taken to.
    const std::string& kept = t.str();
    t = "";
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(&kept, &t.str());

    TSparseText a;
    a = "x";
    // A copy has a value of its own, so appending to b must not reach a.
    TSparseText b = a;
    b += "y";
    EXPECT_EQ(a, "x");
    EXPECT_EQ(b, "xy");
    EXPECT_EQ("(" + b + ")", "(xy)");
    EXPECT_EQ(a + b, "xxy");
    EXPECT_EQ(std::string("[") + a, "[x");
    EXPECT_EQ(fmt::format("<{}>", b), "<xy>");
}

// A value like a std::string; equal texts assigned close together share one
// string, and assigning one never changes another's text.
TEST(SharedText, ReadsAndWritesAsAStringAndSharesEqualTexts) {
    TSharedText a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.str(), "");
    EXPECT_EQ(a.size(), 0u);
    a = std::string("AB\0C", 4);
    EXPECT_EQ(a, std::string("AB\0C", 4));
    EXPECT_NE(a, "AB");
    TSharedText b;
    b = std::string("AB\0C", 4);
    // The addresses are compared, not the texts: two separate assignments of equal bytes end up on
    // one string.
    EXPECT_EQ(&a.str(), &b.str());
    b = "other";
    EXPECT_EQ(a, std::string("AB\0C", 4));
    EXPECT_EQ(b, "other");

    TSharedText c = b;
    b = "";
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c, "other");
    // The source is the very string that c holds, so the assignment must not let go of it before
    // reading it.
    c = c.str();
    EXPECT_EQ(c, "other");
    c = std::string_view(c.str()).substr(1);  // read from the text it replaces
    EXPECT_EQ(c, "ther");
    TSharedText d(std::move(c));
    // An empty source after the move is a promise of this type; std::string leaves a moved-from
    // value unspecified.
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(d, "ther");
    d.clear();
    EXPECT_TRUE(d.empty());
    d = "x";
    EXPECT_EQ("(" + d + ")", "(x)");
    EXPECT_EQ(d + std::string("y"), "xy");
    EXPECT_EQ(fmt::format("<{}>", d), "<x>");

    // More texts than the recent ones held: each keeps its value.
    std::vector<TSharedText> many(2000);
    // The 2000 entries cycle through 700 texts, so equal ones are assigned 700 steps apart, as at
    // 0, 700 and 1400. Whether or not they share a string, the values must be right.
    for (size_t i = 0; i < many.size(); ++i) many[i] = "T" + std::to_string(i % 700);
    for (size_t i = 0; i < many.size(); ++i) EXPECT_EQ(many[i], "T" + std::to_string(i % 700)) << i;
}
