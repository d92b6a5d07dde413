/*
 * Drives a lexer over a script held in SourceText and gives the readers built on it one current
 * token to test, consume or go back to. ParseText loads the text, runs ParseAll and unloads the
 * text again, so token views and ReadText serve between those two steps. Errors, warnings and
 * progress carry the lexer's position to the parser's own callbacks, its message list and a sink.
 * A stop asked for during progress sets one shared flag that cuts the text and silences later
 * errors. FinishParse is a separate step, run once the collection is filled, that turns the names
 * held by indices, constraints and grants into dependency links.
 */
#include "engine/script/dbcParser.h"

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcText.h"
#include "engine/model/dbcNameMap.h"

namespace dbc {

// ---- TCustomParser ---------------------------------------------------------

TCustomParser::TCustomParser() {
    // The rules point at members of this object, which holds because the class cannot be copied.
    // Terminator is passed by address, so a text set later by SetTerminator is seen without
    // setting the rules again.
    rules_.Events = this;
    rules_.Decoded = &decoded_;
    rules_.Folded = &folded_;
    rules_.Terminator = &Terminator;
}

TCustomParser::~TCustomParser() = default;

// ParserKind is read at this moment, so a later change to it has no effect until UpdateLexRules
// runs again, as LoadText does before it makes the lexer.
void TCustomParser::SetLexRules(TLexRules& rules) { rules.Backslash = ParserKind == 3; }

// The result false ends the text. With cancelled_ false before the call and true after it the
// result is false; on a later line cancelled_ is already true, so the result is true again.
bool TCustomParser::LexNewLine(int32_t line) {
    if (!ShowProgress) return true;
    // Only a stop asked by this call cuts the text (as a reader that went
    // back before it reads on).
    const bool was = cancelled_;
    DoProgress(line, LineCount);
    return was || !cancelled_;
}

// Error takes its position from Line and Pos, so the place the lexer reports is put there for the
// call and the cursor's own values are put back afterwards.
void TCustomParser::LexError(const std::string& text, int32_t line, int32_t pos) {
    int32_t l = Line, p = Pos;
    Line = line;
    Pos = pos;
    Error(text);
    Line = l;
    Pos = p;
}

void TCustomParser::LexStuck() { DoError("Parser " + ClassName() + " deadlock."); }

// A TReadPoint holds no literal values: after going back, StrValue, IntValue, FloatValue and
// QuoteChar still belong to the last literal read, so a caller that needs them reads them before
// moving on.
void TCustomParser::GoBack(const TReadPoint& p) {
    Lex = p.Lex;
    Token = p.Token;
    TokenStart = p.TokenStart;
    TokenText = p.TokenText;
    Sync();
}

void TCustomParser::DoError(const std::string& text) {
    if (OnError) OnError(this, text);
}

// Without a handler the statement reference is left as the caller passed it; AddCurrentStatement
// therefore sets it to null first.
void TCustomParser::AddStatement(const std::string& sql, TStatementType statementType, const std::string& objectName,
                                 TStatementObjectKind objectKind, TStatementAction action,
                                 const std::string& parentName, TStatement*& statement) {
    if (OnStatement) OnStatement(this, sql, statementType, objectName, objectKind, action, parentName, statement);
}

// Must be called while the token that ends the statement is current: the text runs from
// StatementStart up to that token and leaves it out. With StatementStart 1 and TokenStart 10, nine
// characters are taken and then trimmed.
void TCustomParser::AddCurrentStatement(TStatementType statementType, const std::string& objectName,
                                        TStatementObjectKind objectKind, TStatementAction action,
                                        const std::string& parentName, TStatement*& statement) {
    statement = nullptr;
    // Leaving here saves copying the statement's text when nobody listens.
    if (!OnStatement) return;
    std::string sql = Trim(ReadText(StatementStart, TokenStart - StatementStart));
    AddStatement(sql, statementType, objectName, objectKind, action, parentName, statement);
}

std::string TCustomParser::GetTokenName(uint8_t kind) const { return TokenKindName(kind, false); }

// A mismatch is reported through Error and the method then returns, so reading goes on from the
// same token.
void TCustomParser::Expect(uint8_t kind) {
    if (Token == kind) return;
    std::string expected = kind == tkTerminator ? "<TERM>" : GetTokenName(kind);
    // The word is added for identifiers alone, because TokenText keeps the last word read and may
    // be stale when the current token has no text of its own.
    if (Token == tkIdent)
        Error("Missing: " + expected + " (" + GetTokenName(Token) + ": " + std::string(TokenText) + ")");
    else
        Error("Missing: " + expected + " (" + GetTokenName(Token) + ")");
}

// Steps on even after a mismatch, so the unexpected token is passed over.
void TCustomParser::ExpectAndNext(uint8_t kind) {
    Expect(kind);
    NextToken();
}

void TCustomParser::NextAndExpect(uint8_t kind) {
    NextToken();
    Expect(kind);
}

// The kind is tested before the text because TokenText can still hold an earlier word while a
// number or sign is current.
bool TCustomParser::IsWord(const std::string& text) const { return Token == tkIdent && SameText(TokenText, text); }

void TCustomParser::ExpectWord(const std::string& text) {
    if (!IsWord(text)) Error("Must be: " + UpperCase(text));
}

// No token is read yet: Token stays tkEOF until the first NextToken. The caches are emptied first,
// since they belong to the previous text.
void TCustomParser::LoadText(std::string text) {
    SourceText = std::move(text);
    decoded_.clear();
    folded_.Clear();
    UpdateLexRules();
    // The lexer is made after SourceText has taken the new text and the rules are up to date. The
    // two views below are emptied because they may point into the old text.
    Lex = TLexer(SourceText, &rules_);
    Token = tkEOF;
    TokenText = {};
    StrValue = {};
    Sync();
}

// Sync is not called here, so Line and Pos keep the place where reading ended, while AtEnd turns
// true.
void TCustomParser::UnloadText() {
    SourceText.clear();
    SourceText.shrink_to_fit();
    decoded_.clear();
    folded_.Clear();
    Lex = TLexer();
    TokenText = {};
    StrValue = {};
    eof_ = true;
}

void TCustomParser::Parse(const TStringList& lines, TObjs* objs) {
    ParseText(JoinLines(lines), static_cast<int32_t>(lines.size()), objs);
}

void TCustomParser::ParseText(std::string text, int32_t lineCount, TObjs* objs) {
    Objs = objs;
    // Objs and cancelled_ are set before the first progress call, which finds the extractor
    // through Objs and may already ask to stop.
    cancelled_ = false;
    LineCount = lineCount;
    DoProgress(0, LineCount);
    DoLog("Parse Script: " + ScriptName);
    LoadText(std::move(text));
    ParseAll();
    if (cancelled_) {
        // The cancel message is written directly because Error returns at once while cancelled_ is
        // set.
        Messages.AddScriptMessage(ParsingCancelledText, ScriptName, mlError, Line, Pos - 1);
        Report(sink(), {ParsingCancelledText, mlError, this, nullptr, ScriptName, Line, Pos - 1, false});
    }
    UnloadText();
}

// { token }: the base reader only walks the tokens
void TCustomParser::ParseAll() {
    NextToken();
    while (Token != tkEOF) NextToken();
}

// Every error goes into Messages and to the sink, but DoError is called for the first one alone.
// HasErrors must be asked before the new message is added, or no error would count as first.
void TCustomParser::Error(const std::string& text) {
    if (cancelled_) return;  // the cut text ends anywhere
    const bool first = !Messages.HasErrors();
    if (first) DoError(text + GetPositionText());
    Messages.AddScriptMessage(text, ScriptName, mlError, Line, Pos - 1);
    // The last field is true just for a first error that no OnError handler could take; with a
    // handler, or from the second error on, it is false.
    Report(sink(), {text, mlError, this, nullptr, ScriptName, Line, Pos - 1, first && !OnError});
}

std::string TCustomParser::GetPositionText() const {
    return std::string(CRLF) + "Script: " + ScriptName + " Line:" + std::to_string(Line) +
           " Pos:" + std::to_string(Pos) + CRLF;
}

// Start counts from 1: start 3 and length 4 in "SELECT" give "LECT". A length past the end is cut
// by substr, while a start past the end is caught above, since substr would throw there.
std::string TCustomParser::ReadText(int32_t start, int32_t length) const {
    if (SourceText.empty() || length <= 0 || start < 1) return "";
    size_t s = static_cast<size_t>(start - 1);
    if (s >= SourceText.size()) return "";
    return SourceText.substr(s, static_cast<size_t>(length));
}

// Unlike Error, a warning is still recorded after a cancel and does not reach OnError.
void TCustomParser::Warning(const std::string& text) {
    Messages.AddScriptMessage(text, ScriptName, mlWarning, Line, Pos - 1);
    Report(sink(), {text, mlWarning, this, nullptr, ScriptName, Line, Pos - 1, false});
}

// ---- TCustomSQLParser ------------------------------------------------------

TCustomSQLParser::TCustomSQLParser() = default;

void TCustomSQLParser::SetLexRules(TLexRules& rules) {
    TCustomParser::SetLexRules(rules);
    rules.Sql = true;
}

// Stops on the terminator without consuming it; when the current token already is the terminator,
// nothing is read.
void TCustomSQLParser::SkipToTerminator() {
    while (Token != tkEOF && Token != tkTerminator) NextToken();
}

// ---- links to the collection ----------------------------------------------

TCustomExtract* TCustomParser::StructureExtractor() const {
    if (!Objs || !Objs->Structure) return nullptr;
    return Objs->Structure->Extractor;
}

// The parser's own sink wins; the extractor's is asked for when none is set, and the result may be
// null.
TDiagnosticSink* TCustomParser::sink() const {
    if (Diagnostics) return Diagnostics;
    auto* ex = StructureExtractor();
    return ex ? ex->Diagnostics : nullptr;
}

// The event goes to OnProgress or, without it, to the extractor, not to both.
void TCustomParser::DoProgress(int line, int total) {
    if (!ShowProgress) return;
    auto* ex = StructureExtractor();
    if (OnProgress)
        OnProgress(this, line, total);
    else if (ex)
        ex->DoProgress(line, total);
    // The question comes after the event, so a handler can ask for the stop during this same call.
    // With neither a sink nor an extractor, reading goes on.
    const bool go = Diagnostics ? KeepGoing(Diagnostics, this, line, total) : !(ex && ex->Cancelled());
    if (!go && !cancelled_) Cancel();
}

// Sets the flag and nothing more; the text itself ends when LexNewLine passes the stop on to the
// lexer.
void TCustomParser::Cancel() { cancelled_ = true; }

// Must follow the same choice as DoLog, or callers would build texts that go nowhere or leave out
// wanted ones.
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

// Without a collection the object is freed or, with freeWhenNotFiled false, stays in the caller's
// pointer; the result is null either way.
TDbObj* TCustomParser::AddObject(std::unique_ptr<TDbObj>& obj, bool freeWhenNotFiled) {
    if (!obj) return nullptr;
    if (!Objs) {
        if (freeWhenNotFiled) obj.reset();
        return nullptr;
    }
    return Objs->AddObject(obj, freeWhenNotFiled);
}

// [ "(" precision [ "," scale ] ")" ]
void TCustomParser::ParseSize(TFldData* target) {
    // Starts on the token before the size and ends on the one after it. "(15,2)" gives 15 and 2,
    // "(10)" gives 10 and 0, and no parentheses give 9 and 0. With a null target the tokens are
    // still consumed.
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
    // AddDependency registers a pair once; it keeps no record with a field
    // name for a table, view or procedure (the column is the target), so a
    // table's domains below follow whether or not the column was new.
    TDbObj::AddDependency(Objs, obj, refObj, Line, Pos - 1, fieldName);
    // The type test guards the cast below. A link to a whole table has an empty field name and
    // brings in no domains.
    if (obj->ObjType == otView && refObj->ObjType == otTable && !fieldName.empty())
        LinkTableDomains(obj, static_cast<TTblData*>(refObj));
}

// Both objects of each link must be non-null here: the look-ahead reads through them before
// AddDepend tests them. The fetches are hints and do not change which links are made.
void TCustomParser::AddDepends(const std::vector<TLink>& links) {
    // Two steps ahead the objects' lines holding the lists, one step ahead
    // the lists' first blocks (their addresses are in those lines by then).
    constexpr size_t kAhead = 8;
    const size_t n = links.size();
    for (size_t i = 0; i < n; ++i) {
        // At i = 0 this touches link 16, and the block below touches the lists of link 8; when i
        // reaches 8, link 16 gets that second fetch.
        if (i + 2 * kAhead < n) {
            const TLink& far = links[i + 2 * kAhead];
            __builtin_prefetch(&far.Obj->Dependencies);
            __builtin_prefetch(&far.RefObj->Dependents);
        }
        if (i + kAhead < n) {
            const TLink& near = links[i + kAhead];
            near.Obj->Dependencies.Prefetch();
            near.RefObj->Dependents.Prefetch();
        }
        AddDepend(links[i].Obj, links[i].RefObj, *links[i].FieldName);
    }
}

void TCustomParser::AddDependsInKeyOrder(std::initializer_list<TLinkWalk> walks) {
    struct TFound {
        std::vector<TLink> links;
        std::vector<uint32_t> from;  // of each place, its first link
        size_t next = 0;
    };
    const TLinkWalk* walk = walks.begin();
    std::vector<TFound> found(walks.size());
    size_t most = 0;
    for (size_t w = 0; w < found.size(); ++w) {
        // One entry more than there are places, so that from[p + 1] also exists for the last
        // place.
        found[w].from.resize(walk[w].List.FiledCount() + 1);
        most = std::max(most, walk[w].List.FiledCount());
    }
    // In steps of 16 places of the longest list, every list as far as its share.
    const size_t steps = std::max<size_t>(1, most / 16);
    for (size_t k = 1; k <= steps; ++k)
        for (size_t w = 0; w < found.size(); ++w) {
            TFound& f = found[w];
            const size_t upTo = walk[w].List.FiledCount() * k / steps;
            for (; f.next < upTo; ++f.next) {
                // Recorded for an empty place too, which then has an empty range.
                f.from[f.next] = static_cast<uint32_t>(f.links.size());
                if (TDbObj* o = walk[w].List.FiledAt(f.next)) walk[w].LinksOf(o, f.next, f.links);
            }
        }
    for (size_t w = 0; w < found.size(); ++w) {
        TFound& f = found[w];
        f.from.back() = static_cast<uint32_t>(f.links.size());
        std::vector<TLink> links;
        links.reserve(f.links.size());
        // With from = {0, 2, 2, 5}, place 0 owns links 0 and 1, place 1 owns none and place 2 owns
        // links 2 to 4; the ranges are copied in key order.
        for (uint32_t p : walk[w].List.FiledPlacesInKeyOrder())
            links.insert(links.end(), f.links.begin() + f.from[p], f.links.begin() + f.from[p + 1]);
        AddDepends(links);
    }
}

// Runs for each column link of a view, so a domain already registered under the same column name
// is passed over.
void TCustomParser::LinkTableDomains(TDbObj* view, TTblData* tbl) {
    if (!Objs) return;
    for (auto* col : tbl->Fields) {
        if (col->TypeCode != dtDomain || col->DomainName.empty()) continue;
        if (auto* dmn = Objs->FindDomain(col->DomainName))
            if (!view->Dependencies.Find(dmn, col->Name))
                TDbObj::AddDependency(Objs, view, dmn, Line, Pos - 1, col->Name);
    }
}

void TCustomParser::LinkDepend(TDbObj* obj, const std::string& name, std::initializer_list<TObjType> kinds) {
    if (!Objs) return;
    // System names are dropped before obj is checked, so they raise no error even without a
    // dependent object.
    if (ParserKind == 1 && name.size() >= 4 && SameText(std::string_view(name).substr(0, 4), "RDB$")) return;
    if (!obj) {
        Error("\"Dependent\" db-object not assigned. (TCustomParser.LinkDepend(...))");
        return;
    }
    // The first kind, in the order given, that has the name.
    for (TObjType kind : kinds)
        if (TDbObj* found = Objs->Find(kind, name)) {
            // The search ends at the first match even when that is the object itself, which gets
            // no link; later kinds are not tried.
            if (found != obj) AddDepend(obj, found);
            return;
        }
}

void TCustomSQLParser::FinishParse() {
    if (!Objs) return;
    // 1. indices
    auto indexLinks = [this](TDbObj* o, size_t, std::vector<TLink>& links) {
        auto* idx = static_cast<TIdxData*>(o);
        auto* tbl = Objs->FindTable(idx->TableName);
        if (!tbl) return;
        // The table's link goes in before those of its columns. A column name the table does not
        // have is skipped without a message.
        links.push_back({idx, tbl, &kNoField});
        for (const auto& c : idx->Columns)
            if (TFldData* f = tbl->Fields.Find(c)) links.push_back({idx, f, &kNoField});
    };
    // 2. constraints: own table and columns, referenced table and columns
    std::vector<TCtrData*> keyAt(Objs->Constraints.FiledCount());
    // Besides collecting links, this notes primary and unique keys in keyAt by filing place, so
    // the later steps need no second look-up.
    auto constraintLinks = [this, &keyAt](TDbObj* o, size_t place, std::vector<TLink>& links) {
        auto* ctr = static_cast<TCtrData*>(o);
        if (auto* tbl = Objs->FindTable(ctr->TableName)) {
            links.push_back({ctr, tbl, &kNoField});
            for (const auto& c : ctr->Columns)
                if (TFldData* f = tbl->Fields.Find(c)) links.push_back({ctr, f, &kNoField});
        }
        if (!ctr->RefTable.empty())
            if (auto* ref = Objs->FindTable(ctr->RefTable)) {
                links.push_back({ctr, ref, &kNoField});
                for (const auto& c : ctr->RefColumns)
                    if (TFldData* f = ref->Fields.Find(c)) links.push_back({ctr, f, &kNoField});
            }
        if (ctr->ConstraintType == ctPrimaryKey || ctr->ConstraintType == ctUnique) keyAt[place] = ctr;
    };
    // 1 and 2 looked up in step: a table's indices and constraints lie near it
    AddDependsInKeyOrder({{Objs->Indices, indexLinks}, {Objs->Constraints, constraintLinks}});
    // a table's keys in key order
    TNameMap<std::vector<TCtrData*>> keysByTable;
    // Relies on keyAt, which is complete only once the call above has walked the constraints.
    for (uint32_t place : Objs->Constraints.FiledPlacesInKeyOrder())
        if (TCtrData* key = keyAt[place]) keysByTable[key->TableName.str()].push_back(key);
    // 3. foreign keys to the key they reference
    AddDependsInKeyOrder({{Objs->Constraints, [&keysByTable](TDbObj* o, size_t, std::vector<TLink>& links) {
                               auto* ctr = static_cast<TCtrData*>(o);
                               if (ctr->ConstraintType != ctForeignKey) return;
                               const std::vector<TCtrData*>* keys = keysByTable.Find(ctr->RefTable.str());
                               if (!keys) return;
                               for (auto* key : *keys)
                                   if (key->Columns == ctr->RefColumns) {
                                       // The first key in key order with the same columns is
                                       // taken, so a foreign key gets one key link even if two
                                       // keys cover those columns.
                                       links.push_back({ctr, key, &kNoField});
                                       break;
                                   }
                           }}});
    // 4. grants to their object and grantee
    auto linkGrantEnd = [&](TDbObj* g, const std::string& name, int32_t systemCode) {
        // A code with no known kind yields no link.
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
        // A grantee type of 0 gets no link; the grant is still tied to its object.
        if (g->GranteeType != 0) linkGrantEnd(g, g->Grantee, g->GranteeType);
    }
}

// The options are copied after the base has read the text, so the collection gets the values
// ConnectOptions has at the end of the script.
void TCustomSQLParser::ParseText(std::string text, int32_t lineCount, TObjs* objs) {
    TCustomParser::ParseText(std::move(text), lineCount, objs);
    if (objs) objs->ConnectionOptions.Assign(ConnectOptions);
}

void TCustomParser::FinishParse() {}

}  // namespace dbc
