/*
 * Runs a list of SQL statements against a database and writes the same list as a script file.
 * Execute passes each statement to ExecuteItem, which picks a method by type: DDL gets a
 * transaction of its own, while data statements share one until the next DDL or the end of the
 * run. Statements may form groups with undo statements, which run only when their group fails.
 * Connection work goes through GiveOptions, then Connect, with the connection's errors routed to
 * DoErrorMessage, and current_ ties an error to the statement being run. Passwords are masked
 * before text reaches a log or script.
 */
#include "engine/exec/dbcSQL_Exec.h"

#include <functional>

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/database/dbcConnectionFB.h"
#include "engine/script/dbcParser.h"
#include "engine/model/dbcQuoting.h"

namespace dbc {

namespace {

// Blanks and control characters off both ends.
std::string trimText(const std::string& s) {
    // A text of blanks alone gives an empty string, as b meets e before the second loop starts.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Appends a text split at CR LF, one line per piece.
void appendText(TStringList& target, const std::string& text) {
    // A text ending in CR LF leaves an empty last line: "A" followed by CR LF gives "A" and "".
    // WriteScript uses this to put blank lines between statements.
    size_t start = 0;
    for (;;) {
        size_t p = text.find("\r\n", start);
        if (p == std::string::npos) {
            target.push_back(text.substr(start));
            return;
        }
        target.push_back(text.substr(start, p - start));
        start = p + 2;
    }
}

// The dollar sign belongs to names such as RDB$RELATIONS, so a keyword next to one is not a word
// of its own.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The word must be given in upper case, as only the text is folded. Both neighbours are checked,
// so PASSWORD is found in "password 'x'" but not in MYPASSWORD or PASSWORD_1.
bool wordAt(const std::string& s, size_t i, const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (i + n > s.size()) return false;
    if (i > 0 && isWordChar(s[i - 1])) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
    return i + n == s.size() || !isWordChar(s[i + n]);
}

// End of the quoted literal starting at i (the index after its closing quote).
size_t literalEnd(const std::string& s, size_t i) {
    // The character at i must be a quote, and the same kind closes the literal. A doubled quote
    // does not end it: for 'a''b' starting at 0 the result is 6. Without a closing quote it is the
    // length of the text.
    char q = s[i];
    size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == q) {
            if (j + 1 < s.size() && s[j + 1] == q) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

// The types listed here pass through ExecuteItem without any effect, so Execute neither reports
// nor counts them as skipped when their group has failed. A type that ExecuteItem starts to handle
// must leave this list.
bool executes(TStatementType t) {
    switch (t) {
        case TStatementType::Set:
        case TStatementType::Commit:
        case TStatementType::Comment:
        case TStatementType::CharSet:
        case TStatementType::SqlDialect:
        case TStatementType::Select:
        case TStatementType::Package: return false;
        default: return true;
    }
}

// An empty string counts as hexadecimal; FillBlobParams passes exactly eight characters.
bool isHex(const std::string& s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// ReportFailure puts this before the server's message when a statement ended with the connection
// closed.
const char* const ConnectionLostText =
    "Connection to the database lost; the run stops here (the next upgrade finishes or undoes the change under "
    "way)";

// Scans for the word PASSWORD outside literals and comments, so a database path containing that
// word stays readable, and replaces the value after it. PASSWORD 'abc' becomes PASSWORD
// '********', with the quotes kept.
std::string MaskConnectPassword(const std::string& text) {
    std::string r = text;
    size_t i = 0;
    while (i < r.size()) {
        char c = r[i];
        if (c == '\'' || c == '"') {
            i = literalEnd(r, i);
            continue;
        }
        if (c == '/' && i + 1 < r.size() && r[i + 1] == '*') {
            size_t e = r.find("*/", i + 2);
            i = e == std::string::npos ? r.size() : e + 2;
            continue;
        }
        if (!wordAt(r, i, "PASSWORD")) {
            ++i;
            continue;
        }
        size_t j = i + 8;
        while (j < r.size() && static_cast<unsigned char>(r[j]) <= ' ') ++j;
        // The word stands at the end with no value after it, so there is nothing to mask.
        if (j >= r.size()) break;
        size_t from, to;  // the secret's characters
        if (r[j] == '\'' || r[j] == '"') {
            size_t e = literalEnd(r, j);
            from = j + 1;
            // The closing quote is kept out of the range when there is one. An unclosed literal is
            // masked to the end of the text. The test e > from keeps a lone opening quote at the
            // very end from being taken for its own closing quote.
            to = (e > from && e <= r.size() && r[e - 1] == r[j]) ? e - 1 : e;
        } else {
            // An unquoted value ends at a blank or a semicolon.
            from = j;
            to = j;
            while (to < r.size() && static_cast<unsigned char>(r[to]) > ' ' && r[to] != ';') ++to;
        }
        // A fixed count, so that the length is not shown either.
        r.replace(from, to - from, "********");
        i = from + 8;
    }
    return r;
}

// The database literal of "CONNECT 'db' USER ...", quotes and all; empty when
// the text has none.
static std::string ConnectDatabaseLiteral(const std::string& text) {
    // In CONNECT 'a''b' USER 'u' the doubled quote is stepped over as a pair, and the result is
    // 'a''b' with its quotes still doubled, ready to be written into another CONNECT. A literal
    // that is never closed gives an empty string.
    const size_t from = text.find('\'');
    if (from == std::string::npos) return "";
    size_t to = from + 1;
    while (to < text.size()) {
        if (text[to] == '\'' && (to + 1 >= text.size() || text[to + 1] != '\'')) break;
        to += text[to] == '\'' ? 2 : 1;
    }
    if (to >= text.size()) return "";
    return text.substr(from, to - from + 1);
}

// An INSERT, UPDATE or DELETE (the copy of a column through a temporary one).
static bool ChangesRows(const TStatement& st) {
    // Rows may also be changed by a statement of the general type, so that one is judged by the
    // first seven characters of its first line. The blank after the verb is part of the match,
    // which keeps longer words out.
    if (st.StatementType == TStatementType::Insert || st.StatementType == TStatementType::Update ||
        st.StatementType == TStatementType::Delete)
        return true;
    if (st.StatementType != TStatementType::Statement || st.Lines.empty()) return false;
    const std::string head = UpperCase(trimText(st.Lines.front()).substr(0, 7));
    return head.rfind("UPDATE ", 0) == 0 || head.rfind("INSERT ", 0) == 0 || head.rfind("DELETE ", 0) == 0;
}

bool CarriesPassword(const TStatement& st) {
    // These two types count as carrying a password whatever their text says; others are recognised
    // by their first words.
    if (st.StatementType == TStatementType::Connect || st.StatementType == TStatementType::CreateDb) return true;
    if (st.Lines.empty()) return false;
    // The first words, blanks folded, in upper case.
    std::string head;
    // Blanks and line ends fold into one space, so CREATE on one line and USER BOB on the next
    // still read CREATE USER BOB. Collecting 24 characters is enough, as the longest prefix below
    // has 21; a longer prefix would need a higher limit.
    for (const auto& line : st.Lines) {
        for (char c : line) {
            if (static_cast<unsigned char>(c) <= ' ') {
                if (!head.empty() && head.back() != ' ') head += ' ';
            } else {
                head += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            if (head.size() >= 24) break;
        }
        if (head.size() >= 24) break;
        if (!head.empty() && head.back() != ' ') head += ' ';
    }
    for (const char* p :
         {"CONNECT ", "CREATE DATABASE ", "CREATE SCHEMA ", "CREATE USER ", "ALTER USER ", "CREATE OR ALTER USER "})
        if (head.rfind(p, 0) == 0) return true;
    return false;
}

// Log lines about a statement must use this and not Caption, which may show the password.
std::string SafeCaption(const TStatement& st) {
    std::string c = st.Caption();
    return CarriesPassword(st) ? MaskConnectPassword(c) : c;
}

TSQLExec::TSQLExec() = default;

// The query goes before the rest of the object. The connection is not freed here.
TSQLExec::~TSQLExec() {
    CloseBlobFile();
    query_.reset();
}

void TSQLExec::SetDBCConnection(TDBCCustomConnection* connection) {
    // The query was created by the old connection, so it is released before the pointer changes.
    // Setting the same connection again keeps it.
    if (connection == connection_) return;
    query_.reset();
    connection_ = connection;
}

void TSQLExec::DoErrorMessage(const std::string& text) {
    // The text lands in the running statement as well as in the messages. A second error for the
    // same statement replaces the first, so current_ must be null whenever no statement is
    // running.
    if (current_) current_->ErrorText = text;
    TCustomSQLExec::DoErrorMessage(text);
}

TStatement* TSQLExec::AddComment(const std::string& text) {
    // A name in the comment must not end it early.
    std::string safe = text;
    if (safe.size() >= 4 && safe.compare(0, 2, "/*") == 0 && safe.compare(safe.size() - 2, 2, "*/") == 0)
        safe = "/*" + CommentSafe(safe.substr(2, safe.size() - 4)) + "*/";
    return AddStatement(safe, TStatementType::Comment, "/*  */", okNone, saComment, "", "");
}

void TSQLExec::AddConnect() {
    // Only InterBase scripts get a connect statement. With UseRECONNECT the script carries no
    // connection data at all, and when ConnectText gives nothing no statement is added.
    if (databaseType_ != dbInterBase) return;
    if (IBServerOptions.IBCompareOptions.UseRECONNECT) {
        AddStatement("RECONNECT", TStatementType::ReConnect, "", okNone, saNone, "", "");
        return;
    }
    std::string text = ConnectText(ConnectionOptions);
    if (!text.empty()) AddStatement(text, TStatementType::Connect, "", okNone, saNone, "", "");
}

void TSQLExec::Clear() {
    // Resets the options along with the list, so a caller that still needs the server version or
    // the connection data must save them first.
    ConnectionOptions.ResetConnectionOptions();
    IBServerOptions.ResetServerOptions();
    MSSQLServerOptions.DBCharSet.clear();
    MSSQLServerOptions.Collation.clear();
    MySQLServerOptions.CharSet.clear();
    MySQLServerOptions.Names.clear();
    TCustomSQLExec::Clear();
}

void TSQLExec::AddCommit() {
    // Sybase ends a batch with go on a line of its own, so the text has two lines there.
    if (databaseType_ == dbSybase)
        AddStatement(std::string("Commit Work") + CRLF + "go", TStatementType::Commit, "Commit Work", okNone, saCommit,
                     "", "");
    else
        AddStatement("COMMIT WORK;", TStatementType::Commit, "COMMIT WORK", okNone, saCommit, "", "");
}

std::string TSQLExec::QuoteName(const std::string& name) const {
    // Names are quoted only for InterBase, and whether one needs it depends on the server version.
    // For the other types the name is returned as it is.
    if (databaseType_ == dbInterBase && NeedsQuoting(name, IBServerOptions.SQLServerVersion)) return QuotedName(name);
    return name;
}

// ---- writer -------------------------------------------------------------------

void TSQLExec::WriteScript(TStringList& target, bool lineMarking) {
    const bool ib = databaseType_ == dbInterBase;
    const std::string term = StatementTerminator(databaseType_);
    const bool generateCommit = ib && IBServerOptions.IBCompareOptions.GenerateCOMMIT;
    // run must match what the file has said so far: while it is true the terminator is ^, and text
    // ended by a semicolon would not be run. The two SET TERM blocks below are the places that
    // change it.
    bool run = false;      // inside SET TERM ^ ;
    std::string database;  // the literal of the last CONNECT, for a reconnection
    for (int i = 0; i < Count(); ++i) {
        TStatement* st = Statements(i);
        // The number of lines already written is the zero-based index of the statement's first
        // line. A SET TERM written before the statement moves it: for a procedure at the top of an
        // empty script the mark goes from 0 to 2, as SET TERM adds its own line and a blank one.
        if (lineMarking) st->ScriptLine = static_cast<int32_t>(target.size());
        // A statement already run is left out of the file but still gets its line mark.
        if (st->Executed) continue;
        if (st->Undo) {
            // Tools that run the file know no groups: an undo statement is
            // shown, not run (it would undo a group that succeeded).
            std::string s = trimText(st->Text());
            // A comment end inside the undo text would close the surrounding comment early and let
            // the rest run, so each one is broken up with a blank.
            for (size_t p = s.find("*/"); p != std::string::npos; p = s.find("*/", p)) s.replace(p, 2, "* /");
            appendText(target, "/* Undo when the group fails: " + s + " */");
            continue;
        }
        const TStatementType t = st->StatementType;
        const bool body = t == TStatementType::Procedure || t == TStatementType::Trigger;
        // Consecutive procedures and triggers share one SET TERM block, as their bodies contain
        // semicolons.
        if (ib && body && !run) {
            appendText(target, std::string("SET TERM ^ ;") + CRLF);
            if (lineMarking) st->ScriptLine = static_cast<int32_t>(target.size());
            run = true;
        }
        // Comments may stay inside the block, since they need no terminator; any other statement
        // closes it first.
        if (ib && !body && t != TStatementType::Comment && run) {
            appendText(target, std::string("SET TERM ; ^") + CRLF);
            if (lineMarking) st->ScriptLine = static_cast<int32_t>(target.size());
            run = false;
        }
        std::string text = st->Text();
        // The mask goes on before the text is used anywhere below, so the written script does not
        // show the password.
        if (CarriesPassword(*st)) text = MaskConnectPassword(text);
        const bool packageBody =
            !ib && t == TStatementType::Statement && st->ObjectKind == okPackage && st->Action == saCreate;
        if (body || packageBody) {
            if (ib) {
                std::string s;
                for (const auto& line : st->Lines) s += line + CRLF;
                // Each body ends with the ^ on its own line, matching the SET TERM above.
                appendText(target, s + "^" + CRLF);
            } else if (databaseType_ == dbOracle) {
                std::string s;
                for (const auto& line : st->Lines) s += line + CRLF;
                // In Oracle's tools a slash on its own line runs the block before it.
                appendText(target, s + "/" + CRLF);
            } else {
                appendText(target, trimText(text) + term);
            }
        } else if (t == TStatementType::Description) {
            appendText(target, trimText(text) + ";" + CRLF);
        } else if (st->ObjectKind == okView) {
            std::string s = trimText(text);
            // A view of several lines gets its terminator on a separate line, so a line comment at
            // the end of the view cannot swallow it.
            if (s.find("\r\n") == std::string::npos) {
                appendText(target, s + term);
            } else {
                appendText(target, s);
                appendText(target, term);
            }
        } else {
            // isql connects with its own -user and -password (or ISC_USER and
            // ISC_PASSWORD); it has no RECONNECT, but connecting again is one.
            if (ib && t == TStatementType::Connect && !ConnectDatabaseLiteral(text).empty()) {
                database = ConnectDatabaseLiteral(text);
                appendText(target, "/* User and password: isql's -user and -password, or ISC_USER and ISC_PASSWORD */");
                appendText(target, "CONNECT " + database + st->Terminator);
                continue;
            }
            if (ib && t == TStatementType::ReConnect) {
                // A reconnection repeats the last CONNECT of this script, after a COMMIT that ends
                // the open work. With no CONNECT before it there is no database to name, and only
                // a comment is written.
                appendText(target, database.empty() ? std::string("/* RECONNECT */")
                                                    : std::string("COMMIT;") + CRLF + "CONNECT " + database + term);
                continue;
            }
            switch (t) {
                case TStatementType::Connect:
                case TStatementType::CreateDb:
                case TStatementType::Set:
                case TStatementType::Statement:
                case TStatementType::SetNames:
                case TStatementType::CharSet:
                case TStatementType::SqlDialect: appendText(target, trimText(text) + st->Terminator); break;
                case TStatementType::ReConnect:
                case TStatementType::BlobFile:
                case TStatementType::Insert:
                case TStatementType::Update:
                case TStatementType::Delete: appendText(target, trimText(text) + term); break;
                default: appendText(target, trimText(text)); break;
            }
        }
        // The commit must end with the terminator in force, ^ inside a SET TERM block. Insert,
        // Update and Delete types are not in this condition, so they get their COMMIT from the
        // branch below whether or not GenerateCOMMIT is set.
        if (generateCommit && (t == TStatementType::Statement || body || t == TStatementType::Description))
            appendText(target, run ? "COMMIT WORK ^" : "COMMIT WORK;");
        else if (ib && !run && ChangesRows(*st))
            // The executor commits each statement; isql's AUTODDL commits only
            // DDL, and the rows it left open keep the table in use.
            appendText(target, std::string("COMMIT;") + CRLF);
    }
}

// ---- connection -----------------------------------------------------------------

template <class F>
void TSQLExec::ForwardConnectionErrors(F&& fn) {
    // While fn runs, the connection's errors go to this executor's DoErrorMessage, which also ties
    // them to the current statement. The old handler and sink are put back on both ways out, and
    // an exception passes on to the caller. The connection must be set.
    TErrorMessageEvent saved = connection_->OnErrorMessage;
    TDiagnosticSink* savedSink = std::exchange(connection_->Diagnostics, nullptr);  // reported once, here
    connection_->OnErrorMessage = [this](TObject*, const std::string& text) { DoErrorMessage(text); };
    try {
        fn();
    } catch (...) {
        connection_->OnErrorMessage = saved;
        connection_->Diagnostics = savedSink;
        throw;
    }
    connection_->OnErrorMessage = saved;
    connection_->Diagnostics = savedSink;
}

void TSQLExec::GiveOptions() {
    TDBCCustomConnection& c = *connection_;
    // Without a database name of its own the executor leaves the connection's database, user and
    // role alone, but the server options are handed over in either case.
    const bool named = !ConnectionOptions.DatabaseName.empty();
    if (named) c.ConnectionOptions.Assign(ConnectionOptions);
    c.IBServerOptions.Assign(IBServerOptions);
    c.MSSQLServerOptions.Assign(MSSQLServerOptions);
    c.MySQLServerOptions.Assign(MySQLServerOptions);
    c.SybaseServerOptions.Assign(SybaseServerOptions);
    if (auto* fb = dynamic_cast<TDBCConnectionFB*>(connection_)) {
        if (named) {
            fb->Database.DatabaseName = ConnectionOptions.DatabaseName;
            fb->Database.UserName = ConnectionOptions.UserName;
            fb->Database.Password = ConnectionOptions.Password;
            fb->Database.SQLRole = ConnectionOptions.RoleName;
        }
        fb->Database.SQLDialect = IBServerOptions.SQLDialect();
        // An empty character set keeps the one already set on the connection.
        if (!IBServerOptions.DBCharSet().empty()) fb->Database.CharSet = IBServerOptions.DBCharSet();
        // Set before connecting, so that a connect through this path asks for database triggers to
        // stay off and EnsureTriggersOff need not reconnect.
        fb->Database.NoDBTriggers = true;
    }
}

bool TSQLExec::Connect() {
    // Comparing the count before and after avoids a second message: the general text is added only
    // when the connection failed without reporting anything itself.
    const int32_t before = ErrorCount;
    ForwardConnectionErrors([this] { connection_->SetConnected(true); });
    if (connection_->GetConnected()) return true;
    if (ErrorCount == before)
        DoErrorMessage("Cannot connect to database \"" + connection_->ConnectionOptions.DatabaseName + "\".");
    return false;
}

void TSQLExec::Disconnect() {
    // Safe to repeat on a closed connection, but connection_ itself must not be null.
    if (!connection_->GetConnected()) return;
    ForwardConnectionErrors([this] { connection_->SetConnected(false); });
}

bool TSQLExec::EnsureTriggersOff() {
    auto* fb = dynamic_cast<TDBCConnectionFB*>(connection_);
    // A user the server refuses it to runs with the triggers, without reconnecting each time.
    if (!fb || !fb->GetConnected() || fb->DBTriggersOff() || fb->DBTriggersRefused()) return true;
    try {
        // Reconnecting would lose an open transaction, so earlier data statements are committed
        // first. If that fails the connection is left as it is and the statement does not run.
        if (fb->InTransaction()) fb->Commit();
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
        return false;
    }
    Disconnect();
    fb->Database.NoDBTriggers = true;
    return Connect();
}

bool TSQLExec::RequireConnected() {
    // Besides checking the connection this makes sure query_ exists, so the methods that follow
    // may use it without a test of their own.
    if (!connection_ || !connection_->GetConnected()) {
        DoErrorMessage("Disconnected from database...");
        return false;
    }
    if (!query_) query_ = connection_->CreateQuery(this);
    if (!query_) {
        DoErrorMessage(connection_->ClassName() + "(" + connection_->Name + "): no query for this connection.");
        return false;
    }
    return true;
}

void TSQLExec::CloseBlobFile() {
    // Gives back the buffer's memory too, as it may have held a large blob. With blobFile_ empty,
    // FillBlobParams refuses any parameter until the next BlobFile statement.
    blobFile_.reset();
    blobBuffer_.clear();
    blobBuffer_.shrink_to_fit();
    blobFileSize_ = 0;
}

// ---- execution --------------------------------------------------------------------

bool TSQLExec::Execute() {
    // The counters and flags belong to one run, so they start afresh here; the final answer rests
    // on ErrorCount.
    ErrorCount = 0;
    SkippedCount = 0;
    current_ = nullptr;
    cancelled_ = false;
    lost_ = false;
    if (Count() == 0) {
        DoLogNextLine("Update script is empty.");
        return true;
    }
    if (!connection_) {
        DoErrorMessage(ClassName() + "(" + Name + "): Connection property not assigned.");
        return false;
    }
    // Remembered so that a connection opened by a CONNECT in the script is closed again at the
    // end, while one the caller had open is not closed.
    const bool wasConnected = connection_->GetConnected();
    query_ = connection_->CreateQuery(this);
    DoLogNextLine("Updating target database...");
    DoProgressUpdate(0, Count() - 1);

    bool result = true;
    bool broken = false;
    std::map<int32_t, std::string> failedGroups;  // group -> caption of the statement that failed
    bool stopped = false;
    for (int i = 0; i < Count(); ++i) {
        TStatement* st = Statements(i);
        // A stop asked for from the progress callback waits for the end of a
        // guarded group: its undo statements depend on the rest of it.
        if (cancelled_ && (st->Group == 0 || i == 0 || Statements(i - 1)->Group != st->Group)) {
            // Group 0 means no group, so a stop takes effect there at once. Inside a group it
            // waits until the group number changes.
            stopped = true;
            break;
        }
        if (!result && BreakOnError && !broken) {
            DoLogNextLine("< Break on Error! >");
            broken = true;
        }
        // After the break only the undo statements of failed groups still run.
        if (broken && (failedGroups.empty() || !(st->Undo && failedGroups.count(st->Group)))) {
            if (failedGroups.empty()) break;
            continue;
        }
        DoBeforeStatementExecute(i);
        if (st->Executed) {
            DoLogNextLine("< Skipping statement >: " + SafeCaption(*st));
        } else if (st->Group == 0) {
            bool ok = ExecuteItem(st);
            // ExecuteItem stands first on purpose: putting it behind result && would stop later
            // statements from running after an error even without BreakOnError.
            result = result && ok;
        } else {
            auto failed = failedGroups.find(st->Group);
            if (st->Undo) {
                // An undo statement of a group without a failure is passed over silently.
                if (failed != failedGroups.end()) {
                    DoLogNextLine("< Undo >: " + SafeCaption(*st));
                    bool ok = ExecuteItem(st);
                    result = result && ok;
                }
            } else if (failed != failedGroups.end()) {
                if (executes(st->StatementType)) {
                    DoLogNextLine("< Skipping statement >: " + SafeCaption(*st) +
                                  " (its group failed at: " + failed->second + ")");
                    ++SkippedCount;
                }
            } else if (!ExecuteItem(st)) {
                result = false;
                const std::string at = SafeCaption(*st);
                // The caption is kept so that each skipped statement of the group can name the one
                // that caused it.
                failedGroups.emplace(st->Group, at);
                // Undo statements placed before the failing one run now.
                for (int j = 0; j < i && !lost_; ++j) {
                    TStatement* u = Statements(j);
                    if (u->Group != st->Group || !u->Undo || u->Executed) continue;
                    DoLogNextLine("< Undo >: " + SafeCaption(*u));
                    ExecuteItem(u);
                }
            }
        }
        if (lost_) {
            // Nothing more can be sent; an undo on a dead connection would
            // only fail.
            DoLogNextLine("< Connection lost: run stopped >");
            break;
        }
        DoProgressUpdate(i, Count() - 1);
        DoAfterStatementExecute(i);
    }
    current_ = nullptr;
    cancelled_ = stopped;  // a stop asked for after the last statement stops nothing
    if (stopped) {
        DoLogNextLine("< Execution cancelled >");
        DoErrorMessage(ExecutionCancelledText);
    }

    // Data statements since the last DDL are still open here, and this commit makes them
    // permanent, also after an error or a stop.
    CloseBlobFile();
    try {
        if (connection_->InTransaction()) connection_->Commit();
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
    }
    if (!wasConnected) Disconnect();

    if (SkippedCount > 0) DoLogNextLine(fmt::format("< Statements skipped: {} >", SkippedCount));
    bool answer;
    // One reported error is enough for a false answer, even where the statements themselves
    // returned true.
    if (ErrorCount != 0) {
        DoLogNextLine(fmt::format("< Script executed: {} errors... >", ErrorCount));
        answer = false;
    } else {
        DoLogNextLine("< Script executed succesfully! >");
        answer = result;
    }
    query_.reset();
    return answer;
}

bool TSQLExec::ExecuteItem(TStatement* statement) {
    // Set for each type, including those that do nothing, so a later error is not stored in the
    // previous statement.
    current_ = statement;
    switch (statement->StatementType) {
        case TStatementType::Connect: return ExecConnect(statement);
        case TStatementType::ReConnect: return ExecReconnect(statement);
        case TStatementType::CreateDb: return ExecCreateDatabase(statement);
        case TStatementType::BlobFile: return OpenBlobFile(statement);
        case TStatementType::Statement:
        case TStatementType::Procedure:
        case TStatementType::Trigger: return ExecDDL(statement);
        case TStatementType::Description: return ExecDescription(statement);
        case TStatementType::Insert:
        case TStatementType::Update:
        case TStatementType::Delete: return ExecData(statement);
        // Types without a method here count as done.
        default: return true;
    }
}

bool TSQLExec::ExecConnect(TStatement* statement) {
    try {
        // The order matters: the old connection is closed, ParseConnect fills ConnectionOptions
        // from the text, GiveOptions copies them to the connection, and only then does Connect use
        // them.
        Disconnect();
        ParseConnect(statement->Text());
        GiveOptions();
        if (!Connect()) return false;
        DoLogNextLine("Connect: \"" + connection_->ConnectionOptions.DatabaseName + "\"");
        if (databaseType_ == dbInterBase) {
            // Read back from the connection, so the log shows the values handed over for this
            // connect.
            const TIBServerOptions& o = connection_->IBServerOptions;
            std::string line = fmt::format("Dialect: {}.", o.SQLDialect());
            if (!o.DBCharSet().empty()) line += " DBCharSet: " + o.DBCharSet() + ".";
            DoLogNextLine(line);
        }
        return true;
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
        return false;
    }
}

bool TSQLExec::ExecReconnect(TStatement*) {
    try {
        DoLogNextLine("ReConnect...");
        Disconnect();
        // Uses the options as they stand now, so changes made by statements since the last connect
        // take effect here.
        GiveOptions();
        return Connect();
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
        return false;
    }
}

bool TSQLExec::ExecCreateDatabase(TStatement*) {
    try {
        Disconnect();
        // The connection needs the database name and server options before it can create anything,
        // and the new database is then opened with the same ones.
        GiveOptions();
        bool created = false;
        ForwardConnectionErrors([&] { created = connection_->CreateDatabase(); });
        if (created)
            Connect();
        else
            DoErrorMessage("Cann't create database.");
        return true;
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
        return false;
    }
}

bool TSQLExec::OpenBlobFile(TStatement* statement) {
    // The previous file is closed first, so after a failure below no parameter can be filled from
    // the wrong file.
    CloseBlobFile();
    namespace fs = std::filesystem;
    std::string name = statement->ObjectName;
    blobFileName_ = name;
    // A bare file name is looked for beside the script, which therefore needs a known
    // ScriptFileName. A name with either kind of slash is used as given.
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
        if (ScriptFileName.empty()) {
            DoErrorMessage("ScriptFileName not specified (for BlobFile).");
            return false;
        }
        name = (fs::path(ScriptFileName).parent_path() / name).string();
    }
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) {
        DoErrorMessage("BlobFile not found: " + name);
        return false;
    }
    auto f = std::make_unique<std::ifstream>(name, std::ios::binary);
    uintmax_t size = fs::file_size(name, ec);
    if (!*f || ec) {
        DoErrorMessage("BlobFile not found: " + name);
        return false;
    }
    // The members are set only after every check has passed, so an open file and its size belong
    // together.
    blobFileName_ = name;
    blobFile_ = std::move(f);
    blobFileSize_ = size;
    return true;
}

bool TSQLExec::FillBlobParams() {
    TDBCParams* params = query_ ? query_->GetParams() : nullptr;
    // No query or no parameters means there is nothing to fill, which counts as success.
    if (!params) return true;
    for (int i = 0; i < params->Count(); ++i) {
        TDBCParam& p = params->Param(i);
        const std::string& name = p.Name();
        // A parameter name is itself the address in the blob file: H, eight hexadecimal digits of
        // offset, an underscore and eight of length, 18 characters in all. H00000010_00000004
        // means 4 bytes from offset 16.
        if (name.size() != 18 || std::toupper(static_cast<unsigned char>(name[0])) != 'H' || name[9] != '_') {
            DoErrorMessage("Unknown Params-format for Boob-address.");
            return false;
        }
        const std::string offsetText = name.substr(1, 8), lengthText = name.substr(10, 8);
        if (!isHex(offsetText) || !isHex(lengthText)) {
            DoErrorMessage("Invalid HEX-value in Blob-address.");
            return false;
        }
        if (!blobFile_) {
            DoErrorMessage("BlobFileName not specified for Params fill.");
            return false;
        }
        const uint64_t offset = std::stoull(offsetText, nullptr, 16);
        const uint64_t length = std::stoull(lengthText, nullptr, 16);
        // The offset is tested first, so the subtraction cannot fall below zero. In a file of 20
        // bytes, offset 16 with length 4 just fits, and length 5 is refused.
        if (offset > blobFileSize_ || length > blobFileSize_ - offset) {
            DoErrorMessage("Blob-address out of BlobFile range: " + name);
            return false;
        }
        // A length of zero skips the read and sets an empty blob.
        blobBuffer_.assign(static_cast<size_t>(length), '\0');
        if (length > 0) {
            // A short read leaves the end and failure flags set, and seekg would fail until they
            // are cleared.
            blobFile_->clear();
            blobFile_->seekg(static_cast<std::streamoff>(offset));
            blobFile_->read(blobBuffer_.data(), static_cast<std::streamsize>(length));
            if (static_cast<uint64_t>(blobFile_->gcount()) != length) {
                DoErrorMessage("Blob-address out of BlobFile range: " + name);
                return false;
            }
        }
        p.SetAsBlob(blobBuffer_);
    }
    return true;
}

bool TSQLExec::ExecDDL(TStatement* statement) {
    if (!RequireConnected()) return false;
    DoLogNextLine("< Exec SQL >: " + SafeCaption(*statement));
    // Comes before the transaction, as it may commit and reconnect.
    if (!EnsureTriggersOff()) return false;
    return RunInOwnTransaction([&] {
        // The text goes to the server as it stands: a colon in a procedure body is not a
        // parameter, and those left from an earlier statement are removed.
        query_->SetParamCheck(false);
        if (TDBCParams* p = query_->GetParams()) p->Clear();
        query_->GetSQL().Assign(statement->Lines);
    });
}

void TSQLExec::ReportFailure(const std::string& message, bool wasConnected) {
    // The connection layer detaches when the server says the attachment is gone.
    if (wasConnected && connection_ && !connection_->GetConnected()) {
        lost_ = true;
        DoErrorMessage(std::string(ConnectionLostText) + ": " + message);
        return;
    }
    DoErrorMessage(message);
}

bool TSQLExec::RunInOwnTransaction(const std::function<void()>& prepare) {
    bool ok = false;
    const bool wasConnected = connection_->GetConnected();
    try {
        // For MSSQL no transaction is started here, and the commit further down runs only if one
        // is open.
        if (databaseType_ != dbMSSQL) {
            // Data statements still open are committed first, so that this
            // statement's transaction is its own and its failure undoes nothing else.
            if (connection_->InTransaction()) connection_->Commit();
            connection_->StartTransaction();
        }
        // prepare fills the query and runs inside the try, so an exception from it is handled like
        // one from the server. query_ must exist, which RequireConnected sees to.
        prepare();
        query_->ExecSQL();
        query_->GetSQL().Clear();
        if (connection_->InTransaction()) connection_->Commit();
        ok = true;
    } catch (const std::exception& e) {
        ReportFailure(e.what(), wasConnected);
        query_->GetSQL().Clear();
        try {
            // A lost connection has nothing left to roll back. A failure of the rollback itself is
            // reported as a further error.
            if (!lost_ && connection_->InTransaction()) connection_->Rollback();
        } catch (const std::exception& r) {
            DoErrorMessage(r.what());
        }
    }
    query_->GetSQL().Clear();
    // prepare may have turned the parameter check off, so it is put back for the next user of the
    // shared query.
    query_->SetParamCheck(true);
    return ok;
}

bool TSQLExec::ExecDescription(TStatement* statement) {
    DoLogNextLine("<Update Description>");
    return UpdateDescription(statement);
}

bool TSQLExec::UpdateDescription(TStatement* statement) {
    // The description's own text is run as a DDL statement, with the type changed for the call and
    // restored after it. TIBSQLExec replaces this method for its servers.
    TStatementType saved = statement->StatementType;
    statement->StatementType = TStatementType::Statement;
    bool ok = ExecDDL(statement);
    statement->StatementType = saved;
    return ok;
}

// Data statements share one transaction, committed by the next DDL statement
// or at the end of the run. A failing one is undone by the server on its own,
// so the transaction stays and the statements before it keep their changes.
bool TSQLExec::ExecData(TStatement* statement) {
    if (!RequireConnected()) return false;
    if (!EnsureTriggersOff()) return false;
    bool ok = false;
    const bool wasConnected = connection_->GetConnected();
    try {
        // Joins the transaction left open by the data statement before, if there is one.
        if (!connection_->InTransaction()) connection_->StartTransaction();
        query_->SetParamCheck(true);
        query_->GetSQL().Assign(statement->Lines);
        TDBCParams* params = query_->GetParams();
        if (params) params->Clear();
        // When a parameter cannot be filled the statement is not sent. FillBlobParams has reported
        // the reason, and ok stays false.
        if (!params || params->Count() == 0 || FillBlobParams()) {
            query_->ExecSQL();
            ok = true;
        }
    } catch (const std::exception& e) {
        ReportFailure(e.what(), wasConnected);
    }
    query_->GetSQL().Clear();
    return ok;
}

void TSQLExec::ExecuteStatement(TStatement* statement) {
    if (!statement) return;
    if (!connection_) {
        DoErrorMessage(ClassName() + "(" + Name + "): Connection property not assigned.");
        return;
    }
    const bool wasConnected = connection_->GetConnected();
    // Runs a single statement outside Execute: a closed connection is opened for it and closed
    // again afterwards, while an open one is left open.
    if (!wasConnected) {
        GiveOptions();
        if (!Connect()) return;
    }
    // Only a query created by this call is released at the end.
    bool ownQuery = !query_;
    if (ownQuery) query_ = connection_->CreateQuery(this);
    if (ExecuteItem(statement)) statement->Executed = true;
    // Errors after this point, such as one from the disconnect, no longer belong to the statement.
    current_ = nullptr;
    if (ownQuery) query_.reset();
    if (!wasConnected) Disconnect();
}

std::unique_ptr<TCustomSQLParser> TSQLExec::CreateParser(TObjs* objs) {
    // The caller owns the returned parser, which fills the structure passed in.
    auto p = std::make_unique<TCustomSQLParser>();
    p->Objs = objs;
    return p;
}

}  // namespace dbc
