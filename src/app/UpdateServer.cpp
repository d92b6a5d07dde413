/*
 * Talks to the MySQL update server and decides from its catalogue which files need a download.
 * TUpdateServer hands its requests to TImpl, which connects on first use, runs each statement as a
 * prepared one with text parameters, and returns rows of optional strings; database failures
 * surface as EUpdateServerError with the client or server code. TUpdateCheck::Run drives these
 * calls in a fixed order: probe, access log, maintenance flag, login, catalogue, then one decision
 * for each row. The connection stays open between calls until it is lost, Disconnect is called or
 * the object is destroyed.
 */
#include "app/UpdateServer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include "app/Background.h"
#include "app/Download.h"
#include "app/uFuncoes.h"

namespace vantiro {

EUpdateServerError::EUpdateServerError(unsigned Code, const std::string& Text)
    : std::runtime_error(Text), Code_(Code) {}

namespace {

// ReadSituation looks up its column by name in the result, so the order of the table's columns
// does not matter.
constexpr const char* SqlConfiguration = "select * from configuracao";
// The login routine of db/update-server.sql answers 1 (match) or 0; the
// updater's account cannot read clientes itself.
constexpr const char* SqlLogin = "SELECT fn_autenticar_cliente(?, ?)";
// An old server: the plain query of the customer table.
constexpr const char* SqlLoginLegacy = "SELECT tx_cliente FROM clientes WHERE tx_cliente = ? AND tx_senha = ?";
constexpr const char* SqlInsertAccess =
    "INSERT INTO acessos (tx_cliente, tx_origem, tx_descricao, tx_ip, tx_computador) "
    "VALUES (?, ?, ?, ?, ?)";
// QueryVersions reads the cells by position, so the order of these columns must stay in step with
// it. Rows of type 'C' come back for every customer, the others only for modules assigned to the
// customer.
constexpr const char* SqlVersions =
    "SELECT tx_modulo, tx_arquivo, tx_versao, tp_modulo, tp_arquivo, tx_sha256 FROM versoes "
    "WHERE tx_modulo IN (SELECT tx_modulo FROM modulos WHERE tx_cliente = ?) "
    "OR tp_modulo = 'C' ORDER BY id_versao";
// A catalogue from before the hash column.
constexpr const char* SqlVersionsNoHash =
    "SELECT tx_modulo, tx_arquivo, tx_versao, tp_modulo, tp_arquivo FROM versoes "
    "WHERE tx_modulo IN (SELECT tx_modulo FROM modulos WHERE tx_cliente = ?) "
    "OR tp_modulo = 'C'";

using TCell = std::optional<std::string>;
using TRow = std::vector<TCell>;

// A result set as text. Cell i of a row belongs to Columns[i]; a database NULL is nullopt and so
// stays distinct from an empty string.
struct TResult {
    std::vector<std::string> Columns;
    std::vector<TRow> Rows;

    int ColumnIndex(const char* Name) const {
        for (size_t i = 0; i < Columns.size(); ++i) {
            if (strcasecmp(Columns[i].c_str(), Name) == 0) return static_cast<int>(i);
        }
        return -1;
    }
};

// mysql_library_init must not run in two threads at once, and connections are opened from worker
// threads; the flag makes it run once for the whole process.
std::once_flag LibraryInit;

// Over TLS a connection the server closed shows as a TLS error.
bool IsConnectionLost(unsigned Code) {
    return Code == CR_SERVER_GONE_ERROR || Code == CR_SERVER_LOST || Code == CR_SSL_CONNECTION_ERROR;
}

}  // namespace

// Owns the connection. Conn is null while there is none and is set only after a successful
// connect, so a non-null Conn means that Open has nothing to do.
struct TUpdateServer::TImpl {
    TUpdateServerSettings Settings;
    MYSQL* Conn = nullptr;

    ~TImpl() { Close(); }

    void Close() {
        if (Conn) {
            mysql_close(Conn);
            Conn = nullptr;
        }
    }

    // The error text with the password blotted out, whatever produced it.
    std::string Scrub(std::string Text) const {
        const std::string& pw = Settings.Password;
        if (pw.size() >= 3) {
            // The search resumes behind the three asterisks; otherwise a password of "***" would
            // match its own replacement forever.
            for (auto at = Text.find(pw); at != std::string::npos; at = Text.find(pw, at + 3))
                Text.replace(at, pw.size(), "***");
        }
        return Text;
    }

    [[noreturn]] void Raise(unsigned Code, const char* Text) const {
        throw EUpdateServerError(Code, Scrub(Text ? Text : ""));
    }

    void Open() {
        if (Conn) return;
        std::call_once(LibraryInit, [] { mysql_library_init(0, nullptr, nullptr); });
        MYSQL* c = mysql_init(nullptr);
        if (!c) throw EUpdateServerError(CR_OUT_OF_MEMORY, "MySQL client: out of memory");
        unsigned connectTimeout = Settings.ConnectTimeoutSeconds;
        unsigned readTimeout = Settings.ReadTimeoutSeconds;
        mysql_optionsv(c, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
        mysql_optionsv(c, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
        mysql_optionsv(c, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
        mysql_optionsv(c, MYSQL_SET_CHARSET_NAME, "latin1");
        // For the host "localhost" the client library on Unix would otherwise use the local socket
        // and ignore the port.
        unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(c, MYSQL_OPT_PROTOCOL, &protocol);
        // The server may never ask for a local file.
        unsigned localInfile = 0;
        mysql_optionsv(c, MYSQL_OPT_LOCAL_INFILE, &localInfile);
        if (Settings.UseTls) {
            my_bool on = 1;
            mysql_optionsv(c, MYSQL_OPT_SSL_ENFORCE, &on);
            mysql_optionsv(c, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
            if (!Settings.TlsCaFile.empty()) {
                // The private CA is added to the system's CAs, not put in their place.
                std::string systemDir = SystemCertificateDir();
                mysql_optionsv(c, MYSQL_OPT_SSL_CA, Settings.TlsCaFile.c_str());
                if (!systemDir.empty()) mysql_optionsv(c, MYSQL_OPT_SSL_CAPATH, systemDir.c_str());
            }
        }
        // No option files: only what the deployment settings say.
        if (!mysql_real_connect(c, Settings.Host.c_str(), Settings.User.c_str(), Settings.Password.c_str(),
                                Settings.Database.c_str(), Settings.Port, nullptr, 0)) {
            // Code and text belong to the handle and must be copied before mysql_close frees it.
            unsigned code = mysql_errno(c);
            std::string text = mysql_error(c);
            mysql_close(c);
            Raise(code, text.c_str());
        }
        Conn = c;
    }

    // Runs one statement with string parameters (nullopt binds NULL) and
    // returns every row as text. A dropped connection is reopened once, before
    // anything was executed.
    TResult Execute(const char* Sql, const std::vector<TCell>& Params) {
        // Connecting (name resolution included) and the query run in a worker
        // thread: the window keeps repainting meanwhile.
        return RunWhilePumping([&] { return ExecuteHere(Sql, Params); });
    }

    // Makes at most two attempts, and repeats only when the connection turns out to be lost while
    // preparing. Nothing has run on the server at that point, so the repeat cannot insert an
    // access row twice. This is the usual case of an idle connection that the server has dropped
    // since the last call.
    TResult ExecuteHere(const char* Sql, const std::vector<TCell>& Params) {
        for (int attempt = 0;; ++attempt) {
            Open();
            MYSQL_STMT* st = mysql_stmt_init(Conn);
            if (!st) Raise(mysql_errno(Conn), mysql_error(Conn));
            if (mysql_stmt_prepare(st, Sql, std::strlen(Sql)) != 0) {
                unsigned code = mysql_stmt_errno(st);
                std::string text = mysql_stmt_error(st);
                mysql_stmt_close(st);
                if (attempt == 0 && IsConnectionLost(code)) {
                    Close();
                    continue;
                }
                // The second attempt failed as well. Dropping the dead connection lets the next
                // call start with a new one.
                if (IsConnectionLost(code)) Close();
                Raise(code, text.c_str());
            }
            try {
                TResult r = Run(st, Params);
                mysql_stmt_close(st);
                return r;
            } catch (const EUpdateServerError& e) {
                mysql_stmt_close(st);
                // A loss in Run is not repeated, since the server may already have carried out the
                // statement. The connection is closed only, and the next call opens a new one.
                if (IsConnectionLost(e.Code())) Close();
                throw;
            }
        }
    }

    // Binds the parameters, executes St and copies the whole result set into strings. Failures are
    // thrown with the statement's own code and text; St is not closed here but by ExecuteHere, on
    // success and on failure alike.
    TResult Run(MYSQL_STMT* St, const std::vector<TCell>& Params) {
        auto fail = [&] { Raise(mysql_stmt_errno(St), mysql_stmt_error(St)); };
        if (mysql_stmt_param_count(St) != Params.size())
            throw EUpdateServerError(CR_INVALID_PARAMETER_NO, "parameter count mismatch");

        // The binds hold pointers into these vectors and into Params, so the vectors get their
        // full size now and must not grow or go away before the statement has been executed.
        std::vector<MYSQL_BIND> in(Params.size());
        std::vector<unsigned long> inLen(Params.size());
        std::vector<my_bool> inNull(Params.size());
        for (size_t i = 0; i < Params.size(); ++i) {
            std::memset(&in[i], 0, sizeof in[i]);
            in[i].buffer_type = MYSQL_TYPE_STRING;
            inNull[i] = !Params[i].has_value();
            if (Params[i]) {
                in[i].buffer = const_cast<char*>(Params[i]->data());
                inLen[i] = static_cast<unsigned long>(Params[i]->size());
                in[i].buffer_length = inLen[i];
            }
            in[i].length = &inLen[i];
            in[i].is_null = &inNull[i];
        }
        if (!in.empty() && mysql_stmt_bind_param(St, in.data()) != 0) fail();
        if (mysql_stmt_execute(St) != 0) fail();

        TResult result;
        MYSQL_RES* meta = mysql_stmt_result_metadata(St);
        if (!meta) return result;  // no result set (INSERT)
        // Frees the metadata also when one of the calls below throws.
        struct TMetaGuard {
            MYSQL_RES* M;
            ~TMetaGuard() { mysql_free_result(M); }
        } guard{meta};

        // Has to be set before mysql_stmt_store_result: only then does storing the rows work out
        // max_length, from which the column buffers are sized.
        my_bool updateMax = 1;
        mysql_stmt_attr_set(St, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
        if (mysql_stmt_store_result(St) != 0) fail();
        unsigned n = mysql_num_fields(meta);
        MYSQL_FIELD* fields = mysql_fetch_fields(meta);
        std::vector<MYSQL_BIND> out(n);
        std::vector<std::vector<char>> buffers(n);
        std::vector<unsigned long> outLen(n);
        std::vector<my_bool> outNull(n);
        std::vector<my_bool> outErr(n);
        for (unsigned i = 0; i < n; ++i) {
            result.Columns.emplace_back(fields[i].name, fields[i].name_length);
            // A column whose longest value has 10 bytes gets 65 bytes, one with 200 gets 201.
            buffers[i].resize(std::max<unsigned long>(fields[i].max_length, 64) + 1);
            std::memset(&out[i], 0, sizeof out[i]);
            out[i].buffer_type = MYSQL_TYPE_STRING;
            out[i].buffer = buffers[i].data();
            out[i].buffer_length = static_cast<unsigned long>(buffers[i].size());
            out[i].length = &outLen[i];
            out[i].is_null = &outNull[i];
            out[i].error = &outErr[i];
        }
        if (n && mysql_stmt_bind_result(St, out.data()) != 0) fail();
        for (;;) {
            // Besides 0 for a row, MYSQL_NO_DATA for the end and 1 for an error, the fetch can
            // report truncated data. That falls through on purpose: the length check below finds
            // the column concerned and reads it again.
            int rc = mysql_stmt_fetch(St);
            if (rc == MYSQL_NO_DATA) break;
            if (rc == 1) fail();
            TRow row(n);
            for (unsigned i = 0; i < n; ++i) {
                if (outNull[i]) continue;
                if (outLen[i] > buffers[i].size()) {
                    // Longer than announced: fetch the column again in full.
                    std::string whole(outLen[i], '\0');
                    MYSQL_BIND b{};
                    b.buffer_type = MYSQL_TYPE_STRING;
                    b.buffer = whole.data();
                    b.buffer_length = outLen[i];
                    unsigned long len = 0;
                    b.length = &len;
                    if (mysql_stmt_fetch_column(St, &b, i, 0) != 0) fail();
                    row[i] = std::move(whole);
                } else {
                    row[i] = std::string(buffers[i].data(), outLen[i]);
                }
            }
            result.Rows.push_back(std::move(row));
        }
        mysql_stmt_free_result(St);
        return result;
    }
};

TUpdateServer::TUpdateServer(TUpdateServerSettings Settings) : Impl_(std::make_unique<TImpl>()) {
    Impl_->Settings = std::move(Settings);
}

TUpdateServer::~TUpdateServer() = default;

bool TUpdateServer::IsConnected() const { return Impl_->Conn != nullptr; }

void TUpdateServer::Disconnect() { Impl_->Close(); }

// Returns nullopt when the table has no row, and an empty string when the first row's value is
// NULL. Further rows are not looked at.
std::optional<std::string> TUpdateServer::ReadSituation() {
    TResult r = Impl_->Execute(SqlConfiguration, {});
    if (r.Rows.empty()) return std::nullopt;
    int col = r.ColumnIndex("tp_situacao");
    if (col < 0) throw EUpdateServerError(ER_BAD_FIELD_ERROR, "Unknown column 'tp_situacao' in 'configuracao'");
    return r.Rows.front()[col].value_or(std::string());
}

// Only the exact value "I" means maintenance; an empty table or a NULL counts as normal operation.
bool TUpdateServer::IsInMaintenance() {
    auto situation = ReadSituation();
    return situation && *situation == "I";
}

bool TUpdateServer::Login(const std::string& CustomerUser, const std::string& CustomerPassword) {
    if (Impl_->Settings.LegacyLogin) {
        TResult r = Impl_->Execute(SqlLoginLegacy, {CustomerUser, CustomerPassword});
        return !r.Rows.empty();
    }
    TResult r = Impl_->Execute(SqlLogin, {CustomerUser, CustomerPassword});
    // Run fetches numbers as text too, hence the comparison with "1". A NULL answer compares
    // unequal and is a rejection.
    return !r.Rows.empty() && !r.Rows.front().empty() && r.Rows.front()[0] == std::string("1");
}

void TUpdateServer::InsertAccess(const TAccessLogRow& Row) {
    Impl_->Execute(SqlInsertAccess, {Row.Customer, Row.Origin, Row.Description, Row.Ip, Row.Computer});
}

std::vector<TVersionRow> TUpdateServer::QueryVersions(const std::string& CustomerUser) {
    TResult r;
    try {
        r = Impl_->Execute(SqlVersions, {CustomerUser});
    } catch (const EUpdateServerError& e) {
        // A catalogue from before the hash column is read only when the
        // settings say so; its rows then carry no hash.
        if (e.Code() != ER_BAD_FIELD_ERROR || !Impl_->Settings.AllowMissingHash) throw;
        // The unknown column does not count as a lost connection, so this query goes over the one
        // already open.
        r = Impl_->Execute(SqlVersionsNoHash, {CustomerUser});
    }
    std::vector<TVersionRow> rows;
    rows.reserve(r.Rows.size());
    for (const TRow& cells : r.Rows) {
        // The query without the hash gives five cells, so at(5) lies past the end and yields an
        // empty text, as a NULL cell does.
        auto at = [&](size_t i) { return i < cells.size() ? cells[i].value_or("") : ""; };
        rows.push_back({at(0), at(1), at(2), at(3), at(4), at(5)});
    }
    return rows;
}

std::string AccessOrigin(const std::string& OwnFileVersion) { return "Update " + OwnFileVersion; }

void LogAccess(TUpdateServer& Server, const std::string& CustomerUser, const std::string& OwnFileVersion,
               const std::string& Description) {
    TAccessLogRow row;
    row.Customer = CustomerUser;
    row.Origin = AccessOrigin(OwnFileVersion);
    row.Description = Description;
    row.Ip = GetLocalIpAddress();
    row.Computer = GetComputerNameText();
    Server.InsertAccess(row);
}

// Decides whether a name from the catalogue may be joined to the program folder: it must name one
// file directly in that folder under Windows naming rules, whatever system this runs on.
bool IsPlainFileName(const std::string& FileName) {
    if (FileName.empty() || FileName.size() > 255) return false;
    if (FileName == "." || FileName == "..") return false;
    // The unsigned type matters: as signed values, accented Windows-1252 letters would be negative
    // and be refused as control characters.
    for (unsigned char c : FileName) {
        if (c < 0x20 || c == 0x7f) return false;
        if (std::strchr("/\\:*?\"<>|", c)) return false;
    }
    // Windows drops trailing dots and spaces, so "a.exe." would name "a.exe".
    if (FileName.back() == '.' || FileName.back() == ' ') return false;
    // Reserved device names, with or without an extension.
    std::string stem = FileName.substr(0, FileName.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    // "nul .txt" has become "nul" by now and is refused as "NUL"; "console.exe" gives "CONSOLE"
    // and passes.
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static const std::array<const char*, 4> devices = {"CON", "PRN", "AUX", "NUL"};
    for (const char* d : devices) {
        if (stem == d) return false;
    }
    // COM1 to COM9 and LPT1 to LPT9 are reserved; COM0 fails the digit range and COM10 the length,
    // so both are allowed.
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
        stem[3] <= '9')
        return false;
    return true;
}

std::string RefusedFileNameMessage(const std::string& FileName) {
    std::string shown;
    // The name was refused and may hold line breaks or other control characters, which would
    // garble the message.
    for (unsigned char c : FileName) shown += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    return "O arquivo \"" + shown +
           "\" do servidor de atualiza\xe7\xe3o foi recusado: o nome n\xe3o \xe9 um nome de "
           "arquivo simples.";
}

namespace {

std::string JoinPath(const std::string& Dir, const std::string& Name) {
    return (std::filesystem::path(Dir) / Name).string();
}

}  // namespace

// Compares one catalogue row with what is installed. The name is checked before it becomes part of
// a path. A row of type "D" is measured against InstalledVersion, without looking for a file;
// other rows use the version of the file in AppDir.
TVersionDecision DecideVersionRow(const TVersionRow& Row, const std::string& AppDir,
                                  const std::string& InstalledVersion) {
    if (!IsPlainFileName(Row.FileName)) return TVersionDecision::vdRefused;
    std::string local;
    if (Row.FileType == "D") {
        local = InstalledVersion;
    } else {
        std::string path = JoinPath(AppDir, Row.FileName);
        std::error_code ec;
        // With an error code passed in, exists answers false instead of throwing, so a file that
        // cannot be examined counts as missing.
        if (!std::filesystem::exists(path, ec)) return TVersionDecision::vdMissing;
        local = GetFileVersionText(path);
    }
    return IsNewerVersion(local, Row.Version) == "S" ? TVersionDecision::vdNewer : TVersionDecision::vdCurrent;
}

TUpdateCheck::TUpdateCheck(TUpdateServer& Server, TUpdateCheckSettings Settings)
    : Server_(Server), Settings_(std::move(Settings)) {}

void TUpdateCheck::Message(const std::string& Text) {
    if (OnMessage) OnMessage(Text);
}

// Repeats the whole sequence until it reaches an outcome. CustomerUser and CustomerPassword are
// also outputs: after a prompt they hold what was entered, so the caller continues with the
// credentials last tried. Exceptions do not leave this method; they become coNoConnection in the
// first step and coError later on.
TUpdateCheckResult TUpdateCheck::Run(const std::string& AppDir, const std::string& InstalledVersion,
                                     std::string& CustomerUser, std::string& CustomerPassword) {
    TUpdateCheckResult result;
    try {
        for (;;) {
            // 1-2. Probe and first log entry, one guarded step.
            Message(msg::Connecting);
            bool connected = false;
            // LogAccess is the first call that needs the database, so a failure to connect or to
            // insert the row is reported as no connection, like a failed probe. An unusable host
            // setting leaves connected false and ends the same way.
            try {
                std::string host;
                unsigned short port = 0;
                if (SplitHostPort(Settings_.ProbeHost, Settings_.ProbePort, host, port)) {
                    // Name resolution and connecting never freeze the window.
                    connected =
                        OnProbe ? OnProbe(host, port, Settings_.ProbeTimeout)
                                : RunWhilePumping([&] { return ProbeConnection(host, port, Settings_.ProbeTimeout); });
                }
                if (connected) LogAccess(Server_, CustomerUser, Settings_.OwnFileVersion, access::Connected);
            } catch (const std::exception&) {
                connected = false;
            }
            if (!connected) {
                Message(msg::NoConnection);
                result.Outcome = TUpdateCheckOutcome::coNoConnection;
                return result;
            }

            // 3. Maintenance flag.
            Message(msg::LoadingSettings);
            if (Server_.IsInMaintenance()) {
                Message(msg::Maintenance);
                result.Outcome = TUpdateCheckOutcome::coMaintenance;
                return result;
            }

            // 4-5. Login, with a re-prompt and a new check after a rejection.
            Message(msg::Authenticating);
            if (!Server_.Login(CustomerUser, CustomerPassword)) {
                ++result.RejectedLogins;
                Message(msg::LoginRejected);
                LogAccess(Server_, CustomerUser, Settings_.OwnFileVersion, access::LoginRejected);
                // The prompt works on copies, so cancelling leaves the caller's credentials
                // unchanged.
                std::string user = CustomerUser;
                std::string password = CustomerPassword;
                if (!OnAskCredentials || !OnAskCredentials(user, password)) {
                    result.Outcome = TUpdateCheckOutcome::coCancelled;
                    return result;
                }
                CustomerUser = user;
                CustomerPassword = password;
                // Starts over at the probe, so the maintenance flag is read again and another
                // connection entry is logged before the new credentials are tried.
                continue;
            }

            // 6-8. Versions and the decision for every row.
            Message(msg::Checking);
            result.Rows = Server_.QueryVersions(CustomerUser);
            bool newer = false;
            result.Decisions.reserve(result.Rows.size());
            // Decisions[i] belongs to Rows[i], so refused rows get an entry too. A refused name is
            // reported and the remaining rows are still decided.
            for (const TVersionRow& row : result.Rows) {
                TVersionDecision d = DecideVersionRow(row, AppDir, InstalledVersion);
                if (d == TVersionDecision::vdRefused) Message(RefusedFileNameMessage(row.FileName));
                newer = newer || NeedsDownload(d);
                result.Decisions.push_back(d);
            }
            if (newer) {
                Message(msg::NewerFound);
                result.Outcome = TUpdateCheckOutcome::coNewer;
            } else {
                Message(msg::UpToDate);
                result.Outcome = TUpdateCheckOutcome::coUpToDate;
            }
            return result;
        }
    } catch (const std::exception& e) {
        // What was collected before the failure, such as the count of rejected logins, stays in
        // the result.
        result.Outcome = TUpdateCheckOutcome::coError;
        result.ErrorText = e.what();
        return result;
    }
}

}  // namespace vantiro
