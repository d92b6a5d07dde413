/*
 * Reads InterBase and Firebird schema scripts by recursive descent and fills the object lists in
 * Objs. ParseText sets the dialect for a script, ParseAll loops over its statements, and
 * ParseStatement picks a Parse method by the first words. Such a method builds an object or
 * changes a known one, often records the statement, and steps past the terminator. The methods
 * share the current Token and the error count stmtErrors_, which loops and stores test because
 * Expect reports an error and lets the code run on. FinishParse belongs after the last script,
 * since it settles grant kinds, repeated indices and domain links from the complete lists.
 */
#include "engine/script/dbcIBParser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcQuoting.h"
#include "engine/model/dbcText.h"

namespace dbc {

namespace {

// A default written in double quotes compares as the same text in single quotes.
std::string NormalizeDefault(const std::string& s) {
    std::string t = Trim(s);
    // The length test keeps a lone double quote, which is its own front and back, from being taken
    // for a quoted text. Single quotes inside are doubled on the way: "it's" becomes 'it''s'. A
    // text in other form is returned trimmed.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
        std::string inner = t.substr(1, t.size() - 2);
        std::string r = "'";
        for (char c : inner) {
            if (c == '\'') r += '\'';
            r += c;
        }
        return r + "'";
    }
    return t;
}

// The type fields of a column or domain definition (TYPE OF COLUMN).
void CopyType(TFldData& to, const TFldData& from) {
    // What makes up the type and nothing more: name, default, NOT NULL and collation of the target
    // stay as they are. ParseDataType copies the collation itself and may call this twice, first
    // with a column and then with the definition of that column's domain, the second call
    // overwriting the first.
    to.TypeCode = from.TypeCode;
    to.Length = from.Length;
    to.CharLength = from.CharLength;
    to.Precision = from.Precision;
    to.Scale = from.Scale;
    to.CharSet = from.CharSet;
    to.SetSubType(from.SubType());
    to.SetSegmentLength(from.SegmentLength());
    to.SetDimensions(from.Dimensions());
}

}  // namespace

// Dialect 1 is a starting value; ParseText sets the dialect again for each script.
TIbParser::TIbParser() {
    ParserKind = 1;
    ServerOptions.SetSQLDialect(1);
}

namespace {

// The kind each keyword kind reads as on a server version (tkIdent: a keyword
// the version does not reserve; synonyms share their status), built once.
const uint8_t* KeywordKindsFor(TIBSQLServerVersionType version) {
    // The tables are shared by the parsers of a process, so lookup and building run under the
    // lock. The returned pointer stays good after the lock is released: std::map does not move its
    // nodes, and a table is not written again once built.
    static std::mutex lock;
    static std::map<TIBSQLServerVersionType, std::array<uint8_t, 256>> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = tables.try_emplace(version);
    if (added) {
        auto& kinds = it->second;
        // Starts as the identity, so a reserved keyword and a kind that is no keyword read as
        // themselves. A word the version does not reserve then becomes tkIdent and can serve as a
        // name. That is why the parser asks for many words twice, by keyword kind and by text with
        // IsWord or TokenIs.
        for (size_t i = 0; i < kinds.size(); ++i) kinds[i] = static_cast<uint8_t>(i);
        for (const auto& kw : IbKeywords)
            if (!IsReservedKeyword(kw.Word, version)) kinds[kw.Kind] = tkIdent;
    }
    return it->second.data();
}

}  // namespace

// The base rules come first and are then overridden. Quoting and keywords follow ServerOptions, so
// a change of dialect in the middle of a script must be followed by UpdateLexRules, as ParseSet
// does.
void TIbParser::SetLexRules(TLexRules& rules) {
    TCustomSQLParser::SetLexRules(rules);
    rules.Introducers = true;
    rules.QuotedNames = ServerOptions.SQLDialect() == 3;
    rules.Keywords = KeywordKindsFor(ServerOptions.SQLServerVersion);
}

std::string TIbParser::GetTokenName(uint8_t kind) const { return TokenKindName(kind, true); }

std::string TIbParser::GetSQLName(const std::string& name) const {
    // Quotes are added in dialect 3 alone: QuotedNames is off for the other dialects, and a name
    // in double quotes would not read back as a name there.
    if (ServerOptions.SQLDialect() == 3 && NeedsQuoting(name, ServerOptions.SQLServerVersion)) return QuotedName(name);
    return name;
}

void TIbParser::Error(const std::string& text) {
    // stmtErrors_ counts for the current statement: ParseAll sets it to 0 before the next one.
    // Raising it here is what ends the option loops and keeps half-read values from being stored.
    ++errorCount_;
    ++stmtErrors_;
    TCustomSQLParser::Error(text);
}

// script: {statement terminator}
void TIbParser::ParseText(std::string text, int32_t lineCount, TObjs* objs) {
    // A dialect that the options refuse falls back to 1. Since this runs for each script, a SET
    // SQL DIALECT in an earlier script does not carry over.
    if (!ServerOptions.SetSQLDialect(DefaultSQLDialect)) ServerOptions.SetSQLDialect(1);
    dialectStated_ = false;
    defaultCharSetStated_ = false;
    // primaryKeys_ points at constraints held by objs. It is emptied when objs has none, which
    // drops pointers into a structure that was cleared. Otherwise it stays, so a second script
    // that adds a primary key to a table of the first is still seen as a duplicate.
    if (!objs || objs->Constraints.Empty()) primaryKeys_.Clear();
    TCustomSQLParser::ParseText(std::move(text), lineCount, objs);
    // Copied after the parse because the script itself can change the options, with SET SQL
    // DIALECT, SET NAMES or ALTER DATABASE.
    if (objs) objs->IBServerOptions.Assign(ServerOptions);
}

// ---- helpers ----------------------------------------------------------------

std::string TIbParser::ExpectName() {
    // Gives the current name without stepping past it; callers follow with NextToken or
    // NextAndExpect. On anything but a name the error is reported, the token stays and the result
    // is empty, which many callers take as the sign to give up.
    if (Token == tkIdent) return std::string(TokenText);
    Expect(tkIdent);
    return "";
}

// Must be called before EndStatement moves on to the next statement. Many callers first ask for
// the terminator, so that a statement with unread text left over is reported and not recorded.
// ParseComment and ParseDescribe then add their text to LastStatement.
void TIbParser::Record(TStatementType type, const std::string& name, TStatementObjectKind kind, TStatementAction action,
                       const std::string& parent) {
    AddCurrentStatement(type, name, kind, action, parent, LastStatement);
}

void TIbParser::EndStatement() {
    // Reports a token that stands in the terminator's place but does not skip it. ParseAll then
    // sees the error and reads on to the next terminator itself.
    Expect(tkTerminator);
    if (Token == tkTerminator) NextToken();
}

void TIbParser::EndBodyStatement() {
    // A body ends unambiguously at its last END: a log script that goes on with
    // the next DDL statement without a terminator is read with a warning.
    if (stmtErrors_ == 0 && Token != tkTerminator &&
        (Token == kwCREATE || Token == kwALTER || Token == kwRECREATE || Token == kwSET || Token == kwDROP ||
         Token == kwGRANT || Token == kwCOMMIT || Token == kwDECLARE || IsWord("COMMENT"))) {
        // The keyword stays current, so ParseAll takes it as the start of the next statement.
        // After an error in the statement this way is closed, and EndStatement asks for the
        // terminator as usual.
        Warning("Missing: <TERM> before " + GetTokenName(Token) + " (statement ended at its body)");
        return;
    }
    EndStatement();
}

std::string TIbParser::ReadBalancedText() {
    if (Token != tkLParen) {
        Expect(tkLParen);
        return "";
    }
    // The result includes the outer parentheses. For ((A) + B) the depth goes 1, 2, 1, 0; the last
    // ) ends it and the token behind it becomes current. A terminator inside stops the search, so
    // one lost ) costs this statement and not the rest of the script.
    int32_t start = TokenStart;
    int depth = 0;
    while (Token != tkEOF) {
        if (Token == tkLParen)
            ++depth;
        else if (Token == tkRParen) {
            if (--depth == 0) {
                int32_t end = ReadPos - 1;  // just after ")"
                std::string text = ReadText(start, end - start);
                NextToken();
                return text;
            }
        } else if (Token == tkTerminator)
            break;
        NextToken();
    }
    Expect(tkRParen);
    return "";
}

// Tells ParseExternalFunction whether another parameter follows, as its parameters are bare types.
// A domain name does not count: it arrives as tkIdent.
bool TIbParser::IsDataTypeStart() const {
    switch (Token) {
        case kwBLOB:
        case kwCHARACTER:
        case kwCSTRING:
        case kwDATE:
        case kwDECIMAL:
        case kwDOUBLE:
        case kwFLOAT:
        case kwINTEGER:
        case kwNATIONAL:
        case kwNUMERIC:
        case kwREAL:
        case kwSMALLINT:
        case kwTIME:
        case kwTIMESTAMP:
        case kwVARCHAR:
        case kwBIGINT:
        case kwBOOLEAN: return true;
        default: return false;
    }
}

// Separates GRANT privilege ON object from GRANT role TO user. Once ParseFb3GrantHead has found
// none of its forms, a first word that is not listed here is read as a role name.
bool TIbParser::IsPrivilege() const {
    switch (Token) {
        case kwALL:
        case kwDELETE:
        case kwEXECUTE:
        case kwINSERT:
        case kwREFERENCES:
        case kwSELECT:
        case kwUPDATE: return true;
        default: return false;
    }
}

// Says whether the current token is a lead-in and not part of the body: AS before a view's SELECT,
// CHECK before a condition, BY before an expression. A column's expression starts at the current
// token itself. A trigger keeps its AS in Source, while a view or a procedure loses it.
bool TIbParser::SkipsBeforeBody(TDbObj* obj) const {
    if (!obj || obj->ObjType == otField) return false;
    if (obj->ObjType == otTrigger && Token == kwAS) return false;
    // an expression index or check read from "(" has nothing before it
    if (Token == tkLParen && obj->ObjType != otProcedure && obj->ObjType != otFunction && obj->ObjType != otTrigger &&
        obj->ObjType != otView)
        return false;
    return true;
}

std::string TIbParser::CreateText(TDbObj* obj) const { return obj ? obj->GetCreateSQL() : std::string(); }

// Collects Source without looking into it. A computed column ends at the ) that closes its first
// one: for (A * (B)) the depth runs 1, 2, 1, 0 and reading stops behind the last ). Types from
// otPrimaryKey on end the same way. Other objects, such as procedures, run to the terminator, so a
// script whose bodies hold semicolons must have set another one.
void TIbParser::ReadBody(TDbObj* obj) {
    // Without the extended parser: the text up to the terminator, parentheses balanced.
    const int32_t afterAs =
        obj && (obj->ObjType == otProcedure || obj->ObjType == otFunction) && Token == kwAS ? TokenStart + 2 : 0;
    if (SkipsBeforeBody(obj)) NextToken();
    // After the AS of a procedure or function the text starts right behind the word's two letters
    // and not at the next token, so anything in between that yields no token is kept as well.
    int32_t start = afterAs ? afterAs : TokenStart;
    int depth = 0;
    while (Token != tkEOF && Token != tkTerminator) {
        if (Token == tkLParen) ++depth;
        // The decrement stands ahead of the tests on obj so that a ) counts for whatever is being
        // read; just the decision to stop depends on the type.
        if (Token == tkRParen && --depth <= 0 && obj && (obj->ObjType == otField || obj->ObjType >= otPrimaryKey)) {
            NextToken();
            break;
        }
        NextToken();
    }
    // TokenStart now lies at the terminator or at the token after the closing ), so the token that
    // ended the body is not part of the text.
    if (obj) obj->Source = Trim(ReadText(start, TokenStart - start));
}

std::string TIbParser::ReadDefaultValue(TFldData* fld) {
    // The current token is DEFAULT or "=".
    NextToken();
    // The value is kept as source text, from here to the token that follows it, so a signed number
    // or an introducer with its string comes back as written. The switch just moves past one value
    // and does not evaluate it.
    int32_t start = TokenStart;
    bool ok = true;
    switch (Token) {
        case tkIdent:
        case tkInteger:
        case tkFloat:
        case tkString:
        case kwNULL:
        case kwUSER:
        case kwCURRENT_DATE: NextToken(); break;
        case tkMinus:
        case tkPlus:
            NextToken();
            if (Token == tkInteger || Token == tkFloat)
                NextToken();
            else
                ok = false;
            break;
        case tkIntroducer:
            NextToken();
            if (Token == tkString)
                NextToken();
            else
                ok = false;
            break;
        case kwDATE:
        case kwTIME:
        case kwTIMESTAMP:
            // a typed literal: DATE '...', TIMESTAMP '2020-01-01 10:00 America/Sao_Paulo'
            NextToken();
            if (Token == tkString)
                NextToken();
            else
                ok = false;
            break;
        case kwCURRENT_TIME:
        case kwCURRENT_TIMESTAMP:
            NextToken();
            // A precision, as in CURRENT_TIMESTAMP(3), is stepped over here and so becomes part of
            // the returned text.
            if (Token == tkLParen) ReadBalancedText();
            break;
        default: ok = false;
    }
    if (!ok) {
        Error("DEFAUT <value> error...");
        return "";
    }
    (void)fld;
    return Trim(ReadText(start, TokenStart - start));
}

// ---- statement loop -----------------------------------------------------------

// {statement}, going on after a statement in error at the next terminator
void TIbParser::ParseAll() {
    NextToken();
    while (Token != tkEOF) {
        StatementStart = TokenStart;
        // Remembers how far the script was read. If a statement method returns without reading on,
        // the last line of the loop takes one token away; otherwise the loop would meet the same
        // token for ever.
        int32_t startPos = ReadPos;
        stmtErrors_ = 0;
        ParseStatement();
        // An error costs one statement: what is left up to the terminator is dropped, and the next
        // statement starts with stmtErrors_ at 0.
        if (stmtErrors_ > 0) {
            // Go on with the next statement.
            while (Token != tkEOF && Token != tkTerminator) NextToken();
            if (Token == tkTerminator) NextToken();
        }
        if (ReadPos == startPos && Token != tkEOF) NextToken();
    }
}

// GLOBAL TEMPORARY TABLE ...: GLOBAL and TEMPORARY are reserved words on
// some server versions and names on others.
// GLOBAL TEMPORARY TABLE name (columns) [ON COMMIT {DELETE | PRESERVE} ROWS]
void TIbParser::ParseGlobalTemporary() {
    // Entered on GLOBAL, as keyword or as name. It leaves TABLE as the current token, from where
    // ParseCreateTable steps to the name.
    NextToken();
    if (!TokenIs(kwTEMPORARY, "TEMPORARY")) {
        Expect(kwTEMPORARY);
        return;
    }
    NextAndExpect(kwTABLE);
    ParseCreateTable(true);
}

// CREATE ... | ALTER ... | RECREATE ... | DROP ... | SET ... | GRANT | REVOKE | COMMENT | DESCRIBE | COMMIT | ...
void TIbParser::ParseStatement() {
    // The chosen method is entered with its own word, such as TABLE, INDEX or SET, still current,
    // and does the first NextToken itself. Words that some server versions do not reserve arrive
    // as tkIdent and are compared by text, hence ROLE and GLOBAL stand in two places.
    switch (Token) {
        case tkTerminator:  // an empty statement
            NextToken();
            return;
        case kwCREATE: {
            NextToken();
            switch (Token) {
                case kwDATABASE: ParseDatabase(true); return;
                case kwTABLE: ParseCreateTable(false); return;
                case kwGLOBAL: ParseGlobalTemporary(); return;
                case kwUNIQUE:
                case kwASCENDING:
                case kwDESCENDING:
                case kwINDEX: ParseCreateIndex(); return;
                case kwDOMAIN: ParseDomain(); return;
                case kwEXCEPTION: ParseException(false); return;
                case kwGENERATOR: ParseGenerator(); return;
                case kwROLE: ParseRole(); return;
                case kwPROCEDURE: ParseProcedure(false); return;
                case kwFUNCTION: ParseFunction(false); return;
                case kwTRIGGER: ParseTrigger(false); return;
                case kwVIEW: ParseView(); return;
                case kwOR:
                    // ParseReplaceable wants the object word as the current token and answers
                    // false, with nothing read, when it does not know it.
                    NextToken();
                    Expect(kwALTER);
                    NextToken();
                    if (!ParseReplaceable()) Error("Unknown CREATE OR ALTER statement.");
                    return;
                case tkIdent:
                    if (IsWord("GLOBAL")) {
                        ParseGlobalTemporary();
                        return;
                    }
                    if (IsWord("SEQUENCE")) {
                        ParseGenerator();
                        return;
                    }
                    if (IsWord("ROLE")) {
                        ParseRole();
                        return;
                    }
                    if (IsWord("SCHEMA")) {
                        ParseDatabase(true);
                        return;
                    }
                    if (IsWord("PACKAGE")) {
                        ParsePackage(false);
                        return;
                    }
                    if (IsWord("COLLATION")) {
                        ParseCollation();
                        return;
                    }
                    Error("Unknown CREATE statement.");
                    return;
                default: Error("Unknown CREATE-statement"); return;
            }
        }
        case kwRECREATE: {
            NextToken();
            switch (Token) {
                case kwTABLE: ParseCreateTable(false); return;
                case kwGLOBAL: ParseGlobalTemporary(); return;
                default:
                    if (Token == tkIdent && IsWord("GLOBAL")) {
                        ParseGlobalTemporary();
                        return;
                    }
                    // Objects other than tables are replaced in place: the methods behind
                    // ParseReplaceable look up the known object and overwrite it, or make one when
                    // there is none.
                    if (!ParseReplaceable(true)) Error("Unknown RECREATE statement.");
                    return;
            }
        }
        case kwALTER: {
            NextToken();
            switch (Token) {
                case kwTABLE: ParseAlterTable(); return;
                case kwINDEX: ParseAlterIndex(); return;
                case kwDOMAIN: ParseAlterDomain(); return;
                case kwPROCEDURE: ParseProcedure(true); return;
                case kwFUNCTION: ParseFunction(true); return;
                case kwTRIGGER: ParseTrigger(true); return;
                case kwVIEW: ParseView(true); return;
                case kwEXCEPTION: ParseException(true); return;
                case kwDATABASE: ParseAlterDatabase(); return;
                case kwGENERATOR: ParseAlterSequence(); return;
                case kwROLE: ParseAlterRole(); return;
                case kwEXTERNAL:
                case kwCHARACTER: {
                    TStatementObjectKind kind = okNone;
                    // The statement is passed over and recorded without a name; the object lists
                    // stay as they are.
                    SkipToTerminator();
                    Record(TStatementType::Statement, "", kind, saAlter);
                    EndStatement();
                    return;
                }
                case tkIdent:
                    if (IsWord("GLOBAL")) {
                        ParseGlobalTemporary();
                        return;
                    }
                    if (IsWord("SEQUENCE")) {
                        ParseAlterSequence();
                        return;
                    }
                    if (IsWord("PACKAGE")) {
                        ParsePackage(true);
                        return;
                    }
                    if (IsWord("ROLE")) {
                        ParseAlterRole();
                        return;
                    }
                    if (IsWord("USER") || IsWord("CHARACTER") || IsWord("FUNCTION")) {
                        SkipToTerminator();
                        Record(TStatementType::Statement, "", okNone, saAlter);
                        EndStatement();
                        return;
                    }
                    Error("Unknown ALTER-statement.");
                    return;
                default: Error("Unknown ALTER statement."); return;
            }
        }
        case kwDECLARE:
            NextToken();
            // DECLARE goes on with FILTER or with EXTERNAL FUNCTION. A filter is recorded and
            // makes no object; a function goes to ParseExternalFunction with FUNCTION as the
            // current token.
            if (Token == kwFILTER) {
                SkipToTerminator();
                Record(TStatementType::Statement, "", okNone, saCreate);
                EndStatement();
                return;
            }
            Expect(kwEXTERNAL);
            NextAndExpect(kwFUNCTION);
            ParseExternalFunction();
            return;
        case kwGRANT: ParseGrant(); return;
        case kwREVOKE: ParseRevoke(); return;
        case kwDROP: ParseDrop(); return;
        case kwINSERT:
        case kwUPDATE:
        case kwDELETE: {
            // Taken now, since the next token replaces the keyword. Data statements are not
            // examined further: INSERT INTO T ... is recorded as saInsert on T, and a token that
            // is no name leaves the name empty.
            TStatementAction action = Token == kwINSERT ? saInsert : Token == kwUPDATE ? saUpdate : saDelete;
            NextToken();
            if (Token == kwINTO || Token == kwFROM) NextToken();
            std::string name = Token == tkIdent ? std::string(TokenText) : "";
            SkipToTerminator();
            Record(TStatementType::Statement, name, okTable, action);
            EndStatement();
            return;
        }
        // COMMIT is read to its terminator without being recorded, and so is ROLLBACK further
        // down.
        case kwCOMMIT:
            NextToken();
            if (Token == kwWORK) NextToken();
            EndStatement();
            return;
        case kwSET: ParseSet(); return;
        case kwDESCRIBE: ParseDescribe(); return;
        case kwEXECUTE: ParseExecuteBlock(); return;
        case tkIdent:
            if (IsWord("CONNECT")) {
                ParseDatabase(false);
                return;
            }
            if (IsWord("RECONNECT")) {
                SkipToTerminator();
                Record(TStatementType::ReConnect);
                EndStatement();
                return;
            }
            if (IsWord("COMMENT")) {
                ParseComment();
                return;
            }
            if (IsWord("DESCRIBE")) {
                ParseDescribe();
                return;
            }
            if (IsWord("REINSERT") || IsWord("ROLLBACK")) {
                SkipToTerminator();
                EndStatement();
                return;
            }
            Error("Unknown statement: " + GetTokenName(Token));
            return;
        default: Error("Missing/unknown: DDL-statement: " + GetTokenName(Token)); return;
    }
}

// ALTER DATABASE {SET LINGER TO n | DROP LINGER | SET DEFAULT CHARACTER SET cs | ...}:
// the settings a schema states are kept; the statement is recorded as written.
void TIbParser::ParseAlterDatabase() {
    NextToken();
    // Compares the text of the token whatever its kind, so a word matches on versions that reserve
    // it and on those that do not. Strings are left out, or 'SET' in quotes would pass for the
    // word.
    auto word = [this](const char* w) { return Token != tkString && SameText(TokenText, w); };
    if (word("SET")) {
        NextToken();
        if (word("LINGER")) {
            NextToken();
            if (!word("TO")) Error("Must be: TO");
            NextAndExpect(tkInteger);
            // A wrong token has been reported by now but did not stop the reading, so IntValue
            // counts only while the statement has no error. The other settings in this method are
            // guarded the same way.
            if (stmtErrors_ == 0) ServerOptions.DatabaseOptions.Linger = static_cast<int32_t>(IntValue);
        } else if (word("DEFAULT")) {
            NextToken();
            if (word("SQL")) {
                const TSqlSecurity sec = ParseSqlSecurity();
                // INVOKER is what the server takes when none is set
                if (stmtErrors_ == 0)
                    ServerOptions.DatabaseOptions.DefaultSqlSecurity =
                        sec == TSqlSecurity::Definer ? sec : TSqlSecurity::None;
            } else if (word("CHARACTER")) {
                NextToken();
                if (!word("SET")) Error("Must be: SET");
                NextToken();
                const std::string cs = UpperCase(ExpectName());
                if (stmtErrors_ == 0) {
                    ServerOptions.SetDBCharSet(cs);
                    defaultCharSetStated_ = true;
                }
            }
        }
    } else if (word("DROP")) {
        NextToken();
        if (word("LINGER")) ServerOptions.DatabaseOptions.Linger = 0;
    } else if (word("ENABLE") || word("DISABLE")) {
        // {ENABLE | DISABLE} PUBLICATION
        const bool enable = word("ENABLE");
        NextToken();
        ExpectWord("PUBLICATION");
        if (stmtErrors_ == 0) ServerOptions.DatabaseOptions.PublicationActive = enable ? 1 : 0;
    } else if (word("INCLUDE") || word("EXCLUDE")) {
        // {INCLUDE | EXCLUDE} {TABLE t [, t ...] | ALL} {TO | FROM} PUBLICATION
        const bool include = word("INCLUDE");
        NextToken();
        // The names are gathered first and applied after PUBLICATION has been read, so a statement
        // that turns out wrong changes no table.
        std::vector<std::string> tables;
        const bool all = word("ALL");
        if (all) {
            NextToken();
        } else {
            Expect(kwTABLE);
            NextToken();
            while (stmtErrors_ == 0) {
                const std::string t = ExpectName();
                if (t.empty()) break;
                tables.push_back(t);
                NextToken();
                if (Token != tkComma) break;
                NextToken();
            }
        }
        // INCLUDE pairs with TO and EXCLUDE with FROM; the crossed forms are errors.
        if (!word(include ? "TO" : "FROM")) Error(include ? "Must be: TO PUBLICATION" : "Must be: FROM PUBLICATION");
        NextToken();
        ExpectWord("PUBLICATION");
        if (stmtErrors_ > 0) return;
        if (all) {
            // ALL looks both ways: the setting is the start value for tables created later (see
            // ParseCreateTable), and the loop changes those already read. Global temporary tables
            // are left out in both places.
            ServerOptions.DatabaseOptions.PublicationAutoEnable = include ? 1 : 0;
            if (Objs)
                Objs->Tables.ForEachFiled([include](TDbObj* o) {
                    auto* t = static_cast<TTblData*>(o);
                    if (!t->GlobalTemporary) t->Published = include;
                });
        } else if (Objs) {
            // A table that is not in the lists is skipped without an error.
            for (const auto& t : tables)
                if (TTblData* tbl = Objs->FindTable(t)) tbl->Published = include;
        }
    }
    if (stmtErrors_ > 0) return;
    // A clause not handled above comes here without an error and is passed over; the statement is
    // recorded all the same.
    SkipToTerminator();
    Record(TStatementType::Statement, "", okNone, saAlter);
    EndStatement();
}

// EXECUTE ...: passed over up to the terminator
void TIbParser::ParseExecuteBlock() {
    // A block adds no schema object, so it is recorded without name or kind.
    SkipToTerminator();
    Record(TStatementType::Statement);
    EndStatement();
}

// ---- database and session -----------------------------------------------------

// {CREATE | CONNECT} [DATABASE | SCHEMA] 'file' [USER 'u'] [PASSWORD 'p'] [PAGE_SIZE [=] n] [DEFAULT CHARACTER SET cs] ...
void TIbParser::ParseDatabase(bool create) {
    if (create) dialectStated_ = true;
    NextToken();
    // CREATE arrives on DATABASE or SCHEMA and CONNECT on its own word, so the step before leads
    // both to the file name, save that CONNECT may still have DATABASE in front of it.
    if (!create && Token == kwDATABASE) NextToken();
    Expect(tkString);
    // Without a file name the clauses are not read, and ParseAll skips the rest of the statement.
    if (Token != tkString) return;
    std::string name(StrValue);
    ConnectOptions.DatabaseName = name;
    if (Logging()) DoLog("Database connect: " + name);
    NextToken();
    // The clauses may come in any order, and one given twice keeps its last value. A token that
    // fits no clause is an error. The loop also tests the error count, because a failed Expect
    // returns and the loop would otherwise read on.
    while (Token != tkTerminator && Token != tkEOF && stmtErrors_ == 0) {
        if (Token == kwPAGE_SIZE) {
            NextToken();
            if (Token == tkEqual) NextToken();
            Expect(tkInteger);
            ServerOptions.DatabaseOptions.PageSize = IntValue;
            NextToken();
        } else if (Token == kwDEFAULT) {
            NextToken();
            Expect(kwCHARACTER);
            NextAndExpect(kwSET);
            NextToken();
            ServerOptions.SetDBCharSet(UpperCase(ExpectName()));
            defaultCharSetStated_ = true;
            NextToken();
            if (Token == kwCOLLATE) {
                // One step to the collation's name and one past it; the collation is not kept.
                NextToken();
                NextToken();
            }
        } else if (Token == kwUSER) {
            NextAndExpect(tkString);
            ConnectOptions.UserName = StrValue;
            NextToken();
        } else if (Token == kwPASSWORD) {
            NextAndExpect(tkString);
            ConnectOptions.Password = StrValue;
            NextToken();
        } else if (TokenIs(kwROLE, "ROLE")) {
            NextToken();
            ConnectOptions.RoleName = Token == tkString ? StrValue : TokenText;
            NextToken();
        } else if (IsWord("LENGTH") || Token == kwFILE || IsWord("PAGES") || IsWord("SET") || Token == kwSET) {
            // file and length clauses of CREATE DATABASE: not kept
            NextToken();
        } else if (Token == tkEqual || Token == tkInteger || Token == tkString || Token == tkIdent) {
            NextToken();
        } else {
            Error("Unknown token in DB-declaration.");
            break;
        }
    }
    if (Token == tkTerminator)
        Record(create ? TStatementType::CreateDb : TStatementType::Connect, name, okNone, saScript);
    EndStatement();
    // Done after the loop, so the user, password and role read there go along with the file name.
    if (Objs) Objs->ConnectionOptions.Assign(ConnectOptions);
}

// SET {AUTODDL ON|OFF | SQL DIALECT n | NAMES cs | TERM t | GENERATOR name TO n | STATISTICS INDEX name | ...}
void TIbParser::ParseSet() {
    NextToken();
    if (IsWord("AUTODDL")) {
        NextToken();
        // ON may come as a plain name or as kwON, depending on the words the server version
        // reserves, so both are asked.
        if (IsWord("ON") || IsWord("OFF") || Token == kwON)
            NextToken();
        else
            Error("Missing: ON/OFF in \"SET AUTODDL...\"");
        Record(TStatementType::Set);
        EndStatement();
        return;
    }
    if (IsWord("SQL")) {
        NextToken();
        ExpectWord("DIALECT");
        NextToken();
        if (Token == tkEqual) NextToken();
        Expect(tkInteger);
        if (Token != tkInteger) return;
        int dialect = IntValue;
        const bool set = ServerOptions.SetSQLDialect(dialect);
        // Has to run before the next NextToken, since the tokens read from there on fall under the
        // new dialect.
        UpdateLexRules();  // double-quoted texts read as names from dialect 3 on
        if (!set) {
            Error("Invalid SQL dialect: " + std::to_string(dialect));
            return;
        }
        NextToken();
        dialectStated_ = true;
        Record(TStatementType::SqlDialect, std::to_string(dialect));
        EndStatement();
        return;
    }
    if (Token == kwNAMES) {
        NextToken();
        std::string cs = Token == tkString ? std::string(StrValue) : std::string(TokenText);
        if (Token != tkIdent && Token != tkString) Expect(tkIdent);
        ServerOptions.SetDBCharSet(cs);
        NextToken();
        Record(TStatementType::SetNames, UpperCase(cs));
        EndStatement();
        return;
    }
    // For SET TERM ^ ; the lexer itself takes ^ as raw characters, since a terminator need not
    // form a token. The ; behind it is still read and checked as the old terminator. SetTerminator
    // comes after that check and before the final NextToken, so the statement that follows is the
    // first to be read under the new one.
    if (IsWord("TERM")) {
        // The new terminator: the characters up to a blank, the end or the current terminator.
        std::string term(Lex.ReadTerm());
        NextToken();
        Expect(tkTerminator);
        if (term.empty()) {
            Error("Missing: new terminator in \"SET TERM...\"");
            return;
        }
        SetTerminator(term);
        if (Token == tkTerminator) NextToken();
        return;
    }
    if (Token == kwGENERATOR) {
        NextToken();
        std::string name = ExpectName();
        if (Logging()) DoLog("Generator: " + name);
        NextAndExpect(kwTO);
        NextToken();
        // The sign and the number are stepped over and not kept: the generator's object stays as
        // it is and the statement is recorded. A tkFloat passes as well, as it does in ReadBigint.
        if (Token == tkMinus || Token == tkPlus) NextToken();
        if (Token != tkInteger && Token != tkFloat) Expect(tkInteger);
        NextToken();
        Record(TStatementType::Statement, name, okGenerator, saAlter);
        EndStatement();
        return;
    }
    if (Token == kwSTATISTICS) {
        NextAndExpect(kwINDEX);
        NextToken();
        std::string name = ExpectName();
        NextToken();
        Record(TStatementType::Statement, name, okIndex, saScript);
        EndStatement();
        return;
    }
    // Other SET statements are recorded without being read in detail.
    SkipToTerminator();
    Record(TStatementType::Set);
    EndStatement();
}

// ---- tables and columns -------------------------------------------------------

// CREATE TABLE name [EXTERNAL [FILE] 'file'] (column | constraint, ...)
void TIbParser::ParseCreateTable(bool globalTemporary) {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    if (Logging()) DoLog("Table: " + name);
    auto tbl = std::make_unique<TTblData>(Objs);
    tbl->Name = name;
    tbl->GlobalTemporary = globalTemporary;
    NextToken();
    if (Token == kwEXTERNAL) {
        NextToken();
        if (Token == kwFILE) NextToken();
        Expect(tkString);
        tbl->ExternalFile = StrValue;
        NextToken();
    }
    ExpectAndNext(tkLParen);
    while (Token != tkEOF && Token != tkTerminator && stmtErrors_ == 0) {
        // Constraints get the table by pointer because it is not in Objs yet: it is handed to
        // AddObject at the end of this method, and FindTable would not see it before.
        if (Token == kwCONSTRAINT) {
            ParseNamedConstraint(nullptr, name, tbl.get());
        } else if (Token == kwPRIMARY || Token == kwUNIQUE || Token == kwFOREIGN || Token == kwCHECK) {
            ParseConstraint(nullptr, nullptr, name, tbl.get());
        } else if (Token == tkIdent) {
            auto col = ParseColumn(tbl.get());
            if (!col) break;
            // The count before adding, so the columns are numbered from 0 in script order.
            col->SeqNo = tbl->Fields.Count();
            TFldData* c = tbl->Fields.Add(std::move(col));
            // col has been moved from, so the pointer that Add returned is used, after a test for
            // null. A column on a domain that is already known is linked to it here; a domain not
            // known yet is left to FinishParse.
            if (c && c->TypeCode == dtDomain && Objs)
                if (auto* dmn = Objs->FindDomain(c->DomainName)) AddDepend(c, dmn);
        } else {
            Expect(tkIdent);
            break;
        }
        if (Token != tkComma) break;
        NextToken();
    }
    ExpectAndNext(tkRParen);
    if (Token == kwON && stmtErrors_ == 0) {
        NextAndExpect(kwCOMMIT);
        NextToken();
        // OnCommit is 1 for DELETE ROWS and 2 for PRESERVE ROWS; without the clause it keeps the
        // value the table was made with.
        if (Token == kwDELETE)
            tbl->OnCommit = 1;
        else if (TokenIs(kwPRESERVE, "PRESERVE"))
            tbl->OnCommit = 2;
        else
            Error("Must be: DELETE ROWS / PRESERVE ROWS.");
        NextToken();
        if (!TokenIs(kwROWS, "ROWS")) Expect(kwROWS);
        NextToken();
    }
    // {ENABLE | DISABLE} PUBLICATION (Firebird 4); without it a table joins
    // the publication while the database includes all.
    if (stmtErrors_ == 0) tbl->SqlSecurity = ParseSqlSecurity();
    // The database setting gives the start value, and the table's own ENABLE or DISABLE
    // PUBLICATION then overrules it. A temporary table starts unpublished whatever the setting.
    tbl->Published = ServerOptions.DatabaseOptions.PublicationAutoEnable > 0 && !globalTemporary;
    while (stmtErrors_ == 0 && Token == tkIdent && (IsWord("ENABLE") || IsWord("DISABLE"))) {
        tbl->Published = IsWord("ENABLE");
        NextToken();
        ExpectWord("PUBLICATION");
        NextToken();
    }
    // (the table's attributes in either order)
    if (stmtErrors_ == 0 && tbl->SqlSecurity == TSqlSecurity::None) tbl->SqlSecurity = ParseSqlSecurity();
    if (Token == tkTerminator) Record(TStatementType::Statement, name, okTable, saCreate);
    EndStatement();
    // The table goes to AddObject even after an error in its statement, holding the columns read
    // up to there.
    std::unique_ptr<TDbObj> obj(std::move(tbl));
    AddObject(obj);
}

// Entered on SYSTEM and left on the first token after the list. SystemPrivilegeBit gives a bit
// number, with 0 for an unknown name: numbers 1 and 3 would give 2 + 8 = 10. After an error the
// result is no complete set, so callers test stmtErrors_ before using it.
uint64_t TIbParser::ParseSystemPrivileges() {
    ExpectWord("SYSTEM");
    NextToken();
    if (Token != kwPRIVILEGES) ExpectWord("PRIVILEGES");
    NextToken();
    if (Token != kwTO) ExpectWord("TO");
    uint64_t bits = 0;
    while (stmtErrors_ == 0) {
        // Steps past TO in the first round and past the comma in later ones.
        NextToken();
        const int bit = SystemPrivilegeBit(std::string(TokenText));
        if (!bit) {
            Error("Unknown system privilege (" + std::string(TokenText) + ")");
            return 0;
        }
        bits |= uint64_t{1} << bit;
        NextToken();
        if (Token != tkComma) break;
    }
    return bits;
}

// ALTER ROLE name SET SYSTEM PRIVILEGES TO ... | DROP SYSTEM PRIVILEGES; the
// other forms (AUTO ADMIN MAPPING) and the server's own roles are passed over.
void TIbParser::ParseAlterRole() {
    NextToken();
    const std::string name = ExpectName();
    if (name.empty()) return;
    NextToken();
    TRolData* role = Objs ? Objs->FindRole(name) : nullptr;
    // Says that the statement states the system privileges. DROP leaves bits at 0, which clears
    // them below. The other forms leave known false, and the role keeps what it had.
    bool known = false;
    uint64_t bits = 0;
    // NextWordIs looks ahead and leaves the current token in place, so a SET or DROP of another
    // kind reaches SkipToTerminator unread.
    if (TokenIs(kwSET, "SET") && NextWordIs("SYSTEM")) {
        NextToken();
        bits = ParseSystemPrivileges();
        known = stmtErrors_ == 0;
    } else if (Token == kwDROP && NextWordIs("SYSTEM")) {
        NextToken();
        NextToken();
        if (Token != kwPRIVILEGES) ExpectWord("PRIVILEGES");
        NextToken();
        known = stmtErrors_ == 0;
    }
    if (stmtErrors_ > 0) return;
    if (known && role) role->SystemPrivileges = bits;
    if (Token != tkTerminator) SkipToTerminator();
    Record(TStatementType::Statement, name, okRole, saAlter);
    EndStatement();
}

TSqlSecurity TIbParser::ParseSqlSecurity() {
    // The clause is optional: without SQL nothing is read and None comes back, so callers can ask
    // wherever it may stand. None is also the result after a wrong word, with the error counted.
    if (!IsWord("SQL")) return TSqlSecurity::None;
    NextToken();
    ExpectWord("SECURITY");
    NextToken();
    TSqlSecurity s = TSqlSecurity::None;
    if (IsWord("DEFINER"))
        s = TSqlSecurity::Definer;
    else if (IsWord("INVOKER"))
        s = TSqlSecurity::Invoker;
    else
        Error("Must be: DEFINER / INVOKER");
    NextToken();
    return s;
}

// name data type [options]
std::unique_ptr<TFldData> TIbParser::ParseColumn(TDbObj* owner) {
    std::string name = ExpectName();
    if (name.empty()) return nullptr;
    auto fld = std::make_unique<TFldData>(Objs);
    fld->Name = name;
    // owner is the table, procedure or function that the field belongs to. It is null for a column
    // added to a table that is not known; ParseAlterTable then fills in the table name itself.
    if (owner) {
        fld->TableName = owner->Name;
        fld->Parent = owner;
    }
    NextToken();
    ParseDataType(fld.get(), nullptr);
    return fld;
}

// type [(length[, scale])] [[bounds]] [CHARACTER SET cs] [SUB_TYPE t] [SEGMENT SIZE n] | domain | TYPE OF [COLUMN] t.c | COMPUTED [BY] (expr), then options
void TIbParser::ParseDataType(TFldData* fld, TDmnData* dmn) {
    // For this server version the listed words may arrive as plain names. Giving the token its
    // keyword kind lets the switch below treat them like reserved words; a name that is not listed
    // stays tkIdent and can still be taken as a domain.
    if (ServerOptions.SQLServerVersion == st_Yaffil_1x && Token == tkIdent) {
        static const std::pair<const char*, uint8_t> map[] = {
            {"BIGINT", kwBIGINT},       {"REAL", kwREAL},           {"FLOAT", kwFLOAT}, {"NUMERIC", kwNUMERIC},
            {"NUM", kwNUMERIC},         {"DECIMAL", kwDECIMAL},     {"DEC", kwDECIMAL}, {"BLOB", kwBLOB},
            {"CHAR", kwCHARACTER},      {"CHARACTER", kwCHARACTER}, {"INT", kwINTEGER}, {"INTEGER", kwINTEGER},
            {"SMALLINT", kwSMALLINT},   {"CSTRING", kwCSTRING},     {"TIME", kwTIME},   {"DATE", kwDATE},
            {"TIMESTAMP", kwTIMESTAMP}, {"NCHAR", kwNATIONAL}};
        for (auto& m : map)
            if (TokenText == m.first) {
                Token = m.second;
                break;
            }
    }
    bool readOptions = true;
    if (Token == tkIdent && IsWord("NCHAR")) {
        NextToken();
        uint8_t code = dtNChar;
        if (Token == kwVARYING) {
            code = dtNVarChar;
            NextToken();
        }
        ParseCharLength(fld);
        // The type and character set are put in after ParseCharLength, which fills CharSet from
        // the script or from the database default; the other order would lose the fixed character
        // set.
        fld->TypeCode = code == dtNChar ? dtChar : dtVarChar;
        fld->CharSet = "ISO8859_1";
        if (Token == tkLBracket) ParseArrayBounds(fld);
        ParseColumnOptions(fld, dmn);
        return;
    }
    // Before Firebird 4 such a word can name a domain, so a known domain of that name wins there.
    // Without one the word is read as the type, and RequireFirebird4 reports that the server
    // version lacks it.
    if (Token == tkIdent && (IsWord("INT128") || IsWord("DECFLOAT")) &&
        (Firebird4Types() || !Objs || !Objs->FindDomain(std::string(TokenText)))) {
        const bool int128 = IsWord("INT128");
        RequireFirebird4(int128 ? "INT128" : "DECFLOAT");
        NextToken();
        fld->TypeCode = int128 ? dtInt128 : dtDecFloat;
        // DECFLOAT alone means 34 digits; a precision in parentheses may change that to 16. INT128
        // takes none.
        fld->Precision = int128 ? 0 : 34;
        if (!int128 && Token == tkLParen) {
            NextAndExpect(tkInteger);
            if (IntValue != 16 && IntValue != 34) {
                Error("DECFLOAT takes a precision of 16 or 34, not " + std::to_string(IntValue));
                return;
            }
            fld->Precision = IntValue;
            NextToken();
            ExpectAndNext(tkRParen);
        }
        if (Token == tkLBracket) ParseArrayBounds(fld);
        ParseColumnOptions(fld, dmn);
        return;
    }
    switch (Token) {
        case tkIdent:
            // The token is relabelled and the method entered again, so both spellings of TYPE
            // share the kwTYPE case. The inner call reads the options too, hence the return.
            if (IsWord("TYPE") && NextWordIs("OF")) {
                // TYPE OF domain / TYPE OF COLUMN table.column, with TYPE read as a name
                Token = kwTYPE;
                ParseDataType(fld, dmn);
                return;
            }
            [[fallthrough]];
        case tkString:
            // A name that is no type is taken as a domain, whether it is known or not. A string is
            // accepted as well, because outside dialect 3 a name in double quotes does not read as
            // a name.
            fld->TypeCode = dtDomain;
            fld->DomainName = Token == tkIdent ? TokenText : StrValue;
            NextToken();
            break;
        case kwTYPE:
            // TYPE OF domain / TYPE OF COLUMN table.column
            NextAndExpect(kwOF);
            NextToken();
            if (TokenIs(kwCOLUMN, "COLUMN")) {
                // the type of a known column is copied; an unknown one leaves the type open
                NextToken();
                std::string table = ExpectName();
                NextAndExpect(tkDot);
                NextToken();
                std::string column = ExpectName();
                NextToken();
                // Both names are kept even when the column is not found; the type then stays as it
                // was.
                fld->SetTypeOfTable(table);
                fld->SetTypeOfColumn(column);
                // The column's own type goes first. If that merely names a domain, the domain's
                // definition is copied over it: for a column of domain D, with D defined as
                // INTEGER, the result is INTEGER. The collation is that of the column in both
                // cases.
                if (TFldData* src = Objs ? Objs->FindTableColumn(table, column) : nullptr) {
                    CopyType(*fld, *src);
                    fld->SetCollation(src->Collation());
                    // A column on a domain lends the domain's type.
                    if (src->TypeCode == dtDomain)
                        if (TDmnData* d = Objs->FindDomain(src->DomainName)) CopyType(*fld, *d->Definition);
                }
            } else {
                fld->TypeCode = dtDomain;
                fld->DomainName = ExpectName();
                fld->SetTypeOf(true);
                NextToken();
            }
            break;
        case kwSMALLINT:
            fld->TypeCode = dtSmallInt;
            NextToken();
            break;
        case kwINTEGER:
            fld->TypeCode = dtInteger;
            NextToken();
            break;
        case kwBIGINT:
            fld->TypeCode = dtBigInt;
            NextToken();
            break;
        case kwFLOAT:
            fld->TypeCode = dtFloat;
            NextToken();
            // The precision is read over; FLOAT is stored without it.
            if (Token == tkLParen) ReadBalancedText();
            break;
        case kwREAL:
            fld->TypeCode = 8;
            NextToken();
            break;
        case kwDATE:
            fld->TypeCode = dtDate;
            NextToken();
            break;
        case kwTIME:
        case kwTIMESTAMP: {
            // Remembered because the token moves on: it chooses the type here and the time zone
            // variant below. WITHOUT TIME ZONE is the plain type and leaves the code alone, yet it
            // goes through the Firebird 4 check like WITH.
            const bool time = Token == kwTIME;
            fld->TypeCode = time ? dtTime : dtTimestamp;
            NextToken();
            // [WITH | WITHOUT] TIME ZONE
            const bool with = Token == kwWITH;
            if (with || IsWord("WITHOUT")) {
                const std::string form = time ? "TIME" : "TIMESTAMP";
                RequireFirebird4(form + (with ? " WITH" : " WITHOUT") + " TIME ZONE");
                NextAndExpect(kwTIME);
                NextToken();
                if (!IsWord("ZONE")) {
                    Error("TIME ZONE expected after " + form + (with ? " WITH" : " WITHOUT"));
                    return;
                }
                NextToken();
                if (with) fld->TypeCode = time ? dtTimeTz : dtTimestampTz;
            }
            break;
        }
        case kwBOOLEAN:
            fld->TypeCode = dtBoolean;
            NextToken();
            break;
        case kwDOUBLE:
            fld->TypeCode = dtDoublePrecision;
            NextAndExpect(kwPRECISION);
            NextToken();
            break;
        case kwDECIMAL:
        case kwNUMERIC:
            fld->TypeCode = Token == kwDECIMAL ? dtDecimal : dtNumeric;
            ParseSize(fld);
            // Firebird 4 keeps 19 to 38 digits in an INT128.
            if (fld->Precision > 18)
                RequireFirebird4(std::string(DataTypeName(fld->TypeCode)) + "(" + std::to_string(fld->Precision) + ")");
            break;
        case kwCHARACTER:
        case kwVARCHAR:
        case kwCSTRING:
        case kwNATIONAL:
        case kwNATURAL: {
            // CHARACTER counts as fixed at first and turns into dtVarChar when VARYING follows.
            // NATIONAL is settled in the branch below, where CHARACTER is optional but VARYING has
            // to come after it.
            uint8_t code = Token == kwVARCHAR ? dtVarChar : Token == kwCSTRING ? dtCString : dtChar;
            if (Token == kwNATIONAL || Token == kwNATURAL) {
                code = dtNChar;
                NextToken();
                if (Token == kwCHARACTER) {
                    NextToken();
                    if (Token == kwVARYING) {
                        code = dtNVarChar;
                        NextToken();
                    }
                }
            } else {
                NextToken();
                if (code == dtChar && Token == kwVARYING) {
                    code = dtVarChar;
                    NextToken();
                }
            }
            // For national types this code is replaced once the length has been read.
            // ParseCharLength also sets CharSet, so the fixed ISO8859_1 has to come last.
            fld->TypeCode = code;
            ParseCharLength(fld);
            // National characters are stored as CHAR / VARCHAR in ISO8859_1.
            if (code == dtNChar || code == dtNVarChar) {
                fld->TypeCode = code == dtNChar ? dtChar : dtVarChar;
                fld->CharSet = "ISO8859_1";
            }
            readOptions = true;
            break;
        }
        case kwBLOB: {
            fld->TypeCode = dtBlob;
            // 80 stands unless SEGMENT SIZE or the short form gives another length. The clauses
            // are read in a loop and so may come in any order; one given twice keeps its last
            // value.
            fld->SetSegmentLength(80);
            NextToken();
            bool charsetGiven = false;
            while (stmtErrors_ == 0) {
                if (Token == kwSUB_TYPE) {
                    NextToken();
                    if (Token == tkIdent) {
                        // Three names stand for numbers: BINARY for 0, TEXT for 1 and BLR for 2.
                        // Another subtype has to be given as a number, with or without a sign.
                        if (TokenText == "BINARY")
                            fld->SetSubType(0);
                        else if (TokenText == "TEXT")
                            fld->SetSubType(1);
                        else if (TokenText == "BLR")
                            fld->SetSubType(2);
                        else
                            Error("Unknown blob-subtype.");
                        NextToken();
                    } else {
                        int sign = 1;
                        if (Token == tkMinus || Token == tkPlus) {
                            sign = Token == tkMinus ? -1 : 1;
                            NextToken();
                        }
                        if (Token == tkInteger)
                            fld->SetSubType(sign * IntValue);
                        else
                            Error("Unknown blob-subtype.");
                        NextToken();
                    }
                } else if (Token == kwSEGMENT) {
                    NextAndExpect(kwSIZE);
                    NextAndExpect(tkInteger);
                    fld->SetSegmentLength(IntValue);
                    NextToken();
                } else if (Token == kwCHARACTER) {
                    NextAndExpect(kwSET);
                    NextToken();
                    fld->CharSet = UpperCase(ExpectName());
                    charsetGiven = true;
                    NextToken();
                } else if (Token == tkLParen) {
                    // The short form: BLOB(80, 1) means segment length 80 and subtype 1, and the
                    // subtype may be left out.
                    NextAndExpect(tkInteger);
                    fld->SetSegmentLength(IntValue);
                    NextToken();
                    if (Token == tkComma) {
                        NextAndExpect(tkInteger);
                        fld->SetSubType(IntValue);
                        NextToken();
                    }
                    ExpectAndNext(tkRParen);
                } else {
                    break;
                }
            }
            // Asked after the loop, since SUB_TYPE may come behind CHARACTER SET. Only subtype 1,
            // text, takes the database character set by default, and charsetGiven protects one
            // that was stated.
            if (!charsetGiven && fld->SubType() == 1) fld->CharSet = ServerOptions.DBCharSet();
            break;
        }
        case kwCOMPUTED:
            NextToken();
            if (Token == kwBY) NextToken();
            {
                // The flag is off while the expression is read and then goes back to its old
                // value, because this method can run inside ParseDomain.
                bool save = domainContext_;
                domainContext_ = false;
                ReadBody(fld);
                domainContext_ = save;
            }
            break;
        default: break;
    }
    // Character types have had their bounds read by ParseCharLength, where they stand before
    // CHARACTER SET; this line serves the other types.
    if (Token == tkLBracket) ParseArrayBounds(fld);
    if (readOptions) ParseColumnOptions(fld, dmn);
}

// Compares the order of the enumeration, so versions declared behind st_FireBird_4x count as well.
bool TIbParser::Firebird4Types() const { return ServerOptions.SQLServerVersion >= st_FireBird_4x; }

void TIbParser::RequireFirebird4(const std::string& type) {
    // A version that is too old gives an error but no stop: most callers read on with the type
    // set, and ParseAll skips what is left of the statement. The text names the type and the
    // server so that the user can see which of the two to change.
    if (Firebird4Types()) return;
    const std::string server = ServerOptions.SQLServerVersion == st_FireBird_3x
                                   ? std::string("Firebird 3")
                                   : ServerVersionName(ServerOptions.SQLServerVersion);
    Error("the type " + type + " needs Firebird 4 or later; the script is read for " + server);
}

// [(length)] [[bounds]] [CHARACTER SET cs]
void TIbParser::ParseCharLength(TFldData* fld) {
    // CHAR without a length means CHAR(1), so 1 is the start value. Length and CharLength both get
    // the number as written; no count of bytes is worked out here.
    fld->Length = 1;
    fld->CharLength = 1;
    if (Token == tkLParen) {
        NextAndExpect(tkInteger);
        fld->Length = IntValue;
        fld->CharLength = IntValue;
        NextToken();
        ExpectAndNext(tkRParen);
    }
    if (Token == tkLBracket) ParseArrayBounds(fld);
    if (Token == kwCHARACTER) {
        NextAndExpect(kwSET);
        NextToken();
        fld->CharSet = UpperCase(ExpectName());
        NextToken();
    } else {
        // Without a clause the database character set of this moment is taken, so SET NAMES or
        // ALTER DATABASE affects just the columns read after it.
        fld->CharSet = ServerOptions.DBCharSet();
    }
}

// [bound, ...] with bound = n | lo:hi
void TIbParser::ParseArrayBounds(TFldData* fld) {
    // "[" bound {"," bound} "]", a bound being n or lo:hi (signed integers).
    NextToken();
    // Reads a signed integer and steps past it. A wrong token is reported but still leaves a
    // number in v; it does no harm, because a bound is added only while the statement has no
    // error.
    auto readInt = [this](int32_t& v) {
        int sign = 1;
        if (Token == tkMinus || Token == tkPlus) {
            sign = Token == tkMinus ? -1 : 1;
            NextToken();
        }
        Expect(tkInteger);
        v = sign * IntValue;
        if (Token == tkInteger) NextToken();
    };
    while (Token != tkEOF && Token != tkTerminator && stmtErrors_ == 0) {
        // [0:9, 5] gives the bounds 0 to 9 and 1 to 5: a single number is the upper bound, with 1
        // as the lower. Which of the two the first number is shows when the token after it is a
        // colon or not.
        TArrayBound b;
        int32_t first = 0;
        readInt(first);
        if (Token == tkColon) {
            NextToken();
            b.Lower = first;
            readInt(b.Upper);
        } else {
            b.Lower = 1;
            b.Upper = first;
        }
        if (stmtErrors_ == 0) fld->AddDimension(b);
        if (Token != tkComma) break;
        NextToken();
    }
    ExpectAndNext(tkRBracket);
}

// {DEFAULT value | NOT NULL | NULL | COLLATE c | CHECK (cond) | [CONSTRAINT name] constraint | GENERATED ... AS IDENTITY ...}
void TIbParser::ParseColumnOptions(TFldData* fld, TDmnData* dmn) {
    // Takes options in any order and returns at the first token that is none, leaving it to the
    // caller. dmn is set for a domain's definition and null for a column, parameter or return
    // type; it changes what CHECK, CONSTRAINT and the key words mean.
    while (stmtErrors_ == 0) {
        switch (Token) {
            case kwDEFAULT:
            case tkEqual: {
                // While inDeclare_ is set, DEFAULT or = is left to the caller unread.
                if (inDeclare_) return;
                std::string value = ReadDefaultValue(fld);
                fld->Default = value;
                // A default that just repeats the domain's is dropped, so the column goes on
                // taking it from the domain. NormalizeDefault evens out the quotes: "N" on the
                // column equals 'N' on the domain. If the domain is not known at this point, the
                // default stays.
                if (!dmn && fld->TypeCode == dtDomain && Objs)
                    if (auto* d = Objs->FindDomain(fld->DomainName))
                        if (NormalizeDefault(d->Definition->Default) == NormalizeDefault(value)) fld->Default.clear();
                continue;
            }
            case kwNOT:
                NextToken();
                // This NOT belongs to the header of a function and not to the type. It has been
                // consumed by now, so notDeterministic_ is the way to tell ParseFunction about it.
                if (IsWord("DETERMINISTIC")) {
                    notDeterministic_ = true;
                    NextToken();
                    return;
                }
                Expect(kwNULL);
                fld->Nullable = false;
                NextToken();
                continue;
            // An explicit NULL is accepted and changes nothing.
            case kwNULL: NextToken(); continue;
            case kwCOLLATE:
                NextToken();
                fld->SetCollation(ExpectName());
                NextToken();
                continue;
            case kwBY:
                NextToken();
                if (TokenIs(kwDESCRIPTOR, "DESCRIPTOR"))
                    fld->SetByDescriptor(true);
                else if (Token == kwVALUE)
                    fld->SetByValue(true);
                else {
                    Error("Must be: BY DESCRIPTOR / BY VALUE");
                    return;
                }
                NextToken();
                continue;
            case kwCHECK:
                // A domain keeps its condition as text, parentheses included, in the field itself;
                // a column's CHECK becomes a constraint object of the table.
                if (dmn) {
                    NextToken();
                    fld->SetCheck(ReadBalancedText());
                } else {
                    ParseConstraint(nullptr, fld, fld->TableName, nullptr);
                }
                continue;
            case kwCONSTRAINT:
                if (dmn) {
                    // The name is read and dropped. CHECK is left as the current token, so the
                    // next round of the loop stores the condition.
                    NextToken();
                    ExpectName();
                    NextAndExpect(kwCHECK);
                } else {
                    ParseNamedConstraint(fld, fld->TableName, nullptr);
                }
                continue;
            case kwFOREIGN:
            case kwPRIMARY:
            case kwUNIQUE:
            case kwREFERENCES:
                // A domain holds no keys, so the word is left to the caller, where EndStatement
                // reports it in the terminator's place.
                if (dmn) return;
                ParseConstraint(nullptr, fld, fld->TableName, nullptr);
                continue;
            case tkIdent:
                if (IsWord("GENERATED")) {
                    // GENERATED {BY DEFAULT | ALWAYS} AS IDENTITY [(options)], GENERATED ALWAYS AS (expr)
                    NextToken();
                    bool always = false;
                    if (Token == kwBY) {
                        NextAndExpect(kwDEFAULT);
                    } else {
                        ExpectWord("ALWAYS");
                        always = true;
                    }
                    NextAndExpect(kwAS);
                    NextToken();
                    // BY DEFAULT can only lead to IDENTITY, while ALWAYS may also lead to an
                    // expression. In GENERATED ALWAYS AS (A + B) the token is now (, and ReadBody
                    // stores the expression as for a computed column.
                    if (!always || IsWord("IDENTITY")) {
                        ExpectWord("IDENTITY");
                        NextToken();
                        fld->SetIdentity(true);
                        fld->SetIdentityAlways(always);
                        fld->Nullable = false;  // as the server makes it
                        // The version's default goes in before the options are read, so that START
                        // WITH can replace it.
                        fld->SetIdentityStart(TGnrData::DefaultInitialValue(ServerOptions.SQLServerVersion));
                        if (Token == tkLParen) {
                            NextToken();
                            ParseIdentityOptions(fld, false);
                            ExpectAndNext(tkRParen);
                        }
                    } else {
                        ReadBody(fld);
                    }
                    continue;
                }
                return;
            default: return;
        }
    }
}

// {START WITH n | INCREMENT [BY] n}... of an identity column; in ALTER
// TABLE (alter) also RESTART [WITH n] and SET INCREMENT [BY] n. A restart
// leaves the stored initial value as it is.
void TIbParser::ParseIdentityOptions(TFldData* fld, bool alter) {
    // The options may come in any order, and the first other token ends the loop, in a correct
    // statement the ) or the terminator. alter decides which words count: START WITH for a new
    // column, RESTART for an existing one. A number that ReadBigint refuses is not stored, and its
    // error ends the loop.
    while (stmtErrors_ == 0) {
        int64_t v = 0;
        if (!alter && IsWord("START")) {
            NextAndExpect(kwWITH);
            NextToken();
            if (ReadBigint(v)) fld->SetIdentityStart(v);
        } else if (alter && IsWord("RESTART")) {
            NextToken();
            if (Token == kwWITH) {
                NextToken();
                ReadBigint(v);
            }
        } else if (IsWord("INCREMENT") || (alter && Token == kwSET && NextWordIs("INCREMENT"))) {
            if (Token == kwSET) NextToken();
            NextToken();
            if (Token == kwBY) NextToken();
            if (ReadBigint(v)) fld->SetIdentityIncrement(v);
        } else {
            return;
        }
    }
}

// (name, ...)
void TIbParser::ParseNameList(TStringList& list) {
    // Adds to what the list holds already, so a caller that starts from the column's own name
    // clears the list first. Entered on ( and left behind ). An empty pair of parentheses is an
    // error, because a name must follow.
    ExpectAndNext(tkLParen);
    while (Token != tkEOF && stmtErrors_ == 0) {
        std::string n = ExpectName();
        if (n.empty()) return;
        list.push_back(n);
        NextToken();
        if (Token != tkComma) break;
        NextToken();
    }
    ExpectAndNext(tkRParen);
}

// CONSTRAINT name {PRIMARY KEY | UNIQUE | FOREIGN KEY | REFERENCES | CHECK} ...
void TIbParser::ParseNamedConstraint(TFldData* column, const std::string& tableName, TTblData* table) {
    NextToken();  // CONSTRAINT
    std::string name = ExpectName();
    NextToken();
    auto ctr = std::make_unique<TCtrData>(Objs);
    // The name goes in before ParseConstraint runs, which needs it to look for a duplicate and to
    // record the statement.
    ctr->Name = name;
    if (Token != kwPRIMARY && Token != kwUNIQUE && Token != kwFOREIGN && Token != kwCHECK && Token != kwREFERENCES) {
        Error("Missing: PRIMARY... or UNIQUE...");
        return;
    }
    ParseConstraint(std::move(ctr), column, tableName, table);
}

// PRIMARY KEY [(cols)] | UNIQUE [(cols)] | FOREIGN KEY (cols) REFERENCES ... | REFERENCES ... | CHECK (cond), each [USING index]
void TIbParser::ParseConstraint(std::unique_ptr<TCtrData> ctr, TFldData* column, const std::string& tableName,
                                TTblData* table) {
    // CREATE TABLE passes the table itself, a clause on a column passes the column, and ALTER
    // TABLE passes a name, with table null when the table is not known. ctr comes in filled when
    // CONSTRAINT and a name stood first; otherwise the constraint is unnamed.
    if (!ctr) ctr = std::make_unique<TCtrData>(Objs);
    ctr->TableName = table ? table->Name : tableName;
    if (column) {
        // A clause written on a column is about that column. PRIMARY KEY or UNIQUE with a list of
        // its own replaces this entry later.
        ctr->Columns = {column->Name};
        ctr->TableName = column->TableName;
    }
    TTblData* tbl = table ? table : (Objs ? Objs->FindTable(ctr->TableName) : nullptr);
    switch (Token) {
        case kwCHECK:
            ctr->SetConstraintType(ctCheck);
            // A check is tied to its condition and not to a column list. CHECK is still the
            // current token; ReadBody skips it and keeps the condition as Source.
            ctr->Columns.clear();
            ReadBody(ctr.get());
            if (Logging()) DoLog("Check: " + CreateText(ctr.get()));
            Record(TStatementType::Statement, ctr->Name, okCheck, saCreate);
            break;
        case kwFOREIGN:
        case kwREFERENCES: {
            ctr->SetConstraintType(ctForeignKey);
            if (Token == kwFOREIGN) {
                NextAndExpect(kwKEY);
                NextToken();
                ctr->Columns.clear();
                ParseNameList(ctr->Columns);
            }
            ParseForeignKey(ctr.get(), tbl);
            // A named foreign key that is already filed gives warnings and no error; the new
            // object is dropped on return. Without a name there is nothing to compare, and the key
            // goes on to be filed.
            if (Objs && !ctr->Name.empty() && Objs->Constraints.Contains(ctr->GetKey())) {
                Warning("Duplicate Foreign Key:");
                Warning(CreateText(ctr.get()));
                Warning("");
                return;
            }
            if (Logging()) DoLog("Foreign key 2: " + CreateText(ctr.get()));
            Record(TStatementType::Statement, ctr->Name, okForeignKey, saCreate);
            break;
        }
        case kwPRIMARY: {
            ctr->SetConstraintType(ctPrimaryKey);
            NextAndExpect(kwKEY);
            NextToken();
            if (Token == tkLParen) {
                ctr->Columns.clear();
                ParseNameList(ctr->Columns);
            }
            ParseUsingIndex(ctr.get());
            // A table can have one primary key. A further one is turned into UNIQUE, with warnings
            // that show the first, the second and what became of it. The entry found here was made
            // when the first key was added. The NOT NULL step below is passed over in this case.
            if (TCtrData* const* pk = primaryKeys_.Find(ctr->TableName.str())) {
                Warning("Duplicate Primary Key, Table: " + GetSQLName(ctr->TableName) + " (convert to Unique)");
                Warning(CreateText(*pk));
                Warning(CreateText(ctr.get()));
                ctr->SetConstraintType(ctUnique);
                Warning(CreateText(ctr.get()));
                Warning("");
                if (Logging()) DoLog("Unique: " + CreateText(ctr.get()));
                Record(TStatementType::Statement, ctr->Name, okUnique, saCreate);
                break;
            }
            if (Logging()) DoLog("Primary key: " + CreateText(ctr.get()));
            Record(TStatementType::Statement, ctr->Name, okPrimaryKey, saCreate);
            // Firebird 3 makes the columns of a key made with its table or
            // its column NOT NULL itself; a key added to a table that exists
            // leaves a column of a NOT NULL domain without a NOT NULL of its own.
            if (ServerOptions.SQLServerVersion >= st_FireBird_3x && !addingKeyToTable_) {
                if (column) column->Nullable = false;
                // The columns are looked up among those the table holds by now; a name that is not
                // found is passed over.
                if (table)
                    for (const auto& n : ctr->Columns)
                        if (TFldData* f = table->Fields.Find(n)) f->Nullable = false;
            }
            break;
        }
        case kwUNIQUE:
            ctr->SetConstraintType(ctUnique);
            NextToken();
            if (Token == tkLParen) {
                ctr->Columns.clear();
                ParseNameList(ctr->Columns);
            }
            ParseUsingIndex(ctr.get());
            if (Logging()) DoLog("Unique: " + CreateText(ctr.get()));
            Record(TStatementType::Statement, ctr->Name, okUnique, saCreate);
            break;
        default: Error("Missing: PRIMARY... or UNIQUE..."); return;
    }
    if (stmtErrors_ > 0) return;
    // Taken before ownership is handed on. primaryKeys_ stores this plain pointer only when
    // AddObject has accepted the constraint, since otherwise nothing would keep the object alive.
    TCtrData* raw = ctr.get();
    std::unique_ptr<TDbObj> obj(std::move(ctr));
    if (AddObject(obj) && raw->ConstraintType == ctPrimaryKey) primaryKeys_[raw->TableName.str()] = raw;
}

// REFERENCES table [(cols)] [ON {UPDATE | DELETE} {NO ACTION | CASCADE | SET DEFAULT | SET NULL}]...
void TIbParser::ParseForeignKey(TCtrData* ctr, TTblData* table) {
    Expect(kwREFERENCES);
    NextToken();
    ctr->RefTable = ExpectName();
    // Null for a table that comes later in the script, and for a table that refers to itself while
    // it is being created. RefTable keeps the name in any case; just the link is left out here.
    TTblData* ref = Objs ? Objs->FindTable(ctr->RefTable) : nullptr;
    NextToken();
    if (Token == tkLParen) ParseNameList(ctr->RefColumns);
    if (table) AddDepend(ctr, table);
    if (ref) AddDepend(ctr, ref);
    while (Token == kwON && stmtErrors_ == 0) {
        NextToken();
        // Points at OnUpdate or OnDelete, so one piece of code reads the action for both. ON
        // DELETE SET NULL puts faSetNull into OnDelete, and a clause given twice keeps the last
        // action.
        uint8_t* target = nullptr;
        if (Token == kwUPDATE)
            target = &ctr->OnUpdate;
        else if (Token == kwDELETE)
            target = &ctr->OnDelete;
        else {
            Error("Missing: UPDATE/DELETE");
            return;
        }
        NextToken();
        if (Token == kwNO) {
            NextToken();
            if (!TokenIs(kwACTION, "ACTION")) {
                Error("Must be: ACTION");
                return;
            }
            *target = faNone;
        } else if (TokenIs(kwCASCADE, "CASCADE")) {
            *target = faCascade;
        } else if (Token == kwSET) {
            NextToken();
            if (Token == kwDEFAULT)
                *target = faSetDefault;
            else if (Token == kwNULL)
                *target = faSetNull;
            else {
                Error("Missing: DEFAULT/NULL");
                return;
            }
        } else if (IsWord("RESTRICT")) {
            *target = faRestrict;
        } else {
            Error("Unknown action into UPDATE/DELETE rule.");
            return;
        }
        NextToken();
    }
    ParseUsingIndex(ctr);
    if (Logging()) DoLog("Foreign key 1: " + CreateText(ctr));
}

// [USING [ASC | DESC] INDEX name]
void TIbParser::ParseUsingIndex(TCtrData* ctr) {
    // The clause is optional, so without USING nothing is read. Foreign keys reach this from
    // ParseForeignKey, primary and unique keys from ParseConstraint, in each case after the column
    // lists.
    if (!TokenIs(kwUSING, "USING")) return;
    NextToken();
    if (Token == kwASCENDING)
        NextToken();
    else if (Token == kwDESCENDING) {
        ctr->SetIndexDescending(true);
        NextToken();
    }
    Expect(kwINDEX);
    NextToken();
    ctr->SetIndexName(ExpectName());
    NextToken();
}

// ALTER TABLE name {ADD column | ADD constraint | DROP [CONSTRAINT] name | ALTER [COLUMN] ...}, ...
void TIbParser::ParseAlterTable() {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    // Null for a table that is not known. The clauses are then still read and recorded, but no
    // table is changed.
    TTblData* tbl = Objs ? Objs->FindTable(name) : nullptr;
    NextToken();
    while (Token != tkTerminator && Token != tkEOF && stmtErrors_ == 0) {
        if (Token == kwADD) {
            NextToken();
            if (Token == kwCHECK || Token == kwFOREIGN || Token == kwPRIMARY || Token == kwUNIQUE) {
                // Raised for the length of the call, so that ParseConstraint leaves the NOT NULL
                // of the columns as it is.
                addingKeyToTable_ = true;
                ParseConstraint(nullptr, nullptr, name, tbl);
                addingKeyToTable_ = false;
            } else if (Token == kwCONSTRAINT) {
                addingKeyToTable_ = true;
                ParseNamedConstraint(nullptr, name, tbl);
                addingKeyToTable_ = false;
            } else {
                if (Token == kwCOLUMN) NextToken();
                auto col = ParseColumn(tbl);
                if (!col) return;
                // ParseColumn can take the table's name from a known table only; the name from the
                // statement serves in both cases.
                col->TableName = name;
                std::string colName = col->Name;
                if (stmtErrors_ == 0 && Token == tkTerminator)
                    Record(TStatementType::Statement, colName, okColumn, saCreate, name);
                if (tbl) {
                    col->SeqNo = tbl->Fields.Count();
                    TFldData* c = tbl->Fields.Add(std::move(col));
                    if (c && c->TypeCode == dtDomain && Objs)
                        if (auto* dmn = Objs->FindDomain(c->DomainName)) AddDepend(c, dmn);
                }
                Expect(tkTerminator);
                break;
            }
        } else if (Token == kwALTER && NextWordIs("SQL")) {
            NextToken();
            // The step before has led from ALTER to SQL, where ParseSqlSecurity has to start.
            const TSqlSecurity sec = ParseSqlSecurity();
            if (stmtErrors_ > 0) return;
            if (tbl) tbl->SqlSecurity = sec;
            Record(TStatementType::Statement, name, okTable, saAlter);
        } else if (Token == kwDROP && NextWordIs("SQL")) {
            NextToken();
            NextToken();
            ExpectWord("SECURITY");
            NextToken();
            if (stmtErrors_ > 0) return;
            if (tbl) tbl->SqlSecurity = TSqlSecurity::None;
            Record(TStatementType::Statement, name, okTable, saAlter);
        } else if (Token == kwALTER) {
            NextToken();
            if (Token == kwCOLUMN) NextToken();
            // Taken as text whatever the kind of the token, so a column whose name reads as a
            // keyword is found too.
            std::string col(TokenText);
            NextToken();
            // tbl can only be set when Objs is, so Objs needs no test of its own here. The
            // branches below cover the changes that are kept in the column; for a column not
            // found, or a change such as a new type, the statement is passed over and recorded.
            TFldData* fld = tbl ? Objs->FindTableColumn(name, col) : nullptr;
            if (Token == kwCOMPUTED && fld && fld->IsComputed()) {
                // a new expression for a computed column
                NextToken();
                if (Token == kwBY) NextToken();
                const bool save = domainContext_;
                domainContext_ = false;
                ReadBody(fld);
                domainContext_ = save;
                if (Token != tkTerminator) SkipToTerminator();
            } else if (fld && fld->Identity() && Token == kwSET && NextWordIs("GENERATED")) {
                // SET GENERATED {ALWAYS | BY DEFAULT} [RESTART ... | SET INCREMENT ...]
                NextToken();
                NextToken();
                // BY DEFAULT switches the always flag off and ALWAYS switches it on. A RESTART or
                // SET INCREMENT behind it belongs to the same clause and goes to
                // ParseIdentityOptions.
                if (Token == kwBY) {
                    NextAndExpect(kwDEFAULT);
                    fld->SetIdentityAlways(false);
                } else {
                    ExpectWord("ALWAYS");
                    fld->SetIdentityAlways(true);
                }
                NextToken();
                ParseIdentityOptions(fld, true);
            } else if (fld && fld->Identity() && (IsWord("RESTART") || (Token == kwSET && NextWordIs("INCREMENT")))) {
                ParseIdentityOptions(fld, true);
            } else if (fld && !fld->Identity() && Token == kwDROP && NextWordIs("NOT")) {
                // DROP NOT NULL (the column's own; one from its domain stays)
                NextToken();
                NextAndExpect(kwNULL);
                NextToken();
                if (fld->TypeCode != dtDomain) fld->Nullable = true;
            } else if (fld && fld->Identity() && Token == kwDROP && NextWordIs("IDENTITY")) {
                // The column keeps its NOT NULL.
                NextToken();
                NextToken();
                fld->SetIdentity(false);
                fld->SetIdentityAlways(false);
                // Start and increment go back to 0 and 1, so nothing of the old identity stays in
                // the column.
                fld->SetIdentityStart(0);
                fld->SetIdentityIncrement(1);
            } else {
                SkipToTerminator();
            }
            // Words left over are passed over, so the branches above share one record: the
            // column's name, with the table as parent.
            if (Token != tkTerminator) SkipToTerminator();
            Record(TStatementType::Statement, col, okColumn, saAlter, name);
            break;
        } else if (tkIdent == Token && (IsWord("ENABLE") || IsWord("DISABLE"))) {
            // {ENABLE | DISABLE} PUBLICATION (Firebird 4)
            const bool enable = IsWord("ENABLE");
            NextToken();
            ExpectWord("PUBLICATION");
            NextToken();
            if (tbl && stmtErrors_ == 0) tbl->Published = enable;
            if (Token == tkTerminator) Record(TStatementType::Statement, name, okTable, saAlter);
        } else if (Token == kwDROP) {
            NextToken();
            // The drop is recorded with the table as parent; the table's columns and constraints
            // in the lists are not touched here.
            if (Token == kwCONSTRAINT) {
                NextToken();
                std::string c = ExpectName();
                NextToken();
                if (Token == tkTerminator) Record(TStatementType::Statement, c, okConstraint, saDrop, name);
            } else if (Token == tkIdent) {
                std::string c(TokenText);
                NextToken();
                if (Token == tkTerminator) Record(TStatementType::Statement, c, okColumn, saDrop, name);
            } else {
                Error("Unknown ALTER TABLE <table-name> DROP statement");
                return;
            }
        } else {
            Error("Unknown symbol");
            return;
        }
        if (Token == tkComma) NextToken();
    }
    EndStatement();
}

// ---- indices, domains and the other kinds --------------------------------------

// CREATE [UNIQUE] [ASC | DESC] INDEX name ON table {(col, ...) | COMPUTED [BY] (expr)}
void TIbParser::ParseCreateIndex() {
    auto idx = std::make_unique<TIdxData>(Objs);
    // ParseStatement enters on UNIQUE, ASCENDING, DESCENDING or INDEX alike, so the words before
    // INDEX are taken here, in this order and each at most once.
    if (Token == kwUNIQUE) {
        idx->Unique = true;
        NextToken();
    }
    if (Token == kwASCENDING)
        NextToken();
    else if (Token == kwDESCENDING) {
        idx->Descending = true;
        NextToken();
    }
    Expect(kwINDEX);
    NextToken();
    idx->Name = ExpectName();
    NextAndExpect(kwON);
    NextToken();
    idx->TableName = ExpectName();
    NextToken();
    if (stmtErrors_ > 0) return;
    if (Token == kwCOMPUTED) {
        NextToken();
        ReadBody(idx.get());  // from BY, or from "(" when BY is left out
    } else {
        ParseNameList(idx->Columns);
    }
    if (stmtErrors_ > 0) return;
    if (Logging()) DoLog("Index: " + CreateText(idx.get()));
    std::string name = idx->Name;
    if (Token == tkTerminator) Record(TStatementType::Statement, name, okIndex, saCreate);
    EndStatement();
    std::unique_ptr<TDbObj> obj(std::move(idx));
    AddObject(obj);
}

// ALTER INDEX name {ACTIVE | INACTIVE}
void TIbParser::ParseAlterIndex() {
    NextToken();
    std::string name = ExpectName();
    TIdxData* idx = Objs ? Objs->FindIndex(name) : nullptr;
    NextToken();
    if (Token == kwACTIVE || Token == kwINACTIVE) {
        // An index that is not known is passed over without an error; the state is still checked
        // for being ACTIVE or INACTIVE.
        if (idx) idx->Active = Token == kwACTIVE;
        NextToken();
    } else {
        Error("Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)");
        return;
    }
    if (idx && Logging()) DoLog("Alter index: " + CreateText(idx));
    EndStatement();
}

// CREATE DOMAIN name [AS] data type [options]
void TIbParser::ParseDomain() {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    auto dmn = std::make_unique<TDmnData>(Objs);
    dmn->Name = name;
    NextToken();
    if (Token == kwAS) NextToken();
    // On while the type and its options are read; ParseDataType switches it off for the length of
    // an expression. The domain passed as second argument makes ParseColumnOptions store CHECK as
    // text and drop the name of a constraint.
    domainContext_ = true;
    ParseDataType(dmn->Definition.get(), dmn.get());
    domainContext_ = false;
    if (Logging()) DoLog("Domain: " + name);
    if (Token == tkTerminator) Record(TStatementType::Statement, name, okDomain, saCreate);
    EndStatement();
    std::unique_ptr<TDbObj> obj(std::move(dmn));
    AddObject(obj);
}

// ALTER DOMAIN name ...: recorded, read up to the terminator
void TIbParser::ParseAlterDomain() {
    NextToken();
    // The domain's object stays as it was read before. A token that is no name gives an empty name
    // and no error of its own.
    std::string name = Token == tkIdent ? std::string(TokenText) : "";
    SkipToTerminator();
    Record(TStatementType::Statement, name, okDomain, saAlter);
    EndStatement();
}

bool TIbParser::ReadBigint(int64_t& value) {
    bool negative = false;
    if (Token == tkMinus || Token == tkPlus) {
        negative = Token == tkMinus;
        NextToken();
    }
    // tkFloat is let in because the test of the digits sorts out real fractions: 1.5 holds a point
    // and is refused, while a plain run of digits passes under either kind.
    if (Token != tkInteger && Token != tkFloat) {
        Expect(tkInteger);
        return false;
    }
    const std::string digits(StrValue);  // the number as written
    // The largest int64, 9223372036854775807, has 19 digits, and a number of 19 digits fits into
    // 64 unsigned bits. With this limit std::stoull cannot run out of range.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 19) {
        Error("Integer expected: " + digits);
        return false;
    }
    const uint64_t magnitude = std::stoull(digits);
    // The negative side reaches one further: -9223372036854775808 is allowed and
    // +9223372036854775808 is not.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (magnitude > limit) {
        Error("Integer out of range: " + digits);
        return false;
    }
    // Negated as unsigned, because the magnitude 9223372036854775808 has no signed form. The value
    // is written and the number stepped past on success alone, so after a failure the caller's
    // variable is as it was.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    NextToken();
    return true;
}

// ALTER {SEQUENCE | GENERATOR} name [RESTART [WITH n]] [INCREMENT [BY] n]:
// the increment is kept; Firebird 3 also keeps RESTART WITH n as the initial
// value (Firebird 4 only restarts there).
void TIbParser::ParseAlterSequence() {
    NextToken();
    const std::string name = ExpectName();
    if (name.empty()) return;
    NextToken();
    // Empty means not stated, which a plain 0 could not tell from RESTART WITH 0.
    std::optional<int64_t> restart, increment;
    while (stmtErrors_ == 0 && (IsWord("RESTART") || IsWord("INCREMENT"))) {
        const bool isRestart = IsWord("RESTART");
        NextToken();
        int64_t v = 0;
        if (isRestart) {
            // A bare RESTART carries no number. The token is already that of the next clause, so
            // the loop looks at it again.
            if (Token != kwWITH) continue;
            NextToken();
            if (ReadBigint(v)) restart = v;
        } else {
            if (Token == kwBY) NextToken();
            if (ReadBigint(v)) increment = v;
        }
    }
    if (stmtErrors_ > 0) return;
    if (Token != tkTerminator) SkipToTerminator();  // clauses of other versions
    Record(TStatementType::Statement, name, okGenerator, saAlter);
    EndStatement();
    // The sequence is changed after the whole statement has been read and recorded. Below
    // st_FireBird_3x neither value is kept, and a sequence that is not known is passed over.
    const int version = ServerOptions.SQLServerVersion;
    if (!Objs || version < st_FireBird_3x) return;
    if (TGnrData* g = Objs->FindGenerator(name)) {
        if (increment) g->Increment = *increment;
        if (restart && version < st_FireBird_4x) g->InitialValue = *restart;
    }
}

// [CREATE [OR ALTER]] EXCEPTION name 'message'
void TIbParser::ParseException(bool createOrAlter) {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    NextAndExpect(tkString);
    std::string message(StrValue);
    NextToken();
    if (Logging()) DoLog("Exception: " + name);
    if (Token == tkTerminator) Record(TStatementType::Statement, name, okException, createOrAlter ? saAlter : saCreate);
    EndStatement();
    // An exception already filed takes the new message and stays the same object, so pointers to
    // it remain good. If there is none, the method goes on and makes it, for ALTER as for CREATE
    // OR ALTER.
    if (createOrAlter && Objs)
        if (auto* e = Objs->FindException(name)) {
            e->Message = message;
            return;
        }
    auto exc = std::make_unique<TExcData>(Objs);
    exc->Name = name;
    exc->Message = message;
    std::unique_ptr<TDbObj> obj(std::move(exc));
    AddObject(obj);
}

// The object of CREATE OR ALTER or RECREATE: a procedure, trigger, view,
// exception or generator; false for any other word.
// PROCEDURE ... | TRIGGER ... | VIEW ... | EXCEPTION ... | GENERATOR ... | SEQUENCE ... | FUNCTION ... | PACKAGE ...
bool TIbParser::ParseReplaceable(bool recreate) {
    // Procedures, functions and triggers get two flags: the first has the known object looked up
    // and filled again, the second has the statement recorded as a creation. The verb matters to
    // sequences alone, where RECREATE and CREATE OR ALTER treat the old values differently.
    const TSequenceVerb verb = recreate ? TSequenceVerb::Recreate : TSequenceVerb::CreateOrAlter;
    switch (Token) {
        case kwPROCEDURE: ParseProcedure(true, true); return true;
        case kwFUNCTION: ParseFunction(true, true); return true;
        case kwTRIGGER: ParseTrigger(true, true); return true;
        case kwVIEW: ParseView(true); return true;
        case kwEXCEPTION: ParseException(true); return true;
        case kwGENERATOR: ParseGenerator(verb); return true;
        default:
            if (IsWord("PACKAGE")) {
                ParsePackage(true);
                return true;
            }
            if (!IsWord("SEQUENCE")) return false;
            ParseGenerator(verb);
            return true;
    }
}

// CREATE {GENERATOR | SEQUENCE} name [{START | RESTART | INCREMENT} [WITH | BY] [+ | -]n]...
// (a bare RESTART too). A sequence read before keeps its values under CREATE,
// is made anew under RECREATE and, under CREATE OR ALTER, takes the increment
// (and on Firebird 3 the start) as the server does.
void TIbParser::ParseGenerator(TSequenceVerb verb) {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    if (Logging()) DoLog("Generator: " + name);
    NextToken();
    // Empty unless stated. CREATE OR ALTER then leaves the old value alone, while RECREATE and a
    // new sequence take the default.
    std::optional<int64_t> start, increment;
    // START WITH n / INCREMENT [BY] n / RESTART [WITH n]
    while (stmtErrors_ == 0 && (IsWord("START") || IsWord("INCREMENT") || IsWord("RESTART"))) {
        const bool restart = IsWord("RESTART"), isIncrement = IsWord("INCREMENT");
        NextToken();
        // A bare RESTART has no number to read; the token is already that of the next clause.
        if (restart && Token != kwWITH) continue;
        if (Token == kwWITH || Token == kwBY) NextToken();
        int64_t v = 0;
        if (!ReadBigint(v)) break;
        (isIncrement ? increment : start) = v;
    }
    if (stmtErrors_ > 0) return;
    if (Token == tkTerminator) Record(TStatementType::Statement, name, okGenerator, saCreate);
    EndStatement();
    const int version = ServerOptions.SQLServerVersion;
    // Before Firebird 3 the numbers are read but not stored, and the object keeps the values it
    // was made with.
    const bool options = version >= st_FireBird_3x;
    if (Objs)
        if (TGnrData* old = Objs->FindGenerator(name)) {
            if (verb == TSequenceVerb::CreateOrAlter && options) {
                if (increment) old->Increment = *increment;
                if (start && version < st_FireBird_4x) old->InitialValue = *start;
            }
            if (verb != TSequenceVerb::Recreate) return;
            // Made anew here means the same object with fresh values, so pointers to it stay good.
            // RECREATE SEQUENCE S INCREMENT 5 gives the increment 5 and the version's default
            // start, whatever S had before.
            if (options) {
                old->InitialValue = start ? *start : TGnrData::DefaultInitialValue(version);
                old->Increment = increment ? *increment : 1;
            }
            return;
        }
    auto g = std::make_unique<TGnrData>(Objs);
    g->Name = name;
    if (options) {
        g->InitialValue = start ? *start : TGnrData::DefaultInitialValue(version);
        g->Increment = increment ? *increment : 1;
    }
    std::unique_ptr<TDbObj> obj(std::move(g));
    AddObject(obj);
}

// CREATE ROLE name [SET SYSTEM PRIVILEGES TO name, ...]
void TIbParser::ParseRole() {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    NextToken();
    // 0 stands for no system privileges, the same value ParseAlterRole stores for DROP SYSTEM
    // PRIVILEGES.
    uint64_t privileges = 0;
    if (TokenIs(kwSET, "SET")) {
        NextToken();
        privileges = ParseSystemPrivileges();
        if (stmtErrors_ > 0) return;
    }
    if (Token == tkTerminator) Record(TStatementType::Statement, name, okRole, saCreate);
    EndStatement();
    auto r = std::make_unique<TRolData>(Objs);
    r->Name = name;
    r->SystemPrivileges = privileges;
    std::unique_ptr<TDbObj> obj(std::move(r));
    AddObject(obj);
}

// ([name data type [options], ...])
void TIbParser::ParseParams(TPrcData* prc, TFieldList& list) {
    ExpectAndNext(tkLParen);
    // An empty pair of parentheses is allowed here, unlike in ParseNameList.
    if (Token == tkRParen) {
        NextToken();
        return;
    }
    while (Token != tkEOF && stmtErrors_ == 0) {
        // The procedure is passed as owner, so Parent and TableName of a parameter lead to it.
        // Parameters are read like columns, with defaults and NOT NULL.
        auto p = ParseColumn(prc);
        if (!p) return;
        p->SeqNo = list.Count();
        list.Add(std::move(p));
        if (Token != tkComma) break;
        NextToken();
    }
    ExpectAndNext(tkRParen);
}

// {CREATE | ALTER} PROCEDURE name [(params)] [RETURNS (params)] AS [declarations] BEGIN ... END
void TIbParser::ParseProcedure(bool alter, bool createOrAlter) {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    std::unique_ptr<TPrcData> fresh;
    // With alter a procedure already filed is filled again in place, so pointers to it stay good;
    // fresh stays empty and nothing is filed at the end. With plain CREATE, or when none is found,
    // fresh owns a new object until AddObject takes it, and prc merely points into it.
    TPrcData* prc = alter && Objs ? Objs->FindProcedure(name) : nullptr;
    TStatementAction action = alter && !createOrAlter ? saAlter : saCreate;
    if (!prc) {
        fresh = std::make_unique<TPrcData>(Objs);
        fresh->Name = name;
        prc = fresh.get();
    } else {
        prc->Source.clear();
    }
    if (Logging()) DoLog("Procedure: " + name);
    // A reused procedure has to lose its old parameters, or the new ones would be added behind
    // them.
    prc->InputParams.Clear();
    prc->OutputParams.Clear();
    NextToken();
    if (Token == tkLParen) ParseParams(prc, prc->InputParams);
    if (Token == kwRETURNS) {
        NextToken();
        ParseParams(prc, prc->OutputParams);
    }
    prc->SqlSecurity = ParseSqlSecurity();
    if (Token == kwEXTERNAL) {
        // Source then holds the text made from entry point, engine and body. No PSQL body was read
        // whose END could close the statement, so EndStatement insists on the terminator.
        prc->Source = ParseExternalRoutine();
        if (stmtErrors_ > 0) return;
        if (Token == tkTerminator) Record(TStatementType::Procedure, name, okProcedure, action);
        EndStatement();
    } else {
        Expect(kwAS);
        if (stmtErrors_ > 0) return;
        // AS is still the current token, as Expect does not step past it; ReadBody starts the text
        // right behind the word.
        ReadBody(prc);
        if (stmtErrors_ == 0 && Token == tkTerminator) Record(TStatementType::Procedure, name, okProcedure, action);
        EndBodyStatement();
    }
    if (fresh) {
        std::unique_ptr<TDbObj> obj(std::move(fresh));
        AddObject(obj);
    }
}

// [CREATE [OR ALTER] | RECREATE | ALTER] PACKAGE [BODY] name AS <text>: the
// header or the body of a package; the current token is PACKAGE.
void TIbParser::ParsePackage(bool replace) {
    NextToken();
    const bool body = IsWord("BODY");
    if (body) NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    NextToken();
    // SQL SECURITY belongs to the header. For a body nothing is read here, and the value stored
    // with the header is left alone below.
    const TSqlSecurity security = body ? TSqlSecurity::None : ParseSqlSecurity();
    Expect(kwAS);
    if (stmtErrors_ > 0) return;
    if (Logging()) DoLog(std::string(body ? "Package body: " : "Package: ") + name);
    std::unique_ptr<TPkgData> fresh;
    // Looked up for CREATE as well as ALTER: header and body are two statements about one package,
    // and the second has to find what the first filed. If the body comes first, it makes the
    // package, and the header fills in its part later.
    TPkgData* pkg = Objs ? Objs->FindPackage(name) : nullptr;
    if (!pkg) {
        fresh = std::make_unique<TPkgData>(Objs);
        fresh->Name = name;
        pkg = fresh.get();
    }
    std::string text = ReadPackageText(pkg, body);
    if (body) {
        pkg->BodySource = text;
    } else {
        pkg->Source = text;
        pkg->SqlSecurity = security;
    }
    if (stmtErrors_ == 0 && Token == tkTerminator)
        Record(TStatementType::Procedure, name, okPackage, replace ? saAlter : saCreate);
    EndBodyStatement();
    if (fresh) {
        std::unique_ptr<TDbObj> obj(std::move(fresh));
        AddObject(obj);
    }
}

std::string TIbParser::ReadPackageText(TPkgData* pkg, bool body) {
    (void)pkg;
    (void)body;
    NextToken();  // past AS
    // The text is kept unparsed, from the token after AS up to the terminator, which stays current
    // for the caller.
    const int32_t start = TokenStart;
    while (Token != tkEOF && Token != tkTerminator) NextToken();
    return Trim(ReadText(start, TokenStart - start));
}

// ParseTrigger uses the code in two sums, for the bits in Events and for TriggerType, so the
// numbers must not be changed. 0 says that the token is no event, which the caller reports.
uint8_t TIbParser::TriggerEvent() {
    switch (Token) {
        case kwINSERT: return 1;
        case kwUPDATE: return 2;
        case kwDELETE: return 3;
        default: return 0;
    }
}

// ANY DDL STATEMENT | {CREATE | ALTER | DROP} object [OR ...]
int64_t TIbParser::ParseDDLTriggerEvents() {
    // Empty for a token that is no word, so punctuation inside an event name leads to an unknown
    // event and not to a false match.
    auto word = [this] { return IsWordKind(Token) ? UpperCase(std::string(TokenText)) : std::string(); };
    if (Token == kwANY) {
        NextToken();
        if (word() != "DDL") {
            Error("Missing: DDL STATEMENT");
            return 0;
        }
        NextToken();
        if (word() != "STATEMENT") {
            Error("Missing: DDL STATEMENT");
            return 0;
        }
        NextToken();
        return TTrgData::kAnyDDLTriggerType;
    }
    // Starts from the mark of a DDL trigger, to which one bit is added for each event. 0 tells
    // ParseTrigger that an error occurred, so it is returned even when some events were read.
    int64_t type = TTrgData::kDDLTriggerType;
    while (stmtErrors_ == 0) {
        // An event is looked up by its words joined with blanks, such as CREATE TABLE. CREATE
        // PACKAGE needs a look at one more word, because CREATE PACKAGE BODY is an event of its
        // own.
        std::string statement = word();
        NextToken();
        statement += " " + word();
        NextToken();
        // Two-word objects: CHARACTER SET, PACKAGE BODY.
        if ((statement == "ALTER CHARACTER" && Token == kwSET) ||
            ((statement == "CREATE PACKAGE" || statement == "DROP PACKAGE") && word() == "BODY")) {
            statement += " " + word();
            NextToken();
        }
        const int bit = TTrgData::DDLEventBit(statement);
        if (!bit) {
            Error("Unknown DDL trigger event: " + statement);
            return 0;
        }
        // DDLEventBit answers 0 for an unknown event, so bit 0 is not used by events here;
        // ParseTrigger puts the mark for AFTER there.
        type |= int64_t{1} << bit;
        if (Token != kwOR) break;
        NextToken();
    }
    return stmtErrors_ == 0 ? type : 0;
}

// {CREATE | ALTER} TRIGGER name [FOR table] [ACTIVE | INACTIVE] {BEFORE | AFTER | ON} events [POSITION n] AS body
void TIbParser::ParseTrigger(bool alter, bool createOrAlter) {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    std::unique_ptr<TTrgData> fresh;
    // As in ParseProcedure, alter fills a known trigger again. What ALTER TRIGGER does not state
    // keeps its old value, and that is why the timing and the body are demanded below only without
    // alter.
    TTrgData* trg = alter && Objs ? Objs->FindTrigger(name) : nullptr;
    TStatementAction action = alter && !createOrAlter ? saAlter : saCreate;
    if (!trg) {
        fresh = std::make_unique<TTrgData>(Objs);
        fresh->Name = name;
        trg = fresh.get();
    }
    if (Logging()) DoLog("Trigger: " + name);
    NextToken();
    // Stores the name and links the trigger to the table or view, tables being tried first. A name
    // that is not known is stored without a link. It serves both places where the relation can
    // stand, FOR name and the later ON name.
    auto setRelation = [&](const std::string& rel) {
        trg->SetRelationName(rel);
        if (Objs) {
            TDbObj* r = Objs->FindTable(rel);
            if (!r) r = Objs->FindView(rel);
            if (r) AddDepend(trg, r);
        }
    };
    if (Token == kwFOR) {
        NextToken();
        setRelation(ExpectName());
        NextToken();
    }
    if (Token == kwACTIVE || Token == kwINACTIVE) {
        trg->Active = Token == kwACTIVE;
        NextToken();
    }
    if (Token == kwBEFORE || Token == kwAFTER) {
        uint8_t moment = Token == kwBEFORE ? 1 : 2;
        trg->Moment = moment;
        trg->Events = 0;
        int type = moment == 1 ? 0 : 1;
        int i = 0;
        NextToken();
        if (Token == kwANY || Token == kwCREATE || Token == kwALTER || Token == kwDROP) {
            const int64_t events = ParseDDLTriggerEvents();
            if (!events) return;
            trg->Events = 0;
            // Bit 0 tells AFTER (1) from BEFORE (0); the events occupy higher bits.
            trg->TriggerType = events | (moment == 2 ? 1 : 0);
        }
        // A DDL trigger has its complete type by now, so the loop for table events is not entered.
        while (stmtErrors_ == 0 && !trg->IsDDLTrigger()) {
            uint8_t code = TriggerEvent();
            if (!code) {
                Error("Missing: INSERT / UPDATE / DELETE");
                return;
            }
            // INSERT sets 2, UPDATE 4 and DELETE 8, so the order of the events does not matter
            // here, unlike in TriggerType.
            trg->Events |= static_cast<uint8_t>(2 << (code - 1));
            // The type packs up to three event codes of two bits each, from bit 1 on, over a low
            // bit for AFTER; 1 is taken off at the end. BEFORE INSERT gives 0 + 1*2 - 1 = 1, AFTER
            // INSERT 1 + 1*2 - 1 = 2, and BEFORE INSERT OR UPDATE 0 + 1*2 + 2*8 - 1 = 17. An event
            // past the third is not added.
            if (i < 3) type += code * (1 << (2 * i + 1));
            ++i;
            NextToken();
            if (Token != kwOR) break;
            NextToken();
        }
        if (!trg->IsDDLTrigger()) trg->TriggerType = type - 1;
    } else if (Token == kwON) {
        // database triggers: ON CONNECT / DISCONNECT / TRANSACTION START, COMMIT, ROLLBACK
        NextToken();
        // Database triggers count from 8192: CONNECT is 8192, DISCONNECT 8193, and with
        // TRANSACTION in front START is 8194, COMMIT 8195 and ROLLBACK 8196. They have no
        // relation.
        int type = 8192;
        if (IsWord("CONNECT"))
            type = 8192;
        else if (IsWord("DISCONNECT"))
            type = 8193;
        else if (IsWord("TRANSACTION")) {
            NextToken();
            if (IsWord("START"))
                type = 8194;
            else if (Token == kwCOMMIT)
                type = 8195;
            else if (UpperCase(std::string(TokenText)) == "ROLLBACK")
                type = 8196;
            else
                Error("Missing: START / COMMIT / ROLLBACK");
        } else
            Error("Missing: BEFORE / AFTER");
        if (stmtErrors_ > 0) return;
        trg->TriggerType = type;
        NextToken();
    } else if (!alter) {
        Error("Missing: BEFORE / AFTER");
        return;
    }
    if (Token == kwPOSITION) {
        NextAndExpect(tkInteger);
        trg->Position = IntValue;
        NextToken();
    }
    // The relation may stand here instead of behind FOR. The test for an empty name keeps this
    // place from replacing one that is already set.
    if (Token == kwON && trg->RelationName.empty()) {  // SQL-2003 form: ... ON table
        NextToken();
        setRelation(ExpectName());
        NextToken();
    }
    // ALTER TRIGGER keeps the SQL SECURITY it does not state; DROP SQL SECURITY clears it
    if (IsWord("SQL")) {
        trg->SqlSecurity = ParseSqlSecurity();
    } else if (alter && Token == kwDROP && NextWordIs("SQL")) {
        NextToken();
        NextToken();
        ExpectWord("SECURITY");
        NextToken();
        trg->SqlSecurity = TSqlSecurity::None;
    }
    if (stmtErrors_ > 0) return;
    // Remembered for the end of the statement: an external routine needs its terminator, while a
    // PSQL body may also end at its last END.
    const bool external = Token == kwEXTERNAL;
    if (external) {
        trg->Source = ParseExternalRoutine();
        if (stmtErrors_ > 0) return;
    } else if (Token == kwAS) {
        // AS stays part of a trigger's Source; SkipsBeforeBody sees to that. ALTER TRIGGER T
        // INACTIVE has neither AS nor a body, so this is not reached and the old source stays.
        ReadBody(trg);
    } else if (!alter) {
        Expect(kwAS);
        return;
    }
    if (stmtErrors_ == 0 && Token == tkTerminator) Record(TStatementType::Trigger, name, okTrigger, action);
    if (external)
        EndStatement();
    else
        EndBodyStatement();
    if (fresh) {
        std::unique_ptr<TDbObj> obj(std::move(fresh));
        AddObject(obj);
    }
}

// Entered on EXTERNAL and left on the first token after the clause; the AS part with the body is
// optional. After an error the text is empty, and the callers return before they record anything.
std::string TIbParser::ParseExternalRoutine() {
    NextToken();
    ExpectWord("NAME");
    NextAndExpect(tkString);
    const std::string entry(StrValue);
    NextToken();
    ExpectWord("ENGINE");
    NextToken();
    const std::string engine = ExpectName();
    NextToken();
    std::string body;
    if (Token == kwAS) {
        NextAndExpect(tkString);
        body = std::string(StrValue);
        NextToken();
    }
    return stmtErrors_ > 0 ? std::string() : ExternalRoutineText(entry, engine, body);
}

// CREATE COLLATION name FOR charset FROM {base | EXTERNAL ('name')}
//   [NO PAD | PAD SPACE] [CASE [IN]SENSITIVE] [ACCENT [IN]SENSITIVE] ['specific']
// The collation is kept as the server files it: FROM base starts from the
// base's attributes, FROM EXTERNAL from none; each clause sets or clears one.
void TIbParser::ParseCollation() {
    // Compares words by their text whatever their kind, as in ParseAlterDatabase. Strings are left
    // out because a string is a clause of its own here.
    auto word = [this](const char* w) { return Token != tkString && SameText(TokenText, w); };
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    if (Logging()) DoLog("Collation: " + name);
    auto c = std::make_unique<TCllData>(Objs);
    c->Name = name;
    NextAndExpect(kwFOR);
    NextToken();
    c->CharSet = UpperCase(ExpectName());
    NextAndExpect(kwFROM);
    NextToken();
    if (Token == kwEXTERNAL) {
        NextAndExpect(tkLParen);
        NextAndExpect(tkString);
        c->BaseCollation = std::string(StrValue);
        NextAndExpect(tkRParen);
        c->Attributes = 0;
    } else {
        const std::string from = ExpectName();
        // A collation built on one from the script takes over that one's base and attributes, so
        // BaseCollation is the base behind it and not the name given in FROM. A name that is not
        // found goes to SystemBase, together with the three fields to fill.
        if (TCllData* user = Objs ? Objs->FindCollation(from) : nullptr) {
            c->BaseCollation = user->BaseCollation;
            c->Attributes = user->Attributes;
            c->SpecificAttributes = user->SpecificAttributes;
        } else {
            TCllData::SystemBase(from, c->BaseCollation, c->Attributes, c->SpecificAttributes);
        }
    }
    NextToken();
    while (stmtErrors_ == 0 && Token != tkTerminator && Token != tkEOF) {
        // A clause yields one attribute bit and whether to set or clear it: NO PAD clears
        // kPadSpace, CASE INSENSITIVE sets kCaseInsensitive. A string leaves the bit at 0, so the
        // common step below then changes no attribute.
        int32_t bit = 0;
        bool set = true;
        if (word("NO")) {
            NextToken();
            ExpectWord("PAD");
            bit = TCllData::kPadSpace;
            set = false;
        } else if (word("PAD")) {
            NextToken();
            ExpectWord("SPACE");
            bit = TCllData::kPadSpace;
        } else if (word("CASE") || word("ACCENT")) {
            bit = word("CASE") ? TCllData::kCaseInsensitive : TCllData::kAccentInsensitive;
            NextToken();
            if (word("INSENSITIVE"))
                set = true;
            else if (word("SENSITIVE"))
                set = false;
            else
                Error("Must be: SENSITIVE / INSENSITIVE");
        } else if (Token == tkString) {
            c->SpecificAttributes = TCllData::CleanSpecificAttributes(std::string(StrValue), c->SpecificAttributes);
        } else {
            Error("Unknown collation attribute.");
        }
        if (stmtErrors_ > 0) return;
        c->Attributes = set ? (c->Attributes | bit) : (c->Attributes & ~bit);
        NextToken();
    }
    if (stmtErrors_ > 0) return;
    Record(TStatementType::Statement, name, okNone, saCreate);
    EndStatement();
    std::unique_ptr<TDbObj> obj(std::move(c));
    AddObject(obj);
}

// CREATE VIEW name [(cols)] AS select [WITH CHECK OPTION]
void TIbParser::ParseView(bool createOrAlter) {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    std::unique_ptr<TViwData> fresh;
    // ALTER VIEW and RECREATE VIEW pass true as well. The recorded action does not follow the verb
    // but what was found: a view made here counts as created, one filled again as altered.
    TViwData* viw = createOrAlter && Objs ? Objs->FindView(name) : nullptr;
    if (!viw) {
        fresh = std::make_unique<TViwData>(Objs);
        fresh->Name = name;
        viw = fresh.get();
    }
    // A known view loses its old column list; if the statement gives none, the list stays empty
    // here.
    viw->Columns.Clear();
    NextToken();
    if (Token == tkLParen) {
        TStringList names;
        ParseNameList(names);
        // A column of the list is just a name, numbered from 0 and tied to the view; no type is
        // worked out here.
        for (const auto& n : names) {
            auto c = std::make_unique<TFldData>(Objs);
            c->Name = n;
            c->TableName = name;
            c->Parent = viw;
            c->SeqNo = viw->Columns.Count();
            viw->Columns.Add(std::move(c));
        }
    }
    Expect(kwAS);
    if (stmtErrors_ > 0) return;
    if (Logging()) DoLog("View: " + name);
    // Skips AS and takes the query as written up to the terminator, a closing WITH CHECK OPTION
    // included.
    ReadBody(viw);
    if (stmtErrors_ == 0 && Token == tkTerminator)
        Record(TStatementType::Statement, name, okView, fresh ? saCreate : saAlter);
    EndStatement();
    if (fresh) {
        std::unique_ptr<TDbObj> obj(std::move(fresh));
        AddObject(obj);
    }
}

// CREATE | ALTER | CREATE OR ALTER | RECREATE FUNCTION name [(params)]
// RETURNS type [DETERMINISTIC] {AS body | EXTERNAL NAME '...' ENGINE e [AS '...']}
void TIbParser::ParseFunction(bool alter, bool createOrAlter) {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    std::unique_ptr<TUdfData> fresh;
    TUdfData* fn = alter && Objs ? Objs->FindFunction(name) : nullptr;
    const TStatementAction action = alter && !createOrAlter ? saAlter : saCreate;
    if (!fn) {
        fresh = std::make_unique<TUdfData>(Objs);
        fresh->Name = name;
        fn = fresh.get();
    }
    if (Logging()) DoLog("Function: " + name);
    // A known function may change from one form to the other, so what the old definition filled in
    // is emptied first; otherwise an engine function could keep the source of a PSQL one.
    fn->Params.Clear();
    fn->Source.clear();
    fn->EntryPoint.clear();
    fn->ModuleName.clear();
    fn->EngineName.clear();
    fn->FreeIt = false;
    fn->Deterministic = false;
    // A new field and not a cleared one, so nothing of the old return type remains. It gets the
    // function as parent, like the parameters.
    fn->Returns = std::make_unique<TFldData>(Objs);
    fn->Returns->Parent = fn;
    fn->Returns->TableName = name;
    NextToken();
    if (Token == tkLParen) {
        NextToken();
        while (Token != tkRParen && Token != tkEOF && stmtErrors_ == 0) {
            auto p = ParseColumn(fn);
            if (!p) return;
            p->SeqNo = fn->Params.Count();
            fn->Params.Add(std::move(p));
            if (Token != tkComma) break;
            NextToken();
        }
        ExpectAndNext(tkRParen);
    }
    Expect(kwRETURNS);
    NextToken();
    if (stmtErrors_ > 0) return;
    // ParseColumnOptions raises this flag when it meets NOT DETERMINISTIC behind the return type.
    // It is cleared before the type is read and again after use, so it speaks for this function
    // alone.
    notDeterministic_ = false;
    ParseDataType(fn->Returns.get(), nullptr);
    if (Token == kwNOT) {  // after a type that takes no options
        NextToken();
        ExpectWord("DETERMINISTIC");
        notDeterministic_ = true;
        NextToken();
    }
    // Asked only when no NOT came before. In both other cases, NOT DETERMINISTIC and no clause at
    // all, Deterministic stays false as set above.
    if (!notDeterministic_ && IsWord("DETERMINISTIC")) {
        fn->Deterministic = true;
        NextToken();
    }
    notDeterministic_ = false;
    fn->SqlSecurity = ParseSqlSecurity();
    // The entry point and the engine go into fields of their own, and not into one text as
    // ParseExternalRoutine makes for procedures and triggers.
    if (Token == kwEXTERNAL) {
        fn->Form = TUdfForm::Engine;
        NextToken();
        ExpectWord("NAME");
        NextAndExpect(tkString);
        fn->EntryPoint = StrValue;
        NextToken();
        ExpectWord("ENGINE");
        NextToken();
        fn->EngineName = ExpectName();
        NextToken();
        if (Token == kwAS) {
            NextAndExpect(tkString);
            fn->Source = StrValue;
            NextToken();
        }
        if (stmtErrors_ > 0) return;
        if (Token == tkTerminator) Record(TStatementType::Statement, name, okFunction, action);
        EndStatement();
    } else {
        fn->Form = TUdfForm::Psql;
        Expect(kwAS);
        if (stmtErrors_ > 0) return;
        ReadBody(fn);
        if (stmtErrors_ == 0 && Token == tkTerminator) Record(TStatementType::Procedure, name, okFunction, action);
        EndBodyStatement();
    }
    if (fresh) {
        std::unique_ptr<TDbObj> obj(std::move(fresh));
        AddObject(obj);
    }
}

// DECLARE EXTERNAL FUNCTION name [params] RETURNS {type [BY VALUE] | PARAMETER n} [FREE_IT] ENTRY_POINT 'e' MODULE_NAME 'm'
void TIbParser::ParseExternalFunction() {
    NextToken();
    std::string name = ExpectName();
    if (name.empty()) return;
    auto udf = std::make_unique<TUdfData>(Objs);
    udf->Name = name;
    NextToken();
    // Parameters are types without names or parentheses, so the list ends at the first token that
    // starts no type, in a correct statement RETURNS. ParseDataType also takes the options behind
    // a type, such as BY DESCRIPTOR.
    while (IsDataTypeStart() && stmtErrors_ == 0) {
        auto p = std::make_unique<TFldData>(Objs);
        p->Parent = udf.get();
        p->TableName = name;
        ParseDataType(p.get(), nullptr);
        p->SeqNo = udf->Params.Count();
        udf->Params.Add(std::move(p));
        if (Token == tkComma) NextToken();
    }
    Expect(kwRETURNS);
    NextToken();
    // The return field exists from the start and just needs its owner.
    udf->Returns->Parent = udf.get();
    udf->Returns->TableName = name;
    if (Token == kwPARAMETER) {
        NextAndExpect(tkInteger);
        // RETURNS PARAMETER n hands back one of the parameters, so its number is stored and there
        // is no type to read.
        udf->Returns->SetReturnParameter(IntValue);
        NextToken();
    } else {
        ParseDataType(udf->Returns.get(), nullptr);
    }
    if (TokenIs(kwFREE_IT, "FREE_IT")) {
        udf->FreeIt = true;
        NextToken();
    }
    // ENTRY_POINT and MODULE_NAME have to come in this order. An error up to here returns before
    // the function is recorded or filed.
    Expect(kwENTRY_POINT);
    NextAndExpect(tkString);
    udf->EntryPoint = StrValue;
    NextAndExpect(kwMODULE_NAME);
    NextAndExpect(tkString);
    udf->ModuleName = StrValue;
    NextToken();
    if (stmtErrors_ > 0) return;
    if (Logging()) DoLog("External function: " + name);
    if (Token == tkTerminator) Record(TStatementType::Statement, name, okFunction, saCreate);
    EndStatement();
    std::unique_ptr<TDbObj> obj(std::move(udf));
    AddObject(obj);
}

// ---- grants ---------------------------------------------------------------------

// GRANT privileges ON [kind] object TO grantee, ... [WITH GRANT OPTION] | GRANT role, ... TO user, ... [WITH ADMIN OPTION]
void TIbParser::ParseGrant() {
    // Gathers the privileges and the object from the head of the statement. It is copied for each
    // grantee later and not filed itself.
    auto gnt = std::make_unique<TGntData>(Objs);
    // UPDATE and REFERENCES with a column list, each with its own columns.
    std::vector<std::pair<TGrantPrivilege, TStringList>> columnPrivs;
    NextToken();
    // GRANT DEFAULT role TO user: the grantee's default role (Firebird 4)
    const bool defaultRole = Token == kwDEFAULT;
    if (defaultRole) NextToken();
    // The head forms of Firebird 3 are tried first. Read means that gnt is filled, with the token
    // at TO unless an error was counted; Skipped means that the whole statement has been consumed;
    // None means that nothing was read, so the older forms below apply.
    const TFb3GrantHead fb3 = defaultRole ? TFb3GrantHead::None : ParseFb3GrantHead(*gnt);
    if (fb3 == TFb3GrantHead::Skipped) return;
    if (fb3 == TFb3GrantHead::Read) {
        // USAGE ON ..., CREATE TABLE ..., ALTER ANY ..., DROP ANY ...: at TO
    } else if (!defaultRole && IsPrivilege()) {
        while (stmtErrors_ == 0) {
            switch (Token) {
                case kwALL:
                    // ALL is spelled out as five privileges; EXECUTE is not among them.
                    gnt->Include(gpInsert);
                    gnt->Include(gpUpdate);
                    gnt->Include(gpDelete);
                    gnt->Include(gpSelect);
                    gnt->Include(gpReferences);
                    NextToken();
                    if (Token == kwPRIVILEGES) NextToken();
                    break;
                case kwDELETE:
                    gnt->Include(gpDelete);
                    NextToken();
                    break;
                case kwEXECUTE:
                    gnt->Include(gpExecute);
                    NextToken();
                    break;
                case kwINSERT:
                    gnt->Include(gpInsert);
                    NextToken();
                    break;
                case kwSELECT:
                    gnt->Include(gpSelect);
                    NextToken();
                    break;
                case kwREFERENCES:
                case kwUPDATE: {
                    // Saved before the token moves on. With a column list the privilege goes to
                    // columnPrivs and not to the object as a whole: GRANT SELECT, UPDATE (A) ON T
                    // gives SELECT on T and UPDATE on its column A.
                    const TGrantPrivilege p = Token == kwUPDATE ? gpUpdate : gpReferences;
                    NextToken();
                    if (Token == tkLParen) {
                        TStringList cols;
                        ParseNameList(cols);
                        columnPrivs.emplace_back(p, std::move(cols));
                    } else {
                        gnt->Include(p);
                    }
                    break;
                }
                default: Error("Missing: privilege (" + GetTokenName(Token) + ")"); return;
            }
            if (Token != tkComma) break;
            NextToken();
        }
        Expect(kwON);
        NextToken();
        // -2 says that no kind word was found. The current token is then the object's name already
        // and must not be skipped.
        int kind = -2;
        switch (Token) {
            case kwPROCEDURE: kind = gtProcedure; break;
            case kwTABLE: kind = gtTable; break;
            case kwTRIGGER: kind = gtTrigger; break;
            case kwVIEW: kind = gtView; break;
            default: kind = GrantObjectKind(); break;
        }
        if (kind != -2) NextToken();
        gnt->ObjectName = ExpectName();
        // ON name without a kind word names a table or a view, known here or not.
        if (kind == -2) kind = Objs && Objs->FindView(gnt->ObjectName) ? gtView : gtTable;
        gnt->ObjectType = kind;
        NextToken();
    } else {
        // Without a privilege word the name is a role, given to the grantees behind TO. Such a
        // grant has no bits in Privileges.
        gnt->ObjectName = ExpectName();
        gnt->ObjectType = gtRole;
        NextToken();
    }
    if (stmtErrors_ > 0) return;
    Expect(kwTO);
    NextToken();
    // One grant per grantee of the list.
    std::vector<std::unique_ptr<TGntData>> grants;
    while (stmtErrors_ == 0) {
        auto g = std::make_unique<TGntData>(Objs);
        g->Privileges = gnt->Privileges;
        g->ObjectName = gnt->ObjectName;
        g->ObjectType = gnt->ObjectType;
        g->FieldNames = gnt->FieldNames;
        g->DefaultRole = defaultRole;
        // -1 says that no kind word stands before the grantee. GrantKind is set here just for
        // users and for objects; for a role or a bare name it stays as made, and FinishParse
        // decides once the roles and objects are all read.
        int gkind = -1;
        switch (Token) {
            case kwPROCEDURE: gkind = gtProcedure; break;
            case kwTRIGGER: gkind = gtTrigger; break;
            case kwUSER: gkind = gtUser; break;
            case kwVIEW: gkind = gtView; break;
            case kwROLE: gkind = gtRole; break;
            case kwFUNCTION: gkind = gtFunction; break;
            default:
                if (IsWord("ROLE"))
                    gkind = gtRole;
                else if (IsWord("PACKAGE"))
                    gkind = gtPackage;
                break;
        }
        if (gkind != -1) NextToken();
        // a double-quoted grantee ("PUBLIC") names it in any dialect
        g->Grantee = Token == tkString && QuoteChar == '"' && !StrValue.empty() ? StrValue : ExpectName();
        if (gkind == gtProcedure || gkind == gtTrigger || gkind == gtView || gkind == gtFunction || gkind == gtPackage)
            g->GrantKind = coObjGrant;
        else if (gkind == gtUser)
            g->GrantKind = coUserGrant;
        // A bare name counts as a role if a role of that name is known by now, and otherwise as a
        // user.
        if (gkind == -1) gkind = Objs && Objs->FindRole(g->Grantee) ? gtRole : gtUser;
        g->GranteeType = gkind;
        grants.push_back(std::move(g));
        NextToken();
        if (Token != tkComma) break;
        NextToken();
    }
    // Common to the whole list of grantees. GRANT OPTION and ADMIN OPTION both give 1.
    int option = 0;
    if (Token == kwWITH) {
        NextToken();
        if (Token == kwGRANT || TokenIs(kwADMIN, "ADMIN"))
            option = 1;
        else {
            Error("Must be: with GRANT/ADMIN option");
            return;
        }
        NextAndExpect(kwOPTION);
        NextToken();
    }
    if (IsWord("GRANTED")) {  // GRANTED BY user
        // The grantor's name is read over and not kept.
        NextToken();
        if (Token == kwBY) NextToken();
        NextToken();
    }
    if (stmtErrors_ > 0) return;
    EndStatement();
    // Column privileges (UPDATE, REFERENCES with a column list) stand apart
    // from the privileges on the whole object and from each other, as the
    // server files them.
    if (!columnPrivs.empty()) {
        // Fixed before the loop, since the column grants go into the same vector and must not be
        // visited themselves. g refers to the grant object and not to its slot in the vector, so
        // it stays valid when push_back makes the vector grow.
        const size_t n = grants.size();
        for (size_t i = 0; i < n; ++i) {
            TGntData& g = *grants[i];
            for (const auto& [priv, cols] : columnPrivs) {
                auto c = std::make_unique<TGntData>(Objs);
                c->Include(priv);
                c->ObjectName = g.ObjectName;
                c->ObjectType = g.ObjectType;
                c->FieldNames = cols;
                c->Grantee = g.Grantee;
                c->GranteeType = g.GranteeType;
                c->GrantKind = g.GrantKind;
                grants.push_back(std::move(c));
            }
        }
        // With column privileges alone, as in GRANT UPDATE (A) ON T, the grant on the whole object
        // has no privilege left and is dropped. This stands inside the branch because a role grant
        // has no privilege bits either and has to stay.
        grants.erase(std::remove_if(grants.begin(), grants.end(),
                                    [](const std::unique_ptr<TGntData>& g) { return g->Privileges == 0; }),
                     grants.end());
    }
    for (auto& g : grants) {
        g->GrantOption = option;
        // The log text is made first, because the next line gives the grant away.
        if (Logging()) DoLog("Grant: " + CreateText(g.get()));
        if (Objs) Objs->AddGrant(std::move(g));
    }
}

// The kind word after ON that only Firebird 3 knows (FUNCTION, PACKAGE,
// SEQUENCE or GENERATOR, EXCEPTION) as its object type; -2 for none.
int32_t TIbParser::GrantObjectKind() const {
    // Looks at the current token without moving it; the callers step past the word themselves.
    if (Token == kwFUNCTION) return gtFunction;
    if (Token == kwGENERATOR || IsWord("SEQUENCE")) return gtGenerator;
    if (Token == kwEXCEPTION) return gtException;
    if (IsWord("PACKAGE")) return gtPackage;
    return -2;
}

// USAGE ON SEQUENCE|GENERATOR|EXCEPTION name, and the DDL privileges
// (CREATE <class>, ALTER ANY <class>, DROP ANY <class>, ALTER DATABASE,
// DROP DATABASE): read up to TO. CREATE DATABASE lives in the server's
// security database, not in the schema: the statement is passed over.
// USAGE ON kind name | {CREATE | ALTER ANY | DROP ANY} kind, read up to TO
TIbParser::TFb3GrantHead TIbParser::ParseFb3GrantHead(TGntData& gnt) {
    if (IsWord("USAGE")) {
        NextToken();
        if (Token != kwON) {  // a role named USAGE
            gnt.ObjectName = "USAGE";
            gnt.ObjectType = gtRole;
            return TFb3GrantHead::Read;
        }
        gnt.Include(gpUsage);
        NextToken();
        const int32_t kind = GrantObjectKind();
        // GrantObjectKind also knows functions and packages, to which USAGE does not apply, so its
        // answer is narrowed here.
        if (kind != gtGenerator && kind != gtException) {
            Error("Missing: SEQUENCE, GENERATOR or EXCEPTION (" + GetTokenName(Token) + ")");
            return TFb3GrantHead::Read;
        }
        NextToken();
        gnt.ObjectName = ExpectName();
        gnt.ObjectType = kind;
        NextToken();
        return TFb3GrantHead::Read;
    }
    TGrantPrivilege priv;
    switch (Token) {
        case kwCREATE: priv = gpCreate; break;
        case kwALTER: priv = gpAlter; break;
        case kwDROP: priv = gpDrop; break;
        // Nothing has been read up to here, so ParseGrant can go on with the older forms from the
        // same token.
        default: return TFb3GrantHead::None;
    }
    NextToken();
    // Stays -1 unless a class word matches. The code is the key for DdlGrantClassOf, and the grant
    // takes its object name and type from the entry found.
    int32_t code = -1;
    if (Token == kwDATABASE && priv == gpCreate) {
        if (Logging()) DoLog("Grant passed over: GRANT CREATE DATABASE");
        SkipToTerminator();
        EndStatement();
        return TFb3GrantHead::Skipped;
    }
    if (Token == kwDATABASE) {
        code = 20;
    } else {
        // CREATE names the class directly, while ALTER and DROP need ANY before it. DATABASE has
        // been dealt with above and takes no ANY.
        if (priv != gpCreate) {
            if (Token != kwANY) {
                Error("Missing: ANY (" + GetTokenName(Token) + ")");
                return TFb3GrantHead::Read;
            }
            NextToken();
        }
        switch (Token) {
            case kwTABLE: code = 21; break;
            case kwVIEW: code = 22; break;
            case kwPROCEDURE: code = 23; break;
            case kwFUNCTION: code = 24; break;
            case kwGENERATOR: code = 26; break;
            case kwDOMAIN: code = 27; break;
            case kwEXCEPTION: code = 28; break;
            case kwROLE: code = 29; break;
            case kwFILTER: code = 32; break;
            case kwCHARACTER:
                // CHARACTER SET is two words, so one more step is needed before the class is
                // certain.
                NextToken();
                if (Token == kwSET) code = 30;
                break;
            default:
                if (IsWord("PACKAGE"))
                    code = 25;
                else if (IsWord("SEQUENCE"))
                    code = 26;
                else if (IsWord("COLLATION"))
                    code = 31;
                else if (IsWord("ROLE"))
                    code = 29;
                break;
        }
    }
    const TDdlGrantClass* c = DdlGrantClassOf(code);
    if (!c) {
        Error("Unknown DDL privilege (" + GetTokenName(Token) + ")");
        return TFb3GrantHead::Read;
    }
    gnt.Include(priv);
    gnt.ObjectName = c->Relation;
    gnt.ObjectType = c->Code;
    // Steps from the class word to TO, where ParseGrant goes on.
    NextToken();
    return TFb3GrantHead::Read;
}

// REVOKE ...: recorded, read up to the terminator
void TIbParser::ParseRevoke() {
    // The grants read earlier stay in the lists; the statement is recorded as a drop, without a
    // name.
    SkipToTerminator();
    Record(TStatementType::Statement, "", okGrant, saDrop);
    EndStatement();
}

// DROP {TABLE | VIEW | PROCEDURE | TRIGGER | DOMAIN | EXCEPTION | GENERATOR | INDEX | ...} name
void TIbParser::ParseDrop() {
    NextToken();
    // Goes into the recorded statement. The object itself is not taken out of the lists here.
    TStatementObjectKind kind = okNone;
    switch (Token) {
        case kwDOMAIN: kind = okDomain; break;
        case kwEXCEPTION: kind = okException; break;
        case kwEXTERNAL:
            // Moves on to FUNCTION, so that the NextToken behind the switch reaches the name as it
            // does for one-word kinds. The branch for PACKAGE BODY steps over BODY for the same
            // reason.
            NextAndExpect(kwFUNCTION);
            kind = okFunction;
            break;
        case kwFUNCTION: kind = okFunction; break;
        case kwINDEX: kind = okIndex; break;
        case kwPROCEDURE: kind = okProcedure; break;
        case kwROLE: kind = okRole; break;
        case kwTABLE: kind = okTable; break;
        case kwTRIGGER: kind = okTrigger; break;
        case kwVIEW: kind = okView; break;
        case kwGENERATOR: kind = okGenerator; break;
        default:
            if (IsWord("SEQUENCE"))
                kind = okGenerator;
            else if (IsWord("ROLE"))
                kind = okRole;
            else if (IsWord("COLLATION"))
                kind = okNone;
            else if (IsWord("PACKAGE")) {
                kind = okPackage;
                if (NextWordIs("BODY")) NextToken();
            } else {
                Error("Unknown DROP statement");
                return;
            }
    }
    NextToken();
    std::string name = ExpectName();
    NextToken();
    if (Token == tkTerminator) Record(TStatementType::Statement, name, kind, saDrop);
    EndStatement();
}

// ---- descriptions ---------------------------------------------------------------

// COMMENT ON {DATABASE | SCHEMA | kind name | COLUMN t.c | [PROCEDURE | FUNCTION] PARAMETER [k.]r.p
//             | USER u [USING PLUGIN p]} IS {'text' | NULL}
void TIbParser::ParseComment() {
    NextAndExpect(kwON);
    NextToken();
    TDbObj* obj = nullptr;
    TStatementObjectKind kind = okNone;  // of the statement recorded for the executor
    std::string objName, parent;
    // A routine of a package, or one of its parameters.
    TPkgData* pkgComment = nullptr;
    bool plainStatement = false;
    struct {
        bool Function = false;
        std::string Routine, Param;
    } pkgRoutine;
    // Starts on the word before the name and ends on the token behind it. The name is returned for
    // the lookup and also left in objName for the record.
    auto name = [&]() {
        NextToken();
        std::string n = ExpectName();
        NextToken();
        objName = n;
        return n;
    };
    // The lookup runs only when there is a structure; without one the comment is still read and
    // recorded.
    auto find = [&](auto finder) -> TDbObj* { return Objs ? finder() : nullptr; };
    // ROLE and COLUMN are names, not reserved words, on some server versions.
    if (Token == tkIdent && IsWord("ROLE")) Token = kwROLE;
    // Relabelled so that the switches below need one case for both ways the word can arrive.
    if (Token == tkIdent && IsWord("COLUMN")) Token = kwCOLUMN;
    // Sets the kind where the word alone decides it. The second switch reads the name and finds
    // the object, and it replaces the kind where more words settle the matter, as for a parameter
    // or a packaged routine.
    switch (Token) {
        case kwTABLE: kind = okTable; break;
        case kwVIEW: kind = okView; break;
        case kwPROCEDURE: kind = okProcedure; break;
        case kwTRIGGER: kind = okTrigger; break;
        case kwDOMAIN: kind = okDomain; break;
        case kwEXCEPTION: kind = okException; break;
        case kwGENERATOR: kind = okGenerator; break;
        case kwINDEX: kind = okIndex; break;
        case kwROLE: kind = okRole; break;
        default: break;
    }
    switch (Token) {
        case kwTABLE: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindTable(n); });
            break;
        }
        case kwVIEW: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindView(n); });
            break;
        }
        case kwPROCEDURE:
        case kwFUNCTION: {
            // {PROCEDURE | FUNCTION} [PARAMETER] [package.]routine[.parameter]
            const bool function = Token == kwFUNCTION;
            kind = function ? okFunction : okProcedure;
            NextToken();
            const bool param = Token == kwPARAMETER;
            if (param) NextToken();
            // One to three names joined by dots. Without PARAMETER they are routine or
            // package.routine, with it routine.parameter or package.routine.parameter; other
            // counts are refused below.
            std::vector<std::string> parts{ExpectName()};
            NextToken();
            while (Token == tkDot && parts.size() < 3 && stmtErrors_ == 0) {
                NextToken();
                parts.push_back(ExpectName());
                NextToken();
            }
            if (stmtErrors_ > 0) return;
            if (parts.size() != (param ? 2u : 1u) + 1u && (parts.size() != (param ? 2u : 1u))) {
                Error("Invalid comment object name");
                return;
            }
            // The longer of the two allowed forms names a package. The description is then stored
            // in the package object under the names of the routine and the parameter, so obj stays
            // null and pkgComment is used instead.
            const bool packaged = parts.size() == (param ? 3u : 2u);
            if (packaged) {
                pkgComment = Objs ? Objs->FindPackage(parts[0]) : nullptr;
                pkgRoutine = {function, parts[1], param ? parts[2] : std::string()};
                kind = okPackage;
                objName = parts[0];
                break;
            }
            // For a parameter the routine is the parent and the parameter the name; otherwise the
            // routine is the name and the parent stays empty.
            objName = param ? parts[1] : parts[0];
            if (param) {
                kind = okParameter;
                parent = parts[0];
                obj = find([&] { return (TDbObj*)Objs->FindProcedureParam(parts[0], parts[1]); });
            } else if (function) {
                obj = find([&] { return (TDbObj*)Objs->FindFunction(parts[0]); });
            } else {
                obj = find([&] { return (TDbObj*)Objs->FindProcedure(parts[0]); });
            }
            break;
        }
        case kwTRIGGER: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindTrigger(n); });
            break;
        }
        case kwDOMAIN: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindDomain(n); });
            break;
        }
        case kwEXCEPTION: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindException(n); });
            break;
        }
        case kwGENERATOR: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindGenerator(n); });
            break;
        }
        case kwINDEX: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindIndex(n); });
            break;
        }
        case kwROLE: {
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindRole(n); });
            break;
        }
        case kwEXTERNAL: {
            kind = okFunction;
            NextAndExpect(kwFUNCTION);
            auto n = name();
            obj = find([&] { return (TDbObj*)Objs->FindFunction(n); });
            break;
        }
        case kwCOLUMN:
        case kwPARAMETER: {
            bool column = Token == kwCOLUMN;
            NextToken();
            std::string owner = ExpectName();
            NextAndExpect(tkDot);
            NextToken();
            std::string n = ExpectName();
            NextToken();
            kind = column ? okColumn : okParameter;
            objName = n;
            parent = owner;
            // A third name shifts the meaning of the first two: they are now the package and the
            // routine. Name, kind and parent are set again to suit.
            if (!column && Token == tkDot) {  // PARAMETER package.procedure.parameter
                NextToken();
                std::string p = ExpectName();
                NextToken();
                if (stmtErrors_ > 0) return;
                pkgComment = Objs ? Objs->FindPackage(owner) : nullptr;
                // PARAMETER alone does not tell a procedure from a function. The routine counts as
                // a function only if the package declares a function of that name and no
                // procedure; otherwise, and for an unknown package, it counts as a procedure.
                pkgRoutine = {
                    pkgComment && !pkgComment->DeclaresRoutine(false, n) && pkgComment->DeclaresRoutine(true, n), n, p};
                kind = okPackage;
                objName = owner;
                parent.clear();
                break;
            }
            if (Objs) {
                if (column) {
                    // COLUMN serves tables and views alike, so the tables are tried first and then
                    // the views.
                    obj = Objs->FindTableColumn(owner, n);
                    if (!obj) obj = Objs->FindViewColumn(owner, n);
                } else {
                    obj = Objs->FindProcedureParam(owner, n);
                }
            }
            break;
        }
        default:
            if (IsWord("SEQUENCE")) {
                kind = okGenerator;
                auto n = name();
                obj = find([&] { return (TDbObj*)Objs->FindGenerator(n); });
                break;
            }
            if (IsWord("PACKAGE")) {
                kind = okPackage;
                auto n = name();
                obj = find([&] { return (TDbObj*)Objs->FindPackage(n); });
                break;
            }
            if (IsWord("COLLATION")) {
                auto n = name();
                obj = find([&] { return (TDbObj*)Objs->FindCollation(n); });
                plainStatement = true;  // run as written
                break;
            }
            // Character sets are the server's own objects and blob filters
            // are not read; users live in the security database: run as
            // written, no part of the schema.
            if (Token == kwCHARACTER || IsWord("CHARACTER")) {
                NextToken();
                if (Token != kwSET && !IsWord("SET")) {
                    Error("Unknown Comment-statement");
                    return;
                }
                // The token is SET, and the helper steps past it to the name. What it returns is
                // not needed, since objName is set as well.
                name();
                plainStatement = true;
                break;
            }
            if (Token == kwFILTER || IsWord("FILTER") || Token == kwUSER || IsWord("USER")) {
                const bool user = Token == kwUSER || IsWord("USER");
                name();
                if (user && (Token == kwUSING || IsWord("USING"))) {  // USING PLUGIN name
                    NextToken();
                    ExpectWord("PLUGIN");
                    NextToken();
                    ExpectName();
                    NextToken();
                }
                plainStatement = true;
                break;
            }
            // The database has no object in the lists, so obj stays null and the comment lives in
            // the recorded statement alone.
            if (IsWord("DATABASE") || Token == kwDATABASE || IsWord("SCHEMA")) {
                kind = okDatabase;
                NextToken();
                break;
            }
            Error("Unknown Comment-statement");
            return;
    }
    if (stmtErrors_ > 0) return;
    Expect(kwIS);
    NextToken();
    // IS NULL leaves the text empty, and the empty text then takes the place of the old
    // description.
    std::string text;
    if (Token == tkString)
        text = StrValue;
    else if (Token != kwNULL) {
        Error("Invalid comment text");
        return;
    }
    NextToken();
    if (obj) obj->SetDescription(text);
    if (pkgComment) pkgComment->SetRoutineDescription(pkgRoutine.Function, pkgRoutine.Routine, pkgRoutine.Param, text);
    // The order of the three cases matters. A statement that is run as written is asked first,
    // then a packaged routine, whose kind okPackage would otherwise pass for a comment on the
    // package itself, and last the common form with kind and parent.
    if (Token == tkTerminator && plainStatement) {
        Record(TStatementType::Statement, objName, okNone, saDescription);
    } else if (Token == tkTerminator && !pkgRoutine.Routine.empty()) {
        // Runs as written: no description statement names a routine of a package.
        Record(TStatementType::Statement, objName, okPackage, saDescription);
        if (LastStatement) LastStatement->Description = text;
    } else if (Token == tkTerminator && kind != okNone) {
        Record(TStatementType::Description, objName, kind, saDescription, parent);
        if (LastStatement) LastStatement->Description = text;
    }
    EndStatement();
}

// DESCRIBE {DATABASE | kind name | FIELD c [TABLE | VIEW] t | ...} 'text'
void TIbParser::ParseDescribe() {
    NextToken();
    TStatementObjectKind kind = okNone;
    std::string name, parent;
    TDbObj* obj = nullptr;
    // Starts on the kind word and ends on the token behind the name, like the helper in
    // ParseComment.
    auto readName = [&]() {
        NextToken();
        name = ExpectName();
        NextToken();
    };
    switch (Token) {
        case kwDOMAIN:
            kind = okDomain;
            readName();
            if (Objs) obj = Objs->FindDomain(name);
            break;
        case kwEXCEPTION:
            kind = okException;
            readName();
            if (Objs) obj = Objs->FindException(name);
            break;
        case kwFUNCTION:
            kind = okFunction;
            readName();
            if (Objs) obj = Objs->FindFunction(name);
            break;
        case kwGENERATOR:
            kind = okGenerator;
            readName();
            if (Objs) obj = Objs->FindGenerator(name);
            break;
        case kwINDEX:
            kind = okIndex;
            readName();
            if (Objs) obj = Objs->FindIndex(name);
            break;
        case kwPROCEDURE:
            kind = okProcedure;
            readName();
            if (Objs) obj = Objs->FindProcedure(name);
            break;
        case kwROLE:
            kind = okRole;
            readName();
            if (Objs) obj = Objs->FindRole(name);
            break;
        case kwTABLE:
            kind = okTable;
            readName();
            if (Objs) obj = Objs->FindTable(name);
            break;
        case kwTRIGGER:
            kind = okTrigger;
            readName();
            if (Objs) obj = Objs->FindTrigger(name);
            break;
        case kwVIEW:
            kind = okView;
            readName();
            if (Objs) obj = Objs->FindView(name);
            break;
        case kwPARAMETER:
            kind = okParameter;
            readName();
            // In PARAMETER p PROCEDURE r the parameter comes before its owner, so the name read
            // first is the parameter and the second one the parent.
            Expect(kwPROCEDURE);
            NextToken();
            parent = ExpectName();
            NextToken();
            if (Objs) obj = Objs->FindProcedureParam(parent, name);
            break;
        default:
            if (IsWord("SEQUENCE")) {
                kind = okGenerator;
                readName();
                if (Objs) obj = Objs->FindGenerator(name);
                break;
            }
            if (IsWord("ROLE")) {
                kind = okRole;
                readName();
                if (Objs) obj = Objs->FindRole(name);
                break;
            }
            if (IsWord("FIELD")) {
                kind = okColumn;
                readName();
                // The column's owner has to follow as TABLE or VIEW with a name; without it
                // control leaves the block and runs into the error below.
                if (Token == kwTABLE || Token == kwVIEW) {
                    bool table = Token == kwTABLE;
                    NextToken();
                    parent = ExpectName();
                    NextToken();
                    if (Objs) obj = table ? Objs->FindTableColumn(parent, name) : Objs->FindViewColumn(parent, name);
                    break;
                }
            }
            Error("Unknown DESCRIBE statement.");
            return;
    }
    if (stmtErrors_ > 0) return;
    // A string is required here, whereas ParseComment also takes NULL to empty a description.
    Expect(tkString);
    std::string text(StrValue);
    NextToken();
    if (obj) obj->SetDescription(text);
    if (Token == tkTerminator) {
        Record(TStatementType::Description, name, kind, saDescription, parent);
        if (LastStatement) LastStatement->Description = text;
    }
    EndStatement();
}

// ---- after all scripts ------------------------------------------------------------

void TIbParser::FinishParse() {
    // Works on the complete lists, so the order in which the scripts named and created objects no
    // longer matters. Without a structure there is nothing to settle.
    if (!Objs) return;
    // 1. grant kinds (each grant on its own: in filing order)
    Objs->Grants.ForEachFiled([this](TDbObj* o) {
        auto* g = static_cast<TGntData*>(o);
        // A kind that ParseGrant took from a kind word stays as it is.
        if (g->GrantKind != coGrant) return;
        // The grantee's name decides: a role first, then a table, view, procedure or trigger, and
        // a user when none of them is found.
        if (Objs->FindRole(g->Grantee))
            g->GrantKind = coRoleGrant;
        else if (Objs->FindTable(g->Grantee) || Objs->FindView(g->Grantee) || Objs->FindProcedure(g->Grantee) ||
                 Objs->FindTrigger(g->Grantee))
            g->GrantKind = coObjGrant;
        else
            g->GrantKind = coUserGrant;
    });
    // 2. indices that only repeat a key constraint: found in filing order
    // (constraint names are keys, so each is filed once), taken out in
    // reverse key order
    {
        // Maps the names of primary, unique and foreign keys to their constraints. TryEmplace
        // leaves an existing entry alone, so the first constraint filed under a name wins; unnamed
        // ones have nothing an index could match.
        TNameMap<TCtrData*> keysByName;
        Objs->Constraints.ForEachFiled([&keysByName](TDbObj* o) {
            auto* c = static_cast<TCtrData*>(o);
            if (c->ConstraintType == ctPrimaryKey || c->ConstraintType == ctUnique || c->ConstraintType == ctForeignKey)
                if (!c->Name.empty())
                    if (auto [key, made] = keysByName.TryEmplace(c->Name); made) *key = c;
        });
        const TObjList<TIdxData>& indices = Objs->Indices;
        // One slot for each filing place of an index, holding the constraint that the index
        // repeats or null. The loop further down runs through the same places in another order and
        // finds the match by the place.
        std::vector<TCtrData*> repeated(indices.FiledCount());
        for (size_t p = 0; p < indices.FiledCount(); ++p) {
            auto* idx = static_cast<TIdxData*>(indices.FiledAt(p));
            if (!idx) continue;
            TCtrData* const* k = keysByName.Find(idx->Name);
            // Name, table and column list must all agree, the order of the columns included. An
            // index that bears the name of a key but lies on other columns is kept.
            if (k && (*k)->TableName == idx->TableName && (*k)->Columns == idx->Columns) repeated[p] = *k;
        }
        std::vector<std::pair<TIdxData*, TCtrData*>> gone;
        const std::vector<uint32_t>& order = indices.FiledPlacesInKeyOrder();
        // The indices to remove are gathered before the first one goes, because taking one out
        // could change the places that order and repeated refer to.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (TCtrData* c = repeated[*it]) gone.emplace_back(static_cast<TIdxData*>(indices.FiledAt(*it)), c);
        for (auto [idx, c] : gone) {
            // Logged while the index still exists; the next line takes it out of the list and
            // destroys it.
            if (Logging()) DoLog("Remove index: " + CreateText(idx) + CRLF + "for constraint: " + CreateText(c));
            Objs->Indices.Extract(idx).reset();
        }
    }
    // 3. the common links
    TCustomSQLParser::FinishParse();
    // 4. domain users (no link made here changes a column's Dependents)
    AddDependsInKeyOrder({{Objs->Tables, [this](TDbObj* o, size_t, std::vector<TLink>& links) {
                               // The links are gathered here and left to AddDependsInKeyOrder. A
                               // column on a known domain gives one link to it, and a view that
                               // depends on the column gives a further link to the same domain,
                               // marked with the column's name. With column A of domain D and a
                               // view V on A, the result is A to D and V to D.
                               for (auto* col : static_cast<TTblData*>(o)->Fields) {
                                   if (col->TypeCode != dtDomain) continue;
                                   TDmnData* dmn = Objs->FindDomain(col->DomainName);
                                   if (!dmn) continue;
                                   links.push_back({col, dmn, &kNoField});
                                   for (auto* d : col->Dependents)
                                       if (d->Target() && d->Target()->ObjType == otView)
                                           links.push_back({d->Target(), dmn, &col->Name});
                               }
                           }}});
}

}  // namespace dbc
