/*
 * Reads the bodies of procedures, functions, triggers, views, constraints, computed columns,
 * indexes and packages by recursive descent and records the objects and columns they use as
 * dependencies of CurrentObject. Bodies come in through ReadBody while a script is read, or
 * through ParseObjectBody and ParsePackageTexts from text kept in an object; statements lead to
 * queries, and these to expressions. A parsing method starts with the first token of its construct
 * current and leaves the one after it current. Contexts is the stack of open queries that
 * ResolveColumn searches. A nonzero stmtErrors_ ends the reading loops.
 */
#include "engine/script/dbcIbExParser.h"

#include <algorithm>
#include <cctype>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"

namespace dbc {

namespace {

// The comparison is exact, so a word matches only when it comes in the upper case the lists are
// written in.
bool InList(std::string_view w, std::initializer_list<const char*> list) {
    for (const char* x : list)
        if (w == x) return true;
    return false;
}

// Words that name session values, never columns.
bool IsContextWord(const std::string& w) {
    // The bounds are the lengths of the shortest and longest words listed below: TRUE has 4
    // characters, CURRENT_TRANSACTION has 19. A word outside this range needs the bounds widened
    // too, or it is rejected before the list is searched.
    if (w.size() < 4 || w.size() > 19) return false;
    // These are the first letters of the listed words, a second quick test before the string
    // comparisons. A new word with another first letter must get its case here as well.
    switch (w[0]) {
        case 'C':
        case 'R':
        case 'T':
        case 'I':
        case 'U':
        case 'D':
        case 'F':
        case 'L':
        case 'S': break;
        default: return false;
    }
    return InList(w, {"CURRENT_USER", "CURRENT_ROLE", "CURRENT_CONNECTION", "CURRENT_TRANSACTION", "ROW_COUNT",
                      "TRANSACTION_ID", "CONNECTION_ID", "ROWS_AFFECTED", "INSERTING", "UPDATING", "DELETING", "TRUE",
                      "FALSE", "UNKNOWN", "LOCALTIME", "LOCALTIMESTAMP", "SQLSTATE"});
}

}  // namespace

// Counts one more level of recursion. The method that creates the guard must test ok and return at
// once when it is false, without reading a token. With MaxDepth levels open the next one is
// refused.
TIbExParser::DepthGuard::DepthGuard(TIbExParser* p) : ok(true), p_(p) {
    if (++p_->depth_ > MaxDepth) {
        ok = false;
        // tooDeep_ keeps this to one message: the levels above may open further guards before they
        // notice the error. ParseBody clears the flag for the next body.
        if (!p_->tooDeep_) {
            p_->tooDeep_ = true;
            p_->Error("Nesting too deep (more than " + std::to_string(MaxDepth) + " levels).");
        }
        // The error makes every level give up; the statement loop skips the rest.
    }
}

// ScratchColumn receives the data types of casts and variables. They are read for their syntax and
// the domains they name and belong to no table, hence the null collection.
TIbExParser::TIbExParser() : ScratchColumn(std::make_unique<TFldData>(nullptr)) { ShowProgress = true; }

TIbExParser::~TIbExParser() = default;

// Puts the kind and name of the object being read in front of the message, then sends it one of
// two ways: to the base parser while a script is read or no object is current, otherwise to
// Messages under the object itself.
void TIbExParser::Error(const std::string& text) {
    std::string prefix;
    if (TDbObj* o = CurrentObject) {
        switch (o->ObjType) {
            case otProcedure: prefix = "Procedure " + o->Name + ": "; break;
            case otFunction: prefix = "Function " + o->Name + ": "; break;
            case otTrigger: prefix = "Trigger " + o->Name + ": "; break;
            case otView: prefix = "View " + o->Name + ": "; break;
            case otIndex: prefix = "Index " + o->Name + ": "; break;
            case otField: prefix = "Field " + static_cast<TFldData*>(o)->TableName + "/" + o->Name + ": "; break;
            default:
                // The constraint kinds are tested as a range, here as in ContextVariable and
                // ParseBody, so they must stay contiguous in TObjType from otPrimaryKey to
                // otCheck.
                if (o->ObjType >= otPrimaryKey && o->ObjType <= otCheck) prefix = "Check-constraint " + o->Name + ": ";
                break;
        }
    }
    // A script has a name and positions of its own to report, and without an object there is
    // nothing to file a message under; both cases go to the base class.
    if (!ScriptName.empty() || !CurrentObject) {
        TIbParser::Error(prefix + text);
        return;
    }
    // A body read from a database: the message is kept with its object.
    ++errorCount_;
    // The base Error is bypassed on this path, so both counters must be raised here. The reading
    // loops stop on stmtErrors_, and ParseSingleSelect compares errorCount_ to learn whether its
    // first reading went well.
    ++stmtErrors_;
    // DoError is called for the first error only; later ones are just added to Messages. The test
    // must come before AddObjectMessage, which would otherwise make HasErrors true for the first
    // one as well.
    if (!Messages.HasErrors()) DoError(prefix + text + GetPositionText());
    Messages.AddObjectMessage(prefix + text, CurrentObject, mlError, Line, Pos - 1);
}

// ---- helpers -------------------------------------------------------------------

void TIbExParser::ExpectSemicolon() {
    // Steps past the semicolon when it is there. Expect checks the current token without moving
    // on, so on a mismatch it reports the error and the offending token stays current for the
    // caller.
    if (Token == tkSemicolon) {
        NextToken();
        return;
    }
    Expect(tkSemicolon);
}

// LocalNames and localSet_ hold the same names, one in order of declaration and one for lookup, so
// they are filled and emptied together.
void TIbExParser::AddLocal(const std::string& name) {
    LocalNames.push_back(name);
    localSet_.insert(name);
}

void TIbExParser::ClearLocals() {
    LocalNames.clear();
    localSet_.clear();
}

// Does nothing without a current object or a name. The first lets the same methods read an
// expression without recording anything, as ReadDefaultValue does; the second lets callers pass
// the result of ExpectName directly, which is empty after an error.
void TIbExParser::Link(const std::string& name, std::initializer_list<TObjType> kinds) {
    if (!CurrentObject || name.empty()) return;
    LinkDepend(CurrentObject, name, kinds);
}

void TIbExParser::ParseCastType() {
    // The scratch column is reused from cast to cast. Without this reset, CAST(B AS INTEGER) read
    // after CAST(A AS D) could still carry the domain name D.
    ScratchColumn->TypeCode = dtUnknown;
    ScratchColumn->DomainName.clear();
    ParseDataType(ScratchColumn.get(), nullptr);
    // A view's column cast to a domain is typed by it: the view depends on
    // the domain, as the server records it.
    if (CurrentObject && CurrentObject->ObjType == otView && ScratchColumn->TypeCode == dtDomain)
        Link(ScratchColumn->DomainName, {otDomain});
}

// Looks a name up as something a query can read from: a table first, then a view, then a
// selectable procedure. Null means the name is empty or not in the collection.
TDbObj* TIbExParser::FindRelation(const std::string& name) const {
    if (!Objs || name.empty()) return nullptr;
    if (auto* t = Objs->FindTable(name)) return t;
    if (auto* v = Objs->FindView(name)) return v;
    if (auto* p = Objs->FindProcedure(name)) return p;
    return nullptr;
}

// Gives the object behind the i-th relation of a context, null when it is not known. i must be
// below Relations.size().
TDbObj* TIbExParser::RelationOf(TSelectContext& c, size_t i) const {
    // The looked-up objects are cached and refreshed when the two lists differ in length. A
    // context that grows from one relation to two is therefore looked up again, while replacing a
    // name in place would go unnoticed.
    if (c.RelationObjs.size() != c.Relations.size()) {
        c.RelationObjs.clear();
        for (const auto& r : c.Relations) c.RelationObjs.push_back(FindRelation(r));
    }
    return c.RelationObjs[i];
}

// Records that CurrentObject, which must not be null, uses a column of rel, and tells whether rel
// has such a column. ResolveColumn relies on a false result to go on with the next relation.
bool TIbExParser::DependOnColumn(TDbObj* rel, const std::string& column) {
    switch (rel->ObjType) {
        case otTable: {
            auto* tbl = static_cast<TTblData*>(rel);
            TFldData* f = tbl->Fields.Find(column);
            if (!f) return false;
            AddDepend(CurrentObject, f);
            // The table's domains once per view body: its columns and the
            // domains do not change while one body is read.
            if (CurrentObject->ObjType == otView) {
                // The pair of view and table marks the domains as done. ParseBody empties
                // domainsLinked_ before and after a body, so the mark holds for one reading.
                const std::pair<const TDbObj*, const TDbObj*> key(CurrentObject, rel);
                if (std::find(domainsLinked_.begin(), domainsLinked_.end(), key) == domainsLinked_.end()) {
                    domainsLinked_.push_back(key);
                    LinkTableDomains(CurrentObject, tbl);
                }
            }
            return true;
        }
        case otView: {
            TFldData* f = static_cast<TViwData*>(rel)->Columns.Find(column);
            if (f) AddDepend(CurrentObject, f);
            return f != nullptr;
        }
        // An output parameter is not a target of its own: the dependency goes to the procedure as
        // a whole, once the parameter is known to exist.
        case otProcedure:
            if (!static_cast<TPrcData*>(rel)->OutputParams.Find(column)) return false;
            AddDepend(CurrentObject, rel);
            return true;
        default: return false;
    }
}

// Finds what a name in an expression refers to and records it. A qualified name is matched against
// aliases and relation names, an unqualified one against the columns of the relations; both
// searches run from the innermost query outwards, so a correlated subquery reaches the relations
// of the query around it.
void TIbExParser::ResolveColumn(const std::string& qualifier, const std::string& name) {
    if (!CurrentObject || !Objs) return;
    TSelectContext* inner = Contexts.empty() ? nullptr : Contexts.back().get();
    // Outside a query, or in one without a FROM clause, there is no relation to supply a column. A
    // plain name that is neither a local nor a session value is then offered to Link as a
    // generator.
    if (!inner || (inner->Resolved && inner->Relations.empty())) {
        if (qualifier.empty() && name != "*" && !IsLocal(name) && !IsContextWord(name)) Link(name, {otGenerator});
        return;
    }
    // Until the FROM clause has been read the list of relations is incomplete. Going on would let
    // the name match a relation of an outer query that the inner one hides.
    if (!inner->Resolved) return;
    if (!qualifier.empty()) {
        for (auto it = Contexts.rbegin(); it != Contexts.rend(); ++it) {
            TSelectContext& c = **it;
            int found = -1;
            // Three rounds of falling precision. In FROM T A, U T the qualifier T is the alias of
            // U, so the first round must beat the relation name. In FROM T A, T the second round
            // picks the second T, which has no alias. The third accepts a relation's own name
            // although it has an alias.
            for (size_t i = 0; i < c.Aliases.size(); ++i)
                if (c.Aliases[i] == qualifier) {
                    found = static_cast<int>(i);
                    break;
                }
            if (found < 0)
                for (size_t i = 0; i < c.Relations.size(); ++i)
                    if (c.Relations[i] == qualifier && (c.Aliases[i].empty() || c.Aliases[i] == qualifier)) {
                        found = static_cast<int>(i);
                        break;
                    }
            if (found < 0)
                for (size_t i = 0; i < c.Relations.size(); ++i)
                    if (c.Relations[i] == qualifier) {
                        found = static_cast<int>(i);
                        break;
                    }
            if (found >= 0) {
                TDbObj* rel = RelationOf(c, static_cast<size_t>(found));
                // The qualifier is settled even though the relation is unknown, as with a derived
                // table. Searching outer queries further could attach the column to a hidden
                // relation of the same name.
                if (!rel) return;
                // Neither the star nor RDB$DB_KEY is found among a relation's declared columns, so
                // the dependency goes to the relation as a whole.
                if (name == "*" || name == "RDB$DB_KEY")
                    AddDepend(CurrentObject, rel);
                else if (rel->ObjType == otProcedure)
                    AddDepend(CurrentObject, rel);
                else
                    DependOnColumn(rel, name);
                return;
            }
        }
        return;
    }
    // An unqualified star covers the relations of the innermost query and no outer ones. Derived
    // tables have no object and are passed over.
    if (name == "*") {
        for (size_t i = 0; i < inner->Relations.size(); ++i)
            if (TDbObj* rel = RelationOf(*inner, i)) AddDepend(CurrentObject, rel);
        return;
    }
    // Tested after the qualified case, since T.TRUE would name a column but a bare TRUE is a
    // value.
    if (IsContextWord(name)) return;
    // The first relation that has the column ends the search. With T(ID) inside and U(ID, X)
    // outside, ID is found in T, while X falls through to U.
    for (auto it = Contexts.rbegin(); it != Contexts.rend(); ++it) {
        for (size_t i = 0; i < (*it)->Relations.size(); ++i) {
            TDbObj* rel = RelationOf(**it, i);
            if (rel && DependOnColumn(rel, name)) return;
        }
    }
}

// NEW.column / OLD.column
void TIbExParser::ContextVariable(const std::string& name) {
    // Resolves the column behind NEW. or OLD. against the table the current object belongs to: a
    // trigger's relation or a constraint's table. For other kinds of object it is an error.
    if (!CurrentObject) return;
    if (CurrentObject->ObjType == otTrigger) {
        auto* trg = static_cast<TTrgData*>(CurrentObject);
        TDbObj* rel = trg->Relation;
        // The pointer may not be set yet, so the relation is looked up by the name the trigger
        // carries. If that fails too, no dependency is recorded and no error raised.
        if (!rel && Objs) rel = FindRelation(trg->RelationName);
        if (rel) DependOnColumn(rel, name);
        return;
    }
    if (CurrentObject->ObjType >= otPrimaryKey && CurrentObject->ObjType <= otCheck) {
        auto* ctr = static_cast<TCtrData*>(CurrentObject);
        if (Objs)
            if (auto* t = Objs->FindTable(ctr->TableName)) DependOnColumn(t, name);
        return;
    }
    Error("NEW./OLD. context variable is not into trigger body.");
}

// Decides whether an identifier after a relation or an expression is its alias. The listed words
// reach the parser as identifiers but open a clause: in DELETE FROM T ROWS 5 the word ROWS must be
// left for ParseSearchedTail.
bool TIbExParser::IsAliasCandidate() const {
    if (Token != tkIdent) return false;
    // The listed words have from 4 (ROWS, LOCK, SKIP) to 9 characters (RETURNING); names of other
    // lengths cannot be among them. A longer or shorter word added to the list needs these bounds
    // changed.
    if (TokenText.size() < 4 || TokenText.size() > 9) return true;
    return !InList(TokenText, {"ROWS", "CROSS", "USING", "OFFSET", "FETCH", "WINDOW", "RETURNING", "MATCHING", "NULLS",
                               "LOCK", "SKIP", "FIRST"});
}

void TIbExParser::SkipBalanced() {
    // The current token is "("; reads past its ")".
    int depth = 0;
    // A semicolon or the end of the text stops the skipping, so an unclosed parenthesis does not
    // swallow the statements behind it. For (A, (B)) the depth runs 1, 2, 1, 0 and the token after
    // the last parenthesis becomes current.
    while (!Stop() && Token != tkSemicolon) {
        if (Token == tkLParen)
            ++depth;
        else if (Token == tkRParen && --depth == 0) {
            NextToken();
            return;
        }
        NextToken();
    }
}

// ---- bodies ----------------------------------------------------------------------

void TIbExParser::ReadBody(TDbObj* obj) {
    // A procedure body starts right after its AS, comments included, as the
    // server keeps it.
    const int32_t afterAs =
        obj && (obj->ObjType == otProcedure || obj->ObjType == otFunction) && Token == kwAS ? TokenStart + 2 : 0;
    // Must follow the computation of afterAs, which needs AS itself as the current token.
    if (SkipsBeforeBody(obj)) NextToken();
    // afterAs lies just behind the two letters of AS: with AS at position 40 the text starts at
    // 42. For other objects it is 0 and the source starts at the current token.
    int32_t start = afterAs ? afterAs : TokenStart;
    std::string saved = Terminator;
    bool changed = false;
    // A body is full of semicolons. With ";" as terminator the first of them would end the
    // statement, so another character takes its place while the body is read. A script that has
    // already set its own terminator needs no exchange.
    if (Terminator == ";") {
        Terminator = "^";
        changed = true;
    }
    ParseBody(obj);
    if (changed) {
        Terminator = saved;
        // The token that ended the body was read while "^" was the terminator and so came out as a
        // plain semicolon. Under the restored setting it is the end of the statement, and the
        // caller expects it as such.
        if (Token == tkSemicolon) Token = tkTerminator;
    }
    // The source reaches up to the start of the token that stopped the parser, so the terminator
    // is not part of it. It is stored even if the body had errors.
    if (obj) obj->Source = Trim(ReadText(start, TokenStart - start));
}

// Reads a parenthesised default, which may be a whole expression, and returns its source text; a
// default of another form is left to the base class. NextNonBlank looks ahead without consuming,
// so the base finds the token it expects.
std::string TIbExParser::ReadDefaultValue(TFldData* fld) {
    if (Lex.NextNonBlank() != '(') return TIbParser::ReadDefaultValue(fld);
    NextToken();
    int32_t start = TokenStart;
    TDbObj* save = CurrentObject;
    // With no current object Link, ResolveColumn and ContextVariable record nothing, so the
    // expression is checked for syntax alone.
    CurrentObject = nullptr;
    NextToken();
    ParseCondition();
    // Put back before the test below, so that both ways out leave it as it was found.
    CurrentObject = save;
    if (Token != tkRParen) {
        Expect(tkRParen);
        return "";
    }
    // Taken while the closing parenthesis is still the current token; the step below moves the
    // read position on.
    int32_t end = ReadPos - 1;
    std::string text = ReadText(start, end - start);
    NextToken();
    return text;
}

// a trigger's AS body, a routine's [declarations] block, a view's select, or (cond) of a check, computed column or index
void TIbExParser::ParseBody(TDbObj* obj) {
    // Locals, linked domains and the nesting depth belong to one body, so they start afresh.
    // stmtErrors_ is not reset here: a caller that reads several bodies in a row does that itself.
    ClearLocals();
    domainsLinked_.clear();
    TDbObj* saveObj = CurrentObject;
    CurrentObject = obj;
    tooDeep_ = false;
    depth_ = 0;
    // Opens a context with a single table, as if the expression stood in a query on it. This is
    // how the plain column names of a check, a computed column or an index expression find their
    // table without a FROM clause.
    auto pushTable = [&](const std::string& table) {
        auto ctx = std::make_unique<TSelectContext>();
        ctx->Relations.push_back(table);
        ctx->Aliases.push_back("");
        ctx->Resolved = true;
        Contexts.push_back(std::move(ctx));
    };
    if (!obj) {
        CurrentObject = saveObj;
        return;
    }
    // The height of the stack on entry. Cutting back to it at the end removes the context of
    // pushTable and those that an abandoned statement left open.
    size_t contexts = Contexts.size();
    switch (obj->ObjType) {
        case otTrigger:
            // A trigger's body is entered with AS as the current token, whereas a routine's starts
            // behind it, at the declarations.
            Expect(kwAS);
            NextToken();
            ParseDeclarations();
            ParseBlock();
            break;
        case otProcedure:
        case otFunction:
            ParseDeclarations();
            ParseBlock();
            break;
        case otView:
            // Names are gathered from the select list only when the view was declared without a
            // column list of its own.
            collectView_ = static_cast<TViwData*>(obj)->Columns.Empty();
            viewColumns_.clear();
            viewColumnsIncomplete_ = false;
            if (Token == kwWITH) ParseWith();
            Expect(kwSELECT);
            ParseQuery();
            // The gathered names are used only if the reading was free of errors and every star
            // could be expanded. Otherwise the list would have gaps, and the view is left without
            // columns.
            if (collectView_ && stmtErrors_ == 0 && !viewColumnsIncomplete_) {
                auto* viw = static_cast<TViwData*>(obj);
                for (const auto& n : viewColumns_) {
                    // An expression without a name and a name already present give no column.
                    // SeqNo is the count before the new one is added, so the names A, an unnamed
                    // one and B become A with 0 and B with 1.
                    if (n.empty() || viw->Columns.Find(n)) continue;
                    auto c = std::make_unique<TFldData>(Objs);
                    c->Name = n;
                    c->TableName = viw->Name;
                    c->Parent = viw;
                    c->SeqNo = viw->Columns.Count();
                    viw->Columns.Add(std::move(c));
                }
            }
            collectView_ = false;
            // ParseQueryTail stops before WITH when CHECK follows, so that the clause can be read
            // here.
            if (Token == kwWITH) {  // WITH CHECK OPTION
                NextToken();
                Expect(kwCHECK);
                NextAndExpect(kwOPTION);
                NextToken();
            }
            break;
        case otField:
        case otIndex:
        default: {
            std::string table;
            if (obj->ObjType == otField)
                table = static_cast<TFldData*>(obj)->TableName;
            else if (obj->ObjType == otIndex)
                table = static_cast<TIdxData*>(obj)->TableName;
            else if (obj->ObjType >= otPrimaryKey && obj->ObjType <= otCheck)
                table = static_cast<TCtrData*>(obj)->TableName;
            else {
                Error("Body parsing for DB-Obj: (" + obj->ClassName() + ") not implemented.");
                break;
            }
            // From here on ResolveColumn finds the columns of the object's own table.
            pushTable(table);
            if (objectBody_ && Token != tkLParen) {
                // an expression kept without its parentheses
                ParseCondition();
                break;
            }
            Expect(tkLParen);
            NextToken();
            ParseCondition();
            Expect(tkRParen);
            // Steps on only when the parenthesis is really there; after an error the current token
            // is kept for the code that looks for the end of the statement.
            if (Token == tkRParen) NextToken();
            break;
        }
    }
    Contexts.resize(contexts);
    CurrentObject = saveObj;
    ClearLocals();
    domainsLinked_.clear();
}

// the Source kept in an object: read as ParseBody reads it
void TIbExParser::ParseObjectBody(TDbObj* obj) {
    if (!obj) {
        Error("Expression / body parsing not implemented.");
        return;
    }
    // An object without source text is not an error: there is just nothing to read.
    if (Trim(obj->Source.str()).empty()) return;
    // An external engine's routine has no body of ours to read.
    if ((obj->ObjType == otProcedure || obj->ObjType == otTrigger) && IsExternalRoutineText(obj->Source.str())) return;
    bool supported = obj->ObjType == otProcedure || obj->ObjType == otFunction || obj->ObjType == otTrigger ||
                     obj->ObjType == otView || obj->ObjType == otIndex || obj->ObjType == otField ||
                     obj->ObjType == otCheck;
    if (!supported) {
        Error("Body parsing for DB-Obj: (" + obj->ClassName() + ") not implemented.");
        return;
    }
    std::string saved = Terminator;
    // Kept sources contain semicolons between their statements, so ";" must not end the text, for
    // the same reason as in ReadBody.
    Terminator = "^";
    // Errors of an object read earlier would stop the loops at once and leave this body unread.
    stmtErrors_ = 0;
    LoadText(obj->Source);
    NextToken();
    // The kept text of a check may begin with CHECK and that of an index with COMPUTED [BY].
    // ParseBody wants the parenthesis or the expression itself as the current token.
    if (obj->ObjType == otCheck && Token == kwCHECK) NextToken();
    if (obj->ObjType == otIndex && Token == kwCOMPUTED) {
        NextToken();
        if (Token == kwBY) NextToken();
    }
    // Lets ParseBody accept an expression without surrounding parentheses. It is cleared right
    // after, since in a script the parentheses are required.
    objectBody_ = true;
    ParseBody(obj);
    objectBody_ = false;
    Terminator = saved;
    UnloadText();
}

// Reads the rest of package.routine with the dot as the current token; name is the package. The
// dependency goes to the package, not to the routine in it. False means that no routine name
// followed and the error is already reported.
bool TIbExParser::PackageRoutine(const std::string& name) {
    Link(name, {otPackage});
    NextToken();
    if (ExpectName().empty()) return false;
    NextToken();
    return true;
}

std::string TIbExParser::ReadPackageText(TPkgData* pkg, bool body) {
    (void)body;
    std::string saved = Terminator;
    bool changed = false;
    // The same exchange as in ReadBody, with the matching repair of the last token below: the
    // semicolons inside the package must not end the statement.
    if (Terminator == ";") {
        Terminator = "^";
        changed = true;
    }
    NextToken();  // past AS
    const int32_t start = TokenStart;
    ScanPackageText(pkg);
    // ScanPackageText leaves the token after the final END current, so the text ends with that
    // END.
    const std::string text = Trim(ReadText(start, TokenStart - start));
    if (changed) {
        Terminator = saved;
        if (Token == tkSemicolon) Token = tkTerminator;
    }
    return text;
}

// Finds the objects a package uses without parsing its grammar: the role of an identifier is
// judged from the two tokens before it and the one after it. BEGIN and CASE are counted against
// END to find where the text stops.
void TIbExParser::ScanPackageText(TPkgData* pkg) {
    TDbObj* saveObj = CurrentObject;
    CurrentObject = pkg;
    Expect(kwBEGIN);
    int depth = 0;
    uint8_t prev = 0, prev2 = 0;  // the tokens before the current one
    // The names the text holds: those that are columns of a table it uses
    // become column references (a column the body uses cannot be dropped).
    std::unordered_set<std::string> names;
    std::vector<TTblData*> tables;
    // Every move that should count as history goes through step, which shifts the two remembered
    // tokens. Calling NextToken directly hides a token from that history.
    auto step = [&] {
        prev2 = prev;
        prev = Token;
        NextToken();
    };
    while (!Stop() && stmtErrors_ == 0) {
        // CASE is counted too because it also closes with END. For BEGIN CASE ... END END the
        // depth runs 1, 2, 1, 0, so the first END does not pass for the end of the package.
        if (Token == kwBEGIN || Token == kwCASE) {
            ++depth;
        } else if (Token == kwEND) {
            // The step comes before the test, so that at the final END the token behind it is
            // current when the loop ends.
            step();
            if (--depth <= 0) break;
            continue;
        } else if (Token == tkIdent) {
            const std::string name(TokenText);
            names.insert(name);
            // A name after PROCEDURE or FUNCTION is one that the package declares itself and is
            // not linked. EXECUTE PROCEDURE P is the exception: there P is a call, which is why
            // two earlier tokens are remembered.
            const bool routine = prev == kwPROCEDURE || prev == kwFUNCTION;
            const bool executed = prev == kwPROCEDURE && prev2 == kwEXECUTE;
            const bool relation = executed || prev == kwFROM || prev == kwJOIN || prev == kwINTO || prev == kwUPDATE;
            if (routine && !executed) {  // a routine the package declares
                step();
                continue;
            }
            // With GEN_ID(G, 1) the parenthesis is passed without being remembered, so GEN_ID
            // still counts as the token before G.
            if (prev == kwGEN_ID || prev == kwFOR) {  // GEN_ID(g, n), NEXT VALUE FOR g
                Link(name, {otGenerator});
            } else if (prev == kwEXCEPTION) {
                Link(name, {otException});
            } else {
                // The role of the name depends on what follows it, so the scan steps on first.
                // That next token has not been examined yet, hence the continue below instead of
                // another step.
                step();
                if (Token == tkDot) {  // package.routine
                    step();
                    // A dotted name is taken as package.routine only in a call: after EXECUTE
                    // PROCEDURE, FROM and the like, or with an argument list behind it. Otherwise
                    // it may be alias.column and no package is linked.
                    if (Token == tkIdent && (relation || NextKindIs(tkLParen))) Link(name, {otPackage});
                } else if (relation) {
                    Link(name, {otTable, otView, otProcedure});
                    // Tables are remembered for the matching of column names at the end, when the
                    // names of the whole text are known.
                    if (TTblData* t = Objs ? Objs->FindTable(name) : nullptr) tables.push_back(t);
                } else if (Token == tkLParen) {
                    Link(name, {otFunction});
                }
                continue;
            }
        } else if (Token == tkLParen && prev == kwGEN_ID) {
            NextToken();  // GEN_ID stays the token before the name
            continue;
        }
        step();
    }
    // Matches the columns of the tables used against the identifiers gathered, regardless of where
    // they stood. With T(ID, NAME) in use and ID somewhere in the text, the dependency on T.ID is
    // recorded, the one on T.NAME is not.
    for (TTblData* t : tables)
        for (TFldData* f : t->Fields)
            if (names.count(f->Name)) AddDepend(pkg, t, f->Name);
    CurrentObject = saveObj;
}

// a package header and body kept in the object: the names they use
void TIbExParser::ParsePackageTexts(TPkgData* pkg) {
    if (!pkg) return;
    std::string saved = Terminator;
    // The texts hold whole routines with semicolons inside, so these must not act as the
    // terminator.
    Terminator = "^";
    for (const std::string* text : std::initializer_list<const std::string*>{&pkg->Source.str(), &pkg->BodySource}) {
        if (Trim(*text).empty()) continue;
        // Reset for each text, so that an error in the header does not keep the body from being
        // scanned.
        stmtErrors_ = 0;
        LoadText(*text);
        NextToken();
        ScanPackageText(pkg);
    }
    Terminator = saved;
    UnloadText();
}

// EXECUTE BLOCK [(in)] [RETURNS (out)] AS [declarations] BEGIN ... END
void TIbExParser::ParseExecuteBlock() {
    // EXECUTE BLOCK [(in)] [RETURNS (out)] AS declarations block
    NextToken();
    // Another form of EXECUTE goes to the base class, with the token after EXECUTE already
    // current.
    if (!IsWord("BLOCK")) {
        TIbParser::ParseExecuteBlock();
        return;
    }
    std::string saved = Terminator;
    bool changed = false;
    if (Terminator == ";") {
        Terminator = "^";
        changed = true;
    }
    Lex.ReadParenthesized();  // input parameters may hold "?" markers
    NextToken();
    // Takes the output parameters for the duration of this method; they are read for their syntax
    // and filed nowhere.
    TPrcData scratch(nullptr);
    if (Token == kwRETURNS) {
        NextToken();
        ParseParams(&scratch, scratch.OutputParams);
    }
    Expect(kwAS);
    NextToken();
    // After an error in the head the position is uncertain, and reading on would only produce
    // further messages.
    if (stmtErrors_ == 0) {
        ClearLocals();
        ParseDeclarations();
        ParseBlock();
        ClearLocals();
    }
    if (changed) {
        Terminator = saved;
        if (Token == tkSemicolon) Token = tkTerminator;
    }
    // The block is recorded as a statement only if it was read without errors right up to its
    // terminator. EndStatement follows in either case.
    if (stmtErrors_ == 0 && Token == tkTerminator) Record(TStatementType::Statement);
    EndStatement();
}

// ---- PSQL ----------------------------------------------------------------------------

// {DECLARE [VARIABLE] name type [= | DEFAULT value]; | DECLARE name CURSOR FOR (select); | DECLARE {PROCEDURE | FUNCTION} ...}
void TIbExParser::ParseDeclarations() {
    // Reads declarations for as long as DECLARE follows. The names are stored as locals so that
    // later expressions do not take them for columns or generators.
    while (Token == kwDECLARE && stmtErrors_ == 0) {
        NextToken();
        if (Token == kwVARIABLE) NextToken();
        // A variable may bear the name of a keyword. It is stored in upper case, and
        // ParsePsqlStatement and ParseFactor later recognise the keyword token through IsLocal.
        std::string name = IsKeyword(Token) ? UpperText() : ExpectName();
        if (name.empty()) return;
        AddLocal(name);
        NextToken();
        if (Token == kwCURSOR) {
            NextAndExpect(kwFOR);
            NextAndExpect(tkLParen);
            NextToken();
            if (Token == kwWITH) ParseWith();
            Expect(kwSELECT);
            ParseQuery();
            Expect(tkRParen);
            NextToken();
        } else {
            // A new scratch column for each variable, so that nothing of the previous type is
            // carried over.
            ScratchColumn = std::make_unique<TFldData>(nullptr);
            bool save = inDeclare_;
            // With this set ParseDataType stops at DEFAULT or "=", which then is the current token
            // for the test below. The old value is put back because the flag concerns declarations
            // alone.
            inDeclare_ = true;
            ParseDataType(ScratchColumn.get(), nullptr);
            inDeclare_ = save;
            if (Token == tkEqual || Token == kwDEFAULT) {
                NextToken();
                // The initial value is read as a condition since a boolean variable may start with
                // a comparison.
                ParseCondition();
            }
        }
        ExpectSemicolon();
    }
}

// BEGIN {statement} END
void TIbExParser::ParseBlock() {
    DepthGuard g(this);
    if (!g.ok) return;
    Expect(kwBEGIN);
    // Without BEGIN the error is already reported. Returning leaves the token in place instead of
    // reading statements from an unknown position.
    if (Token != kwBEGIN) return;
    NextToken();
    while (Token != kwEND && !Stop() && stmtErrors_ == 0) ParsePsqlStatement();
    Expect(kwEND);
    // Guarded, because the loop also ends on an error or at the end of the text, where there is no
    // END to step over.
    if (Token == kwEND) NextToken();
}

// [INTO] :var, ...
void TIbExParser::ParseTargets() {
    // [:]name[.name] {, [:]name[.name]}
    while (!Stop() && stmtErrors_ == 0) {
        // The colon is optional: INTO :A, B is accepted as well.
        if (Token == tkColon) NextToken();
        // A keyword counts as a name here only if a local of that name was declared; otherwise
        // ExpectName reports it.
        std::string n = IsKeyword(Token) && IsLocal(UpperText()) ? UpperText() : ExpectName();
        if (n.empty()) return;
        NextToken();
        if (Token == tkDot) {
            NextToken();
            std::string col = ExpectName();
            // Storing into a column of NEW or OLD is a use of the trigger table's column. Other
            // qualified targets are read without being resolved.
            if ((n == "NEW" || n == "OLD")) ContextVariable(col);
            NextToken();
        }
        if (Token != tkComma) break;
        NextToken();
    }
}

// block | IF | WHILE | FOR | SELECT | INSERT | UPDATE | DELETE | MERGE | EXECUTE | EXCEPTION | SUSPEND | EXIT | LEAVE | assignment | ...
void TIbExParser::ParsePsqlStatement() {
    DepthGuard g(this);
    if (!g.ok) return;
    // RETURN has a meaning only in a function. In other bodies the word goes on to the switch as
    // an ordinary identifier and may be the target of an assignment.
    if (Token == tkIdent && IsWord("RETURN") && CurrentObject && CurrentObject->ObjType == otFunction) {
        // RETURN <value>; of a function (a boolean one may be a condition)
        NextToken();
        ParseCondition();
        ExpectSemicolon();
        return;
    }
    switch (Token) {
        // A lone semicolon is an empty statement.
        case tkSemicolon: NextToken(); return;
        case kwBEGIN: ParseBlock(); return;
        case kwDELETE: ParseDelete(); return;
        case kwINSERT: ParseInsert(false); return;
        case kwUPDATE:
            // The look-ahead tells UPDATE OR INSERT from UPDATE without consuming a token. INSERT
            // is current when ParseInsert is called, just as for a plain INSERT.
            if (NextKindIs(kwOR)) {
                NextToken();
                NextAndExpect(kwINSERT);
                ParseInsert(true);
                return;
            }
            ParseUpdate();
            return;
        case kwEXCEPTION:
            NextToken();
            // The name is optional: a bare EXCEPTION raises the caught one again. After a name
            // there may be USING with a list of values or a single message text.
            if (Token == tkIdent) {
                Link(std::string(TokenText), {otException});
                NextToken();
                if (IsWord("USING")) {
                    NextToken();
                    Expect(tkLParen);
                    NextToken();
                    ParseExpressionList();
                    Expect(tkRParen);
                    NextToken();
                } else if (Token != tkSemicolon && !Stop()) {
                    ParseValue();
                }
            }
            ExpectSemicolon();
            return;
        case kwEXECUTE: ParseExecute(); return;
        case kwEXIT:
        case kwSUSPEND:
            NextToken();
            ExpectSemicolon();
            return;
        case kwFOR: ParseFor(); return;
        case kwIF:
            NextAndExpect(tkLParen);
            NextToken();
            ParseCondition();
            Expect(tkRParen);
            NextAndExpect(kwTHEN);
            NextToken();
            // After a damaged condition the start of the inner statement is not known, so nothing
            // more is read.
            if (stmtErrors_) return;
            ParsePsqlStatement();
            // The inner call has already taken any ELSE that directly follows it, so an ELSE seen
            // here belongs to this IF. That binds an ELSE to the nearest IF before it.
            if (Token == kwELSE) {
                NextToken();
                ParsePsqlStatement();
            }
            return;
        case kwPOST_EVENT:
            while (Token != tkSemicolon && !Stop()) NextToken();
            ExpectSemicolon();
            return;
        case kwSELECT:
            // ParseQuery stops at INTO, which is not part of the query, and the targets are read
            // here.
            ParseQuery();
            if (Token == kwINTO) {
                NextToken();
                ParseTargets();
            }
            ExpectSemicolon();
            return;
        case kwWITH:
            ParseWith();
            Expect(kwSELECT);
            ParseQuery();
            if (Token == kwINTO) {
                NextToken();
                ParseTargets();
            }
            ExpectSemicolon();
            return;
        case kwSET:
            NextToken();
            if (Token == kwGENERATOR) {
                NextToken();
                // The name is linked while it is still the current token; the step to TO follows.
                Link(ExpectName(), {otGenerator});
                NextAndExpect(kwTO);
                NextToken();
                ParseValue();
            } else if (Token == kwSTATISTICS) {
                NextAndExpect(kwINDEX);
                NextToken();
                Link(ExpectName(), {otIndex});
                NextToken();
            } else {
                Error("Unknown SET-statement");
                return;
            }
            ExpectSemicolon();
            return;
        case kwWHEN: ParseWhen(); return;
        case kwWHILE:
            NextAndExpect(tkLParen);
            NextToken();
            ParseCondition();
            Expect(tkRParen);
            NextAndExpect(kwDO);
            NextToken();
            if (stmtErrors_) return;
            ParsePsqlStatement();
            return;
        case kwFETCH:
            NextToken();
            NextToken();  // cursor
            // The two steps above lead onto the cursor's name and past it. The name is not
            // checked.
            Expect(kwINTO);
            NextToken();
            ParseTargets();
            ExpectSemicolon();
            return;
        case kwOPEN:
        case kwCLOSE:
            NextToken();
            ExpectName();
            NextToken();
            ExpectSemicolon();
            return;
        case kwALTER:
            NextToken();
            // ALTER SEQUENCE name RESTART [WITH n] sets a generator from within a body; ALTER has
            // no other form here.
            if (IsWord("SEQUENCE")) {
                NextToken();
                Link(ExpectName(), {otGenerator});
                NextToken();
                ExpectWord("RESTART");
                NextToken();
                if (Token == kwWITH) {
                    NextToken();
                    ParseValue();
                }
                ExpectSemicolon();
                return;
            }
            Error("Unknown ALTER-statement");
            return;
        case kwIN:
            // IN AUTONOMOUS TRANSACTION DO statement
            NextToken();
            ExpectWord("AUTONOMOUS");
            NextToken();
            ExpectWord("TRANSACTION");
            NextAndExpect(kwDO);
            NextToken();
            if (stmtErrors_) return;
            ParsePsqlStatement();
            return;
        case tkIdent:
            if (IsWord("BREAK") || IsWord("LEAVE") || IsWord("CONTINUE")) {
                NextToken();
                // LEAVE and its relatives may name the label of the loop they refer to.
                if (Token == tkIdent) NextToken();
                ExpectSemicolon();
                return;
            }
            if (IsWord("MERGE")) {
                ParseMerge();
                return;
            }
            ParseAssignmentOrLabel();
            return;
        default:
            // Reached for keywords that open no statement. A variable named POSITION comes as a
            // keyword token; if it was declared, the token is turned into an identifier so that
            // the assignment is read like others.
            if (IsKeyword(Token) && IsLocal(UpperText())) {
                // a variable named like a keyword
                Token = tkIdent;
                // Locals are stored in upper case, so the text must be brought to the same form
                // before it is compared.
                TokenText = UpperView(TokenText);
                ParseAssignmentOrLabel();
                return;
            }
            Error("Invalid statement (? assignment)");
            return;
    }
}

// name [.name] = expr; | label:
void TIbExParser::ParseAssignmentOrLabel() {
    // Copied, because the next token replaces TokenText.
    std::string name(TokenText);
    NextToken();
    // The label alone is read. The statement it marks is the next one the enclosing loop reads.
    if (Token == tkColon) {  // a label
        NextToken();
        return;
    }
    if (Token == tkDot) {
        NextToken();
        std::string col = ExpectName();
        // NEW and OLD are not relations of a query and go to ContextVariable; other qualifiers are
        // looked up in the open contexts.
        if (name == "NEW" || name == "OLD")
            ContextVariable(col);
        else
            ResolveColumn(name, col);
        NextToken();
    } else if (!Contexts.empty() && !IsLocal(name)) {
        ResolveColumn("", name);
    }
    if (Token != tkEqual) {
        Error("Invalid statement (? assignment)");
        return;
    }
    NextToken();
    // A condition rather than a plain value, since a boolean variable may receive a comparison
    // such as A > B.
    ParseCondition();
    ExpectSemicolon();
}

// DELETE FROM table [alias] [WHERE ...] [PLAN ...] [ORDER BY ...] [ROWS ...] [RETURNING ...]
void TIbExParser::ParseDelete() {
    NextAndExpect(kwFROM);
    NextToken();
    // The table name serves twice: as a dependency and as the relation of the statement's own
    // context.
    std::string table = ExpectName();
    Link(table, {otTable, otView});
    NextToken();
    auto ctx = std::make_unique<TSelectContext>();
    ctx->Relations.push_back(table);
    // Relations and Aliases are parallel lists, so an empty string is stored when there is no
    // alias. The alias must be taken before the step below replaces the token.
    ctx->Aliases.push_back(IsAliasCandidate() ? std::string(TokenText) : "");
    if (IsAliasCandidate()) NextToken();
    // There is just one relation and it is known, so no first reading is needed as in a select.
    ctx->Resolved = true;
    Contexts.push_back(std::move(ctx));
    // The context is left open on purpose: the conditions behind it name columns of the table, and
    // ParseSearchedTail removes it.
    ParseSearchedTail();
}

// The common end of a searched UPDATE or DELETE: WHERE [CURRENT OF cursor],
// PLAN, ORDER BY, ROWS and RETURNING; closes the statement's context.
void TIbExParser::ParseSearchedTail() {
    // The caller must have pushed the statement's context; exactly one is popped here. The clauses
    // are tried in their fixed order and may all be absent.
    if (Token == kwWHERE) {
        NextToken();
        // WHERE CURRENT OF names a cursor instead of a condition. The two steps lead onto the
        // cursor's name and past it.
        if (Token == kwCURRENT) {
            NextAndExpect(kwOF);
            NextToken();
            NextToken();
        } else {
            ParseCondition();
        }
    }
    if (Token == kwPLAN) ParsePlan();
    if (Token == kwORDER) {
        NextAndExpect(kwBY);
        NextToken();
        ParseOrderList();
    }
    // ROWS can come as a keyword or as a plain identifier, so both are tested.
    if (Token == kwROWS || IsWord("ROWS")) {
        NextToken();
        ParseValue();
        if (Token == kwTO) {
            NextToken();
            ParseValue();
        }
    }
    // Read before the context is popped, because the expressions returned name columns of the
    // changed table.
    ParseReturning();
    Contexts.pop_back();
    ExpectSemicolon();
}

// RETURNING expr, ... [INTO :var, ...]
void TIbExParser::ParseReturning() {
    // Does nothing when the clause is absent, so callers need no test of their own.
    if (!IsWord("RETURNING")) return;
    NextToken();
    if (Token == tkLParen) {
        NextToken();
        ParseExpressionList();
        Expect(tkRParen);
        NextToken();
    } else {
        ParseExpressionList();
    }
    if (Token == kwINTO) {
        NextToken();
        ParseTargets();
    }
}

// {INSERT | UPDATE OR INSERT} INTO table [(cols)] {VALUES (exprs) | select | DEFAULT VALUES} [MATCHING (cols)] [RETURNING ...]
void TIbExParser::ParseInsert(bool updateOrInsert) {
    NextAndExpect(kwINTO);
    NextToken();
    std::string table = ExpectName();
    Link(table, {otTable, otView});
    TDbObj* rel = FindRelation(table);
    NextToken();
    if (IsAliasCandidate()) NextToken();
    // Reads a column list from "(" to past ")". It serves both the insert list and MATCHING, whose
    // columns count as uses of the same table.
    auto insertColumns = [&]() {
        NextToken();
        while (!Stop() && stmtErrors_ == 0) {
            std::string col = ExpectName();
            if (col.empty()) return;
            NextToken();
            // The statement has one target table, so the qualifier tells nothing new and is
            // dropped.
            if (Token == tkDot) {  // alias.column
                NextToken();
                col = ExpectName();
                NextToken();
            }
            // DependOnColumn needs both objects. An unknown table or a reading without an object
            // still checks the syntax.
            if (rel && CurrentObject) DependOnColumn(rel, col);
            if (Token != tkComma) break;
            NextToken();
        }
        Expect(tkRParen);
        NextToken();
    };
    if (Token == tkLParen) insertColumns();
    if (Token == kwVALUES) {
        NextAndExpect(tkLParen);
        NextToken();
        ParseExpressionList();
        Expect(tkRParen);
        NextToken();
    } else if (Token == kwSELECT) {
        ParseQuery();
    } else if (Token == kwWITH) {
        ParseWith();
        Expect(kwSELECT);
        ParseQuery();
    } else if (Token == kwDEFAULT) {
        NextToken();
        Expect(kwVALUES);
        NextToken();
    } else {
        Error("Must be: VALUES / SELECT");
        return;
    }
    // MATCHING belongs to UPDATE OR INSERT; behind a plain INSERT it is left where it stands and
    // ends up as an error at the semicolon.
    if (updateOrInsert && IsWord("MATCHING")) {
        NextToken();
        Expect(tkLParen);
        insertColumns();
    }
    ParseReturning();
    ExpectSemicolon();
}

// UPDATE table [alias] SET col = expr, ... [WHERE ...] [PLAN ...] [ORDER BY ...] [ROWS ...] [RETURNING ...]
void TIbExParser::ParseUpdate() {
    NextToken();
    std::string table = ExpectName();
    Link(table, {otTable, otView});
    TDbObj* rel = FindRelation(table);
    NextToken();
    auto ctx = std::make_unique<TSelectContext>();
    ctx->Relations.push_back(table);
    ctx->Aliases.push_back(IsAliasCandidate() ? std::string(TokenText) : "");
    if (IsAliasCandidate()) NextToken();
    // The single relation is complete at this point, so the expressions after SET can be resolved
    // straight away.
    ctx->Resolved = true;
    Contexts.push_back(std::move(ctx));
    Expect(kwSET);
    NextToken();
    while (!Stop() && stmtErrors_ == 0) {
        std::string col = ExpectName();
        // Leaves the loop rather than the method, so that ParseSearchedTail still removes the
        // context pushed above.
        if (col.empty()) break;
        NextToken();
        if (Token == tkDot) {
            NextToken();
            col = ExpectName();
            NextToken();
        }
        // The column assigned to is recorded here through the table; columns in the expression
        // behind "=" are resolved by ParseCondition.
        if (rel && CurrentObject) DependOnColumn(rel, col);
        Expect(tkEqual);
        NextToken();
        ParseCondition();
        if (Token != tkComma) break;
        NextToken();
    }
    ParseSearchedTail();
}

// MERGE INTO table [alias] USING source [alias] ON cond {WHEN [NOT] MATCHED [AND cond] THEN {UPDATE SET ... | DELETE | INSERT ...}}
void TIbExParser::ParseMerge() {
    // MERGE INTO t [alias] USING source [alias] ON condition WHEN ... THEN ...
    NextAndExpect(kwINTO);
    NextToken();
    auto ctx = std::make_unique<TSelectContext>();
    Contexts.push_back(std::move(ctx));
    // The stack holds pointers, so c stays valid while queries inside the statement push and
    // remove contexts of their own.
    TSelectContext* c = Contexts.back().get();
    std::string table = ExpectName();
    Link(table, {otTable, otView});
    TDbObj* rel = FindRelation(table);
    c->Relations.push_back(table);
    NextToken();
    if (Token == kwAS) NextToken();
    // Stored even when empty, to keep the aliases in step with the relations.
    c->Aliases.push_back(IsAliasCandidate() ? std::string(TokenText) : "");
    if (IsAliasCandidate()) NextToken();
    ExpectWord("USING");
    NextToken();
    c->Resolved = true;
    ParseFromItem(false);
    // the source's name goes into the same context
    Expect(kwON);
    NextToken();
    ParseCondition();
    // The branches may come in any number. The condition after AND is optional in each of them.
    while (Token == kwWHEN && stmtErrors_ == 0) {
        NextToken();
        if (Token == kwNOT) NextToken();
        ExpectWord("MATCHED");
        NextToken();
        if (Token == kwAND) {
            NextToken();
            ParseCondition();
        }
        Expect(kwTHEN);
        NextToken();
        if (Token == kwUPDATE) {
            NextAndExpect(kwSET);
            NextToken();
            while (!Stop() && stmtErrors_ == 0) {
                std::string col = ExpectName();
                NextToken();
                if (Token == tkDot) {
                    NextToken();
                    col = ExpectName();
                    NextToken();
                }
                // As in ParseUpdate, the target column is recorded directly against the table
                // being merged into.
                if (rel && CurrentObject) DependOnColumn(rel, col);
                Expect(tkEqual);
                NextToken();
                ParseCondition();
                if (Token != tkComma) break;
                NextToken();
            }
        } else if (Token == kwDELETE) {
            // DELETE has nothing behind it here: the row is the one that was matched.
            NextToken();
        } else if (Token == kwINSERT) {
            NextToken();
            // The column list may be left out, in which case VALUES follows directly.
            if (Token == tkLParen) {
                NextToken();
                while (!Stop() && stmtErrors_ == 0) {
                    std::string col = ExpectName();
                    NextToken();
                    if (Token == tkDot) {
                        NextToken();
                        col = ExpectName();
                        NextToken();
                    }
                    if (rel && CurrentObject) DependOnColumn(rel, col);
                    if (Token != tkComma) break;
                    NextToken();
                }
                Expect(tkRParen);
                NextToken();
            }
            Expect(kwVALUES);
            NextAndExpect(tkLParen);
            NextToken();
            ParseExpressionList();
            Expect(tkRParen);
            NextToken();
        } else {
            Error("Must be: UPDATE / DELETE / INSERT");
        }
    }
    // Has to precede the removal of the context, as in ParseSearchedTail.
    ParseReturning();
    Contexts.pop_back();
    ExpectSemicolon();
}

// EXECUTE {PROCEDURE name [args] [RETURNING_VALUES :var, ...] | STATEMENT ... [INTO ...] [DO statement]}
void TIbExParser::ParseExecute() {
    NextToken();
    if (Token == kwPROCEDURE) {
        NextToken();
        const std::string name = ExpectName();
        NextToken();
        // A dot means the first name was a package. The procedure is then reached through the
        // package, and no procedure is linked.
        if (Token == tkDot) {
            if (!PackageRoutine(name)) return;
        } else {
            Link(name, {otProcedure});
        }
        // Arguments may stand in parentheses or bare. Empty parentheses are tested for separately,
        // because ParseExpressionList needs at least one expression.
        if (Token == tkLParen) {
            NextToken();
            if (Token != tkRParen) ParseExpressionList();
            Expect(tkRParen);
            // In the bare form the absence of arguments shows in what follows: RETURNING_VALUES,
            // the semicolon or the end of the text.
            NextToken();
        } else if (Token != kwRETURNING_VALUES && Token != tkSemicolon && !Stop()) {
            ParseExpressionList();
        }
        if (Token == kwRETURNING_VALUES) {
            NextToken();
            if (Token == tkLParen) {
                NextToken();
                ParseTargets();
                Expect(tkRParen);
                NextToken();
            } else {
                ParseTargets();
            }
        }
        ExpectSemicolon();
        return;
    }
    if (IsWord("STATEMENT")) {
        NextToken();
        // The statement text is itself an expression, often a concatenation, and is resolved like
        // any other.
        ParseValue();
        // parameters, ON EXTERNAL, AS USER, PASSWORD, ROLE, WITH ... TRANSACTION
        while (Token != kwINTO && Token != tkSemicolon && Token != kwDO && !Stop() && stmtErrors_ == 0) {
            // A parenthesised group is skipped in one go, so that a word such as INTO or DO inside
            // it does not end the loop.
            if (Token == tkLParen)
                SkipBalanced();
            else
                NextToken();
        }
        if (Token == kwINTO) {
            NextToken();
            ParseTargets();
        }
        if (Token == kwDO) return;  // FOR EXECUTE STATEMENT
        ExpectSemicolon();
        return;
    }
    Error("Must be: PROCEDURE / STATEMENT.");
}

// FOR {select INTO :var, ... [AS CURSOR c] | EXECUTE STATEMENT ... [INTO :var, ...]} DO statement
void TIbExParser::ParseFor() {
    NextToken();
    if (Token == kwSELECT || Token == kwWITH) {
        if (Token == kwWITH) ParseWith();
        ParseQuery();
        // A FOR over a select must store its row, so INTO is required here; after EXECUTE
        // STATEMENT it is optional.
        Expect(kwINTO);
        NextToken();
        ParseTargets();
        if (Token == kwAS) {  // AS CURSOR name
            NextToken();
            // The word CURSOR may be missing; the step below passes the cursor's name in either
            // case.
            if (Token == kwCURSOR) NextToken();
            NextToken();
        }
    } else if (Token == kwEXECUTE) {
        NextToken();
        ExpectWord("STATEMENT");
        NextToken();
        ParseValue();
        while (Token != kwINTO && Token != kwDO && !Stop() && stmtErrors_ == 0) {
            if (Token == tkLParen)
                SkipBalanced();
            else
                NextToken();
        }
        if (Token == kwINTO) {
            NextToken();
            ParseTargets();
        }
    } else {
        Error("Must be: FOR SELECT / FOR EXECUTE STATEMENT");
        return;
    }
    Expect(kwDO);
    NextToken();
    // Without a sound head the position of the loop body is unknown, so it is not read.
    if (stmtErrors_) return;
    ParsePsqlStatement();
}

// WHEN {ANY | SQLCODE n | GDSCODE name | EXCEPTION name | SQLSTATE s}, ... DO statement
void TIbExParser::ParseWhen() {
    NextToken();
    if (Token == kwANY) {
        NextToken();
    } else {
        while (!Stop() && stmtErrors_ == 0) {
            // Only a named exception is an object of the database and gives a dependency. Error
            // codes and SQL states are passed over.
            if (Token == kwEXCEPTION) {
                NextToken();
                Link(ExpectName(), {otException});
                NextToken();
            } else if (Token == kwGDSCODE) {
                NextToken();
                NextToken();
            } else if (Token == kwSQLCODE) {
                NextToken();
                // The sign is a token of its own: SQLCODE -803 arrives as a minus and the integer
                // 803.
                if (Token == tkMinus || Token == tkPlus) NextToken();
                Expect(tkInteger);
                NextToken();
            } else if (IsWord("SQLSTATE")) {
                NextToken();
                NextToken();
            } else {
                Error("Must be: ANY / EXCEPTION / GDSCODE / SQLCODE");
                return;
            }
            if (Token != tkComma) break;
            NextToken();
        }
    }
    Expect(kwDO);
    NextToken();
    if (stmtErrors_) return;
    ParsePsqlStatement();
}

// ---- queries ---------------------------------------------------------------------------

// WITH [RECURSIVE] name [(cols)] AS (select), ...
void TIbExParser::ParseWith() {
    // WITH [RECURSIVE] name [(columns)] AS (query) {, ...}
    NextToken();
    // RECURSIVE changes nothing in how the queries are read, so it is just passed.
    if (IsWord("RECURSIVE")) NextToken();
    while (!Stop() && stmtErrors_ == 0) {
        ExpectName();
        NextToken();
        // The names of the columns refer to no object and are skipped together.
        if (Token == tkLParen) SkipBalanced();
        Expect(kwAS);
        NextAndExpect(tkLParen);
        NextToken();
        // ParseQuery returns the context stack to its height on entry, so the queries of one WITH
        // clause do not see each other's relations.
        ParseQuery();
        Expect(tkRParen);
        NextToken();
        if (Token != tkComma) break;
        NextToken();
    }
}

// select {UNION [ALL | DISTINCT] select} [ORDER BY ...] [ROWS ...]
void TIbExParser::ParseQuery() {
    DepthGuard g(this);
    if (!g.ok) return;
    // The height of the stack on entry. Contexts below it belong to outer queries and must
    // survive.
    size_t level = Contexts.size();
    // Column names of a view are gathered only from a query with no other around it. A subquery in
    // its select list finds level 1 or more and leaves the list alone.
    bool collect = collectView_ && CurrentObject && CurrentObject->ObjType == otView && level == 0;
    bool first = true;
    while (stmtErrors_ == 0) {
        // Drops the context of the previous member of a UNION, whose relations are not visible in
        // the next one.
        Contexts.resize(level);
        bool saveCollect = collectView_;
        // The first select of a UNION names the columns, so gathering is switched off for the
        // later ones.
        collectView_ = collect && first;
        ParseSingleSelect();
        collectView_ = saveCollect;
        first = false;
        if (Token != kwUNION) break;
        NextToken();
        if (Token == kwALL || Token == kwDISTINCT) NextToken();
        if (Token == tkLParen) {
            NextToken();
            Expect(kwSELECT);
            ParseQuery();
            Expect(tkRParen);
            NextToken();
            if (Token == kwUNION) continue;
            break;
        }
        Expect(kwSELECT);
    }
    // The last context is still on the stack here, which lets ORDER BY resolve its columns. It is
    // removed only afterwards.
    ParseQueryTail();
    Contexts.resize(level);
}

// SELECT [FIRST n] [SKIP n] [DISTINCT | ALL] list FROM from [WHERE ...] [GROUP BY ...] [HAVING ...] [PLAN ...]
void TIbExParser::ParseSingleSelect() {
    // The current token is SELECT.
    auto ctx = std::make_unique<TSelectContext>();
    // Taken before the move, since ctx is empty after it.
    TSelectContext* c = ctx.get();
    Contexts.push_back(std::move(ctx));
    NextToken();
    // A bookmark at the first token after SELECT. The select list uses aliases that are declared
    // later, in FROM, so the text is read twice: first for the relations, then again from here to
    // resolve the names.
    c->Start = Here();
    int errs = errorCount_;
    // First reading: the FROM clause only, to learn the relations.
    SkipSelectList();
    if (Token == kwFROM) {
        NextToken();
        ParseFromClause(true);
    }
    // After a failed first reading there is no second one, which would report the same errors once
    // more.
    if (errorCount_ == errs) {
        // Set before the list is read again, since ResolveColumn ignores names in an unresolved
        // context. For SELECT A.X FROM T A the first reading stores the relation T with alias A,
        // and the second resolves A.X to column X of T.
        c->Resolved = true;
        GoBack(c->Start);
        ParseSelectList(collectView_);
        if (Token == kwINTO && !Contexts.empty()) {
            // SELECT ... INTO targets FROM is not Firebird; leave INTO for the caller
        }
        if (Token == kwFROM) {
            NextToken();
            // The second reading of FROM adds no relations. It reads what the first one skipped:
            // join conditions, derived tables and procedure arguments.
            ParseFromClause(false);
        }
    }
    // The context is left on the stack, also on this way out; ParseQuery cuts the stack back.
    if (stmtErrors_) return;
    if (Token == kwWHERE) {
        NextToken();
        ParseCondition();
    }
    if (Token == kwGROUP) {
        NextAndExpect(kwBY);
        NextToken();
        // Grouping expressions have the form of an ORDER BY list without its sort words, so the
        // same method reads them.
        ParseOrderList();
    }
    if (Token == kwHAVING) {
        NextToken();
        ParseCondition();
    }
    if (Token == kwPLAN) ParsePlan();
}

// [PLAN ...] [ORDER BY ...] [ROWS n [TO m]] [OFFSET n ROWS] [FETCH {FIRST | NEXT} n ROWS ONLY] [FOR UPDATE [OF cols]] [WITH LOCK]
void TIbExParser::ParseQueryTail() {
    if (stmtErrors_) return;
    if (Token == kwPLAN) ParsePlan();
    if (Token == kwORDER) {
        NextAndExpect(kwBY);
        NextToken();
        ParseOrderList();
    }
    if (Token == kwROWS || IsWord("ROWS")) {
        NextToken();
        ParseValue();
        if (Token == kwTO) {
            NextToken();
            ParseValue();
        }
        if (Token == kwBY) {
            NextToken();
            ParseValue();
        }
        if (Token == kwPERCENT) NextToken();
        // The look-ahead is needed because WITH may also begin WITH LOCK or WITH CHECK OPTION,
        // which are dealt with further down.
        if (Token == kwWITH && NextKindIs(kwTIES)) {
            NextToken();
            NextToken();
        }
    }
    if (IsWord("OFFSET")) {
        NextToken();
        ParseValue();
        if (IsWord("ROWS") || IsWord("ROW") || Token == kwROWS) NextToken();
    }
    if (IsWord("FETCH") || Token == kwFETCH) {
        NextToken();  // FIRST / NEXT
        NextToken();
        // The count may be left out, as in FETCH FIRST ROW ONLY.
        if (Token != tkIdent || !(IsWord("ROW") || IsWord("ROWS"))) ParseValue();
        if (IsWord("ROWS") || IsWord("ROW") || Token == kwROWS) NextToken();
        ExpectWord("ONLY");
        NextToken();
    }
    if (Token == kwFOR) {
        NextAndExpect(kwUPDATE);
        NextToken();
        if (Token == kwOF) {
            NextToken();
            // The columns after OF are passed over without being resolved.
            while (Token == tkIdent) {
                NextToken();
                if (Token != tkComma) break;
                NextToken();
            }
        }
    }
    if (Token == kwWITH) {
        // WITH LOCK; WITH CHECK OPTION ends a view and is read by its caller
        if (NextKindIs(kwCHECK)) return;
        NextToken();
        if (IsWord("LOCK")) {
            NextToken();
            return;
        }
        Error("Must be: WITH LOCK / WITH CHECK OPTION");
    }
}

// Only a FROM outside parentheses ends the list. In SELECT EXTRACT(YEAR FROM D), X FROM T the
// first FROM stands at depth 1 and is passed, the second at depth 0 stops the skipping.
void TIbExParser::SkipSelectList() {
    // Steps over the select list (at parenthesis depth 0) up to FROM.
    int depth = 0;
    while (!Stop()) {
        if (Token == tkLParen)
            ++depth;
        else if (Token == tkRParen) {
            // A closing parenthesis at depth 0 belongs to whatever encloses this query and is left
            // for it.
            if (depth == 0) return;
            --depth;
        } else if (Token == tkSemicolon || (depth == 0 && (Token == kwFROM || Token == kwINTO || Token == kwUNION)))
            return;
        NextToken();
    }
}

// {* | q.* | expr [[AS] alias]}, ...
void TIbExParser::ParseSelectList(bool collectViewColumns) {
    if (Token == kwDISTINCT || Token == kwALL) NextToken();
    // The count is read as a single factor on purpose. In SELECT FIRST 5 * FROM T a full value
    // would take the star for a multiplication; ParseFactor takes the 5 and leaves the star as the
    // select item.
    while ((IsWord("FIRST") || IsWord("SKIP")) && stmtErrors_ == 0) {
        NextToken();
        ParseFactor();
    }
    while (!Stop() && stmtErrors_ == 0) {
        std::string itemName;
        if (Token == tkIdent && collectViewColumns) {
            // a bare column gives the view column its name
            std::string first(TokenText);
            itemName = first;
        }
        // The start of the item in the text. The source read from here decides later whether the
        // item is a plain column or a star.
        int32_t before = TokenStart;
        ParseCondition();
        bool bare = collectViewColumns && !itemName.empty();
        if (bare) {
            // "q.col" names the column col; anything more complex has no name
            std::string text = Trim(ReadText(before, TokenStart - before));
            // The part after the last dot is the column: t.name has its dot at index 1 and yields
            // NAME after the upper-casing below. A + B contains characters that no plain name has
            // and so stays without a name.
            size_t dot = text.rfind('.');
            bool simple = true;
            for (char ch : text)
                if (!(IsIdentChar(ch) || ch == '.' || ch == '"')) simple = false;
            itemName = simple ? (dot == std::string::npos ? itemName : Trim(text.substr(dot + 1))) : "";
            // After the dot the name is as written: unquoted, it is upper case.
            if (!itemName.empty() && itemName.front() == '"')
                itemName = itemName.substr(1, itemName.size() - 2);
            else if (dot != std::string::npos)
                itemName = UpperCase(itemName);
        }
        // An alias, with or without AS, replaces the name taken from the expression.
        if (Token == kwAS) {
            NextToken();
            itemName = TokenText;
            NextToken();
        } else if (IsAliasCandidate()) {
            itemName = TokenText;
            NextToken();
        }
        if (collectViewColumns) {
            const std::string text = Trim(ReadText(before, TokenStart - before));
            // Recognises both forms of the star from the source text: "*" alone and a qualifier
            // followed by ".*". For T.* the last two characters are cut off and T remains.
            const bool star = text == "*" || (text.size() > 2 && text.compare(text.size() - 2, 2, ".*") == 0);
            if (star) {
                std::string qualifier = text == "*" ? std::string() : Trim(text.substr(0, text.size() - 2));
                if (qualifier.size() >= 2 && qualifier.front() == '"')
                    qualifier = qualifier.substr(1, qualifier.size() - 2);
                else
                    qualifier = UpperCase(qualifier);
                // One star that cannot be expanded makes the whole list useless, since the columns
                // after it would be misplaced. ParseBody then sets no columns.
                if (!ExpandStar(qualifier, viewColumns_)) viewColumnsIncomplete_ = true;
            } else {
                // An empty name is stored for an expression without an alias; ParseBody passes
                // over it.
                viewColumns_.push_back(itemName);
            }
        }
        if (Token != tkComma) break;
        NextToken();
    }
}

// Appends the column names that a star stands for, in the order of the FROM clause. It needs the
// innermost context filled by the first reading. False means a relation or the qualifier is
// unknown; names added up to then stay in the list, so the caller must treat it as incomplete.
bool TIbExParser::ExpandStar(const std::string& qualifier, TStringList& names) const {
    if (Contexts.empty() || !Objs) return false;
    const TSelectContext& c = *Contexts.back();
    bool any = false;
    for (size_t i = 0; i < c.Relations.size(); ++i) {
        const std::string& rel = c.Relations[i];
        const std::string alias = i < c.Aliases.size() ? c.Aliases[i] : std::string();
        // A relation with an alias is reachable here by the alias alone. In FROM T A, U the
        // qualifier A selects T and U selects U.
        if (!qualifier.empty() && qualifier != alias && !(alias.empty() && qualifier == rel)) continue;
        any = true;
        if (const TTblData* t = Objs->FindTable(rel)) {
            for (const TFldData* f : t->Fields) names.push_back(f->Name);
        } else if (const TViwData* v = Objs->FindView(rel); v && !v->Columns.Empty()) {
            for (const TFldData* f : v->Columns) names.push_back(f->Name);
        } else if (const TPrcData* p = Objs->FindProcedure(rel)) {
            for (const TFldData* f : p->OutputParams) names.push_back(f->Name);
        } else {
            // A derived table, or a view whose columns are not known, ends up here.
            return false;
        }
    }
    // False when a qualifier matched no relation.
    return any;
}

// item {, item | [NATURAL] [INNER | {LEFT | RIGHT | FULL} [OUTER]] JOIN item [ON cond | USING (cols)] | CROSS JOIN item}
void TIbExParser::ParseFromClause(bool firstPass) {
    // Reads the items and joins from left to right. The first reading stores relations and skips
    // conditions; the second reads the conditions when the relations of the whole clause are
    // known.
    ParseFromItem(firstPass);
    while (!Stop() && stmtErrors_ == 0) {
        if (Token == tkComma) {
            NextToken();
            ParseFromItem(firstPass);
            continue;
        }
        bool natural = false;
        if (Token == kwNATURAL) {
            natural = true;
            NextToken();
        }
        bool join = false;
        // LEFT and its relatives are only noted as a sign that JOIN must follow. CROSS is also
        // tested as a word, since it can come as an identifier.
        if (Token == kwFULL || Token == kwLEFT || Token == kwRIGHT || Token == kwCROSS || IsWord("CROSS")) {
            NextToken();
            join = true;
        }
        if (Token == kwOUTER) {
            NextToken();
            join = true;
        }
        if (Token == kwINNER) {
            NextToken();
            join = true;
        }
        // Without a join word before it, any other token simply ends the clause and stays current.
        // After LEFT, OUTER, NATURAL and so on a missing JOIN is an error.
        if (Token != kwJOIN) {
            if (join || natural) Expect(kwJOIN);
            return;
        }
        NextToken();
        ParseFromItem(firstPass);
        if (Token == kwON) {
            NextToken();
            // The condition may name relations that have not been read yet, so its columns cannot
            // be resolved in the first reading.
            if (firstPass)
                SkipCondition();
            else
                ParseCondition();
        } else if (Token == kwUSING || IsWord("USING")) {
            NextToken();
            if (Token == tkLParen) SkipBalanced();
        }
    }
}

void TIbExParser::SkipCondition() {
    // First reading of a join condition: up to the next clause at depth 0.
    int depth = 0;
    while (!Stop() && Token != tkSemicolon) {
        if (Token == tkLParen)
            ++depth;
        else if (Token == tkRParen) {
            // This parenthesis closes a join in parentheses or an enclosing query, not the
            // condition.
            if (depth == 0) return;
            --depth;
        } else if (depth == 0) {
            switch (Token) {
                case kwJOIN:
                case kwINNER:
                case kwOUTER:
                case kwFULL:
                case kwNATURAL:
                case kwWHERE:
                case kwGROUP:
                case kwHAVING:
                case kwPLAN:
                case kwUNION:
                case kwORDER:
                case kwROWS:
                case kwFOR:
                case kwWITH:
                case kwINTO:
                case tkComma:
                case tkSemicolon:
                case kwCROSS: return;
                case kwLEFT:
                case kwRIGHT:
                    // LEFT and RIGHT are functions as well as join words. LEFT(S, 3) has a
                    // parenthesis behind it and belongs to the condition, LEFT JOIN ends it.
                    if (Lex.NextNonBlank() != '(') return;
                    break;
                default:
                    // These words may arrive as identifiers and so cannot be cases of the switch.
                    if (IsWord("CROSS") || IsWord("ROWS") || IsWord("OFFSET") || IsWord("FETCH")) return;
                    break;
            }
        }
        NextToken();
    }
}

// relation [[AS] alias] | procedure (args) [[AS] alias] | (select) [AS] alias | (from)
void TIbExParser::ParseFromItem(bool firstPass) {
    // Guards the recursion, since joins in parentheses and derived tables can be nested in one
    // another.
    DepthGuard g(this);
    if (!g.ok) return;
    TSelectContext* c = Contexts.empty() ? nullptr : Contexts.back().get();
    if (Token == tkLParen) {
        NextToken();
        if (Token == kwSELECT || Token == kwWITH) {
            if (firstPass) {
                // derived table: read in the second pass
                int depth = 1;
                // The opening parenthesis is already consumed, so the count starts at 1. At the
                // matching one the loop stops without stepping on, and the check below finds it
                // current.
                while (!Stop() && Token != tkSemicolon && depth > 0) {
                    if (Token == tkLParen) ++depth;
                    if (Token == tkRParen) --depth;
                    if (depth > 0) NextToken();
                }
            } else {
                if (Token == kwWITH) ParseWith();
                ParseQuery();
            }
            Expect(tkRParen);
            NextToken();
            if (Token == kwAS) NextToken();
            std::string alias;
            if (IsAliasCandidate()) {
                alias = TokenText;
                NextToken();
            }
            // A derived table may be followed by names for its columns.
            if (Token == tkLParen) SkipBalanced();
            if (firstPass && c) {
                // An empty relation name keeps the place of the derived table. FindRelation gives
                // null for it, so a column qualified with this alias is recognised as settled but
                // records nothing.
                c->Relations.push_back("");
                c->Aliases.push_back(alias);
            }
            return;
        }
        // a parenthesised join
        ParseFromClause(firstPass);
        // The items inside were added to the same context as those outside the parentheses.
        Expect(tkRParen);
        NextToken();
        return;
    }
    std::string name = ExpectName();
    if (name.empty()) return;
    // The two steps below lead onto the dot and onto the routine's name. Clearing name stores the
    // item as an unknown relation, like a derived table.
    if (Lex.NextNonBlank() == '.') {  // a procedure of a package; its columns are not known here
        if (firstPass) Link(name, {otPackage});
        NextToken();
        NextToken();
        name.clear();
    } else if (firstPass) {
        Link(name, {otTable, otView, otProcedure});
    }
    NextToken();
    // Arguments may use columns of other relations, so like join conditions they wait for the
    // second reading.
    if (Token == tkLParen) {  // procedure arguments
        if (firstPass)
            SkipBalanced();
        else {
            NextToken();
            if (Token != tkRParen) ParseExpressionList();
            Expect(tkRParen);
            NextToken();
        }
    }
    if (Token == kwAS) NextToken();
    std::string alias;
    if (IsAliasCandidate()) {
        alias = TokenText;
        NextToken();
    }
    // Stored in the first reading only, otherwise each relation would appear twice. Both lists
    // grow together, with an empty alias where none was given.
    if (firstPass && c) {
        c->Relations.push_back(name);
        c->Aliases.push_back(alias);
    }
}

// expr [COLLATE c] [ASC | DESC] [NULLS {FIRST | LAST}], ...
void TIbExParser::ParseOrderList() {
    // Serves ORDER BY, GROUP BY and the ORDER BY of a window.
    while (!Stop() && stmtErrors_ == 0) {
        ParseCondition();
        if (Token == kwCOLLATE) {
            NextToken();
            NextToken();
        }
        if (Token == kwASCENDING || Token == kwDESCENDING) NextToken();
        // NULLS comes as an identifier; IsAliasCandidate and this test must both know it.
        if (IsWord("NULLS")) {
            NextToken();
            if (IsWord("FIRST") || IsWord("LAST"))
                NextToken();
            else {
                Error("Must be: NULLS FIRST / NULLS LAST (order by clause).");
                return;
            }
        }
        if (Token != tkComma) break;
        NextToken();
    }
}

// PLAN plan expression
void TIbExParser::ParsePlan() {
    NextToken();  // PLAN
    ParsePlanExpr();
}

// [JOIN | SORT | MERGE] (item, ...) with item = relation {NATURAL | INDEX (names) | ORDER name [INDEX (names)]} | plan expression
void TIbExParser::ParsePlanExpr() {
    // Plans nest, as in JOIN (A NATURAL, SORT (B NATURAL)), and each level passes through here.
    DepthGuard g(this);
    if (!g.ok) return;
    // The leading word is optional; the parenthesis after it is not.
    if (Token == kwJOIN || Token == kwSORT || Token == kwMERGE || IsWord("HASH")) NextToken();
    if (Token != tkLParen) {
        Error("Invalid symbol in PLAN-expression: " + GetTokenName(Token));
        return;
    }
    NextToken();
    while (!Stop() && stmtErrors_ == 0) {
        if (Token == kwJOIN || Token == kwSORT || Token == kwMERGE || IsWord("HASH") || Token == tkLParen) {
            ParsePlanExpr();
        } else if (Token == tkIdent) {
            while (Token == tkIdent) NextToken();  // relation and aliases
            if (Token == kwNATURAL) {
                NextToken();
            } else if (Token == kwINDEX || Token == kwORDER) {
                // Remembered before the step, because only ORDER is followed by the name of a
                // single index, with an optional INDEX list after it.
                bool order = Token == kwORDER;
                NextToken();
                if (order) {
                    Link(ExpectName(), {otIndex});
                    NextToken();
                    if (Token == kwINDEX) NextToken();
                }
                if (Token == tkLParen) {
                    NextToken();
                    while (Token == tkIdent) {
                        // An index named in a plan is a dependency of the object, since the plan
                        // cannot be used without it.
                        Link(std::string(TokenText), {otIndex});
                        NextToken();
                        if (Token != tkComma) break;
                        NextToken();
                    }
                    Expect(tkRParen);
                    NextToken();
                }
            } else {
                Error("Invalid symbol in PLAN-expression: " + GetTokenName(Token));
                return;
            }
        } else {
            Error("Invalid symbol in PLAN-expression: " + GetTokenName(Token));
            return;
        }
        if (Token != tkComma) break;
        NextToken();
    }
    Expect(tkRParen);
    NextToken();
}

// ---- expressions --------------------------------------------------------------------------

// expr, ...
void TIbExParser::ParseExpressionList() {
    // Needs at least one expression: a closing parenthesis at the start is an error in
    // ParseFactor. Callers that allow an empty list test for it first.
    while (!Stop() && stmtErrors_ == 0) {
        ParseCondition();
        if (Token != tkComma) break;
        NextToken();
    }
}

// predicate {{AND | OR} predicate}
void TIbExParser::ParseCondition() {
    // AND and OR are read at one level, without regard to precedence. No tree is built; what
    // counts is that each operand is read and its names are resolved.
    DepthGuard g(this);
    if (!g.ok) return;
    while (stmtErrors_ == 0) {
        while (Token == kwNOT) NextToken();
        ParsePredicate();
        if (Token != kwAND && Token != kwOR) break;
        NextToken();
    }
}

// [NOT] {EXISTS (select) | value [NOT] {comparison value | BETWEEN ... AND ... | LIKE | CONTAINING | STARTING [WITH] | IN (...) | IS [NOT] {NULL | DISTINCT FROM ...}} ...}
void TIbExParser::ParsePredicate() {
    if (Token == kwEXISTS || Token == kwSINGULAR) {
        NextAndExpect(tkLParen);
        NextToken();
        if (Token == kwWITH) ParseWith();
        Expect(kwSELECT);
        ParseQuery();
        Expect(tkRParen);
        NextToken();
        return;
    }
    ParseValue();
    // Loops because one test may be applied to the result of another, as in A = B IS NULL.
    while (stmtErrors_ == 0) {
        switch (Token) {
            case tkEqual:
            case tkLess:
            case tkGreater:
            case tkLessEqual:
            case tkGreaterEqual:
            case tkNotEqual:
            case tkEqualEqual:
                NextToken();
                // ANY, SOME and ALL compare the value with the rows of a subquery, so a select in
                // parentheses must follow.
                if (Token == kwANY || Token == kwSOME || Token == kwALL) {
                    NextAndExpect(tkLParen);
                    NextToken();
                    Expect(kwSELECT);
                    ParseQuery();
                    Expect(tkRParen);
                    NextToken();
                } else {
                    ParseValue();
                }
                continue;
            case kwIS:
                NextToken();
                if (Token == kwNOT) NextToken();
                if (Token == kwNULL) {
                    NextToken();
                } else if (Token == kwDISTINCT) {
                    // IS [NOT] DISTINCT FROM compares two values, so a second one is read here.
                    NextAndExpect(kwFROM);
                    NextToken();
                    ParseValue();
                } else if (IsWord("TRUE") || IsWord("FALSE") || IsWord("UNKNOWN")) {
                    NextToken();
                } else {
                    Error("Must be: NULL/DISTINCT FROM.");
                }
                continue;
            case kwNOT:
            case kwIN:
            case kwBETWEEN:
            case kwLIKE:
            case kwSTARTING:
            case kwCONTAINING: {
                // IN without a parenthesis is left unread. ParseFunctionArgs takes it as the
                // separator between the arguments.
                if (Token == kwIN && Lex.NextNonBlank() != '(') return;  // POSITION(a IN b)
                if (Token == kwNOT) {
                    NextToken();
                    // NOT after a value must be followed by one of these tests. Checking here
                    // gives a message that lists them instead of a general one about the
                    // expression.
                    if (Token != kwIN && Token != kwBETWEEN && Token != kwLIKE && Token != kwSTARTING &&
                        Token != kwCONTAINING && !IsWord("SIMILAR") && Token != kwEXISTS && Token != kwSINGULAR &&
                        Token != kwIS) {
                        Error("Must be: IS/IN/EXISTS/SINGULAR/LIKE/BETWEEN/STARTING/CONTAINING.");
                        return;
                    }
                    if (IsWord("SIMILAR")) {
                        NextAndExpect(kwTO);
                        NextToken();
                        ParseValue();
                        if (Token == kwESCAPE) {
                            NextToken();
                            ParseValue();
                        }
                        continue;
                    }
                    // The loop comes round with IS as the current token and reads it in its own
                    // case.
                    if (Token == kwIS) continue;
                }
                switch (Token) {
                    case kwIN:
                        NextAndExpect(tkLParen);
                        NextToken();
                        if (Token == kwSELECT)
                            ParseQuery();
                        else
                            ParseExpressionList();
                        Expect(tkRParen);
                        NextToken();
                        break;
                    case kwBETWEEN:
                        NextToken();
                        ParseValue();
                        // The bounds are read with ParseValue, which leaves AND alone. Read as a
                        // condition, A BETWEEN 1 AND 5 would have its AND taken as the connective.
                        Expect(kwAND);
                        NextToken();
                        ParseValue();
                        break;
                    case kwLIKE:
                        NextToken();
                        ParseValue();
                        if (Token == kwESCAPE) {
                            NextToken();
                            ParseValue();
                        }
                        break;
                    case kwSTARTING:
                        NextToken();
                        if (Token == kwWITH) NextToken();
                        ParseValue();
                        break;
                    case kwCONTAINING:
                        NextToken();
                        ParseValue();
                        break;
                    // Left for EXISTS and SINGULAR after NOT, which take no value in front and are
                    // read as a predicate of their own.
                    default: ParsePredicate(); return;
                }
                continue;
            }
            default:
                // SIMILAR is matched as a word, so it cannot be a case of the switch; the form
                // with NOT is handled above.
                if (IsWord("SIMILAR")) {
                    NextAndExpect(kwTO);
                    NextToken();
                    ParseValue();
                    if (Token == kwESCAPE) {
                        NextToken();
                        ParseValue();
                    }
                    continue;
                }
                return;
        }
    }
}

// term {{+ | - | ||} term}
void TIbExParser::ParseValue() {
    // Addition, subtraction and concatenation share one level here. As in ParseCondition the order
    // of evaluation does not matter, because only the names are of interest.
    DepthGuard g(this);
    if (!g.ok) return;
    if (Token == tkMinus || Token == tkPlus) NextToken();
    while (stmtErrors_ == 0) {
        ParseTerm();
        if (Token != tkPlus && Token != tkMinus && Token != tkConcat) break;
        NextToken();
    }
}

// factor {{* | /} factor}
void TIbExParser::ParseTerm() {
    while (stmtErrors_ == 0) {
        ParseFactor();
        if (Token != tkStar && Token != tkSlash) break;
        NextToken();
        // A sign may follow the operator, as in A * -B; ParseFactor itself takes none.
        if (Token == tkMinus || Token == tkPlus) NextToken();
    }
}

// CASE [value] {WHEN cond | value THEN value} [ELSE value] END
void TIbExParser::ParseCase() {
    NextToken();  // CASE
    // CASE X WHEN 1 has a value to compare, CASE WHEN X = 1 has none. After that both forms are
    // read alike, as a condition covers a plain value.
    if (Token != kwWHEN) ParseValue();
    while (Token == kwWHEN && stmtErrors_ == 0) {
        NextToken();
        ParseCondition();
        Expect(kwTHEN);
        NextToken();
        ParseCondition();
    }
    if (Token == kwELSE) {
        NextToken();
        ParseCondition();
    }
    Expect(kwEND);
    NextToken();
}

// OVER ([PARTITION BY exprs] [ORDER BY ...] [frame]) | OVER name
void TIbExParser::ParseOver() {
    // OVER ( [PARTITION BY list] [ORDER BY list] [frame] )
    NextToken();
    // A bare name refers to a window defined elsewhere and has no parentheses to read.
    if (Token == tkIdent) {  // a named window
        NextToken();
        return;
    }
    Expect(tkLParen);
    NextToken();
    if (IsWord("PARTITION")) {
        NextAndExpect(kwBY);
        NextToken();
        ParseExpressionList();
    }
    if (Token == kwORDER) {
        NextAndExpect(kwBY);
        NextToken();
        ParseOrderList();
    }
    // The opening parenthesis is already consumed, so the count starts at 1. What is left is the
    // frame, if there is one; without it the closing parenthesis is current and the loop ends at
    // once.
    int depth = 1;
    while (!Stop() && depth > 0) {
        if (Token == tkLParen) ++depth;
        if (Token == tkRParen) --depth;
        if (depth > 0) NextToken();
    }
    Expect(tkRParen);
    NextToken();
}

// ([DISTINCT | ALL] expr, ... | *), the forms of CAST, EXTRACT, SUBSTRING, TRIM, POSITION, DATEADD ...
void TIbExParser::ParseFunctionArgs(const std::string& name) {
    // The current token is "(". Arguments separated by commas or by the
    // words of the built-in forms (FROM, FOR, TO, IN, PLACING, ...).
    NextToken();
    // A call without arguments, such as ROW_NUMBER(), may still have an OVER clause.
    if (Token == tkRParen) {
        NextToken();
        if (IsWord("OVER")) ParseOver();
        return;
    }
    // The date parts look like names. They must be passed here, or DAY in EXTRACT(DAY FROM D)
    // would be resolved as a column.
    if (name == "EXTRACT" || name == "DATEADD" || name == "DATEDIFF" || name == "FIRST_DAY" || name == "LAST_DAY") {
        static const char* parts[] = {"SECOND",  "MINUTE",  "HOUR",        "DAY",  "MONTH",  "YEAR",
                                      "WEEKDAY", "YEARDAY", "MILLISECOND", "WEEK", "QUARTER"};
        // YEAR and YEARDAY come as keyword tokens, the other parts as identifiers; all are brought
        // to one text for the comparison.
        std::string w = Token == kwYEAR      ? "YEAR"
                        : Token == kwYEARDAY ? "YEARDAY"
                        : Token == tkIdent   ? std::string(TokenText)
                                             : "";
        bool isPart = false;
        for (auto* p : parts)
            if (w == p) isPart = true;
        // In DATEADD the part counts as such only with a separator behind it: DATEADD(MONTH, 1, D)
        // has it in front. In DATEADD(1 MONTH TO D) the first token is the number, and the unit is
        // passed in the loop below.
        if (isPart && (name != "DATEADD" || NextKindIs(kwTO) || NextKindIs(tkComma) || NextKindIs(kwFROM))) {
            NextToken();
            if (Token == kwFROM || Token == kwTO || Token == tkComma) NextToken();
        } else if (name == "EXTRACT") {
            Error("Invalid <part> in EXTRACT(part FROM value) function.");
            return;
        }
        if (Token == kwOF) NextToken();  // FIRST_DAY(OF MONTH FROM x)
    }
    if (Token == kwDISTINCT || Token == kwALL) NextToken();
    // TRIM may name a side before its arguments. FROM directly after it means that no characters
    // to trim were given.
    if (IsWord("LEADING") || IsWord("TRAILING") || IsWord("BOTH")) {
        NextToken();
        if (Token == kwFROM) NextToken();
    }
    // Separators are accepted without checking which function they belong to. SUBSTRING(S FROM 2
    // FOR 3) is read as S, 2 and 3, with FROM and FOR in the place of commas.
    while (!Stop() && stmtErrors_ == 0) {
        if (Token == tkStar)
            NextToken();
        else
            ParseCondition();
        // DATEADD(n unit TO x)
        if (Token == tkIdent && (name == "DATEADD")) NextToken();
        // The unit YEAR is a keyword, so the test for an identifier above misses it in DATEADD(1
        // YEAR TO D).
        if (Token == kwYEAR) NextToken();
        if (Token == tkComma || Token == kwFROM || Token == kwFOR || Token == kwTO || Token == kwIN ||
            IsWord("PLACING") || Token == kwAS || IsWord("USING")) {
            bool as = Token == kwAS;
            NextToken();
            if (as) {  // CAST-like: a data type
                ParseCastType();
                continue;
            }
            continue;
        }
        if (Token == kwORDER && name == "LIST") break;
        break;
    }
    Expect(tkRParen);
    NextToken();
    // The additions behind a call are tried in the order WITHIN GROUP, FILTER, OVER. Each is
    // optional.
    if (IsWord("WITHIN")) {  // WITHIN GROUP (ORDER BY ...)
        NextToken();
        NextToken();
        if (Token == tkLParen) SkipBalanced();
    }
    if (IsWord("FILTER")) {
        NextToken();
        if (Token == tkLParen) SkipBalanced();
    }
    if (IsWord("OVER")) ParseOver();
}

// [+ | -] {literal | :var | name [.name] | function (args) | (expr) | (select) | CASE ... | NULL | context variable} [COLLATE c]
void TIbExParser::ParseFactor() {
    // Reads a single operand and is the place where names in expressions become dependencies.
    // Parentheses, calls and subqueries lead from here back to the methods above, so the depth is
    // guarded here as well.
    DepthGuard g(this);
    if (!g.ok) return;
    switch (Token) {
        case tkString:
        case tkInteger:
        case tkFloat:
        case kwNULL:
        case kwUSER:
        case kwCURRENT_DATE:
        case kwGDSCODE:
        case kwSQLCODE:
        case kwRDB_DB_KEY:
        case kwVALUE: NextToken(); break;
        case tkIntroducer:
            // An introducer such as _UTF8 gives the character set of the string behind it.
            NextToken();
            if (Token == tkString) NextToken();
            break;
        case kwDATE:
        case kwTIME:
        case kwTIMESTAMP:
            NextToken();  // typed literal DATE '...'
            if (Token == tkString)
                NextToken();
            else
                Error("Invalid factor in expression (" + GetTokenName(Token) + ")");
            break;
        case kwCURRENT_TIME:
        case kwCURRENT_TIMESTAMP:
            NextToken();
            // The precision in parentheses is optional.
            if (Token == tkLParen) {
                NextToken();
                ParseValue();
                Expect(tkRParen);
                NextToken();
            }
            break;
        case tkLParen:
            NextToken();
            if (Token == kwSELECT) {
                ParseQuery();
            } else if (Token == kwWITH) {
                ParseWith();
                ParseQuery();
            } else {
                // Grouped conditions such as (A = 1 OR B = 2) also arrive here, so a full
                // condition is read instead of a value.
                ParseCondition();
                while (Token == tkComma && stmtErrors_ == 0) {  // row value (a, b)
                    NextToken();
                    ParseCondition();
                }
            }
            Expect(tkRParen);
            NextToken();
            break;
        case tkColon:
            NextToken();
            // Behind a colon a word that is a keyword is accepted too. The name is a variable, so
            // it is not looked up among the columns.
            if (IsWordKind(Token))
                NextToken();
            else
                Expect(tkIdent);
            if (Token == tkDot) {  // :NEW.x in old scripts
                NextToken();
                NextToken();
            }
            break;
        case kwCAST:
            NextAndExpect(tkLParen);
            NextToken();
            ParseCondition();
            // ParseCondition stops at AS. The type behind it needs ParseCastType, which also links
            // a domain used by a view.
            Expect(kwAS);
            NextToken();
            ParseCastType();
            Expect(tkRParen);
            NextToken();
            break;
        case kwGEN_ID:
            NextAndExpect(tkLParen);
            NextToken();
            // The first argument is the name of a generator, not an expression; read as one it
            // would be taken for a column.
            Link(ExpectName(), {otGenerator});
            NextToken();
            if (Token == tkComma) {
                NextToken();
                ParseValue();
            }
            Expect(tkRParen);
            NextToken();
            break;
        case kwUPPER:
        case kwAVG:
        case kwCOUNT:
        case kwMAX:
        case kwMIN:
        case kwSUM:
        case kwEXTRACT:
        case kwLEFT:
        case kwRIGHT:
        case kwPOSITION: {
            // The name is passed on because ParseFunctionArgs treats some functions, EXTRACT among
            // them, in a special way.
            std::string fname = GetTokenName(Token);
            NextAndExpect(tkLParen);
            ParseFunctionArgs(fname);
            break;
        }
        case kwCASE: ParseCase(); break;
        case kwSELECT: ParseQuery(); break;
        case tkStar:  // select *
            NextToken();
            ResolveColumn("", "*");
            break;
        case tkIdent: {
            std::string name(TokenText);
            // NEXT VALUE FOR G reads a generator. The look-ahead keeps NEXT usable as an ordinary
            // name when VALUE does not follow.
            if (name == "NEXT" && NextKindIs(kwVALUE)) {
                NextToken();
                NextAndExpect(kwFOR);
                NextToken();
                Link(ExpectName(), {otGenerator});
                NextToken();
                break;
            }
            NextToken();
            if (Token == tkLParen) {
                // a function: a dependency when one of that name is known
                // (a function calling itself is none)
                if (Objs && CurrentObject)
                    if (auto* udf = Objs->FindFunction(name); udf && udf != CurrentObject) {
                        AddDepend(CurrentObject, udf);
                        // For a computed column the table gets the dependency as well, with the
                        // name of the column, in addition to the one of the column object itself.
                        if (CurrentObject->ObjType == otField) {
                            auto* fld = static_cast<TFldData*>(CurrentObject);
                            if (auto* t = Objs->FindTable(fld->TableName)) AddDepend(t, udf, fld->Name);
                        }
                    }
                ParseFunctionArgs(name);
                break;
            }
            if (Token == tkDot) {
                NextToken();
                std::string col;
                // The star and RDB$DB_KEY are not identifiers, and ExpectName would reject them.
                if (Token == tkStar)
                    col = "*";
                else if (Token == kwRDB_DB_KEY)
                    col = "RDB$DB_KEY";
                else
                    col = ExpectName();
                NextToken();
                // PKG.F(X) looks like a column of PKG until the parenthesis is seen. The
                // dependency is on the package, and F goes along as the name of the function.
                if (Token == tkLParen) {  // a function of a package
                    Link(name, {otPackage});
                    ParseFunctionArgs(col);
                } else if (name == "NEW" || name == "OLD")
                    ContextVariable(col);
                else
                    ResolveColumn(name, col);
            } else if (Token == tkLBracket) {
                // An array element: the column is resolved by its name, and the subscripts are
                // expressions of their own.
                ResolveColumn("", name);
                NextToken();
                ParseExpressionList();
                Expect(tkRBracket);
                NextToken();
            } else {
                // Outside a query a declared name is a variable and needs no lookup. Inside one a
                // variable is written with a colon, so a bare name is looked up as a column even
                // if a local has the same name.
                if (!IsLocal(name) || !Contexts.empty()) ResolveColumn("", name);
            }
            break;
        }
        default:
            // Tested before the function form below, so a declared variable wins over a keyword
            // used as a function name.
            if (IsKeyword(Token) && IsLocal(UpperText())) {
                NextToken();  // a variable named like a keyword
                break;
            }
            if (IsKeyword(Token) && NextKindIs(tkLParen) && Token != kwSELECT) {
                // another keyword used as a function name (e.g. a built-in)
                std::string fname = GetTokenName(Token);
                NextToken();
                ParseFunctionArgs(fname);
                break;
            }
            Error("Invalid factor in expression (" + GetTokenName(Token) + ")");
            return;
    }
    // COLLATE may follow an operand of any form read above. The two steps lead onto the
    // collation's name and past it.
    if (Token == kwCOLLATE) {
        NextToken();
        NextToken();
    }
}

}  // namespace dbc
