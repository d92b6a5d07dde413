// The lexer as a value: copies read on alone, literal values, the keyword
// table, names folded to upper case, and what the lexer reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "engine/script/dbcIbKeywords.h"
#include "engine/script/dbcLexer.h"
#include "engine/model/dbcText.h"

using namespace dbc;

namespace {

// Feeds short texts to the lexer and compares the tokens, positions and reported events with fixed
// expectations. A Reader owns the text together with the rules, terminator and stores that the
// rules point to, and Start gives a lexer at the beginning of that text. ReadAll takes the lexer
// by value and copies what it reads into strings, so a test can read to the end and still use its
// own lexer. The keyword lookup and the upper-case folding are also tested directly, without a
// lexer.
struct Seen : TLexerEvents {
    std::vector<std::string> errors;
    std::vector<int32_t> lines;
    int stuck = 0;
    bool LexNewLine(int32_t line) override {
        lines.push_back(line);
        return true;
    }
    void LexError(const std::string& text, int32_t line, int32_t pos) override {
        errors.push_back(text + " @" + std::to_string(line) + ":" + std::to_string(pos));
    }
    void LexStuck() override { ++stuck; }
};

// A text with its rules (a Firebird reader's unless changed) and events.
struct Reader {
    std::string text;
    std::string term = ";";
    std::deque<std::string> decoded;
    TFoldedWords folded;
    Seen seen;
    TLexRules rules;
    // The rules hold pointers to members of this same object, so a Reader must stay where it was
    // built and outlive its lexers. The rules of a copied Reader would still point into the first
    // one.
    explicit Reader(std::string t) : text(std::move(t)) {
        rules.Terminator = &term;
        rules.Sql = true;
        rules.Introducers = true;
        rules.Events = &seen;
        rules.Decoded = &decoded;
        rules.Folded = &folded;
    }
    // Each call starts again at the beginning of the text, but errors and lines already collected
    // in seen stay there, so a second read adds to them.
    TLexer Start() const { return TLexer(text, &rules); }
};

struct Read {
    uint8_t kind;
    std::string text, value;
    // start is where the token begins, while line and pos are the lexer's position once the token
    // has been read.
    int32_t start, line, pos;
    // Lets whole vectors of tokens be compared with one EXPECT_EQ.
    bool operator==(const Read&) const = default;
};

std::vector<Read> ReadAll(TLexer lex) {
    std::vector<Read> r;
    // The limit turns a lexer that stops advancing into a failed comparison instead of an endless
    // loop.
    for (int guard = 0; guard < 1000; ++guard) {
        TToken t = lex.Next();
        if (t.Kind == tkEOF) break;
        // Text and Value are copied, so the result does not depend on the lexer or its stores. The
        // end token is not part of the result.
        r.push_back({t.Kind, std::string(t.Text), std::string(t.Value), t.Start, lex.Line(), lex.Pos()});
    }
    return r;
}

TEST(Lexer, ACopyReadsOnAloneAndTheOriginalStaysWhereItWas) {
    Reader r("SELECT a.b, 'it''s' FROM t /* c */ WHERE x <\r\n = 1.5e3;\r\nEND");
    TLexer lex = r.Start();
    const auto all = ReadAll(lex);
    ASSERT_EQ(all.size(), 14u);
    for (size_t at = 0; at < all.size(); ++at) {
        // One copy is taken at each of the 14 token positions. It has to give the tail of the full
        // list, for instance the last 11 tokens when at is 3.
        TLexer copy = lex;
        EXPECT_EQ(ReadAll(copy), std::vector<Read>(all.begin() + static_cast<long>(at), all.end()))
            << "from token " << at;
        TToken t = lex.Next();  // the original goes on as if no copy had read
        EXPECT_EQ(t.Kind, all[at].kind) << at;
        EXPECT_EQ(t.Start, all[at].start) << at;
        EXPECT_EQ(lex.Line(), all[at].line) << at;
        EXPECT_EQ(lex.Pos(), all[at].pos) << at;
    }
    EXPECT_EQ(lex.Next().Kind, tkEOF);
    EXPECT_EQ(all[5].value, "it's");
    EXPECT_EQ(all[10].kind, tkLessEqual) << "a two-character operator across a line break";
    EXPECT_EQ(all[10].line, 2);
}

struct LiteralCase {
    const char* name;
    std::string text;
    bool backslash;
    std::string value;
    size_t errors;
};

// GoogleTest finds this function by its name and uses it to print the parameter when a test fails.
void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.name; }

class Literals : public testing::TestWithParam<LiteralCase> {};

TEST_P(Literals, ReadTheirValue) {
    const auto& c = GetParam();
    // The extra word follows the literal as a token of its own, except in the unterminated case,
    // where it is swallowed and turns up at the end of the value.
    Reader r(c.text + " next");
    r.rules.Backslash = c.backslash;
    TLexer lex = r.Start();
    TToken t = lex.Next();
    // The value stays readable while further tokens are read.
    for (int i = 0; i < 3; ++i) lex.Next();
    EXPECT_EQ(t.Kind, tkString);
    EXPECT_EQ(std::string(t.Value), c.value);
    EXPECT_EQ(r.seen.errors.size(), c.errors);
}

// A doubled quote gives one quote, so 'a''b''''c' reads as a'b''c. The chr26 text is joined from
// two pieces because \x1ab in one literal would take the b as a hex digit. The names contain
// blanks, so they are only printed and the tests themselves are numbered.
INSTANTIATE_TEST_SUITE_P(
    Texts, Literals,
    testing::Values(LiteralCase{"plain", "'abc def'", false, "abc def", 0}, LiteralCase{"empty", "''", false, "", 0},
                    LiteralCase{"doubled", "'a''b''''c'", false, "a'b''c", 0},
                    LiteralCase{"other quote inside", "\"it's\"", false, "it's", 0},
                    LiteralCase{"chr26 reads as blank", std::string("'a\x1a") + "b'", false, "a b", 0},
                    LiteralCase{"line break kept", "'a\r\nb'", false, "a\r\nb", 0},
                    LiteralCase{"backslash as written", "'a\\nb'", false, "a\\nb", 0},
                    LiteralCase{"backslash escapes", "'a\\nb\\'c\\\\'", true, "a\nb'c\\", 0},
                    LiteralCase{"unterminated", "'open to the end", false, "open to the end next", 1}));

TEST(Lexer, UnterminatedTextsAreReportedWhereTheyStart) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The number after the colon is not the column of the character itself: the # stands in column
    // 3 and gives 4, while the ! also stands in column 3 and gives 6.
    const Case cases[] = {
        {"a\r\n  'x", "Unterminated string: missing closing '. @2:4"},
        {"a /* x\r\n", "Unterminated comment: missing */. @1:4"},
        {"a ! b", "Invalid char in source text: \"!\". @1:6"},
        {"a # b", "Invalid char in source text: \"#\". @1:4"},
    };
    for (const auto& c : cases) {
        Reader r(c.text);
        ReadAll(r.Start());
        // A fresh Reader per case keeps the errors apart. The count must hold before the first
        // entry is read.
        ASSERT_EQ(r.seen.errors.size(), 1u) << c.text;
        EXPECT_EQ(r.seen.errors[0], c.error);
        EXPECT_EQ(r.seen.stuck, 0);
    }
}

TEST(Lexer, NamesAreUpperCaseKeywordsAsWrittenQuotedNamesByDialect) {
    Reader r("Select cust_Id, _win1252 'x', \"Mixed\" from T");
    uint8_t kinds[256];
    // The table is indexed by token kind, and an entry equal to its index leaves that keyword as
    // it is.
    for (int i = 0; i < 256; ++i) kinds[i] = static_cast<uint8_t>(i);
    r.rules.Keywords = kinds;
    auto t = ReadAll(r.Start());
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0].kind, kwSELECT);
    EXPECT_EQ(t[0].text, "Select");
    EXPECT_EQ(t[1].kind, tkIdent);
    EXPECT_EQ(t[1].text, "CUST_ID");
    EXPECT_EQ(t[3].kind, tkIntroducer);
    EXPECT_EQ(t[3].text, "_WIN1252");
    EXPECT_EQ(t[6].kind, tkString);
    // With this rule the double-quoted text becomes a name, and unlike a plain name it keeps its
    // case.
    r.rules.QuotedNames = true;
    t = ReadAll(r.Start());
    EXPECT_EQ(t[6].kind, tkIdent);
    EXPECT_EQ(t[6].text, "Mixed");
    // The rules point to this table, so the change counts for the next read without being set
    // again. As a name the word is now folded, where the keyword kept its text as written.
    kinds[kwSELECT] = tkIdent;  // not reserved: a name
    t = ReadAll(r.Start());
    EXPECT_EQ(t[0].kind, tkIdent);
    EXPECT_EQ(t[0].text, "SELECT");
}

TEST(Lexer, EveryKeywordIsFoundAndNoOtherWord) {
    for (const auto& k : IbKeywords) EXPECT_EQ(KeywordKind(k.Word), k.Kind) << k.Word;
    // Near misses: a letter short, a letter too many, a letter in front. The lower-case word fails
    // too, so a caller has to fold before it looks a word up.
    for (const char* w : {"", "SELEC", "SELECTS", "XSELECT", "TB_1", "RDB$DB_KEYS", "CHECK_POINT_LENGTHS", "select"})
        EXPECT_EQ(KeywordKind(w), -1) << w;
}

TEST(Lexer, UpperCopyMatchesUpperCharForEveryByteAndLength) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Adds the neighbours of the letter ranges, ` and { around a to z, @ and [ around A to Z,
    // where a range check that is off by one would show.
    all += "abcxyz{`@[azAZ";
    for (size_t len = 0; len <= all.size(); len += (len < 20 ? 1 : 7)) {
        // The start moves with the length, by 0 to 4 bytes, so parts begin at different
        // alignments. The min keeps the part inside the buffer.
        std::string_view part(all.data() + (len % 5), std::min(len, all.size() - len % 5));
        std::string expected;
        for (char c : part) expected += UpperChar(c);
        EXPECT_EQ(UpperCase(std::string(part)), expected) << len;
    }
}

TEST(Lexer, FoldedWordsAreUpperCaseAndStayWhereTheyAre) {
    TFoldedWords folded;
    const std::string upper = "CUST_ID$1 \xE7";
    // Text without lower-case letters comes back as a view of the caller's own bytes, so it is
    // valid only as long as those are.
    EXPECT_EQ(folded.Fold(upper).data(), upper.data());  // nothing to fold: no copy
    // Many words, some longer than a store chunk: every fold keeps its text.
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i)
        words.push_back("nAme_" + std::to_string(i) + std::string(i % 7 == 0 ? 20000 : 3, 'x'));
    // All words are built before the first fold, because a growing vector may move its strings and
    // the loop below folds the same places again. The views are held through all 3000 folds, so a
    // store that moved its text would show here.
    std::vector<std::string_view> seen;
    for (const auto& w : words) seen.push_back(folded.Fold(w));
    for (size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(seen[i], UpperCase(words[i])) << i;
        EXPECT_EQ(folded.Fold(words[i]), seen[i]) << i;  // read again: the same text
    }
    // The word "nAme_1xxx" was folded at this address before, so an answer found by address alone,
    // without the length, would be too long.
    EXPECT_EQ(folded.Fold(std::string_view(words[1]).substr(0, 4)), "NAME");  // same place, shorter word
}

TEST(Lexer, LineFeedsAreReportedOnceEachAndACutEndsTheText) {
    Reader r("a\nb\r\nc\n\nd");
    ReadAll(r.Start());
    // Each line feed reports the number of the line it opens. The pair \r\n counts once, and the
    // empty line gives a report of its own.
    EXPECT_EQ(r.seen.lines, (std::vector<int32_t>{2, 3, 4, 5}));
    struct Cutter : Seen {
        bool LexNewLine(int32_t line) override { return line < 3; }
    } cut;
    r.rules.Events = &cut;
    auto t = ReadAll(r.Start());
    ASSERT_EQ(t.size(), 2u) << "the text ends at the third line";
    EXPECT_EQ(t[1].text, "B");
}

TEST(Lexer, TermAndPeeksReadTheRawText) {
    Reader r("SET TERM /* c */ !! ;\r\n  Body x");
    TLexer lex = r.Start();
    lex.Next();
    lex.Next();  // TERM
    // Reads the raw characters after TERM, skipping the comment, and leaves the ; to be read as
    // the terminator that is still in force.
    EXPECT_EQ(lex.ReadTerm(), "!!");
    EXPECT_EQ(lex.Next().Kind, tkTerminator);
    EXPECT_EQ(lex.NextNonBlank(), 'B');
    // Still true after the peek before it, so neither peek consumes text. The comparison ignores
    // case and needs the whole word, which is why BOD fails.
    EXPECT_TRUE(lex.NextWordIs("BODY"));
    EXPECT_FALSE(lex.NextWordIs("BOD"));
    // The rules point to this string. The same text now has !! as its terminator, and the ;
    // becomes a plain semicolon.
    r.term = "!!";
    TLexer again = r.Start();
    auto t = ReadAll(again);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[2].kind, tkTerminator) << "the rules are read when a token is read";
    EXPECT_EQ(t[3].kind, tkSemicolon);
}

}  // namespace
