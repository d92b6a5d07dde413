// The Windows side of the file and version helpers, run under Wine by
// scripts/build-windows.sh: the system's version functions against the PE
// reader, the exclusive-open in-use test, the computer name, copies through a
// temporary name, drive-letter paths, CR LF files, the access check of the
// settings file and the client library's absence.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/AppVerInfo.h"
#include "app/DeploymentSettings.h"
#include "app/PEVersionReader.h"
#include "app/UpgradeRun.h"
#include "engine/database/dbcConnectionFB.h"
#include "engine/model/dbcTextFile.h"
#include "pe_builder.h"
#include "temp_folder.h"
#include "app/uFuncoes.h"

namespace {

namespace fs = std::filesystem;
using namespace vantiro;
using test_support::ReadBytes;
using test_support::TTempFolder;
using test_support::WriteBytes;

const std::string kVendas = std::string(VANTIRO_TEST_DATA) + "/util_vendas_ptbr.exe";

// A string of the version resource as the system reads it; nullopt when the
// system finds none.
std::optional<std::string> SystemVersionString(const std::string& File, const std::string& Key) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(File.c_str(), &handle);
    if (!size) return std::nullopt;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(File.c_str(), 0, size, block.data())) return std::nullopt;
    char* value = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(block.data(), Key.c_str(), reinterpret_cast<void**>(&value), &len) || !value)
        return std::nullopt;
    return std::string(value, len && value[len - 1] == '\0' ? len - 1 : len);
}

std::string Hex4(uint16_t V) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", V);
    return buf;
}

TEST(WindowsVersionInfo, TheSystemAndThePEReaderAgreeOnTheFixedVersion) {
    TTempFolder dir("vantiro_win_version");
    petest::VersionResource v;
    v.Major = 7, v.Minor = 65535, v.Release = 0, v.Build = 12;
    v.Tables.push_back({u"041604E4", {{u"FileVersion", u"7.65535.0.12"}}});
    const std::string built = dir.File("built.exe");
    petest::WriteFile(built, petest::BuildPE(v, true));
    petest::VersionResource none;
    none.WithFixedInfo = false;
    const std::string noFixed = dir.File("nofixed.exe");
    petest::WriteFile(noFixed, petest::BuildPE(none, true));

    for (const std::string& file : {kVendas, built, noFixed}) {
        SCOPED_TRACE(file);
        uint16_t a, b, c, d;
        const bool bySystem = GetFileVersionNumbers(file, a, b, c, d);
        auto pe = ReadPEVersionInfo(file);
        ASSERT_EQ(bySystem, pe && pe->HasFixedInfo);
        if (!bySystem) continue;
        EXPECT_EQ(a, pe->FixedInfo.FileVersionMS >> 16);
        EXPECT_EQ(b, pe->FixedInfo.FileVersionMS & 0xFFFF);
        EXPECT_EQ(c, pe->FixedInfo.FileVersionLS >> 16);
        EXPECT_EQ(d, pe->FixedInfo.FileVersionLS & 0xFFFF);
    }
    EXPECT_EQ(GetFileVersionText(built), "7.65535.0.12");
    EXPECT_EQ(GetFileVersionText(noFixed), "");
    EXPECT_EQ(GetFileVersionText(dir.File("missing.exe")), "");
}

TEST(WindowsVersionInfo, EveryStringOfEveryTableReadsAsTheSystemReadsIt) {
    auto pe = ReadPEVersionInfo(kVendas);
    ASSERT_TRUE(pe);
    ASSERT_FALSE(pe->StringTables.empty());
    int compared = 0;
    for (const auto& table : pe->StringTables) {
        const std::string prefix = "\\StringFileInfo\\" + Hex4(table.Language) + Hex4(table.CodePage) + "\\";
        for (const char* name :
             {"CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename", "Comments"}) {
            SCOPED_TRACE(prefix + name);
            const std::string* mine = table.Find(name);
            auto system = SystemVersionString(kVendas, prefix + name);
            ASSERT_EQ(mine != nullptr, system.has_value());
            if (mine) {
                EXPECT_EQ(*mine, *system);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
    // What the program shows on a Brazilian Portuguese system is what Windows reads there.
    TAppVerInfo info(kVendas, 0x0416);
    EXPECT_EQ(info.FileVersion(), SystemVersionString(kVendas, "\\StringFileInfo\\041604e4\\FileVersion").value_or(""));
    EXPECT_FALSE(info.FileVersion().empty());
}

TEST(WindowsVersionInfo, TheProgramCarriesItsVersionAsWindowsReadsIt) {
    const std::string exe = VANTIRO_CLI_EXE;
    EXPECT_EQ(GetFileVersionText(exe), VANTIRO_VERSION_TEXT);
    auto pe = ReadPEVersionInfo(exe);
    ASSERT_TRUE(pe);
    for (uint16_t language : {uint16_t{0x0416}, uint16_t{0x0409}}) {
        SCOPED_TRACE(language);
        // Another language falls back to the table the translation list names.
        TAppVerInfo info(exe, language);
        EXPECT_EQ(info.FromDefaultLanguage(), language == 0x0416);
        EXPECT_EQ(info.FileVersion(), VANTIRO_VERSION_TEXT);
        EXPECT_EQ(info.CompanyName(), SystemVersionString(exe, "\\StringFileInfo\\041604E4\\CompanyName"));
        EXPECT_EQ(info.OriginalFilename(), "vantiro-update.exe");
    }
    EXPECT_EQ(SystemVersionString(exe, "\\StringFileInfo\\041604E4\\FileVersion"), VANTIRO_VERSION_TEXT);
}

class WindowsInUse : public testing::Test {
protected:
    TTempFolder dir_{"vantiro_win_inuse"};
    std::string file_ = dir_.Write("Vendas.exe", "MZ");
};

TEST_F(WindowsInUse, AnyOpenHandleMakesTheFileInUse) {
    struct Case {
        DWORD Access, Share;
    } const cases[] = {{GENERIC_READ, 0},
                       {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
                       {GENERIC_WRITE, FILE_SHARE_READ},
                       {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Access << "/" << c.Share);
        HANDLE h =
            CreateFileA(file_.c_str(), c.Access, c.Share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(IsFileInUse(file_));
        CloseHandle(h);
        EXPECT_FALSE(IsFileInUse(file_));
    }
}

TEST_F(WindowsInUse, ReadOnlyFilesAndFoldersCountAsInUseMissingFilesDoNot) {
    ASSERT_TRUE(SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(IsFileInUse(file_));
    ASSERT_TRUE(SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(IsFileInUse(file_));
    EXPECT_TRUE(IsFileInUse(dir_.Path()));
    EXPECT_FALSE(IsFileInUse(dir_.File("missing.exe")));
}

TEST(WindowsComputerName, TheNetBIOSNameTheSystemGivesProcesses) {
    const std::string name = GetComputerNameText();
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
    const char* env = std::getenv("COMPUTERNAME");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(name, env);
}

TEST(WindowsFiles, CopyThroughATemporaryNameReplacesAnExistingTarget) {
    TTempFolder dir("vantiro_win_copy");
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    const std::string source = dir.Write("new.exe", bytes);
    const std::string target = dir.Write("Vendas.exe", "old contents, longer than nothing");
    const std::string temporary = target + ".tmp";
    CopyFileTo(source, temporary);
    std::error_code ec;
    fs::rename(temporary, target, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(ReadBytes(target), bytes);
    EXPECT_FALSE(fs::exists(temporary));

    // A target held open without sharing cannot be created: the system's error, with the name.
    HANDLE h = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    try {
        CopyFileTo(source, target);
        ADD_FAILURE() << "copied onto a file held open";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + target + "\""), std::string::npos) << e.what();
        EXPECT_EQ(e.code().value(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(h);
    EXPECT_THROW(CopyFileTo(dir.File("missing.exe"), temporary), std::system_error);
}

TEST(WindowsPaths, DriveLettersAndBackslashes) {
    struct Case {
        std::string Name, Server, Path, Backup;
    } const cases[] = {
        {"srv:C:\\DADOS\\X.GDB", "srv", "C:\\DADOS\\X.GDB", "X.gbk"},
        {"C:\\DADOS\\X.GDB", "C", "\\DADOS\\X.GDB", "X.gbk"},
        {"192.168.0.9/3051:D:\\Vantiro\\Dados\\Banco.fdb", "192.168.0.9/3051", "D:\\Vantiro\\Dados\\Banco.fdb",
         "Banco.gbk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExtractServerName(c.Name), c.Server);
        EXPECT_EQ(ExtractServerPath(c.Name), c.Path);
        EXPECT_EQ(BackupFileName(c.Name), c.Backup);
    }
    const std::string dir = GetExecutableDir();
    ASSERT_GE(dir.size(), 3u);
    EXPECT_EQ(dir[1], ':') << dir;
    EXPECT_EQ(dir.back(), '\\') << dir;
    EXPECT_TRUE(fs::exists(dir + "unit_windows.exe")) << dir;
    EXPECT_EQ(GetExecutableFileName(), dir + "unit_windows.exe");
}

TEST(WindowsPaths, RunFoldersAreMadeUnderABackslashPath) {
    TTempFolder dir("vantiro_win_folder");
    std::string base = dir.Path();
    for (char& c : base)
        if (c == '/') c = '\\';
    const std::string folder = base + "\\" + RunFolderName(std::time_t{1767225600}) + "\\";
    std::error_code ec;
    fs::create_directories(folder, ec);
    ASSERT_FALSE(ec) << ec.message();
    DWORD attributes = GetFileAttributesA(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(folder.find("update_20"), base.size() + 1);
}

TEST(WindowsFiles, CRLFFilesAreReadAsTheyAre) {
    TTempFolder dir("vantiro_win_crlf");
    const std::string bytes = "CREATE TABLE A (ID INTEGER);\r\n\r\nCOMMIT;\r\nX\xe7\xe3o\r\n";
    const std::string file = dir.Write("database.sql", bytes);
    std::string text;
    ASSERT_TRUE(dbc::ReadTextFile(file, text));
    EXPECT_EQ(text, bytes);
    dbc::TStringList lines;
    ASSERT_TRUE(dbc::ReadTextLines(file, lines));
    EXPECT_EQ(lines, (dbc::TStringList{"CREATE TABLE A (ID INTEGER);", "", "COMMIT;", "X\xe7\xe3o"}));
}

// An ACL of the given entries; the current user when Sid is empty.
struct TAclEntry {
    std::optional<WELL_KNOWN_SID_TYPE> Sid;
    ACCESS_MODE Mode;
    DWORD Access;
};

std::vector<BYTE> CurrentUserSid() {
    HANDLE token = nullptr;
    std::vector<BYTE> buf(256);
    DWORD len = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const bool ok = GetTokenInformation(token, TokenUser, buf.data(), static_cast<DWORD>(buf.size()), &len);
    CloseHandle(token);
    if (!ok) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
    const BYTE* p = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(p, p + GetLengthSid(sid));
}

PACL MakeAcl(const std::vector<TAclEntry>& Entries) {
    std::vector<std::vector<BYTE>> sids;
    std::vector<EXPLICIT_ACCESS_A> access(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (Entries[i].Sid) {
            std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
            DWORD size = static_cast<DWORD>(sid.size());
            if (!CreateWellKnownSid(*Entries[i].Sid, nullptr, sid.data(), &size)) return nullptr;
            sids.push_back(sid);
        } else {
            sids.push_back(CurrentUserSid());
        }
        access[i].grfAccessPermissions = Entries[i].Access;
        access[i].grfAccessMode = Entries[i].Mode;
        access[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access[i].Trustee.ptstrName = reinterpret_cast<LPSTR>(sids.back().data());
    }
    PACL acl = nullptr;
    if (SetEntriesInAclA(static_cast<ULONG>(access.size()), access.data(), nullptr, &acl) != ERROR_SUCCESS)
        return nullptr;
    return acl;
}

TEST(WindowsSettingsFile, WhichDaclsLetOtherUsersRead) {
    const TAclEntry owner{std::nullopt, SET_ACCESS, GENERIC_ALL};
    struct Case {
        const char* Name;
        std::vector<TAclEntry> Entries;
        bool Others;
    } const cases[] = {
        {"the owner alone", {owner}, false},
        {"the owner and SYSTEM", {owner, {WinLocalSystemSid, SET_ACCESS, GENERIC_ALL}}, false},
        {"administrators may read", {owner, {WinBuiltinAdministratorsSid, SET_ACCESS, GENERIC_READ}}, false},
        {"Everyone may read", {owner, {WinWorldSid, SET_ACCESS, GENERIC_READ}}, true},
        {"Users may read", {owner, {WinBuiltinUsersSid, SET_ACCESS, FILE_GENERIC_READ}}, true},
        {"Authenticated Users have everything", {owner, {WinAuthenticatedUserSid, SET_ACCESS, GENERIC_ALL}}, true},
        {"Everyone may only write", {owner, {WinWorldSid, SET_ACCESS, FILE_WRITE_DATA}}, false},
        {"Users are denied", {owner, {WinBuiltinUsersSid, DENY_ACCESS, GENERIC_READ}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PACL acl = MakeAcl(c.Entries);
        ASSERT_NE(acl, nullptr);
        EXPECT_EQ(DaclLetsOthersRead(acl), c.Others);
        LocalFree(acl);
    }
    EXPECT_TRUE(DaclLetsOthersRead(nullptr)) << "no DACL lets anyone in";
}

TEST(WindowsSettingsFile, PasswordsInAFileEveryoneMayReadAreRefused) {
    TTempFolder dir("vantiro_win_ini");
    const std::string file = dir.Write("update.ini", "[Database]\r\nUser=SYSDBA\r\nPassword=segredo\r\n");
    const TEnvLookup noEnv = [](const std::string&) { return std::optional<std::string>(); };
    PACL everyone = MakeAcl({{std::nullopt, SET_ACCESS, GENERIC_ALL}, {WinWorldSid, SET_ACCESS, GENERIC_READ}});
    ASSERT_NE(everyone, nullptr);
    auto protect = [&] {
        return SetNamedSecurityInfoA(const_cast<char*>(file.c_str()), SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     everyone, nullptr);
    };
    ASSERT_EQ(protect(), static_cast<DWORD>(ERROR_SUCCESS));
    auto shared = TDeploymentSettings::Load(file, noEnv);
    EXPECT_NE(shared.Refusal().find("pode ser lido por outros usu\xe1rios"), std::string::npos) << shared.Refusal();
    EXPECT_NE(shared.Refusal().find("icacls"), std::string::npos) << shared.Refusal();
    EXPECT_EQ(shared.Refusal().find("segredo"), std::string::npos);
    EXPECT_NE(shared.DbaPassword(), "segredo");

    // Without a password the same file is read.
    WriteBytes(file, "[Database]\r\nUser=ADMIN\r\n");
    ASSERT_EQ(protect(), static_cast<DWORD>(ERROR_SUCCESS));
    auto plain = TDeploymentSettings::Load(file, noEnv);
    EXPECT_EQ(plain.Refusal(), "");
    EXPECT_EQ(plain.DbaUser(), "ADMIN");
    LocalFree(everyone);
}

TEST(WindowsFirebirdClient, ConnectingWithoutFbclientDllReportsOnceAndStaysClosed) {
    ASSERT_EQ(LoadLibraryA("fbclient.dll"), nullptr) << "the test needs a machine without a Firebird client";
    dbc::TDBCConnectionFB conn;
    conn.Database.DatabaseName = "127.0.0.1:C:\\DADOS\\X.FDB";
    std::vector<std::string> messages;
    conn.OnErrorMessage = [&](dbc::TObject*, const std::string& text) { messages.push_back(text); };
    conn.SetConnected(true);
    EXPECT_FALSE(conn.GetConnected());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("fbclient.dll"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("program's folder " + GetExecutableDir()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("system's search path"), std::string::npos) << messages[0];
    EXPECT_FALSE(conn.CreateDatabaseFile());
    EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
