// The update server (a MySQL/MariaDB catalogue) and the update check.
//
// TUpdateServer is the connection, opened on first use and kept; every value
// travels as a bound parameter of a prepared statement. TUpdateCheck is the
// check of button "1 - Verificar Atualizações" without any window: it reports
// through a message-line callback, asks for new credentials through another,
// and returns an outcome the window turns into button states.
//
// Texts are Windows-1252 bytes. No password ever appears in an error text,
// a message line or the access log.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Probe.h"

namespace vantiro {

// Message lines of the update check.
namespace msg {
inline constexpr const char* Connecting = "Conectando ao servidor remoto...";
inline constexpr const char* NoConnection = "A conex\xe3o com o servidor na internet n\xe3o pode ser realizada.";
inline constexpr const char* LoadingSettings =
    "Carregando as configura\xe7\xf5"
    "es...";
inline constexpr const char* Maintenance =
    "O servidor de atualiza\xe7\xe3o est\xe1 em manuten\xe7\xe3o no momento, tente novamente "
    "em alguns minutos...";
inline constexpr const char* Authenticating = "Autenticando o cliente...";
inline constexpr const char* LoginRejected =
    "N\xe3o foi poss\xedvel conectar ao servidor de atualiza\xe7\xe3o. Nome de usu\xe1rio ou "
    "senha inv\xe1lida.";
inline constexpr const char* Checking =
    "Verificando as atualiza\xe7\xf5"
    "es do sistema no servidor...";
inline constexpr const char* NewerFound =
    "Existem vers\xf5"
    "es mais atuais no servidor, clique BAIXAR ARQUIVOS para continuar.";
inline constexpr const char* UpToDate = "O sistema est\xe1 atualizado com a \xfaltima vers\xe3o dispon\xedvel.";
}  // namespace msg

// Descriptions written to the access log.
namespace access {
inline constexpr const char* Connected = "Conex\xe3o Realizada";
inline constexpr const char* LoginRejected = "Autentica\xe7\xe3o Inv\xe1lida";
inline constexpr const char* FilesDownloaded = "Arquivos Baixados";
}  // namespace access

// Where the update server is. The password is used to connect and nowhere else.
struct TUpdateServerSettings {
    std::string Host;
    unsigned Port = 3306;
    std::string Database;
    std::string User;
    std::string Password;
    unsigned ConnectTimeoutSeconds = 10;
    unsigned ReadTimeoutSeconds = 30;
    // TLS, required and verified, unless switched off; TlsCaFile is a private
    // CA trusted besides the system's CAs.
    bool UseTls = true;
    std::string TlsCaFile;
    // An old server without the login routine: the plain query of clientes.
    bool LegacyLogin = false;
    // A catalogue without tx_sha256 is read (rows without a hash) only when set.
    bool AllowMissingHash = false;
};

// A failure of the update server: the server's or the client library's own
// text (never containing the password) and its error number.
class EUpdateServerError : public std::runtime_error {
public:
    EUpdateServerError(unsigned Code, const std::string& Text);
    unsigned Code() const { return Code_; }

private:
    unsigned Code_;
};

// One row of `versoes`.
struct TVersionRow {
    std::string Module;      // tx_modulo
    std::string FileName;    // tx_arquivo
    std::string Version;     // tx_versao
    std::string ModuleType;  // tp_modulo: "C" common file
    std::string FileType;    // tp_arquivo: "D" database package
    std::string Sha256;      // tx_sha256, empty when the row carries none
};

// One row of `acessos`.
struct TAccessLogRow {
    std::string Customer;     // tx_cliente
    std::string Origin;       // tx_origem
    std::string Description;  // tx_descricao
    std::string Ip;           // tx_ip
    std::string Computer;     // tx_computador
};

class TUpdateServer {
public:
    explicit TUpdateServer(TUpdateServerSettings Settings);
    ~TUpdateServer();
    TUpdateServer(const TUpdateServer&) = delete;
    TUpdateServer& operator=(const TUpdateServer&) = delete;

    // The connection opens on the first query and stays open; a connection
    // the server dropped meanwhile is opened again once.
    bool IsConnected() const;
    void Disconnect();

    // tp_situacao of the first row of "select * from configuracao"; nullopt
    // when the table is empty.
    std::optional<std::string> ReadSituation();
    // True when the first row of configuracao says "I".
    bool IsInMaintenance();
    // Whether the server knows this user name and password: through the login
    // routine fn_autenticar_cliente (the updater's account cannot read
    // clientes), or the plain query of clientes when LegacyLogin is set.
    bool Login(const std::string& CustomerUser, const std::string& CustomerPassword);
    // Appends one row to `acessos`.
    void InsertAccess(const TAccessLogRow& Row);
    // The `versoes` rows of the customer's modules and the common ones, in
    // server order. A catalogue without tx_sha256 is an error, unless
    // AllowMissingHash is set: its rows then carry no hash.
    std::vector<TVersionRow> QueryVersions(const std::string& CustomerUser);

    // All of the above raise EUpdateServerError. Each runs in a worker thread
    // while the caller processes pending window messages.

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};

// "Update " followed by this program's file version, as tx_origem.
std::string AccessOrigin(const std::string& OwnFileVersion);

// LogAccess: one `acessos` row for CustomerUser with the description, this
// program's origin, the local IP address and the computer name. Errors reach
// the caller.
void LogAccess(TUpdateServer& Server, const std::string& CustomerUser, const std::string& OwnFileVersion,
               const std::string& Description);

// A catalogue file name is used as a path below the program and update
// folders: only a plain file name is accepted (no folder separators, no "."
// or "..", no drive or absolute path, no characters Windows refuses in a
// name, no reserved device name, no trailing dot or space).
bool IsPlainFileName(const std::string& FileName);
// Message line for a refused catalogue row. Control characters of the name
// are shown as "?".
std::string RefusedFileNameMessage(const std::string& FileName);

// What a catalogue row means for this installation.
enum class TVersionDecision {
    vdCurrent,  // installed copy is as new as the server's
    vdNewer,    // server has a newer version
    vdMissing,  // ordinary file missing from the program folder
    vdRefused,  // file name is not a plain file name; the row is ignored
};

// The per-row decision, the same for the check and the download: the
// database package ("D") compares InstalledVersion with tx_versao whether or
// not a file of its name exists; an ordinary file missing from AppDir is
// vdMissing; otherwise its version information is compared (a file without
// version information is never newer).
TVersionDecision DecideVersionRow(const TVersionRow& Row, const std::string& AppDir,
                                  const std::string& InstalledVersion);
inline bool NeedsDownload(TVersionDecision D) {
    return D == TVersionDecision::vdNewer || D == TVersionDecision::vdMissing;
}

struct TUpdateCheckSettings {
    std::string ProbeHost;  // "host" or "host:port"
    unsigned short ProbePort = ProbeDefaultPort;
    std::chrono::milliseconds ProbeTimeout = ProbeDefaultTimeout;
    std::string OwnFileVersion;  // this program's FileVersion, for tx_origem
};

enum class TUpdateCheckOutcome {
    coNoConnection,  // probe or first log failed; the check button stays disabled
    coMaintenance,   // server in maintenance: enable the check button again,
                     // bring the window to the front
    coNewer,         // enable "2 - Baixar Arquivos"
    coUpToDate,      // nothing to do; nothing is enabled
    coCancelled,     // the operator cancelled the credentials dialog: end the program
    coError,         // ErrorText goes to a message box; the check button stays disabled
};

struct TUpdateCheckResult {
    TUpdateCheckOutcome Outcome = TUpdateCheckOutcome::coError;
    std::vector<TVersionRow> Rows;            // the version query, for the download
    std::vector<TVersionDecision> Decisions;  // one per row
    std::string ErrorText;                    // coError only
    int RejectedLogins = 0;
};

class TUpdateCheck {
public:
    TUpdateCheck(TUpdateServer& Server, TUpdateCheckSettings Settings);

    // Replaces the message line.
    std::function<void(const std::string& Text)> OnMessage;
    // After a rejected login: shows the credentials dialog, stores what the
    // operator typed (SIS_REGISTRO) and returns it through the arguments.
    // False when the operator cancelled. Exceptions it raises end the check
    // with coError and their text. Unassigned: the check ends as cancelled.
    std::function<bool(std::string& CustomerUser, std::string& CustomerPassword)> OnAskCredentials;
    // Optional: replaces the probe (its arguments as in ProbeConnection).
    std::function<bool(const std::string& Host, unsigned short Port, std::chrono::milliseconds Timeout)> OnProbe;

    // The check. CustomerUser and CustomerPassword are updated when the
    // operator enters new credentials.
    TUpdateCheckResult Run(const std::string& AppDir, const std::string& InstalledVersion, std::string& CustomerUser,
                           std::string& CustomerPassword);

private:
    void Message(const std::string& Text);
    TUpdateServer& Server_;
    TUpdateCheckSettings Settings_;
};

}  // namespace vantiro
