// The tokenizer: token kinds, positions, terminators, literals and messages.
#include <gtest/gtest.h>

#include <vector>

#include "engine/script/dbcIBParser.h"
#include "engine/script/dbcIbKeywords.h"

using namespace dbc;

namespace {

// Runs the parser's tokenizer over short texts and compares kinds, texts, positions and messages.
// Tokens loads a text and reads it to the end, and Kinds reduces that result to the token kinds.
// The terminator, dialect and server version belong to the parser and survive loading a new text,
// so several tests change one setting on the same parser and read again. Tests that need positions
// or messages call NextToken themselves.
struct Tok {
    uint8_t kind;
    std::string text;  // TokenText of identifiers and introducers, StrValue of literals
};

std::vector<Tok> Tokens(TIbParser& p, const std::string& text) {
    // Only fills an empty handler, so one that a test has set stays in use.
    if (!p.OnError) p.OnError = [](TObject*, const std::string&) {};
    p.LoadText(text);
    std::vector<Tok> r;
    // Ends the loop even if the end token never comes. A result of 1000 tokens then fails the
    // comparison.
    for (int guard = 0; guard < 1000; ++guard) {
        p.NextToken();
        if (p.Token == tkEOF) break;
        // Copied into a string, because the parser's text changes with the next token.
        std::string t(p.Token == tkIdent || p.Token == tkIntroducer ? p.TokenText : p.StrValue);
        r.push_back({p.Token, t});
    }
    return r;
}

std::vector<uint8_t> Kinds(TIbParser& p, const std::string& text) {
    std::vector<uint8_t> k;
    for (auto& t : Tokens(p, text)) k.push_back(t.kind);
    return k;
}

struct KindCase {
    const char* text;
    std::vector<uint8_t> kinds;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.text; }

class TokenKinds : public testing::TestWithParam<KindCase> {};

TEST_P(TokenKinds, ReadsTheKinds) {
    TIbParser p;
    EXPECT_EQ(Kinds(p, GetParam().text), GetParam().kinds) << GetParam().text;
}

// Two-character operators are one token even with a blank inside, as in "a < = b". A ; within a
// comment ends nothing, and a line comment may end with the text instead of a line break. The
// words int and integer give the same kind.
INSTANTIATE_TEST_SUITE_P(
    Texts, TokenKinds,
    testing::Values(KindCase{"a < = b", {tkIdent, tkLessEqual, tkIdent}},
                    KindCase{"a <> b != c", {tkIdent, tkNotEqual, tkIdent, tkNotEqual, tkIdent}},
                    KindCase{"a >= b > c < d == e = f",
                             {tkIdent, tkGreaterEqual, tkIdent, tkGreater, tkIdent, tkLess, tkIdent, tkEqualEqual,
                              tkIdent, tkEqual, tkIdent}},
                    KindCase{"( ) , * + - / : . @ [ ] \\ % &",
                             {tkLParen, tkRParen, tkComma, tkStar, tkPlus, tkMinus, tkSlash, tkColon, tkDot, tkAt,
                              tkLBracket, tkRBracket, tkBackslash, tkPercent, tkAmpersand}},
                    KindCase{"a || b", {tkIdent, tkConcat, tkIdent}},
                    KindCase{"12 12.5 .5 1E3 2.5e-3", {tkInteger, tkFloat, tkFloat, tkFloat, tkFloat}},
                    KindCase{"x; y", {tkIdent, tkTerminator, tkIdent}},
                    KindCase{"_WIN1252 'x'", {tkIntroducer, tkString}},
                    KindCase{"CREATE TABLE T", {kwCREATE, kwTABLE, tkIdent}},
                    KindCase{"a /* c ; */ b -- d ;\r\nc", {tkIdent, tkIdent, tkIdent}},
                    KindCase{"a -- comment on the last line", {tkIdent}},
                    KindCase{"int integer", {kwINTEGER, kwINTEGER}}));

TEST(Tokenizer, StringsDoubleTheirQuoteAndEndAtTheEnd) {
    TIbParser p;
    // The second literal is never closed. It still gives a token, holding everything up to the end
    // of the text.
    auto t = Tokens(p, "'It''s' 'open");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].kind, tkString);
    EXPECT_EQ(t[0].text, "It's");
    EXPECT_EQ(t[1].text, "open");
}

TEST(Tokenizer, IdentifiersAreUpperCasedKeywordsKeepTheirText) {
    TIbParser p;
    auto t = Tokens(p, "customer_Id");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "CUSTOMER_ID");
}

TEST(Tokenizer, DoubleQuotesAreStringsInDialect1AndNamesInDialect3) {
    TIbParser p;
    auto d1 = Tokens(p, "\"Name\"");
    ASSERT_EQ(d1.size(), 1u);
    EXPECT_EQ(d1[0].kind, tkString);
    // The same parser now reads the same quotes as a name. The first read relied on the dialect a
    // new parser starts with.
    p.ServerOptions.SetSQLDialect(3);
    auto d3 = Tokens(p, "\"Name\" \"\"");
    ASSERT_EQ(d3.size(), 2u);
    EXPECT_EQ(d3[0].kind, tkIdent);
    EXPECT_EQ(d3[0].text, "Name");
    EXPECT_EQ(d3[1].kind, tkString) << "an empty quoted text stays a string";
}

TEST(Tokenizer, TerminatorFollowsSetTerm) {
    TIbParser p;
    // With ; as terminator the ^ yields no token at all, so the list has one entry and not two.
    EXPECT_EQ(Kinds(p, "; ^"), (std::vector<uint8_t>{tkTerminator})) << "^ is no token of its own";
    p.SetTerminator("^");
    EXPECT_EQ(Kinds(p, "; ^"), (std::vector<uint8_t>{tkSemicolon, tkTerminator}));
    p.SetTerminator("!!");
    // The terminator also ends a name that it touches, with no blank between them.
    EXPECT_EQ(Kinds(p, "a!!b"), (std::vector<uint8_t>{tkIdent, tkTerminator, tkIdent}));
}

TEST(Tokenizer, KeywordsNotReservedForTheVersionAreNames) {
    TIbParser p;
    p.ServerOptions.SQLServerVersion = st_FireBird_2x;
    // The two versions differ in both directions: TYPE is a name here and a keyword for
    // st_FireBird_15, CLOSE the reverse.
    EXPECT_EQ(Kinds(p, "TYPE ROLE CLOSE"), (std::vector<uint8_t>{tkIdent, tkIdent, kwCLOSE}));
    p.ServerOptions.SQLServerVersion = st_FireBird_15;
    EXPECT_EQ(Kinds(p, "TYPE CLOSE"), (std::vector<uint8_t>{kwTYPE, tkIdent}));
}

TEST(Tokenizer, PositionsCountLinesAndColumns) {
    TIbParser p;
    p.LoadText("a\r\n  bc d");
    p.NextToken();
    EXPECT_EQ(p.Line, 1);
    p.NextToken();  // bc
    EXPECT_EQ(p.Line, 2);
    EXPECT_EQ(p.ReadText(p.TokenStart, 2), "bc");
    // The b is in column 3 and the c in column 4, so the reader stands at 5.
    EXPECT_EQ(p.GetColumn(), 5) << "the column of the character after the token";
}

TEST(Tokenizer, TokenNamesAndExpectMessages) {
    TIbParser p;
    EXPECT_EQ(p.GetTokenName(tkIdent), "<Ident>");
    EXPECT_EQ(p.GetTokenName(kwINTEGER), "INTEGER");
    EXPECT_EQ(p.GetTokenName(kwCHARACTER), "CHARACTER");
    EXPECT_EQ(p.GetTokenName(tkIntroducer),
              "<?"
              "?"
              "?>");
    p.OnError = [](TObject*, const std::string&) {};
    p.ScriptName = "s.sql";
    p.LoadText("abc 12");
    p.NextToken();
    // A failed Expect adds a message and stays on the token: the next NextToken still reaches 12,
    // which the second message names.
    p.Expect(tkLParen);
    p.NextToken();
    p.Expect(tkTerminator);
    // The word is given in lower case and shown in upper case in the message.
    p.ExpectWord("table");
    ASSERT_EQ(p.Messages.Count(), 3u);
    EXPECT_EQ(p.Messages[0].Text, "Missing: <(> (<Ident>: ABC)");
    EXPECT_EQ(p.Messages[1].Text, "Missing: <TERM> (<Integer value>)");
    EXPECT_EQ(p.Messages[2].Text, "Must be: TABLE");
    EXPECT_EQ(p.Messages[0].FileName, "s.sql");
}

TEST(Tokenizer, OnlyTheFirstErrorIsShownWithItsPosition) {
    TIbParser p;
    std::vector<std::string> shown;
    p.OnError = [&](TObject*, const std::string& t) { shown.push_back(t); };
    p.ScriptName = "x.sql";
    // Both # and ? are invalid, and both end up in Messages, but the handler is called only for
    // the first. The # is in column 2 and is shown as position 3.
    p.LoadText("a\r\n # ?");
    p.NextToken();
    p.NextToken();
    p.NextToken();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Invalid char in source text: \"#\".\r\nScript: x.sql Line:2 Pos:3\r\n");
    EXPECT_EQ(p.Messages.Count(), 2u);
}

TEST(Tokenizer, ArbitraryBytesEndWithoutHanging) {
    TIbParser p;
    std::string text;
    // Includes the zero byte, the control characters and both kinds of quote.
    for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
    text += "'unterminated /* comment";
    p.OnError = [](TObject*, const std::string&) {};
    auto t = Tokens(p, text);
    // The text has 280 bytes, so a tokenizer that uses up at least one byte per token stays below
    // 300, while one that hangs would reach the limit of 1000 in Tokens.
    EXPECT_LT(t.size(), 300u);
    EXPECT_TRUE(p.Messages.HasErrors());
}

}  // namespace
