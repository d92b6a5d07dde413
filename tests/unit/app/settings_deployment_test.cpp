// Deployment settings: defaults, the settings file, environment overrides, and that no
// password ever shows in what describes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "app/DeploymentSettings.h"
#include "app/uFuncoes.h"
#include "temp_folder.h"

using namespace vantiro;
namespace fs = std::filesystem;

namespace {

// The folder of one test.
class TempFolder : public test_support::TTempFolder {
public:
    TempFolder() : TTempFolder("settings") {}
};

// A stand-in environment: only what the test puts in it.
struct FakeEnv {
    std::map<std::string, std::string> Vars;
    // The returned function holds a pointer to this object and reads Vars at each call, so the
    // FakeEnv has to outlive it. A missing name gives nullopt while a name set to "" gives an
    // empty string; the override tests depend on that difference.
    TEnvLookup Lookup() const {
        return [this](const std::string& N) -> std::optional<std::string> {
            auto it = Vars.find(N);
            if (it == Vars.end()) return std::nullopt;
            return it->second;
        };
    }
};

// A settings file as the installer leaves it: readable by its owner alone.
void WriteBytes(const std::string& Path, const std::string& Bytes,
                fs::perms Mode = fs::perms::owner_read | fs::perms::owner_write) {
    // The unnamed stream is destroyed at the end of this statement, so the file is complete before
    // its mode changes and before a test loads it. permissions() then replaces the mode outright,
    // whatever the umask was.
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
    fs::permissions(Path, Mode);
}

std::string Joined(const std::vector<std::string>& Lines) {
    std::string s;
    for (const auto& l : Lines) s += l + "\n";
    return s;
}

// An empty default has no character outside the digits either, so the search alone would call it
// numeric; the check of its first character rules it out. "3306" is numeric, "SYSDBA" and "" are
// text.
bool IsNumeric(const TSettingDef& D) {
    return std::string(D.Default).find_first_not_of("0123456789") == std::string::npos && *D.Default;
}

class DeploymentSettingsTest : public ::testing::Test {
protected:
    TempFolder dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order. This is only a path; the file exists once a test writes it.
    std::string file = dir.File("update.ini");
    FakeEnv env;
};

TEST_F(DeploymentSettingsTest, DefaultsWithoutFileOrEnvironment) {
    auto s = TDeploymentSettings::Load(dir.File("missing.ini"), env.Lookup());
    EXPECT_FALSE(s.FileFound());
    EXPECT_EQ(s.DbaUser(), "SYSDBA");
    EXPECT_EQ(s.DbaPassword(), "");
    TUpdateServerSettings u = s.UpdateServer();
    EXPECT_EQ(u.Host, "");
    EXPECT_EQ(u.Port, 3306u);
    EXPECT_EQ(u.ConnectTimeoutSeconds, 10u);
    EXPECT_EQ(u.ReadTimeoutSeconds, 30u);
    EXPECT_EQ(s.ProbePort(), 80);
    EXPECT_EQ(s.ProbeTimeoutMs(), 5000u);
    EXPECT_EQ(s.DownloadBaseUrl(), "");
    EXPECT_TRUE(s.Problems().empty());
    for (const auto& d : TDeploymentSettings::Definitions())
        EXPECT_EQ(s.Source(d.Name), TSettingSource::Default) << d.Name;
}

TEST_F(DeploymentSettingsTest, EveryVariableFollowsTheNamingScheme) {
    // A new section needs its tag here. The ASSERT below stops the test on an unknown one, before
    // tags.at() would throw.
    const std::map<std::string, std::string> tags = {
        {"Database", "DB"}, {"UpdateServer", "UPDATE"}, {"Download", "DOWNLOAD"}, {"Probe", "PROBE"}};
    std::set<std::string> names, vars;
    for (const auto& d : TDeploymentSettings::Definitions()) {
        EXPECT_EQ(std::string(d.Name), std::string(d.Section) + "." + d.Key);
        ASSERT_TRUE(tags.count(d.Section)) << d.Section;
        // VANTIRO_ + tag + "_" + the key in upper case, words split by "_".
        std::string key;
        // An underscore goes in only where a capital follows a small letter: "ConnectTimeout"
        // becomes CONNECT_TIMEOUT, and a run of capitals stays one word. The casts matter because
        // the ctype functions are undefined for negative char values.
        for (const char* p = d.Key; *p; ++p) {
            if (std::isupper(static_cast<unsigned char>(*p)) && p != d.Key &&
                std::islower(static_cast<unsigned char>(p[-1])))
                key += '_';
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        }
        std::string expected = "VANTIRO_" + tags.at(d.Section) + "_" + key;
        EXPECT_EQ(d.EnvVar, expected) << d.Name;
        EXPECT_TRUE(names.insert(d.Name).second) << d.Name;
        EXPECT_TRUE(vars.insert(d.EnvVar).second) << d.EnvVar;
    }
    EXPECT_TRUE(vars.count("VANTIRO_DB_USER") && vars.count("VANTIRO_DB_PASSWORD"));
}

TEST_F(DeploymentSettingsTest, FileThenEnvironmentForEverySetting) {
    // Each setting gets a distinct value in the file, then another in the environment.
    std::string ini;
    std::map<std::string, std::string> fromFile, fromEnv;
    // Raised before each use, so the first numeric setting gets 101 in the file and 102 in the
    // environment, the next 103 and 104. No two numbers are equal, so one read from the wrong key
    // or source shows up.
    int n = 100;
    for (const auto& d : TDeploymentSettings::Definitions()) {
        fromFile[d.Name] = IsNumeric(d) ? std::to_string(++n) : std::string("file-") + d.Key;
        fromEnv[d.Name] = IsNumeric(d) ? std::to_string(++n) : std::string("env-") + d.Key;
        // The section header is written again before every key, so the loader has to accept a
        // section that appears many times and gather its keys.
        ini += std::string("[") + d.Section + "]\r\n" + d.Key + "=" + fromFile[d.Name] + "\r\n";
    }
    WriteBytes(file, ini);
    auto s = TDeploymentSettings::Load(file, env.Lookup());
    EXPECT_TRUE(s.FileFound());
    for (const auto& d : TDeploymentSettings::Definitions()) {
        EXPECT_EQ(s.Value(d.Name), fromFile[d.Name]) << d.Name;
        EXPECT_EQ(s.Source(d.Name), TSettingSource::File) << d.Name;
        env.Vars[d.EnvVar] = fromEnv[d.Name];
    }
    // The file still holds its own value for every setting, so this load shows that the
    // environment wins.
    s = TDeploymentSettings::Load(file, env.Lookup());
    for (const auto& d : TDeploymentSettings::Definitions()) {
        EXPECT_EQ(s.Value(d.Name), fromEnv[d.Name]) << d.Name;
        EXPECT_EQ(s.Source(d.Name), TSettingSource::Environment) << d.Name;
    }
    EXPECT_TRUE(s.Problems().empty()) << Joined(s.Problems());
}

TEST_F(DeploymentSettingsTest, TypedViews) {
    // "[database]", "user" and "password" stand in small letters here, so names must match without
    // regard to case. ReadTimeout is left out, so its default of 30 has to survive beside the
    // ConnectTimeout that is set.
    WriteBytes(file,
               "[database]\r\nuser=ADMIN\r\npassword=fb-secret\r\n"
               "[UpdateServer]\r\nHost=127.0.0.1\r\nPort=3307\r\nDatabase=vantiro\r\n"
               "User=upd\r\nPassword=my-secret\r\nConnectTimeout=3\r\n"
               "[Download]\r\nHost=downloads.vantiro.example\r\n"
               "[Probe]\r\nHost=127.0.0.1\r\nPort=8080\r\nTimeoutMs=250\r\n");
    auto s = TDeploymentSettings::Load(file, env.Lookup());
    EXPECT_EQ(s.DbaUser(), "ADMIN");
    EXPECT_EQ(s.DbaPassword(), "fb-secret");
    TUpdateServerSettings u = s.UpdateServer();
    EXPECT_EQ(u.Host, "127.0.0.1");
    EXPECT_EQ(u.Port, 3307u);
    EXPECT_EQ(u.Database, "vantiro");
    EXPECT_EQ(u.User, "upd");
    EXPECT_EQ(u.Password, "my-secret");
    EXPECT_EQ(u.ConnectTimeoutSeconds, 3u);
    EXPECT_EQ(u.ReadTimeoutSeconds, 30u);
    // A download host alone means https.
    EXPECT_EQ(s.DownloadBaseUrl(), "https://downloads.vantiro.example/sistema/update/");
    EXPECT_EQ(s.ProbeHost(), "127.0.0.1");
    EXPECT_EQ(s.ProbePort(), 8080);
    EXPECT_EQ(s.ProbeTimeoutMs(), 250u);

    // A full base address wins over the host and always ends in "/".
    env.Vars["VANTIRO_DOWNLOAD_BASE_URL"] = "http://127.0.0.1:8000/sistema/update";
    EXPECT_EQ(TDeploymentSettings::Load(file, env.Lookup()).DownloadBaseUrl(), "http://127.0.0.1:8000/sistema/update/");
    // An empty variable overrides too: the password is then empty.
    env.Vars["VANTIRO_DB_PASSWORD"] = "";
    EXPECT_EQ(TDeploymentSettings::Load(file, env.Lookup()).DbaPassword(), "");

    // TLS of the update server: on unless switched off in so many words.
    EXPECT_TRUE(u.UseTls);
    EXPECT_EQ(u.TlsCaFile, "");
    EXPECT_FALSE(u.LegacyLogin);
    EXPECT_FALSE(u.AllowMissingHash);
    // Text that is neither yes nor no, such as "" or "maybe", leaves TLS on, so an unrecognised
    // value does not switch encryption off.
    for (const char* yes : {"1", "S", "sim", "Yes", "TRUE", "on", "", "maybe"}) {
        env.Vars["VANTIRO_UPDATE_USE_TLS"] = yes;
        EXPECT_TRUE(TDeploymentSettings::Load(file, env.Lookup()).UpdateServer().UseTls) << yes;
    }
    // "N\xe3o" is the word with its accented letter as a single Latin-1 byte. The escape ends
    // before the "o" because that is no hex digit; a following letter from a to f would be
    // swallowed by it.
    for (const char* no : {"0", "N", "no", "false", "OFF", "Nao", "N\xe3o"}) {
        env.Vars["VANTIRO_UPDATE_USE_TLS"] = no;
        EXPECT_FALSE(TDeploymentSettings::Load(file, env.Lookup()).UpdateServer().UseTls) << no;
    }
    // The old login query and a catalogue without hashes only when asked for.
    for (const char* v : {"", "N", "0"}) {
        env.Vars["VANTIRO_UPDATE_LEGACY_LOGIN"] = v;
        env.Vars["VANTIRO_UPDATE_ALLOW_MISSING_HASH"] = v;
        auto l = TDeploymentSettings::Load(file, env.Lookup());
        EXPECT_FALSE(l.UpdateServer().LegacyLogin) << v;
        EXPECT_FALSE(l.UpdateServer().AllowMissingHash) << v;
        EXPECT_FALSE(l.AllowMissingHash()) << v;
    }
    env.Vars["VANTIRO_UPDATE_LEGACY_LOGIN"] = "S";
    env.Vars["VANTIRO_UPDATE_ALLOW_MISSING_HASH"] = "Sim";
    auto l = TDeploymentSettings::Load(file, env.Lookup());
    EXPECT_TRUE(l.UpdateServer().LegacyLogin);
    EXPECT_TRUE(l.UpdateServer().AllowMissingHash);
    EXPECT_TRUE(l.AllowMissingHash());
    env.Vars["VANTIRO_UPDATE_TLS_CA_FILE"] = "/etc/ca/update.pem";
    env.Vars["VANTIRO_DOWNLOAD_CA_FILE"] = "/etc/ca/download.pem";
    auto t = TDeploymentSettings::Load(file, env.Lookup());
    EXPECT_EQ(t.UpdateServer().TlsCaFile, "/etc/ca/update.pem");
    EXPECT_EQ(t.DownloadCaFile(), "/etc/ca/download.pem");
}

TEST_F(DeploymentSettingsTest, DownloadLimitsAndExtraKeys) {
    auto d = TDeploymentSettings::Load("", env.Lookup()).Download();
    EXPECT_EQ(d.MaxFileBytes, 1024ull * 1024 * 1024);
    EXPECT_EQ(d.LowSpeedBytes, 1024);
    EXPECT_EQ(d.LowSpeedSeconds, 30);
    EXPECT_EQ(d.TimeoutSeconds, 3600);
    EXPECT_TRUE(d.ExtraPublicKeys.empty());

    // A public key in PEM form (RFC 8410's example key).
    std::string keyFile = dir.File("extra.pem");
    WriteBytes(keyFile,
               "-----BEGIN PUBLIC KEY-----\n"
               "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=\n"
               "-----END PUBLIC KEY-----\n");
    // Assigning the map replaces all earlier variables. The size limit is given in megabytes and
    // comes out in bytes: 2 becomes 2 * 1024 * 1024 = 2097152. The low speed is already in bytes
    // and stays 100.
    env.Vars = {{"VANTIRO_DOWNLOAD_MAX_FILE_MB", "2"},
                {"VANTIRO_DOWNLOAD_LOW_SPEED_BYTES", "100"},
                {"VANTIRO_DOWNLOAD_LOW_SPEED_SECONDS", "5"},
                {"VANTIRO_DOWNLOAD_TIMEOUT_SECONDS", "60"},
                {"VANTIRO_DOWNLOAD_PUBLIC_KEY_FILE", keyFile}};
    std::vector<std::string> problems;
    d = TDeploymentSettings::Load("", env.Lookup()).Download(&problems);
    EXPECT_EQ(d.MaxFileBytes, 2u * 1024 * 1024);
    EXPECT_EQ(d.LowSpeedBytes, 100);
    EXPECT_EQ(d.LowSpeedSeconds, 5);
    EXPECT_EQ(d.TimeoutSeconds, 60);
    ASSERT_EQ(d.ExtraPublicKeys.size(), 1u) << Joined(problems);
    // The first and last of the key's 32 raw bytes: a key that still carried its encoding header,
    // or was shifted, would fail here.
    EXPECT_EQ(d.ExtraPublicKeys[0][0], 0x19);
    EXPECT_EQ(d.ExtraPublicKeys[0][31], 0xe1);

    // A key file that holds no key is reported; the built-in key alone stays trusted.
    WriteBytes(keyFile, "not a key\n");
    // The same vector is used again, so it is emptied for the count below to cover this call
    // alone.
    problems.clear();
    d = TDeploymentSettings::Load("", env.Lookup()).Download(&problems);
    EXPECT_TRUE(d.ExtraPublicKeys.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Download.PublicKeyFile"), std::string::npos);
}

TEST_F(DeploymentSettingsTest, AFileWithPasswordsReadableByOthersIsRefused) {
    using P = fs::perms;
    const P owner = P::owner_read | P::owner_write;
    // A refusal takes both conditions: a password that is not empty, and a mode that lets group or
    // others read. The last two cases have the loose mode without a password and must load; the
    // first has the password with a tight mode.
    struct {
        const char* Label;
        std::string Text;
        P Mode;
        bool Refused;
    } cases[] = {
        {"password, owner only", "[Database]\r\nPassword=fb-secret\r\n", owner, false},
        {"password, group may read", "[Database]\r\nPassword=fb-secret\r\n", owner | P::group_read, true},
        {"password, anyone may read", "[UpdateServer]\r\nPassword=my-secret\r\n",
         owner | P::group_read | P::others_read, true},
        {"empty password, anyone may read", "[UpdateServer]\r\nPassword=\r\nHost=h\r\n", owner | P::others_read, false},
        {"no password, anyone may read", "[UpdateServer]\r\nHost=h\r\n", owner | P::group_read | P::others_read, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        WriteBytes(file, c.Text, c.Mode);
        auto s = TDeploymentSettings::Load(file, env.Lookup());
        EXPECT_EQ(!s.Refusal().empty(), c.Refused) << s.Refusal();
        if (!c.Refused) continue;
        EXPECT_NE(s.Refusal().find(file), std::string::npos);
        EXPECT_NE(s.Refusal().find("chmod 600"), std::string::npos);
        // Nothing of the file is used, and the refusal never shows the password.
        EXPECT_EQ(s.DbaPassword(), "");
        EXPECT_EQ(s.UpdateServer().Password, "");
        EXPECT_EQ(s.Source("Database.Password"), TSettingSource::Default);
        // Both passwords in the table end in "secret"; a new refused case needs that word in its
        // password for this check to mean anything.
        EXPECT_EQ(s.Refusal().find("secret"), std::string::npos);
    }
    // A password from the environment does not make a readable file unsafe.
    WriteBytes(file, "[UpdateServer]\r\nHost=h\r\n", owner | P::others_read);
    env.Vars["VANTIRO_UPDATE_PASSWORD"] = "env-secret";
    EXPECT_EQ(TDeploymentSettings::Load(file, env.Lookup()).Refusal(), "");
}

TEST_F(DeploymentSettingsTest, ASettingsFileThatCannotBeReadIsRefused) {
    // A folder where the file should be: it is there but cannot be read.
    fs::create_directory(file);
    auto s = TDeploymentSettings::Load(file, env.Lookup());
    EXPECT_NE(s.Refusal().find("n\xe3o pode ser lido"), std::string::npos) << s.Refusal();
    // A file that is not there is no error.
    fs::remove(file);
    EXPECT_EQ(TDeploymentSettings::Load(file, env.Lookup()).Refusal(), "");
}

TEST_F(DeploymentSettingsTest, BadNumbersFallBackToTheDefaultWithANote) {
    // Ports run from 1 to 65535, so 70000 and 0 lie outside. "33o6" must not be read as 33 up to
    // the bad letter, "" is set yet holds no number, and 99999999999 does not fit in 32 bits.
    const struct {
        const char* Var;
        const char* Value;
    } bad[] = {{"VANTIRO_UPDATE_PORT", "70000"}, {"VANTIRO_UPDATE_PORT", "0"},  {"VANTIRO_UPDATE_PORT", "33o6"},
               {"VANTIRO_UPDATE_PORT", ""},      {"VANTIRO_UPDATE_PORT", "-1"}, {"VANTIRO_UPDATE_PORT", "99999999999"}};
    for (const auto& b : bad) {
        // One variable at a time, with the map replaced, so exactly one problem may be noted.
        env.Vars = {{b.Var, b.Value}};
        auto s = TDeploymentSettings::Load("", env.Lookup());
        EXPECT_EQ(s.UpdateServer().Port, 3306u) << b.Value;
        ASSERT_EQ(s.Problems().size(), 1u) << b.Value;
        EXPECT_NE(s.Problems()[0].find("UpdateServer.Port"), std::string::npos);
    }
    env.Vars = {{"VANTIRO_PROBE_PORT", "http"}};
    EXPECT_EQ(TDeploymentSettings::Load("", env.Lookup()).ProbePort(), 80);
}

TEST_F(DeploymentSettingsTest, DescribeNeverShowsAPassword) {
    WriteBytes(file, "[Database]\r\nPassword=Firebird#Pass1\r\n[UpdateServer]\r\nPassword=p\r\n");
    // The file has a password for this setting too; the environment's wins, so that is the source
    // Describe must name.
    env.Vars["VANTIRO_UPDATE_PASSWORD"] = "Mysql#Pass2";
    env.Vars["VANTIRO_UPDATE_USER"] = "upd";
    auto s = TDeploymentSettings::Load(file, env.Lookup());
    std::string text = Joined(s.Describe()) + Joined(s.Problems());
    EXPECT_EQ(text.find("Firebird#Pass1"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mysql#Pass2"), std::string::npos) << text;
    EXPECT_NE(text.find("Database.Password = <set> (file)"), std::string::npos) << text;
    EXPECT_NE(text.find("UpdateServer.Password = <set> (environment VANTIRO_UPDATE_PASSWORD)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("UpdateServer.User = upd (environment VANTIRO_UPDATE_USER)"), std::string::npos) << text;
    EXPECT_NE(text.find("Database.User = SYSDBA (default)"), std::string::npos) << text;
    EXPECT_NE(text.find("settings file: " + file), std::string::npos) << text;

    env.Vars.clear();
    // The mask still tells a missing password from a set one: <empty> against <set>.
    auto none = TDeploymentSettings::Load("", env.Lookup());
    EXPECT_NE(Joined(none.Describe()).find("Database.Password = <empty> (default)"), std::string::npos);
}

TEST_F(DeploymentSettingsTest, SettingsFileBesideTheExecutableUnlessNamed) {
    env.Vars.clear();
    // parent_path() on the right only strips a trailing separator: "/opt/app/" gives "/opt/app",
    // the parent of "/opt/app/update.ini". Without that separator it would drop the last folder
    // and the two sides would differ.
    EXPECT_EQ(fs::path(TDeploymentSettings::DefaultFilePath(env.Lookup())).parent_path(),
              fs::path(GetExecutableDir()).parent_path());
    EXPECT_EQ(fs::path(TDeploymentSettings::DefaultFilePath(env.Lookup())).filename(), "update.ini");
    env.Vars["VANTIRO_SETTINGS_FILE"] = file;
    EXPECT_EQ(TDeploymentSettings::DefaultFilePath(env.Lookup()), file);
}

// Sets or clears a process environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* Name, const char* Value) : name_(Name) {
        // The old value is copied, because setenv may invalidate the pointer that getenv gave. An
        // unset variable leaves old_ empty, which is not the same as one set to "".
        if (const char* old = std::getenv(Name)) old_ = old;
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
    }
    // Puts back what was there, also when a failed ASSERT leaves the test early, so later tests in
    // the process see their usual environment.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(DeploymentSettingsTest, LoadUsesTheProcessEnvironment) {
    WriteBytes(file, "[Probe]\r\nHost=from-file\r\n");
    // Load() without arguments takes both the path and the overrides from the process environment,
    // so the file has to be named this way.
    ScopedEnv f("VANTIRO_SETTINGS_FILE", file.c_str());
    ScopedEnv u("VANTIRO_DB_USER", "ENVUSER");
    // Cleared, because a value in the environment the tests run in would win over "from-file".
    ScopedEnv p("VANTIRO_PROBE_HOST", nullptr);
    auto s = TDeploymentSettings::Load();
    EXPECT_EQ(s.FileName(), file);
    EXPECT_EQ(s.ProbeHost(), "from-file");
    EXPECT_EQ(s.DbaUser(), "ENVUSER");
}

}  // namespace
