/*
 * Runs scripts against InterBase and Firebird on top of TSQLExec, adding what is particular to
 * these servers. A script enters through LoadFromStrings, which turns it into statements and
 * options; TSQLExec::Execute then walks the list and comes back here through virtual calls for
 * CONNECT text, SET NAMES and descriptions. ParseConnect, LoadFromStrings and SET NAMES change
 * this object's own options, and GiveOptions copies those to the connection, so a change made
 * while connected waits for the next connect. ExecuteStatement is a separate path that runs and
 * commits one statement by itself.
 */
#include "engine/exec/dbcIBSQLExec.h"

#include <cctype>

#include "engine/model/dbcClasses.h"
#include "engine/script/dbcIbExParser.h"

namespace dbc {

namespace {

// The cast matters: isalnum is undefined for a negative value, which is what a byte above 127
// becomes where char is signed.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Reads the CONNECT text: single-quoted literals (doubled quotes inside),
// bare words, and anything else as a one-character token.
struct ConnectReader {
    // Held by reference, so the text must outlive the reader.
    const std::string& s;
    size_t i = 0;
    explicit ConnectReader(const std::string& text) : s(text) {}

    // Comments count as blanks, so a keyword or quote inside one is not seen by next. An unclosed
    // comment takes the rest of the text.
    void skipBlanks() {
        while (i < s.size()) {
            if (static_cast<unsigned char>(s[i]) <= ' ') {
                ++i;
            } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
                size_t e = s.find("*/", i + 2);
                i = e == std::string::npos ? s.size() : e + 2;
            } else {
                break;
            }
        }
    }
    // Next token; literal tells whether it was a quoted literal (its value returned).
    bool next(std::string& token, bool& literal) {
        // Returns false once only blanks and comments are left. A doubled quote inside a quoted
        // token stands for one: 'it''s' yields it's. A quoted token without its closing quote runs
        // to the end of the text.
        skipBlanks();
        if (i >= s.size()) return false;
        literal = false;
        token.clear();
        char c = s[i];
        if (c == '\'' || c == '"') {
            literal = c == '\'';
            ++i;
            while (i < s.size()) {
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        token += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token += s[i++];
            }
            // A double-quoted name keeps its quotes, since literal is false for it and the leading
            // quote is how ParseConnect tells it from a bare word.
            if (!literal) token = "\"" + token + "\"";
            return true;
        }
        if (isWordChar(c)) {
            while (i < s.size() && isWordChar(s[i])) token += s[i++];
            return true;
        }
        token = std::string(1, c);
        ++i;
        return true;
    }
};

}  // namespace

// The type selects the InterBase branches of the base class, such as name quoting, SET TERM in
// written scripts and the handling of CONNECT.
TIBSQLExec::TIBSQLExec() { databaseType_ = dbInterBase; }

// Connects anew even when the connection is already open, because options handed over by
// GiveOptions count for the next connect. Failures are reported through DoErrorMessage and not
// thrown, so a caller has to look at the connection's state.
void TIBSQLExec::OpenConnection() {
    if (!connection_) {
        DoErrorMessage(ClassName() + "(" + Name + "): Connection property not assigned.");
        return;
    }
    try {
        Disconnect();
        GiveOptions();
        if (Connect()) DoLogNextLine("Connect: \"" + connection_->ConnectionOptions.DatabaseName + "\"");
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
    }
}

// Does nothing without an open connection, so it may be called twice.
void TIBSQLExec::CloseConnection() {
    if (!connection_ || !connection_->GetConnected()) return;
    try {
        DoLogNextLine("Disconnect: \"" + connection_->ConnectionOptions.DatabaseName + "\"");
        Disconnect();
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
    }
}

// The keyword-wise reading keeps values apart when one is left out (a ROLE
// without a PASSWORD is not read as the password).
void TIBSQLExec::ParseConnect(const std::string& text) {
    // All four values are cleared first, so nothing of an earlier CONNECT survives when this one
    // leaves a part out. The test for an empty target further down relies on this too.
    ConnectionOptions.DatabaseName.clear();
    ConnectionOptions.UserName.clear();
    ConnectionOptions.Password.clear();
    ConnectionOptions.RoleName.clear();
    ConnectReader r(text);
    std::string token;
    bool literal = false;
    // Example: in CONNECT 'db' USER 'U' ROLE ADMIN the word CONNECT is passed over and target
    // still points to DatabaseName, which takes db. USER moves target to UserName for U, and ROLE
    // moves it to RoleName, where the bare word ADMIN is accepted.
    std::string* target = &ConnectionOptions.DatabaseName;  // the first literal names the database
    bool afterRole = false;                                 // a role may also be written as a name
    while (r.next(token, literal)) {
        const bool quotedName = !literal && !token.empty() && token[0] == '"';
        if (!literal && !quotedName) {
            const std::string word = UpperCase(token);
            // A keyword is recognised even where a value was expected, so ROLE PASSWORD 'x' leaves
            // the role empty and gives x to the password.
            if (word == "USER" || word == "PASSWORD" || word == "ROLE") {
                target = word == "USER"       ? &ConnectionOptions.UserName
                         : word == "PASSWORD" ? &ConnectionOptions.Password
                                              : &ConnectionOptions.RoleName;
                afterRole = word == "ROLE";
                continue;
            }
            // Bare words and punctuation are no values, except a word directly after ROLE. A
            // semicolon there is skipped and leaves the role still awaited.
            if (!(afterRole && isWordChar(token[0]))) continue;
        } else if (quotedName && !afterRole) {
            continue;
        }
        // The first value wins when a part is given twice. Clearing target afterwards makes
        // further literals without a keyword before them go nowhere.
        if (target && target->empty()) *target = token;
        target = nullptr;
        afterRole = false;
    }
}

void TIBSQLExec::LoadFromStrings(const TStringList& lines) {
    // Calls the root class directly, past TSQLExec::Clear: that one resets IBServerOptions, whose
    // server version and comparison options are still needed below.
    TCustomSQLExec::Clear();
    Messages().Clear();
    // A scratch structure for the parser, dropped on return. It is declared before the parser that
    // points to it and so is destroyed after it. What outlives the call is the statements, options
    // and messages copied into this executor.
    TObjs objs;
    objs.SetDatabaseType(dbInterBase);
    objs.IBServerOptions.SQLServerVersion = IBServerOptions.SQLServerVersion;
    TIbExParser parser;
    parser.Objs = &objs;
    parser.ServerOptions.SQLServerVersion = IBServerOptions.SQLServerVersion;
    parser.ServerOptions.SetSQLDialect(1);
    parser.ScriptName = ScriptFileName;
    parser.OnError = [this](TObject*, const std::string& text) { DoErrorMessage(text); };
    parser.OnLog = [this](TObject*, const std::string& text) { DoLogNextLine(text); };
    parser.OnProgress = [this](TObject*, int value, int maxValue) { DoProgressUpdate(value, maxValue); };
    // Each parsed statement goes straight into this executor's list, and st hands the new entry
    // back to the parser.
    parser.OnStatement = [this](TObject*, const std::string& sql, TStatementType type, const std::string& name,
                                TStatementObjectKind kind, TStatementAction action, const std::string& parent,
                                TStatement*& st) { st = AddStatement(sql, type, name, kind, action, parent, ""); };
    DoLogNextLine("Loading script...");
    parser.Parse(lines, &objs);
    ConnectionOptions.Assign(parser.ConnectOptions);
    // A script sets the dialect, character set and database settings; the
    // comparison options stay the owner's (a script has none to give).
    TIBCompareOptions compare = IBServerOptions.IBCompareOptions;
    IBServerOptions.Assign(parser.ServerOptions);
    IBServerOptions.IBCompareOptions = compare;
    Messages().AppendFrom(&parser.Messages);
    DoLogNextLine("Script loaded.");
}

std::string TIBSQLExec::CommentOnText(const TStatement& st) const {
    // Columns and parameters are named through their owner: column C of table T gives COMMENT ON
    // COLUMN T.C. Names are quoted only where QuoteName finds it necessary. The empty result for
    // other kinds is turned into an error by UpdateDescription.
    const std::string name = QuoteName(st.ObjectName);
    std::string what;
    switch (st.ObjectKind) {
        case okTable: what = "TABLE " + name; break;
        case okView: what = "VIEW " + name; break;
        case okProcedure: what = "PROCEDURE " + name; break;
        case okTrigger: what = "TRIGGER " + name; break;
        case okFunction: what = "EXTERNAL FUNCTION " + name; break;
        case okException: what = "EXCEPTION " + name; break;
        case okIndex: what = "INDEX " + name; break;
        case okDomain: what = "DOMAIN " + name; break;
        case okGenerator: what = "GENERATOR " + name; break;
        case okColumn: what = "COLUMN " + QuoteName(st.ParentName) + "." + name; break;
        case okParameter: what = "PARAMETER " + QuoteName(st.ParentName) + "." + name; break;
        case okDatabase: what = "DATABASE"; break;
        case okRole: what = "ROLE " + name; break;
        case okPackage: what = "PACKAGE " + name; break;
        default: return "";
    }
    // An empty description removes it.
    return "COMMENT ON " + what + " IS " + (st.Description.empty() ? "NULL" : QuoteString(st.Description, dbInterBase));
}

bool TIBSQLExec::UpdateDescription(TStatement* statement) {
    // Both checks come before the transaction starts, since EnsureTriggersOff may commit and
    // reconnect. The text is built inside the callback, so an exception thrown there is caught,
    // reported and rolled back by RunInOwnTransaction.
    if (!RequireConnected()) return false;
    if (!EnsureTriggersOff()) return false;
    return RunInOwnTransaction([&] {
        if (IBServerOptions.SQLServerVersion >= st_FireBird_3x) {
            // Firebird 3 refuses every write to a system table.
            std::string sql = CommentOnText(*statement);
            if (sql.empty())
                throw EDBCError("No description statement for object kind " +
                                std::to_string(StatementKindCode(statement->ObjectKind)) + ".");
            // The statement is complete as text, so a colon in it must not be taken for a
            // parameter.
            query_->SetParamCheck(false);
            query_->GetSQL().SetText(sql);
        } else {
            // Here the names after the colons are real parameters, filled below once the statement
            // text is in place.
            query_->SetParamCheck(true);
            TDBCStrings& q = query_->GetSQL();
            const std::string set = "set rdb$description = :DESCRIPTION";
            auto one = [&](const char* table, const char* where) {
                q.Assign({std::string("update ") + table, set, where});
            };
            switch (statement->ObjectKind) {
                case okTable:
                case okView: one("rdb$relations", "where Rdb$relation_name = :TBLNAME"); break;
                case okProcedure: one("rdb$procedures", "where Rdb$procedure_name = :OBJNAME"); break;
                case okTrigger: one("rdb$triggers", "where Rdb$trigger_name = :OBJNAME"); break;
                case okFunction: one("rdb$functions", "where Rdb$function_name = :OBJNAME"); break;
                case okException: one("rdb$exceptions", "where Rdb$exception_name = :OBJNAME"); break;
                case okIndex: one("rdb$indices", "where Rdb$index_name = :OBJNAME"); break;
                case okDomain: one("rdb$fields", "where Rdb$field_name = :OBJNAME"); break;
                case okGenerator: one("Rdb$Generators", "where Rdb$Generator_name = :OBJNAME"); break;
                case okColumn:
                    q.Assign({"update rdb$relation_fields", set, "where Rdb$relation_name = :TBLNAME",
                              "and Rdb$field_name = :FLDNAME"});
                    break;
                case okParameter:
                    q.Assign({"update rdb$procedure_parameters", set, "where Rdb$procedure_name = :OBJNAME",
                              "and Rdb$parameter_name = :FLDNAME"});
                    break;
                case okDatabase: q.Assign({"update rdb$database", set}); break;
                case okRole: one("rdb$Roles", "where Rdb$Role_name = :OBJNAME"); break;
                // An unknown kind leaves the text empty, which is the sign for the exception
                // below.
                default: q.Clear(); break;
            }
            if (q.Empty())
                throw EDBCError("No description statement for object kind " +
                                std::to_string(StatementKindCode(statement->ObjectKind)) + ".");
            // For column C of table T the parent T goes into TBLNAME and C into FLDNAME. For a
            // parameter the procedure goes into OBJNAME. For the other kinds the object's own name
            // is the owner, and FLDNAME does not occur.
            const bool child = statement->ObjectKind == okColumn || statement->ObjectKind == okParameter;
            const std::string& owner = child ? statement->ParentName : statement->ObjectName;
            // Each statement uses only some of these names, so a missing parameter is normal and
            // passed over.
            if (TDBCParam* p = query_->FindParam("DESCRIPTION")) p->SetAsString(statement->Description);
            if (TDBCParam* p = query_->FindParam("TBLNAME")) p->SetAsString(owner);
            if (TDBCParam* p = query_->FindParam("OBJNAME")) p->SetAsString(owner);
            if (TDBCParam* p = query_->FindParam("FLDNAME")) p->SetAsString(statement->ObjectName);
        }
    });
}

bool TIBSQLExec::ExecuteItem(TStatement* statement) {
    // SET NAMES is not sent to the server. It is kept as an option that GiveOptions passes on, so
    // it must stand before the CONNECT it is meant for.
    if (statement->StatementType == TStatementType::SetNames) {
        current_ = statement;
        IBServerOptions.SetDBCharSet(statement->ObjectName);
        return true;
    }
    return TSQLExec::ExecuteItem(statement);
}

void TIBSQLExec::ExecuteStatement(TStatement* statement) {
    if (!statement) return;
    // Only statements that change the database run here; CONNECT, SET and the like return without
    // a message. Unlike the base version this one does not open a connection, and RequireConnected
    // reports a closed one.
    switch (statement->StatementType) {
        case TStatementType::Statement:
        case TStatementType::Procedure:
        case TStatementType::Trigger:
        case TStatementType::Description:
        case TStatementType::Insert:
        case TStatementType::Update:
        case TStatementType::Delete: break;
        default: return;
    }
    if (!connection_) {
        DoErrorMessage(ClassName() + "(" + Name + "): Connection property not assigned.");
        return;
    }
    // From here on DoErrorMessage also stores its text in this statement, until current_ is
    // cleared at the end.
    current_ = statement;
    // A query created for this call is released at the end, while one that already existed stays
    // for its user.
    bool ownQuery = !query_;
    if (ownQuery) query_ = connection_->CreateQuery(this);
    if (!RequireConnected() || !EnsureTriggersOff()) {
        // reported
    } else if (statement->StatementType == TStatementType::Description) {
        // Through UpdateDescription: under Firebird 3 a COMMENT ON, never a system-table write.
        statement->Executed = ExecDescription(statement);
    } else {
        try {
            query_->Close();
            query_->GetSQL().Clear();
            // A procedure or trigger body contains colons before its variables, which must not
            // become parameters. The check is turned on again on success and on failure, as the
            // query may be used again.
            query_->SetParamCheck(false);
            query_->GetSQL().Assign(statement->Lines);
            DoLogNextLine("< Exec SQL >: " + SafeCaption(*statement));
            // A transaction already open is joined, so the commit below also commits work done in
            // it before, and a failure rolls that work back too.
            if (!connection_->InTransaction()) connection_->StartTransaction();
            query_->ExecSQL();
            query_->SetParamCheck(true);
            query_->Close();
            query_->GetSQL().Clear();
            connection_->Commit();
            statement->Executed = true;
        } catch (const std::exception& e) {
            DoErrorMessage(e.what());
            query_->Close();
            query_->GetSQL().Clear();
            query_->SetParamCheck(true);
            try {
                if (connection_->InTransaction()) connection_->Rollback();
            } catch (const std::exception& r) {
                DoErrorMessage(r.what());
            }
        }
    }
    try {
        // The connection is left with a transaction open after the commit or rollback above.
        if (connection_->GetConnected() && !connection_->InTransaction()) connection_->StartTransaction();
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
    }
    current_ = nullptr;
    if (ownQuery) query_.reset();
}

}  // namespace dbc
