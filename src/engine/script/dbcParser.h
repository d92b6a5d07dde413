// The SQL tokenizer every script reader builds on: positions, comments,
// terminators, literals, the reserved-word table and dependency links.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

#include "dbcClasses.h"
#include "dbcDBOptions.h"
#include "dbcDiagnostics.h"
#include "dbcMsgMngr.h"
#include "dbcStatements.h"
#include "dbcTypes.h"

namespace dbc {

class TObjs;
class TDbObj;
class TFldData;
class TCustomExtract;

// Token kinds of the base tokenizer.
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

// The reserved-word table: each upper-case word with its token kind.
class TResWordList {
public:
    void Clear();
    void Add(const std::string& word, uint8_t kind);
    // Kind of the word (looked up in upper case); -1 when absent.
    int Find(const std::string& word) const;
    // The last word (in sorted order) registered for the kind, or "<???>".
    const std::string& GetTokenName(uint8_t kind) const;
    size_t Count() const { return count_; }

private:
    // Open addressing over the upper-case words: a lookup upper-cases while
    // it hashes and allocates nothing.
    struct Slot {
        std::string word;
        uint32_t hash = 0;
        uint8_t kind = 0;
        bool used = false;
    };
    static constexpr size_t kSlots = 1024;
    static uint32_t HashOf(const char* text, size_t len);
    size_t SlotOf(const char* text, size_t len, bool& found) const;
    std::array<Slot, kSlots> slots_;
    size_t count_ = 0;
    std::array<std::string, 256> names_;
};

using TParserStatementEvent = std::function<void(
    TObject* Sender, const std::string& SQL, TStatementType StatementType, const std::string& ObjectName,
    TStatementObjectKind ObjectKind, TStatementAction Action, const std::string& ParentName, TStatement*& Statement)>;

class TCustomParser : public TObject {
public:
    TCustomParser();
    ~TCustomParser() override;
    TCustomParser(const TCustomParser&) = delete;
    TCustomParser& operator=(const TCustomParser&) = delete;

    virtual std::string ClassName() const { return "TCustomParser"; }

    std::string Terminator = ";";
    bool ShowProgress = true;
    std::string SourceText;
    char CurChar = 0;
    int32_t LineCount = 0;
    int32_t Line = 1;
    int32_t Pos = 1;
    int32_t ReadPos = 1;
    uint8_t Token = tkEOF;
    std::string TokenName;
    int32_t TokenStart = 1;
    int32_t StatementStart = 1;
    std::string ScriptName;
    std::string TokenText;
    int32_t IntValue = 0;
    std::string StrValue;
    char QuoteChar = 0;
    double FloatValue = 0;
    TObjs* Objs = nullptr;
    uint8_t ParserKind = 0;
    TMsgManager Messages;
    TResWordList ResWords;
    TErrorMessageEvent OnError;
    TDiagnosticSink* Diagnostics = nullptr;  // not owned
    TLogNextLineEvent OnLog;
    TProgressUpdateEvent OnProgress;
    TParserStatementEvent OnStatement;

    static bool IsIdentChar(char c) {
        return c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }

    // Virtual operations.
    virtual bool IsTerminator();
    virtual void DoProgress(int line, int total);
    virtual void DoLog(const std::string& text);
    virtual void DoError(const std::string& text);
    virtual void AddStatement(const std::string& sql, TStatementType statementType, const std::string& objectName,
                              TStatementObjectKind objectKind, TStatementAction action, const std::string& parentName,
                              TStatement*& statement);
    virtual void AddCurrentStatement(TStatementType statementType, const std::string& objectName,
                                     TStatementObjectKind objectKind, TStatementAction action,
                                     const std::string& parentName, TStatement*& statement);
    virtual std::string GetTokenName(uint8_t kind) const;
    // Files the object in Objs; returns it, or nil when it was not filed
    // (then it is freed when asked, else left with the caller).
    virtual TDbObj* AddObject(std::unique_ptr<TDbObj>& obj, bool freeWhenNotFiled = true);
    virtual void Expect(uint8_t kind);
    virtual void ExpectAndNext(uint8_t kind);
    virtual void NextAndExpect(uint8_t kind);
    virtual void ParseSize(TFldData* target);
    virtual char NextChar();
    virtual char PeekChar() const;
    virtual char PeekChar2() const;
    virtual void ReadNumber();
    virtual void ReadString(std::string& text);
    virtual void NextToken();
    virtual void ReadWord();
    virtual void ReadParenthesized(std::string& text);
    virtual void SkipToEndOfLine();
    virtual void ScanToken();
    virtual void SkipBlanks();
    virtual void AfterToken() {}
    virtual bool SkipWhitespace();
    virtual void InitKeywords();
    virtual bool IsWord(const std::string& text) const;
    virtual void ExpectWord(const std::string& text);
    virtual void Parse(const TStringList& lines, TObjs* objs);
    virtual void ParseAll();
    virtual void Error(const std::string& text);
    virtual std::string GetPositionText() const;
    virtual uint8_t ClassifyWord();
    virtual std::string GetTerminatorText() const { return ";"; }
    virtual std::string FormatComment(const std::string& text) const { return "/* " + text + " */"; }
    virtual void FinishParse();

    // Plain operations.
    void SetTerminator(const std::string& text) { Terminator = text; }
    std::string ReadText(int32_t start, int32_t length) const;
    int32_t GetColumn() const { return Pos - 1; }
    int32_t GetLine() const { return Line; }
    void Warning(const std::string& text);
    // Whether log lines go anywhere (so that their texts are only built then).
    bool Logging() const;
    void AddDepend(TDbObj* obj, TDbObj* refObj, const std::string& fieldName = "");
    void LinkDepend(TDbObj* obj, const std::string& name, std::initializer_list<TObjType> kinds);
    // Loads a text to read (as Parse does) without running the statement loop.
    void LoadText(const std::string& text);
    bool AtEnd() const { return eof_; }
    // The progress callback asked the last Parse to stop.
    bool Cancelled() const { return cancelled_; }

protected:
    TCustomExtract* StructureExtractor() const;
    // The parser's own sink, else its structure's extractor's.
    TDiagnosticSink* sink() const;
    // NextChar without the virtual call, for the scanning loops.
    char Step() {
        if (ReadPos > static_cast<int32_t>(SourceText.size())) {
            CurChar = 0;
            eof_ = true;
            return 0;
        }
        char c = SourceText[static_cast<size_t>(ReadPos - 1)];
        if (c == '\n') NewLine();
        if (c == 26) c = ' ';
        CurChar = c;
        ++ReadPos;
        ++Pos;
        return c;
    }
    void NewLine();
    // Error reported at an earlier position (the start of a literal or comment).
    void ReportAt(int32_t line, int32_t pos, const std::string& text);
    // Ends the text read here: the rest reads as the end of the script.
    void Cancel();
    bool eof_ = true;
    bool cancelled_ = false;
};

class TCustomSQLParser : public TCustomParser {
public:
    TCustomSQLParser();
    std::string ClassName() const override { return "TCustomSQLParser"; }

    std::string CommentText;
    TConnectionOptions ConnectOptions;

    void ScanToken() override;
    bool SkipWhitespace() override;
    void Parse(const TStringList& lines, TObjs* objs) override;
    void FinishParse() override;

    virtual bool SkipComment();
    virtual void SkipToTerminator();
    virtual std::string GetSQLName(const std::string& name) const { return name; }
};

}  // namespace dbc
