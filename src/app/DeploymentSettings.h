// Deployment settings: values fixed by whoever installs the program, not by the operator.
//
// Where they come from, the later overriding the earlier:
//   1. the built-in default;
//   2. the settings file update.ini beside the executable (found without regard to
//      case where the file system tells case apart), or the file named by the
//      environment variable VANTIRO_SETTINGS_FILE; a missing file is no error;
//   3. an environment variable, when it is set (an empty value counts: it overrides).
//
// update.ini (Windows-1252 bytes, a Windows INI file):
//
//   [Database]       database administrator of the product database
//   User=SYSDBA      VANTIRO_DB_USER
//   Password=        VANTIRO_DB_PASSWORD
//   [UpdateServer]   the MySQL/MariaDB update server
//   Host=            VANTIRO_UPDATE_HOST
//   Port=3306        VANTIRO_UPDATE_PORT
//   Database=        VANTIRO_UPDATE_DATABASE
//   User=            VANTIRO_UPDATE_USER
//   Password=        VANTIRO_UPDATE_PASSWORD
//   ConnectTimeout=10  VANTIRO_UPDATE_CONNECT_TIMEOUT   (seconds)
//   ReadTimeout=30     VANTIRO_UPDATE_READ_TIMEOUT      (seconds)
//   UseTls=S           VANTIRO_UPDATE_USE_TLS      TLS with a verified certificate; only
//                                                  0/N/Nao/No/False/Off switch it off
//   TlsCaFile=         VANTIRO_UPDATE_TLS_CA_FILE  private CA (PEM), trusted besides the
//                                                  system's CAs
//   LegacyLogin=       VANTIRO_UPDATE_LEGACY_LOGIN  S: an old server without the login
//                                                  routine (plain query of clientes)
//   AllowMissingHash=  VANTIRO_UPDATE_ALLOW_MISSING_HASH  S: accept a catalogue without
//                                                  tx_sha256 and rows without a hash
//   [Download]
//   BaseUrl=         VANTIRO_DOWNLOAD_BASE_URL  full base address, e.g.
//                                               https://host/sistema/update/
//   Host=            VANTIRO_DOWNLOAD_HOST      used when BaseUrl is empty:
//                                               "https://" + Host + "/sistema/update/"
//   CaFile=          VANTIRO_DOWNLOAD_CA_FILE   private CA (PEM) for HTTPS downloads,
//                                               trusted besides the system's CAs
//   PublicKeyFile=   VANTIRO_DOWNLOAD_PUBLIC_KEY_FILE  PEM file of further Ed25519 keys
//                                               trusted for signatures (the built-in
//                                               key is always trusted)
//   MaxFileMB=1024   VANTIRO_DOWNLOAD_MAX_FILE_MB  largest file accepted
//   LowSpeedBytes=1024  VANTIRO_DOWNLOAD_LOW_SPEED_BYTES  a transfer slower than this
//   LowSpeedSeconds=30  VANTIRO_DOWNLOAD_LOW_SPEED_SECONDS  for this long is dropped
//   TimeoutSeconds=3600 VANTIRO_DOWNLOAD_TIMEOUT_SECONDS  whole transfer of one file
//   [Probe]          the connectivity probe of the update check
//   Host=            VANTIRO_PROBE_HOST
//   Port=80          VANTIRO_PROBE_PORT
//   TimeoutMs=5000   VANTIRO_PROBE_TIMEOUT_MS  (milliseconds)
//
// Naming: the variable is VANTIRO_ + the section's tag (DB, UPDATE, DOWNLOAD, PROBE) +
// "_" + the key in upper case, words split by "_". A new setting is one row of the
// table in DeploymentSettings.cpp.
//
// Passwords (Secret settings) are returned by Value() and the typed getters, for
// connecting, and by nothing else: Describe() and Problems() never contain them, not
// even their length.
//
// A settings file that holds a password and may be read by other users is refused
// (Refusal() says why, and none of its values is used). On POSIX systems that is any
// read permission for group or others; on Windows a DACL that lets Everyone,
// Authenticated Users or the Users group read it (or no DACL at all). The installer
// gives the file an ACL with inheritance disabled that grants access only to SYSTEM,
// the Administrators and the account that runs the program (icacls update.ini
// /inheritance:r /grant:r SYSTEM:F Administrators:F "%USERNAME%":R).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Download.h"
#include "app/UpdateServer.h"

namespace vantiro {

#ifdef _WIN32
// The Windows side of the check above: whether a DACL (an ACL*; null: no DACL,
// which lets anyone in) lets Everyone, Authenticated Users or the Users group
// read, the first ACE of each group that names read access deciding.
bool DaclLetsOthersRead(const void* Dacl);
#endif

enum class TSettingSource { Default, File, Environment };

struct TSettingDef {
    const char* Name;     // "Section.Key", e.g. "UpdateServer.Host"
    const char* Section;  // in update.ini
    const char* Key;
    const char* EnvVar;
    const char* Default;
    bool Secret;
};

// Looks up an environment variable; nullopt when it is not set.
using TEnvLookup = std::function<std::optional<std::string>(const std::string&)>;

class TDeploymentSettings {
public:
    static constexpr const char* DefaultFileName = "update.ini";
    static constexpr const char* FileEnvVar = "VANTIRO_SETTINGS_FILE";
    static constexpr const char* DefaultDownloadPath = "/sistema/update/";

    // Every setting, in the order Describe() lists them.
    static const std::vector<TSettingDef>& Definitions();
    // The process environment.
    static TEnvLookup ProcessEnvironment();
    // VANTIRO_SETTINGS_FILE, else update.ini beside the executable.
    static std::string DefaultFilePath(const TEnvLookup& Env = ProcessEnvironment());

    // Defaults only.
    TDeploymentSettings();
    // The settings file at DefaultFilePath(), with the process environment.
    static TDeploymentSettings Load();
    // The settings file FileName (empty: none), with the environment Env.
    static TDeploymentSettings Load(const std::string& FileName, const TEnvLookup& Env);

    // Value of a setting by name ("Database.Password"); empty for an unknown name.
    std::string Value(std::string_view Name) const;
    TSettingSource Source(std::string_view Name) const;

    std::string DbaUser() const { return Value("Database.User"); }
    std::string DbaPassword() const { return Value("Database.Password"); }
    TUpdateServerSettings UpdateServer() const;
    // BaseUrl, or the address built from Host; always ending in "/"; empty when
    // neither is set.
    std::string DownloadBaseUrl() const;
    // Private CA for HTTPS downloads, trusted besides the system's; empty: none.
    std::string DownloadCaFile() const { return Value("Download.CaFile"); }
    // The download component's settings; a key file that cannot be read adds a line
    // to Problems (the built-in key is trusted all the same).
    TDownloadSettings Download(std::vector<std::string>* Problems = nullptr) const;
    // Whether catalogue rows without a SHA-256 are accepted.
    bool AllowMissingHash() const;
    std::string ProbeHost() const { return Value("Probe.Host"); }
    uint16_t ProbePort() const;
    unsigned ProbeTimeoutMs() const;

    // The settings file read (or looked for) and whether it was found.
    const std::string& FileName() const { return fileName_; }
    bool FileFound() const { return fileFound_; }

    // One line per setting: name, value and where it came from. A secret shows as
    // "<set>" or "<empty>".
    std::vector<std::string> Describe() const;
    // Values that were ignored (a port or time-out that is not a number in range);
    // the default stands in for them. Never contains a secret value.
    const std::vector<std::string>& Problems() const { return problems_; }
    // Why the settings file was refused (unreadable, or holding passwords readable by
    // other users); empty when it was not. The program must not go on.
    const std::string& Refusal() const { return refusal_; }

private:
    struct TEntry {
        std::string Value;
        TSettingSource Source = TSettingSource::Default;
    };
    const TEntry* Find(std::string_view Name) const;
    unsigned Number(std::string_view Name, unsigned Max) const;

    std::vector<TEntry> entries_;  // parallel to Definitions()
    std::string fileName_;
    bool fileFound_ = false;
    std::vector<std::string> problems_;
    std::string refusal_;
};

}  // namespace vantiro
