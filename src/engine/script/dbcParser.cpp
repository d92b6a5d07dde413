#include "dbcParser.h"

#include <cctype>
#include <cstdlib>

#include "dbcClasses.h"
#include "dbcCompObj.h"

namespace dbc {

namespace {

const std::string kUnknownName =
    "<?"
    "?"
    "?>";

std::string Upper(const std::string& s) {
    std::string r = s;
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string TrimText(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace

// ---- TResWordList ----------------------------------------------------------

void TResWordList::Clear() {
    for (auto& sl : slots_) sl = Slot{};
    count_ = 0;
    for (auto& n : names_) n.clear();
}

namespace {

inline bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct TIdentTable {
    bool ident[256] = {};
    constexpr TIdentTable() {
        for (int c = 0; c < 256; ++c)
            ident[c] =
                c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
};
constexpr TIdentTable kIdent;
inline bool IdentByte(char c) { return kIdent.ident[static_cast<unsigned char>(c)]; }
}  // namespace

uint32_t TResWordList::HashOf(const char* text, size_t len) {
    // Folding with 0x20 maps both cases of a letter together; other bytes may
    // collide, which only costs a comparison.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < len; ++i) h = (h ^ (static_cast<unsigned char>(text[i]) | 0x20u)) * 16777619u;
    return h ^ static_cast<uint32_t>(len);
}

size_t TResWordList::SlotOf(const char* text, size_t len, bool& found) const {
    const uint32_t h = HashOf(text, len);
    size_t i = h & (kSlots - 1);
    for (;;) {
        const Slot& sl = slots_[i];
        if (!sl.used) {
            found = false;
            return i;
        }
        if (sl.hash == h && sl.word.size() == len) {
            const char* w = sl.word.data();
            size_t k = 0;
            while (k < len && w[k] == UpperChar(text[k])) ++k;
            if (k == len) {
                found = true;
                return i;
            }
        }
        i = (i + 1) & (kSlots - 1);
    }
}

void TResWordList::Add(const std::string& word, uint8_t kind) {
    std::string w = Upper(word);
    bool found = false;
    size_t i = SlotOf(w.data(), w.size(), found);
    if (!found && count_ + 1 >= kSlots) return;  // full: never with the keyword tables
    if (!found) {
        slots_[i].word = w;
        slots_[i].hash = HashOf(w.data(), w.size());
        slots_[i].used = true;
        ++count_;
    }
    slots_[i].kind = kind;
    // The name of a kind is the word that sorts last among those registered for it.
    if (names_[kind].empty() || Upper(names_[kind]) < w) names_[kind] = word;
}

int TResWordList::Find(const std::string& word) const {
    bool found = false;
    size_t i = SlotOf(word.data(), word.size(), found);
    return found ? slots_[i].kind : -1;
}

const std::string& TResWordList::GetTokenName(uint8_t kind) const {
    return names_[kind].empty() ? kUnknownName : names_[kind];
}

// ---- TCustomParser ---------------------------------------------------------

TCustomParser::TCustomParser() { InitKeywords(); }

TCustomParser::~TCustomParser() = default;

bool TCustomParser::IsTerminator() {
    if (Terminator.empty() || eof_) return false;
    if (CurChar != Terminator[0]) return false;
    size_t start = static_cast<size_t>(ReadPos - 2);  // index of CurChar
    if (start + Terminator.size() > SourceText.size()) return false;
    if (SourceText.compare(start, Terminator.size(), Terminator) != 0) return false;
    Token = tkTerminator;
    for (size_t i = 0; i < Terminator.size(); ++i) Step();
    return true;
}

void TCustomParser::DoError(const std::string& text) {
    if (OnError) OnError(this, text);
}

void TCustomParser::AddStatement(const std::string& sql, TStatementType statementType, const std::string& objectName,
                                 TStatementObjectKind objectKind, TStatementAction action,
                                 const std::string& parentName, TStatement*& statement) {
    if (OnStatement) OnStatement(this, sql, statementType, objectName, objectKind, action, parentName, statement);
}

void TCustomParser::AddCurrentStatement(TStatementType statementType, const std::string& objectName,
                                        TStatementObjectKind objectKind, TStatementAction action,
                                        const std::string& parentName, TStatement*& statement) {
    statement = nullptr;
    if (!OnStatement) return;
    std::string sql = TrimText(ReadText(StatementStart, TokenStart - StatementStart));
    AddStatement(sql, statementType, objectName, objectKind, action, parentName, statement);
}

std::string TCustomParser::GetTokenName(uint8_t kind) const { return ResWords.GetTokenName(kind); }

void TCustomParser::Expect(uint8_t kind) {
    if (Token == kind) return;
    std::string expected = kind == tkTerminator ? "<TERM>" : GetTokenName(kind);
    if (Token == tkIdent)
        Error("Missing: " + expected + " (" + GetTokenName(Token) + ": " + TokenText + ")");
    else
        Error("Missing: " + expected + " (" + GetTokenName(Token) + ")");
}

void TCustomParser::ExpectAndNext(uint8_t kind) {
    Expect(kind);
    NextToken();
}

void TCustomParser::NextAndExpect(uint8_t kind) {
    NextToken();
    Expect(kind);
}

char TCustomParser::NextChar() { return Step(); }

void TCustomParser::NewLine() {
    ++Line;
    Pos = 0;
    if (ShowProgress) DoProgress(Line, LineCount);
}

char TCustomParser::PeekChar() const {
    size_t i = static_cast<size_t>(ReadPos - 1);
    return i < SourceText.size() ? SourceText[i] : 0;
}

char TCustomParser::PeekChar2() const {
    size_t i = static_cast<size_t>(ReadPos);
    return i < SourceText.size() ? SourceText[i] : 0;
}

void TCustomParser::ReadNumber() {
    std::string text;
    bool dotAllowed = true, expAllowed = true, signAllowed = false;
    bool isFloat = false;
    while (!eof_) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(CurChar)));
        if (c >= '0' && c <= '9') {
        } else if (c == '.' && dotAllowed) {
            dotAllowed = false;
            isFloat = true;
        } else if (c == 'E' && expAllowed && !text.empty()) {
            char n = PeekChar();
            // "1E" must be followed by a digit or a sign to be an exponent.
            if (!((n >= '0' && n <= '9') || n == '+' || n == '-')) break;
            expAllowed = false;
            dotAllowed = false;
            signAllowed = true;
            isFloat = true;
        } else if ((c == '+' || c == '-') && signAllowed) {
            signAllowed = false;
        } else {
            break;
        }
        if (c != 'E' && c != '+' && c != '-') signAllowed = signAllowed && text.empty();
        text += c;
        Step();
    }
    StrValue = text;
    if (text.empty()) {
        Error("Missing: Integer(Float) value...");
        return;
    }
    if (!isFloat) {
        Token = tkInteger;
        IntValue = static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
        FloatValue = 0;
    } else {
        Token = tkFloat;
        FloatValue = std::strtod(text.c_str(), nullptr);
        IntValue = 0;
    }
}

void TCustomParser::ReportAt(int32_t line, int32_t pos, const std::string& text) {
    int32_t l = Line, p = Pos;
    Line = line;
    Pos = pos;
    Error(text);
    Line = l;
    Pos = p;
}

void TCustomParser::ReadString(std::string& text) {
    char quote = CurChar;
    int32_t startLine = Line, startPos = Pos;
    text.clear();
    Step();  // opening quote
    while (!eof_) {
        if (CurChar == quote) {
            if (PeekChar() == quote) {
                text += quote;
                Step();
                Step();
                continue;
            }
            Step();  // closing quote
            return;
        }
        if (ParserKind == 3 && CurChar == '\\') {
            char e = Step();
            if (eof_) break;
            switch (e) {
                case 'r': text += '\r'; break;
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                case 'b': text += '\b'; break;
                case 'z': text += static_cast<char>(26); break;
                case '0': text += '\0'; break;
                default: text += e; break;
            }
            Step();
            continue;
        }
        // Take the run of ordinary characters at once.
        size_t from = static_cast<size_t>(ReadPos - 2);
        size_t to = from;
        const size_t n = SourceText.size();
        while (to < n && SourceText[to] != quote && SourceText[to] != '\n' &&
               !(ParserKind == 3 && SourceText[to] == '\\'))
            ++to;
        if (to > from + 1) {
            for (size_t i = from; i < to; ++i) text += SourceText[i] == 26 ? ' ' : SourceText[i];
            Pos += static_cast<int32_t>(to - from - 1);
            ReadPos += static_cast<int32_t>(to - from - 1);
            Step();
        } else {
            text += CurChar;
            Step();
        }
    }
    // The text ended inside the literal: the rest of the script was swallowed.
    ReportAt(startLine, startPos, std::string("Unterminated string: missing closing ") + quote + ".");
}

void TCustomParser::NextToken() {
    Token = tkEOF;
    TokenStart = ReadPos - 1;
    if (eof_) {
        TokenName = GetTokenName(Token);
        return;
    }
    while (!eof_ && SkipWhitespace()) {}
    if (eof_) {
        TokenStart = ReadPos;
        TokenName = GetTokenName(Token);
        return;
    }
    SkipBlanks();
    int32_t before = ReadPos;
    ScanToken();
    AfterToken();
    if (ReadPos == before && !eof_) {
        DoError("Parser " + ClassName() + " deadlock.");
        Step();
    }
    TokenName = ResWords.GetTokenName(Token);
}

void TCustomParser::ReadWord() {
    size_t from = static_cast<size_t>(ReadPos - 2);
    size_t to = from;
    const size_t n = SourceText.size();
    const char* s = SourceText.data();
    while (to < n && IdentByte(s[to])) ++to;
    TokenText.assign(SourceText, from, to - from);
    // The run holds no line feed, so the position moves on the same line.
    int32_t len = static_cast<int32_t>(to - from);
    if (len > 0) {
        ReadPos += len - 1;
        Pos += len - 1;
        Step();
    }
}

void TCustomParser::ReadParenthesized(std::string& text) {
    text.clear();
    while (!eof_ && (CurChar == ' ' || CurChar == '\t' || CurChar == '\r' || CurChar == '\n' || CurChar == 0)) Step();
    if (eof_ || CurChar != '(') return;
    int depth = 0;
    while (!eof_) {
        char c = CurChar;
        text += c;
        if (c == '(')
            ++depth;
        else if (c == ')') {
            --depth;
            if (depth == 0) {
                Step();
                return;
            }
        }
        Step();
    }
}

void TCustomParser::SkipToEndOfLine() {
    while (!eof_ && !(CurChar == '\r' && PeekChar() == '\n')) Step();
    if (!eof_) Step();
}

void TCustomParser::ScanToken() {
    TokenStart = ReadPos - 1;
    char c = CurChar;
    switch (c) {
        case '"':
        case '\'':
        case '`':
            Token = tkString;
            QuoteChar = c;
            ReadString(StrValue);
            return;
        case '(': Token = tkLParen; break;
        case ')': Token = tkRParen; break;
        case ',': Token = tkComma; break;
        case '*': Token = tkStar; break;
        case '+': Token = tkPlus; break;
        case '-': Token = tkMinus; break;
        case '/': Token = tkSlash; break;
        case ':': Token = tkColon; break;
        case ';': Token = tkSemicolon; break;
        case '@': Token = tkAt; break;
        case '[': Token = tkLBracket; break;
        case ']': Token = tkRBracket; break;
        case '\\': Token = tkBackslash; break;
        case '%': Token = tkPercent; break;
        case '&': Token = tkAmpersand; break;
        case '.': {
            char n = PeekChar();
            if (n >= '0' && n <= '9') {
                ReadNumber();
                return;
            }
            Token = tkDot;
            break;
        }
        case '<':
            Step();
            SkipBlanks();
            if (CurChar == '=')
                Token = tkLessEqual;
            else if (CurChar == '>')
                Token = tkNotEqual;
            else {
                Token = tkLess;
                return;
            }
            break;
        case '>':
            Step();
            SkipBlanks();
            if (CurChar == '=')
                Token = tkGreaterEqual;
            else {
                Token = tkGreater;
                return;
            }
            break;
        case '=':
            Step();
            SkipBlanks();
            if (CurChar == '=')
                Token = tkEqualEqual;
            else {
                Token = tkEqual;
                return;
            }
            break;
        case '!':
            Step();
            SkipBlanks();
            if (CurChar == '=')
                Token = tkNotEqual;
            else {
                // A lone "!" is no token; report it rather than end the text.
                Error("Invalid char in source text: \"!\".");
                return;
            }
            break;
        default:
            if (c >= '0' && c <= '9') {
                ReadNumber();
                return;
            }
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                ReadWord();
                Token = ClassifyWord();
                if (Token == tkIdent)
                    for (auto& ch : TokenText) ch = UpperChar(ch);
                return;
            }
            Error(std::string("Invalid char in source text: \"") + c + "\".");
            break;
    }
    Step();
}

void TCustomParser::SkipBlanks() {
    if (eof_ || !IsBlankChar(CurChar)) return;
    // One pass over the text; only a line feed needs the line bookkeeping.
    const char* s = SourceText.data();
    const size_t n = SourceText.size();
    size_t i = static_cast<size_t>(ReadPos - 1);  // index of the next character
    int32_t pos = Pos;
    for (;;) {
        if (i >= n) {
            ReadPos = static_cast<int32_t>(n + 1);
            Pos = pos;
            CurChar = 0;
            eof_ = true;
            return;
        }
        char d = s[i++];
        if (d == '\n') {
            ReadPos = static_cast<int32_t>(i);
            Pos = pos;
            NewLine();
            pos = Pos;
        } else if (d == 26) {
            d = ' ';
        }
        ++pos;
        if (!IsBlankChar(d)) {
            CurChar = d;
            ReadPos = static_cast<int32_t>(i + 1);
            Pos = pos;
            return;
        }
    }
}

bool TCustomParser::SkipWhitespace() {
    int32_t before = ReadPos;
    SkipBlanks();
    return ReadPos != before;
}

void TCustomParser::InitKeywords() {
    ResWords.Clear();
    static const char* const names[30] = {"<EOF>",
                                          "<Ident>",
                                          "<Float value>",
                                          "<String value>",
                                          "<Integer value>",
                                          "<(>",
                                          "<)>",
                                          "<,>",
                                          "<->",
                                          "<+>",
                                          "<*>",
                                          "</>",
                                          "<Terminator>",
                                          "<;>",
                                          "<=>",
                                          "<.>",
                                          "<:>",
                                          "<||>",
                                          "\"<\"",
                                          "\">\"",
                                          "\"<=\"",
                                          "\">=\"",
                                          "[<>]",
                                          "<==>",
                                          "<[>",
                                          "<]>",
                                          "<@>",
                                          "\\",
                                          "%",
                                          "<&>"};
    for (int i = 0; i < 30; ++i) ResWords.Add(names[i], static_cast<uint8_t>(i));
}

bool TCustomParser::IsWord(const std::string& text) const {
    if (Token != tkIdent || TokenText.size() != text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(TokenText[i])) != std::toupper(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

void TCustomParser::ExpectWord(const std::string& text) {
    if (!IsWord(text)) Error("Must be: " + Upper(text));
}

void TCustomParser::LoadText(const std::string& text) {
    SourceText = text;
    ReadPos = 1;
    Line = 1;
    Pos = 1;
    eof_ = false;
    CurChar = 0;
    Token = tkEOF;
    TokenText.clear();
    Step();
}

void TCustomParser::Parse(const TStringList& lines, TObjs* objs) {
    Objs = objs;
    cancelled_ = false;
    std::string text;
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    text.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    LineCount = static_cast<int32_t>(lines.size());
    DoProgress(0, LineCount);
    DoLog("Parse Script: " + ScriptName);
    LoadText(text);
    ParseAll();
    if (cancelled_) {
        Messages.AddScriptMessage(ParsingCancelledText, ScriptName, mlError, Line, Pos - 1);
        Report(sink(), {ParsingCancelledText, mlError, this, nullptr, ScriptName, Line, Pos - 1, false});
    }
    SourceText.clear();
    SourceText.shrink_to_fit();
    eof_ = true;
    CurChar = 0;
}

void TCustomParser::ParseAll() {
    NextToken();
    while (Token != tkEOF) NextToken();
}

void TCustomParser::Error(const std::string& text) {
    if (cancelled_) return;  // the cut text ends anywhere
    const bool first = !Messages.HasErrors();
    if (first) DoError(text + GetPositionText());
    Messages.AddScriptMessage(text, ScriptName, mlError, Line, Pos - 1);
    Report(sink(), {text, mlError, this, nullptr, ScriptName, Line, Pos - 1, first && !OnError});
}

std::string TCustomParser::GetPositionText() const {
    return std::string(CRLF) + "Script: " + ScriptName + " Line:" + std::to_string(Line) +
           " Pos:" + std::to_string(Pos) + CRLF;
}

uint8_t TCustomParser::ClassifyWord() {
    int k = ResWords.Find(TokenText);
    return k < 0 ? static_cast<uint8_t>(tkIdent) : static_cast<uint8_t>(k);
}

std::string TCustomParser::ReadText(int32_t start, int32_t length) const {
    if (SourceText.empty() || length <= 0 || start < 1) return "";
    size_t s = static_cast<size_t>(start - 1);
    if (s >= SourceText.size()) return "";
    return SourceText.substr(s, static_cast<size_t>(length));
}

void TCustomParser::Warning(const std::string& text) {
    Messages.AddScriptMessage(text, ScriptName, mlWarning, Line, Pos - 1);
    Report(sink(), {text, mlWarning, this, nullptr, ScriptName, Line, Pos - 1, false});
}

// ---- TCustomSQLParser ------------------------------------------------------

TCustomSQLParser::TCustomSQLParser() = default;

void TCustomSQLParser::ScanToken() {
    TokenStart = ReadPos - 1;
    if (IsTerminator()) return;
    if (CurChar == '|' && PeekChar() == '|') {
        Token = tkConcat;
        Step();
        Step();
        return;
    }
    TCustomParser::ScanToken();
}

bool TCustomSQLParser::SkipWhitespace() {
    if ((CurChar == '/' && PeekChar() == '*') || (CurChar == '-' && PeekChar() == '-')) return SkipComment();
    return TCustomParser::SkipWhitespace();
}

bool TCustomSQLParser::SkipComment() {
    if (CurChar == '/' && PeekChar() == '*') {
        int32_t startLine = Line, startPos = Pos;
        size_t from = static_cast<size_t>(ReadPos - 2);
        Step();
        Step();
        size_t textFrom = from + 2;
        while (!eof_ && !(CurChar == '*' && PeekChar() == '/')) Step();
        size_t textTo = eof_ ? SourceText.size() : static_cast<size_t>(ReadPos - 2);
        CommentText = SourceText.substr(textFrom, textTo > textFrom ? textTo - textFrom : 0);
        if (!eof_) {
            Step();
            Step();
        } else {
            ReportAt(startLine, startPos, "Unterminated comment: missing */.");
        }
        return true;
    }
    if (CurChar == '-' && PeekChar() == '-') {
        size_t from = static_cast<size_t>(ReadPos - 2);
        while (!eof_ && !(CurChar == '\r' && PeekChar() == '\n')) Step();
        size_t to = eof_ ? SourceText.size() : static_cast<size_t>(ReadPos - 2);
        CommentText = SourceText.substr(from + 2, to > from + 2 ? to - from - 2 : 0);
        return true;
    }
    return false;
}

void TCustomSQLParser::SkipToTerminator() {
    while (Token != tkEOF && Token != tkTerminator) NextToken();
}

// ---- links to the collection ----------------------------------------------

TCustomExtract* TCustomParser::StructureExtractor() const {
    if (!Objs || !Objs->Structure) return nullptr;
    return Objs->Structure->Extractor;
}

TDiagnosticSink* TCustomParser::sink() const {
    if (Diagnostics) return Diagnostics;
    auto* ex = StructureExtractor();
    return ex ? ex->Diagnostics : nullptr;
}

void TCustomParser::DoProgress(int line, int total) {
    if (!ShowProgress) return;
    auto* ex = StructureExtractor();
    if (OnProgress)
        OnProgress(this, line, total);
    else if (ex)
        ex->DoProgress(line, total);
    const bool go = Diagnostics ? KeepGoing(Diagnostics, this, line, total) : !(ex && ex->Cancelled());
    if (!go && !cancelled_) Cancel();
}

void TCustomParser::Cancel() {
    cancelled_ = true;
    eof_ = true;
    CurChar = 0;
    ReadPos = static_cast<int32_t>(SourceText.size()) + 1;
}

bool TCustomParser::Logging() const {
    if (OnLog) return true;
    auto* ex = StructureExtractor();
    return ex && ex->OnLogNextLine;
}

void TCustomParser::DoLog(const std::string& text) {
    if (OnLog) {
        OnLog(this, text);
        return;
    }
    if (auto* ex = StructureExtractor())
        if (ex->OnLogNextLine) ex->OnLogNextLine(ex, text);
}

TDbObj* TCustomParser::AddObject(std::unique_ptr<TDbObj>& obj, bool freeWhenNotFiled) {
    if (!obj) return nullptr;
    if (!Objs) {
        if (freeWhenNotFiled) obj.reset();
        return nullptr;
    }
    return Objs->AddObject(obj, freeWhenNotFiled);
}

void TCustomParser::ParseSize(TFldData* target) {
    NextToken();
    if (Token != tkLParen) {
        if (target) {
            target->Precision = 9;
            target->Scale = 0;
        }
        return;
    }
    NextAndExpect(tkInteger);
    if (target) target->Precision = IntValue;
    NextToken();
    if (Token == tkComma) {
        NextAndExpect(tkInteger);
        if (target) target->Scale = IntValue;
        NextToken();
    } else if (target) {
        target->Scale = 0;
    }
    ExpectAndNext(tkRParen);
}

void TCustomParser::AddDepend(TDbObj* obj, TDbObj* refObj, const std::string& fieldName) {
    if (!obj || !refObj) return;
    if (obj->Dependencies.Find(refObj, fieldName)) return;
    TDbObj::AddDependency(Objs, obj, refObj, Line, Pos - 1, fieldName);
    if (obj->ObjType == otView && refObj->ObjType == otTable && !fieldName.empty()) {
        auto* tbl = static_cast<TTblData*>(refObj);
        for (auto* col : tbl->Fields) {
            if (col->TypeCode != dtDomain || col->DomainName.empty() || !Objs) continue;
            if (auto* dmn = Objs->FindDomain(col->DomainName))
                if (!obj->Dependencies.Find(dmn, col->Name))
                    TDbObj::AddDependency(Objs, obj, dmn, Line, Pos - 1, col->Name);
        }
    }
}

void TCustomParser::LinkDepend(TDbObj* obj, const std::string& name, std::initializer_list<TObjType> kinds) {
    if (!Objs) return;
    if (ParserKind == 1 && name.size() >= 4 && Upper(name.substr(0, 4)) == "RDB$") return;
    if (!obj) {
        Error("\"Dependent\" db-object not assigned. (TCustomParser.LinkDepend(...))");
        return;
    }
    // The first kind, in the order given, that has the name.
    for (TObjType kind : kinds)
        if (TDbObj* found = Objs->Find(kind, name)) {
            if (found != obj) AddDepend(obj, found);
            return;
        }
}

void TCustomSQLParser::FinishParse() {
    if (!Objs) return;
    // 1. indices
    for (auto* idx : Objs->Indices) {
        auto* tbl = Objs->FindTable(idx->TableName);
        if (!tbl) continue;
        AddDepend(idx, tbl);
        for (const auto& c : idx->Columns)
            if (tbl->Fields.Find(c)) AddDepend(idx, tbl, c);
    }
    // 2. constraints: own table and columns, referenced table and columns
    std::unordered_map<std::string, std::vector<TCtrData*>> keysByTable;
    for (auto* ctr : Objs->Constraints) {
        if (auto* tbl = Objs->FindTable(ctr->TableName)) {
            AddDepend(ctr, tbl);
            for (const auto& c : ctr->Columns)
                if (tbl->Fields.Find(c)) AddDepend(ctr, tbl, c);
        }
        if (!ctr->RefTable.empty())
            if (auto* ref = Objs->FindTable(ctr->RefTable)) {
                AddDepend(ctr, ref);
                for (const auto& c : ctr->RefColumns)
                    if (ref->Fields.Find(c)) AddDepend(ctr, ref, c);
            }
        if (ctr->ConstraintType == ctPrimaryKey || ctr->ConstraintType == ctUnique)
            keysByTable[ctr->TableName].push_back(ctr);
    }
    // 3. foreign keys to the key they reference
    for (auto* ctr : Objs->Constraints) {
        if (ctr->ConstraintType != ctForeignKey) continue;
        auto it = keysByTable.find(ctr->RefTable);
        if (it == keysByTable.end()) continue;
        for (auto* key : it->second)
            if (key->Columns == ctr->RefColumns) {
                AddDepend(ctr, key);
                break;
            }
    }
    // 4. grants to their object and grantee
    auto linkGrantEnd = [&](TDbObj* g, const std::string& name, int32_t systemCode) {
        const TKindInfo* k = KindOfSystemCode(systemCode);
        if (!k) return;
        if (k->Type == otTable || k->Type == otView)  // a table's grant may name a view
            LinkDepend(g, name, {otTable, otView});
        else if (k->Type == otRole) {
            if (auto* r = Objs->FindRole(name)) AddDepend(g, r);
        } else {  // trigger, procedure, function, generator, exception, package
            LinkDepend(g, name, {k->Type});
        }
    };
    for (auto* g : Objs->Grants) {
        linkGrantEnd(g, g->ObjectName, g->ObjectType);
        if (g->GranteeType != 0) linkGrantEnd(g, g->Grantee, g->GranteeType);
    }
}

void TCustomSQLParser::Parse(const TStringList& lines, TObjs* objs) {
    TCustomParser::Parse(lines, objs);
    if (objs) objs->ConnectionOptions.Assign(ConnectOptions);
}

void TCustomParser::FinishParse() {}

}  // namespace dbc
