/*
 * Builds one settings object by layering table defaults, an INI file and environment variables,
 * then hands the result out as raw strings or as typed groups for the update server, the downloads
 * and the probe. The static table drives it: each instance keeps a vector of entries that shares
 * the table's indexes, and lookups by name go through that table. Load() does the checking, so a
 * refused file is undone before the environment is applied, and numbers are validated last, on the
 * value that won. The getters rely on this and report no bad numbers themselves. The permission
 * helpers at the top serve only the check on files that hold passwords.
 */
#include "app/DeploymentSettings.h"

#include "app/IniFile.h"
#include "app/uFuncoes.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>
#endif

namespace vantiro {

#ifdef _WIN32
namespace {
// Whether the DACL lets the well-known group read: the first ACE for that
// group that names read access decides, as Windows walks them in order.
bool GroupMayRead(const ACL* Dacl, WELL_KNOWN_SID_TYPE Group) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(Group, nullptr, sid, &size)) return false;
    // The generic bits are tested too, because an ACE can carry them instead of the specific file
    // right. An ACE that grants only writing matches none of the three and is passed over.
    const ACCESS_MASK read = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
    for (DWORD i = 0; i < Dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(Dacl), i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // An inherit-only ACE applies to child objects, not to the object that carries it, so it
        // must not decide here.
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            const auto* a = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
            // SidStart is the first DWORD of a SID of variable length stored in the ACE itself, so
            // its address serves as the SID pointer.
            if ((a->Mask & read) && EqualSid(const_cast<DWORD*>(&a->SidStart), sid)) return true;
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const auto* d = static_cast<const ACCESS_DENIED_ACE*>(ace);
            // Order matters: a deny met before an allow for the same group gives false, while an
            // allow met first has already returned true.
            if ((d->Mask & read) && EqualSid(const_cast<DWORD*>(&d->SidStart), sid)) return false;
        }
    }
    // No ACE named this group with read access, which grants nothing; an empty DACL ends here as
    // well.
    return false;
}
}  // namespace

bool DaclLetsOthersRead(const void* Dacl) {
    const auto* acl = static_cast<const ACL*>(Dacl);
    // The null test must come first, since GroupMayRead dereferences the ACL. The groups are
    // judged separately and one that may read is enough, so a deny for Everyone does not cancel an
    // allow for Users.
    return !acl || GroupMayRead(acl, WinWorldSid) || GroupMayRead(acl, WinAuthenticatedUserSid) ||
           GroupMayRead(acl, WinBuiltinUsersSid);
}
#endif

namespace {

// Name, section, key, environment variable, default, secret.
const std::vector<TSettingDef> Settings = {
    {"Database.User", "Database", "User", "VANTIRO_DB_USER", "SYSDBA", false},
    {"Database.Password", "Database", "Password", "VANTIRO_DB_PASSWORD", "", true},
    {"UpdateServer.Host", "UpdateServer", "Host", "VANTIRO_UPDATE_HOST", "", false},
    {"UpdateServer.Port", "UpdateServer", "Port", "VANTIRO_UPDATE_PORT", "3306", false},
    {"UpdateServer.Database", "UpdateServer", "Database", "VANTIRO_UPDATE_DATABASE", "", false},
    {"UpdateServer.User", "UpdateServer", "User", "VANTIRO_UPDATE_USER", "", false},
    {"UpdateServer.Password", "UpdateServer", "Password", "VANTIRO_UPDATE_PASSWORD", "", true},
    {"UpdateServer.ConnectTimeout", "UpdateServer", "ConnectTimeout", "VANTIRO_UPDATE_CONNECT_TIMEOUT", "10", false},
    {"UpdateServer.ReadTimeout", "UpdateServer", "ReadTimeout", "VANTIRO_UPDATE_READ_TIMEOUT", "30", false},
    {"UpdateServer.UseTls", "UpdateServer", "UseTls", "VANTIRO_UPDATE_USE_TLS", "S", false},
    {"UpdateServer.TlsCaFile", "UpdateServer", "TlsCaFile", "VANTIRO_UPDATE_TLS_CA_FILE", "", false},
    {"UpdateServer.LegacyLogin", "UpdateServer", "LegacyLogin", "VANTIRO_UPDATE_LEGACY_LOGIN", "", false},
    {"UpdateServer.AllowMissingHash", "UpdateServer", "AllowMissingHash", "VANTIRO_UPDATE_ALLOW_MISSING_HASH", "",
     false},
    {"Download.BaseUrl", "Download", "BaseUrl", "VANTIRO_DOWNLOAD_BASE_URL", "", false},
    {"Download.Host", "Download", "Host", "VANTIRO_DOWNLOAD_HOST", "", false},
    {"Download.CaFile", "Download", "CaFile", "VANTIRO_DOWNLOAD_CA_FILE", "", false},
    {"Download.PublicKeyFile", "Download", "PublicKeyFile", "VANTIRO_DOWNLOAD_PUBLIC_KEY_FILE", "", false},
    {"Download.MaxFileMB", "Download", "MaxFileMB", "VANTIRO_DOWNLOAD_MAX_FILE_MB", "1024", false},
    {"Download.LowSpeedBytes", "Download", "LowSpeedBytes", "VANTIRO_DOWNLOAD_LOW_SPEED_BYTES", "1024", false},
    {"Download.LowSpeedSeconds", "Download", "LowSpeedSeconds", "VANTIRO_DOWNLOAD_LOW_SPEED_SECONDS", "30", false},
    {"Download.TimeoutSeconds", "Download", "TimeoutSeconds", "VANTIRO_DOWNLOAD_TIMEOUT_SECONDS", "3600", false},
    {"Probe.Host", "Probe", "Host", "VANTIRO_PROBE_HOST", "", false},
    {"Probe.Port", "Probe", "Port", "VANTIRO_PROBE_PORT", "80", false},
    {"Probe.TimeoutMs", "Probe", "TimeoutMs", "VANTIRO_PROBE_TIMEOUT_MS", "5000", false},
};

// A decimal number from 1 to Max, digits only.
std::optional<unsigned> ParseNumber(const std::string& Text, unsigned Max) {
    // Nine digits give at most 999999999, which fits a 32-bit unsigned, so the loop below cannot
    // overflow. Signs, blanks and decimal points fail the digit test.
    if (Text.empty() || Text.size() > 9) return std::nullopt;
    unsigned v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    // Zero is rejected, which leaves 0 free as the "no number" result of Number(). Leading zeros
    // are accepted: "0080" gives 80.
    if (v == 0 || v > Max) return std::nullopt;
    return v;
}

// Changes only A to Z, independent of the locale; bytes above 127 pass through untouched.
std::string Lower(const std::string& Text) {
    std::string t;
    for (char c : Text) t += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
}

// "1", "S", "Sim", "Y", "Yes", "True", "On" in any letter case.
bool IsYes(const std::string& Text) {
    std::string t = Lower(Text);
    return t == "1" || t == "s" || t == "sim" || t == "y" || t == "yes" || t == "true" || t == "on";
}

// "0", "N", "Nao", "Não", "No", "False", "Off" in any letter case.
bool IsNo(const std::string& Text) {
    // Lower() leaves accented bytes alone, so both cases of the accented letter are compared:
    // "N\xc3O" becomes "n\xc3o", not "n\xe3o".
    std::string t = Lower(Text);
    return t == "0" || t == "n" || t == "nao" || t == "n\xe3o" || t == "n\xc3o" || t == "no" || t == "false" ||
           t == "off";
}

// Other users may read the file. POSIX: a read permission bit for group or
// others. Windows: the file's DACL lets Everyone, Authenticated Users or the
// Users group read it (or there is no DACL at all, which lets anyone in).
bool ReadableByOthers(const std::string& FileName) {
#ifdef _WIN32
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(FileName.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return false;
    // The DACL pointer refers to memory inside the descriptor, so it has to be evaluated before
    // LocalFree releases it.
    const bool others = DaclLetsOthersRead(dacl);
    LocalFree(sd);
    return others;
#else
    struct stat st;
    if (::stat(FileName.c_str(), &st) != 0) return false;
    // Mode 0640 has the group read bit and yields true; 0600 has neither bit and yields false.
    return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
#endif
}

const char* SourceText(TSettingSource S) {
    switch (S) {
        case TSettingSource::File: return "file";
        case TSettingSource::Environment: return "environment";
        default: return "default";
    }
}

}  // namespace

const std::vector<TSettingDef>& TDeploymentSettings::Definitions() { return Settings; }

TEnvLookup TDeploymentSettings::ProcessEnvironment() {
    return [](const std::string& Name) -> std::optional<std::string> {
        // The result is copied into a string at once, because the buffer behind getenv may change
        // with later changes to the environment. A variable set to nothing comes back as an empty
        // string, not as nullopt.
        const char* v = std::getenv(Name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

std::string TDeploymentSettings::DefaultFilePath(const TEnvLookup& Env) {
    // Here an empty variable counts as unset and the default path is used, unlike the settings
    // themselves, where an empty value overrides.
    if (auto f = Env(FileEnvVar); f && !f->empty()) return *f;
    return IniFileInFolder(GetExecutableDir(), DefaultFileName);
}

TDeploymentSettings::TDeploymentSettings() {
    // One entry per table row, in table order. Load(), Find() and Describe() index both vectors
    // with the same number, so entries must not be added, removed or reordered afterwards.
    for (const TSettingDef& d : Settings) entries_.push_back({d.Default, TSettingSource::Default});
}

TDeploymentSettings TDeploymentSettings::Load() {
    // The same lookup chooses the file and then supplies the overrides.
    TEnvLookup env = ProcessEnvironment();
    return Load(DefaultFilePath(env), env);
}

TDeploymentSettings TDeploymentSettings::Load(const std::string& FileName, const TEnvLookup& Env) {
    TDeploymentSettings s;
    s.fileName_ = FileName;
    if (!FileName.empty()) {
        TIniFile ini(FileName);
        s.fileFound_ = ini.Exists();
        // The literal is split after \xf5 because the next letter, e, is a hexadecimal digit and
        // would be taken into the escape.
        if (!ini.ReadError().empty())
            s.refusal_ =
                "O arquivo de configura\xe7\xf5"
                "es " +
                FileName + " n\xe3o pode ser lido: " + ini.ReadError();
        bool secretInFile = false;
        for (size_t i = 0; i < Settings.size(); ++i)
            if (ini.ValueExists(Settings[i].Section, Settings[i].Key)) {
                // A key that is present but empty still replaces the default: "User=" under
                // Database gives an empty name, not SYSDBA. For a numeric key such as "Port=", the
                // check further down restores the default and adds a note.
                s.entries_[i] = {ini.ReadString(Settings[i].Section, Settings[i].Key, ""), TSettingSource::File};
                // Only a password that is not empty counts, so a file with a bare "Password=" line
                // is not subject to the permission check.
                secretInFile = secretInFile || (Settings[i].Secret && !s.entries_[i].Value.empty());
            }
        // Skipped when a read error has already set the refusal, so the first reason is kept.
        if (secretInFile && s.refusal_.empty() && ReadableByOthers(FileName))
            s.refusal_ =
                "O arquivo de configura\xe7\xf5"
                "es " +
                FileName +
                " cont\xe9m senhas e pode ser lido por outros usu\xe1rios. Permita o "
                "acesso somente ao usu\xe1rio que executa o programa "
#ifdef _WIN32
                "(icacls ARQUIVO /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F %USERNAME%:R).";
#else
                "(chmod 600).";
#endif
        if (!s.refusal_.empty()) {
            // Nothing of a refused file is used, its passwords least of all.
            for (size_t i = 0; i < Settings.size(); ++i)
                if (s.entries_[i].Source == TSettingSource::File)
                    s.entries_[i] = {Settings[i].Default, TSettingSource::Default};
        }
    }
    // Runs after the refusal has reset the file's values, so environment values apply even then,
    // while Refusal() stays set for the caller. An Env holding no function is skipped, as calling
    // it would throw.
    if (Env)
        for (size_t i = 0; i < Settings.size(); ++i)
            if (auto v = Env(Settings[i].EnvVar)) s.entries_[i] = {*v, TSettingSource::Environment};

    // Numbers that do not parse fall back to their defaults, with a note.
    const struct {
        const char* Name;
        unsigned Max;
    } numbers[] = {{"UpdateServer.Port", 65535},         {"UpdateServer.ConnectTimeout", 3600},
                   {"UpdateServer.ReadTimeout", 3600},   {"Probe.Port", 65535},
                   {"Probe.TimeoutMs", 600000},          {"Download.MaxFileMB", 1048576},
                   {"Download.LowSpeedBytes", 1u << 30}, {"Download.LowSpeedSeconds", 3600},
                   {"Download.TimeoutSeconds", 86400}};
    // Checks the winning value whatever its source. If the file says Port=3307 and the environment
    // says "abc", the result is the default 3306, not 3307. The message quotes the rejected value,
    // so a Secret setting must not be added to this list.
    for (const auto& n : numbers) {
        for (size_t i = 0; i < Settings.size(); ++i) {
            // Wrapping one side in a string_view compares the text; two plain char pointers would
            // compare addresses.
            if (Settings[i].Name != std::string_view(n.Name)) continue;
            if (!ParseNumber(s.entries_[i].Value, n.Max)) {
                s.problems_.push_back(std::string(n.Name) + ": \"" + s.entries_[i].Value + "\" (" +
                                      SourceText(s.entries_[i].Source) + ") is not a number from 1 to " +
                                      std::to_string(n.Max) + "; " + Settings[i].Default + " is used");
                s.entries_[i] = {Settings[i].Default, TSettingSource::Default};
            }
        }
    }
    return s;
}

// The position found in the table is the position in entries_. The pointer refers into this object
// and is valid only as long as its entries are.
const TDeploymentSettings::TEntry* TDeploymentSettings::Find(std::string_view Name) const {
    for (size_t i = 0; i < Settings.size(); ++i)
        if (Settings[i].Name == Name) return &entries_[i];
    return nullptr;
}

// An unknown name gives an empty string, the same as a setting that is empty, so a misspelt name
// goes unnoticed.
std::string TDeploymentSettings::Value(std::string_view Name) const {
    const TEntry* e = Find(Name);
    return e ? e->Value : std::string();
}

TSettingSource TDeploymentSettings::Source(std::string_view Name) const {
    const TEntry* e = Find(Name);
    return e ? e->Source : TSettingSource::Default;
}

// Max should equal the limit for this name in Load(): with a smaller one, a value that passed
// there would come back as 0 without a note. An unknown name gives 0 too.
unsigned TDeploymentSettings::Number(std::string_view Name, unsigned Max) const {
    // Load() has replaced anything unparsable by its default.
    return ParseNumber(Value(Name), Max).value_or(0);
}

TUpdateServerSettings TDeploymentSettings::UpdateServer() const {
    TUpdateServerSettings u;
    u.Host = Value("UpdateServer.Host");
    u.Port = Number("UpdateServer.Port", 65535);
    u.Database = Value("UpdateServer.Database");
    u.User = Value("UpdateServer.User");
    u.Password = Value("UpdateServer.Password");
    u.ConnectTimeoutSeconds = Number("UpdateServer.ConnectTimeout", 3600);
    u.ReadTimeoutSeconds = Number("UpdateServer.ReadTimeout", 3600);
    // The two tests lean opposite ways on purpose of their defaults: an empty or misspelt UseTls
    // leaves TLS on, whereas LegacyLogin and AllowMissingHash stay off unless the text is a
    // recognised yes.
    u.UseTls = !IsNo(Value("UpdateServer.UseTls"));
    u.TlsCaFile = Value("UpdateServer.TlsCaFile");
    u.LegacyLogin = IsYes(Value("UpdateServer.LegacyLogin"));
    u.AllowMissingHash = AllowMissingHash();
    return u;
}

bool TDeploymentSettings::AllowMissingHash() const { return IsYes(Value("UpdateServer.AllowMissingHash")); }

TDownloadSettings TDeploymentSettings::Download(std::vector<std::string>* Problems) const {
    TDownloadSettings d;
    d.CaFile = DownloadCaFile();
    // Widened before multiplying, since 4096 MB is already 2^32 bytes and would wrap to 0 in 32
    // bits. The upper limit of 1048576 MB comes to 2^40 bytes.
    d.MaxFileBytes = static_cast<uint64_t>(Number("Download.MaxFileMB", 1048576)) * 1024 * 1024;
    // The limit of 2^30 also fits where long has 32 bits, as on Windows.
    d.LowSpeedBytes = static_cast<long>(Number("Download.LowSpeedBytes", 1u << 30));
    d.LowSpeedSeconds = static_cast<long>(Number("Download.LowSpeedSeconds", 3600));
    d.TimeoutSeconds = static_cast<long>(Number("Download.TimeoutSeconds", 86400));
    std::string keyFile = Value("Download.PublicKeyFile");
    if (!keyFile.empty()) {
#ifdef VANTIRO_NO_DOWNLOAD
        // A build without downloads (and without the signature library) trusts no key.
        if (Problems) Problems->push_back("Download.PublicKeyFile: this build does not download");
#else
        std::string error;
        // The load is attempted whether or not the caller passed Problems; only the message
        // depends on it. The note goes to the caller's list rather than problems_, as this method
        // is const and reads the key file on each call.
        if (!LoadPublicKeys(keyFile, d.ExtraPublicKeys, error) && Problems)
            Problems->push_back("Download.PublicKeyFile: " + error + "; only the built-in key is trusted");
#endif
    }
    return d;
}

std::string TDeploymentSettings::DownloadBaseUrl() const {
    std::string url = Value("Download.BaseUrl");
    // A BaseUrl that is set wins and Host is then ignored. It is used as written, with no scheme
    // added.
    if (url.empty()) {
        std::string host = Value("Download.Host");
        if (host.empty()) return std::string();
        url = "https://" + host + DefaultDownloadPath;
    }
    // The early return above guarantees that url is not empty, which back() requires. The path
    // built from Host already ends in a slash, so this matters for a BaseUrl given without one.
    if (url.back() != '/') url += '/';
    return url;
}

// The cast loses nothing, because Number() returns at most 65535 here.
uint16_t TDeploymentSettings::ProbePort() const { return static_cast<uint16_t>(Number("Probe.Port", 65535)); }

unsigned TDeploymentSettings::ProbeTimeoutMs() const { return Number("Probe.TimeoutMs", 600000); }

std::vector<std::string> TDeploymentSettings::Describe() const {
    std::vector<std::string> lines;
    lines.push_back("settings file: " + (fileName_.empty() ? std::string("(none)") : fileName_) +
                    (fileFound_ ? "" : " (not found)"));
    for (size_t i = 0; i < Settings.size(); ++i) {
        const TSettingDef& d = Settings[i];
        const TEntry& e = entries_[i];
        // The secret's text is replaced before the line is put together, so neither its content
        // nor its length gets into the output.
        std::string shown = d.Secret ? (e.Value.empty() ? "<empty>" : "<set>") : e.Value;
        std::string from = SourceText(e.Source);
        // Names the variable as well, so that a reader can tell which one overrode the file or the
        // default.
        if (e.Source == TSettingSource::Environment) from += std::string(" ") + d.EnvVar;
        lines.push_back(std::string(d.Name) + " = " + shown + " (" + from + ")");
    }
    return lines;
}

}  // namespace vantiro
