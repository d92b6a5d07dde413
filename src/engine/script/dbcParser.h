// The base of every script reader: the current token read by a lexer,
// messages with their positions, statements and dependency links.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcDBOptions.h"
#include "engine/model/dbcDiagnostics.h"
#include "engine/script/dbcLexer.h"
#include "engine/model/dbcMsgMngr.h"
#include "engine/model/dbcStatements.h"
#include "engine/model/dbcTypes.h"

namespace dbc {

class TObjs;
class TDbObj;
class TFldData;
class TTblData;
class TCustomExtract;

using TParserStatementEvent = std::function<void(
    TObject* Sender, const std::string& SQL, TStatementType StatementType, const std::string& ObjectName,
    TStatementObjectKind ObjectKind, TStatementAction Action, const std::string& ParentName, TStatement*& Statement)>;

// A reader's position: its lexer and the token it stands on.
struct TReadPoint {
    TLexer Lex;
    uint8_t Token = tkEOF;
    int32_t TokenStart = 1;
    std::string_view TokenText;
};

class TCustomParser : public TObject, protected TLexerEvents {
public:
    TCustomParser();
    ~TCustomParser() override;
    TCustomParser(const TCustomParser&) = delete;
    TCustomParser& operator=(const TCustomParser&) = delete;

    virtual std::string ClassName() const { return "TCustomParser"; }

    std::string Terminator = ";";
    bool ShowProgress = true;
    std::string SourceText;
    int32_t LineCount = 0;
    // The lexer's cursor after the current token (see TLexer).
    int32_t Line = 1;
    int32_t Pos = 1;
    int32_t ReadPos = 1;
    // The current token. TokenText (a view into the text) holds the last
    // word read, StrValue the last literal's value, IntValue and FloatValue
    // the last number's.
    uint8_t Token = tkEOF;
    int32_t TokenStart = 1;
    int32_t StatementStart = 1;
    std::string ScriptName;
    std::string_view TokenText;
    int32_t IntValue = 0;
    std::string_view StrValue;
    char QuoteChar = 0;
    double FloatValue = 0;
    TObjs* Objs = nullptr;
    uint8_t ParserKind = 0;
    TMsgManager Messages;
    TErrorMessageEvent OnError;
    TDiagnosticSink* Diagnostics = nullptr;  // not owned
    TLogNextLineEvent OnLog;
    TProgressUpdateEvent OnProgress;
    TParserStatementEvent OnStatement;
    TLexer Lex;

    static bool IsIdentChar(char c) {
        return c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }

    // Virtual operations.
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
    virtual bool IsWord(const std::string& text) const;
    // IsWord for a literal, compared in place: no text is made.
    bool IsWord(const char* text) const { return Token == tkIdent && SameText(TokenText, text); }
    virtual void ExpectWord(const std::string& text);
    // Reads the lines as one text joined by CR LF.
    void Parse(const TStringList& lines, TObjs* objs);
    // Reads a text whose line breaks are CR LF (see JoinedLineText) of
    // lineCount lines.
    virtual void ParseText(std::string text, int32_t lineCount, TObjs* objs);
    virtual void ParseAll();
    virtual void Error(const std::string& text);
    virtual std::string GetPositionText() const;
    virtual std::string GetTerminatorText() const { return ";"; }
    virtual std::string FormatComment(const std::string& text) const { return "/* " + text + " */"; }
    virtual void FinishParse();

    // Plain operations.
    void NextToken() { Accept(Lex.Next()); }
    // The kind of the token after the current one (read by a copy of the lexer).
    uint8_t NextKind() const {
        TLexer ahead = Lex;
        return ahead.Next().Kind;
    }
    TReadPoint Here() const { return {Lex, Token, TokenStart, TokenText}; }
    // Reads on from a point taken by Here.
    void GoBack(const TReadPoint& p);
    void SetTerminator(const std::string& text) { Terminator = text; }
    std::string ReadText(int32_t start, int32_t length) const;
    int32_t GetColumn() const { return Pos - 1; }
    int32_t GetLine() const { return Line; }
    void Warning(const std::string& text);
    // Whether log lines go anywhere (so that their texts are only built then).
    bool Logging() const;
    void AddDepend(TDbObj* obj, TDbObj* refObj, const std::string& fieldName = kNoField);
    // Links made after the parse, queued in order and then made in that order
    // by AddDepends, which fetches the lists of the links ahead early: the
    // objects of a large script lie far apart in memory.
    struct TLink {
        TDbObj* Obj;
        TDbObj* RefObj;
        const std::string* FieldName;
    };
    void AddDepends(const std::vector<TLink>& links);
    // The links of every object of each list, as walks over the lists one
    // after the other calling LinksOf (which appends an object's links; place
    // is its filing place) would make them. The look-ups are made in filing
    // order, about the objects' order in memory, and in step over all lists
    // (objects made about the same time, such as a table's indices and
    // constraints, lie near each other); then the links are made list by
    // list in key order.
    using TLinksOf = std::function<void(TDbObj* obj, size_t place, std::vector<TLink>& links)>;
    struct TLinkWalk {
        const TObjListBase& List;
        TLinksOf LinksOf;
    };
    void AddDependsInKeyOrder(std::initializer_list<TLinkWalk> walks);
    // A view reading a table's column depends on the domains of all the
    // table's columns (with the column's name).
    void LinkTableDomains(TDbObj* view, TTblData* tbl);
    void LinkDepend(TDbObj* obj, const std::string& name, std::initializer_list<TObjType> kinds);
    // Loads a text to read (as Parse does) without running the statement loop.
    void LoadText(std::string text);
    // Drops the text read (the current token's views with it).
    void UnloadText();
    bool AtEnd() const { return eof_; }
    // The progress callback asked the last Parse to stop.
    bool Cancelled() const { return cancelled_; }
    // The text of the last comment passed.
    std::string_view CommentText() const { return Lex.Comment(); }

protected:
    // The field name of a reference to a whole object.
    inline static const std::string kNoField;
    TCustomExtract* StructureExtractor() const;
    // The parser's own sink, else its structure's extractor's.
    TDiagnosticSink* sink() const;
    // Takes the token the lexer read as the current one.
    void Accept(const TToken& t) {
        Token = t.Kind;
        TokenStart = t.Start;
        if (!t.Text.empty()) TokenText = t.Text;
        if (t.Quote) {
            QuoteChar = t.Quote;
            StrValue = t.Value;
        } else if (t.Number) {
            StrValue = t.Value;
            if (t.Kind != tkEOF) {
                IntValue = t.IntValue;
                FloatValue = t.FloatValue;
            }
        }
        Sync();
    }
    // A part of the text in upper case (valid while the text is loaded).
    std::string_view UpperView(std::string_view v) { return folded_.Fold(v); }
    void Sync() {
        Line = Lex.Line();
        Pos = Lex.Pos();
        ReadPos = Lex.ReadPos();
        eof_ = Lex.AtEnd();
    }
    // Sets the rules the lexer reads by (called before a text is read and
    // whenever the reader's settings may have changed).
    virtual void SetLexRules(TLexRules& rules);
    void UpdateLexRules() { SetLexRules(rules_); }
    // Events of the lexer.
    bool LexNewLine(int32_t line) override;
    void LexError(const std::string& text, int32_t line, int32_t pos) override;
    void LexStuck() override;
    // Ends the text read here: the rest reads as the end of the script.
    void Cancel();
    bool eof_ = true;
    bool cancelled_ = false;
    TLexRules rules_;
    TFoldedWords folded_;  // names written in lower case, in upper case
    std::deque<std::string> decoded_;
};

class TCustomSQLParser : public TCustomParser {
public:
    TCustomSQLParser();
    std::string ClassName() const override { return "TCustomSQLParser"; }

    TConnectionOptions ConnectOptions;

    void ParseText(std::string text, int32_t lineCount, TObjs* objs) override;
    void FinishParse() override;

    virtual void SkipToTerminator();
    virtual std::string GetSQLName(const std::string& name) const { return name; }

protected:
    void SetLexRules(TLexRules& rules) override;
};

}  // namespace dbc
