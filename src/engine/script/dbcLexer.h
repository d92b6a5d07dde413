// The SQL tokenizer under the script readers: a cursor over a script's text
// that yields tokens. A lexer is a value: a copy reads on from the same place
// without moving the original, so looking ahead is a copy.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbc {

// Token kinds of the base tokenizer; keyword kinds follow from 30 on.
enum TTokenKind : uint8_t {
    tkEOF = 0,
    tkIdent = 1,
    tkFloat = 2,
    tkString = 3,
    tkInteger = 4,
    tkLParen = 5,
    tkRParen = 6,
    tkComma = 7,
    tkMinus = 8,
    tkPlus = 9,
    tkStar = 10,
    tkSlash = 11,
    tkTerminator = 12,
    tkSemicolon = 13,
    tkEqual = 14,
    tkDot = 15,
    tkColon = 16,
    tkConcat = 17,
    tkLess = 18,
    tkGreater = 19,
    tkLessEqual = 20,
    tkGreaterEqual = 21,
    tkNotEqual = 22,
    tkEqualEqual = 23,
    tkLBracket = 24,
    tkRBracket = 25,
    tkAt = 26,
    tkBackslash = 27,
    tkPercent = 28,
    tkAmpersand = 29,
    tkIntroducer = 44,
};

constexpr uint8_t tkFirstKeyword = 30;

// A reserved word of the reader's keyword table.
constexpr bool IsKeyword(uint8_t kind) { return kind >= tkFirstKeyword && kind != tkIntroducer; }
// A name, a keyword or a character-set introducer: a token read as a word.
constexpr bool IsWordKind(uint8_t kind) { return kind == tkIdent || kind >= tkFirstKeyword; }

// The name of a kind in messages ("<Ident>", "INTEGER"); keyword names only
// where the reader knows keywords. "<???>" for a kind without a name.
const std::string& TokenKindName(uint8_t kind, bool keywords);
// Keyword kind of an upper-case word, or -1.
int KeywordKind(std::string_view upperWord);

struct TToken {
    uint8_t Kind = tkEOF;
    char Quote = 0;  // the quote of a string literal (also of a quoted name)
    bool Number = false;
    int32_t Start = 1;  // 1-based offset of its first character in the text
    // Words: a name or introducer in upper case, a keyword as written; a
    // quoted name's text. Empty for other tokens.
    std::string_view Text;
    // A string literal's text (quotes undoubled, escapes read); a number's
    // text in upper case.
    std::string_view Value;
    int32_t IntValue = 0;
    double FloatValue = 0;
};

// What the owner of a lexer answers: the rare events of reading.
class TLexerEvents {
public:
    virtual ~TLexerEvents() = default;
    // A line feed was read; false cuts the text here (the rest reads as the end).
    virtual bool LexNewLine(int32_t line) = 0;
    // A malformed token; line and pos as the lexer's Line() and Pos() then.
    virtual void LexError(const std::string& text, int32_t line, int32_t pos) = 0;
    // A token that did not move the cursor (never expected).
    virtual void LexStuck() = 0;
};

// Upper-case copies of the words a text writes in lower or mixed case, made
// as they are read. A copy stays where it is until Clear.
class TFoldedWords {
public:
    // The word in upper case (ASCII letters): the word itself when it holds
    // no lower-case letter.
    std::string_view Fold(std::string_view word);
    // The upper-case copy of a word known to hold a lower-case letter.
    std::string_view Copy(std::string_view word);
    void Clear();

private:
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    size_t room_ = 0;
    // The last copy made at each of a few places of the text: a lexer copy
    // that reads a word again (looking ahead) finds it here.
    struct TRecent {
        const char* at = nullptr;
        std::string_view folded;
    };
    static constexpr size_t kRecent = 1024;
    std::unique_ptr<TRecent[]> recent_;
};

// The reading rules, kept by the owner and shared by every copy of its lexer.
struct TLexRules {
    const std::string* Terminator = nullptr;  // with Sql: the statement terminator
    bool Sql = false;                         // comments, terminators and "||"
    bool Introducers = false;                 // "_NAME" is a character-set introducer
    bool QuotedNames = false;                 // a non-empty "text" is a name (dialect 3)
    bool Backslash = false;                   // backslash escapes in literals
    // The kind each keyword kind reads as (tkIdent: a name); nullptr: no keywords.
    const uint8_t* Keywords = nullptr;
    TLexerEvents* Events = nullptr;
    // Literals whose value differs from their text in the script.
    std::deque<std::string>* Decoded = nullptr;
    // Where names in lower case are kept in upper case.
    TFoldedWords* Folded = nullptr;
};

class TLexer {
public:
    TLexer() = default;
    // Starts at the beginning of text. The text and rules (with their
    // Decoded and Folded stores) must outlive the lexer and its copies.
    TLexer(std::string_view text, const TLexRules* rules);

    TToken Next();

    // The cursor: the character after the last token (its line and column
    // plus one) and its 1-based offset plus one.
    int32_t Line() const { return line_; }
    int32_t Pos() const { return pos_; }
    int32_t ReadPos() const { return readPos_; }
    bool AtEnd() const { return eof_; }
    // The text of the last comment passed.
    std::string_view Comment() const { return comment_; }

    // The first non-blank character from the cursor on, or 0.
    char NextNonBlank() const;
    // The next word from the cursor on (after blanks) is word (upper case).
    bool NextWordIs(std::string_view word) const;
    // After blanks and comments: the characters up to a blank, the end or the
    // current terminator's first character (the text of SET TERM).
    std::string_view ReadTerm();
    // After blanks: "(" to the matching ")" as written, the cursor after it;
    // empty when no "(" follows.
    std::string ReadParenthesized();
    // Moves to the end of the text (the rest reads as the end).
    void Cut();

private:
    char Step();
    void NewLine();
    char Peek() const { return static_cast<size_t>(readPos_) <= text_.size() ? text_[readPos_ - 1] : 0; }
    void SkipBlanks();
    bool SkipSpace();
    bool SkipComment();
    // The statement terminator starts with c.
    bool TerminatorStartsWith(char c) const {
        const std::string* term = rules_->Terminator;
        return term && !term->empty() && (*term)[0] == c;
    }
    bool IsTerminator(TToken& t);
    void Scan(TToken& t);
    void ScanWord(TToken& t);
    // The run of name characters from the cursor (one of them) on, as
    // written; seen gets the classes of its characters.
    std::string_view ReadWord(uint8_t& seen);
    std::string_view Upper(std::string_view word) const { return rules_->Folded->Fold(word); }
    void ReadNumber(TToken& t);
    void ReadString(TToken& t);
    void ReportAt(int32_t line, int32_t pos, const std::string& text) const;

    std::string_view text_;
    const TLexRules* rules_ = nullptr;
    std::string_view comment_;
    int32_t readPos_ = 1;  // 1-based offset of the character after cur_
    int32_t line_ = 1;
    int32_t pos_ = 1;
    char cur_ = 0;
    bool eof_ = true;
};

}  // namespace dbc
