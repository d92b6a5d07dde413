// Helpers of the Firebird tests: finding the test server started by
// scripts/servers/firebird.sh (Firebird 3) or firebird4.sh (Firebird 4), a
// throwaway database per test in the server's test folder, and a connection
// set up for it.
//
// Which server a suite runs against is its one parameter: the variable
// VANTIRO_TEST_FB_SERVER ("3", the default, or "4"; CTest registers every
// integration case once for each) picks the variables VANTIRO_TEST_FB_* or
// VANTIRO_TEST_FB4_* the start scripts print.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/database/dbcConnectionFB.h"
#include "server_env.h"

namespace fb_test {

using test_support::Env;

struct TFbEnv {
    std::string Host, User, Password, Dir;
    std::string Port;  // "" for the default port
    int Major = 3;     // the server's major version: 3 or 4
    // Firebird 4: the root folder of the server's chroot (its example files);
    // Dir has one path inside the chroot and outside it.
    std::string Root;

    bool Fb4() const { return Major >= 4; }
};

// The major version of the server the suites run against (VANTIRO_TEST_FB_SERVER).
inline int ServerMajor() { return Env("VANTIRO_TEST_FB_SERVER") == "4" ? 4 : 3; }

// The server version the engine reads and writes for that server.
inline dbc::TIBSQLServerVersionType ServerVersion() {
    return ServerMajor() == 4 ? dbc::st_FireBird_4x : dbc::st_FireBird_3x;
}

// The server's variables, or the first missing name in Missing (the port is
// optional).
inline TFbEnv ReadEnv(std::string& Missing) {
    const int major = ServerMajor();
    const std::string prefix = major == 4 ? "VANTIRO_TEST_FB4_" : "VANTIRO_TEST_FB_";
    auto var = [&prefix](const char* name) { return Env((prefix + name).c_str()); };
    TFbEnv e{var("HOST"), var("USER"), var("PASSWORD"), var("DIR"), var("PORT"), major, var("ROOT")};
    Missing.clear();
    if (e.Host.empty())
        Missing = prefix + "HOST";
    else if (e.User.empty())
        Missing = prefix + "USER";
    else if (e.Password.empty())
        Missing = prefix + "PASSWORD";
    else if (e.Dir.empty())
        Missing = prefix + "DIR";
    return e;
}

// Skips the test (fails it with VANTIRO_REQUIRE_SERVERS=1) without the server.
#define FB_NEED_SERVER(envVar)                          \
    do {                                                \
        std::string missing_fb_;                        \
        envVar = ::fb_test::ReadEnv(missing_fb_);       \
        TEST_NEED_SERVER_VARS(missing_fb_, "Firebird"); \
    } while (0)

// A file name in the test folder no other test uses.
inline std::string UniqueDbPath(const TFbEnv& env, const std::string& stem) {
    static std::atomic<int> counter{0};
    return env.Dir + "/" + stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".fdb";
}

// "host" or "host/port": the server part of an attachment or service name.
inline std::string Server(const TFbEnv& env) { return env.Port.empty() ? env.Host : env.Host + "/" + env.Port; }

// "host/port:/path" for an attachment over TCP.
inline std::string TcpName(const TFbEnv& env, const std::string& path) { return Server(env) + ":" + path; }

// Restores the backup file gbk (a path of this machine) into the database
// path db on the server; 0 when gbak succeeded. This machine's gbak reads
// Firebird 3's backups only: Firebird 4's are restored by the server itself
// (gbak -se) from a copy in the test folder, which the server sees at the
// same path.
inline int RestoreBackup(const TFbEnv& env, const std::string& gbk, const std::string& db) {
    const std::string login = "-user '" + env.User + "' -password '" + env.Password + "' ";
    if (!env.Fb4())
        return std::system(("gbak -c " + login + "'" + gbk + "' '" + TcpName(env, db) + "' >/dev/null 2>&1").c_str());
    const std::string copy = db + ".gbk";
    std::error_code ec;
    std::filesystem::copy_file(gbk, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return -1;
    std::filesystem::permissions(copy, std::filesystem::perms::others_read, std::filesystem::perm_options::add, ec);
    const int status = std::system(
        ("gbak -c -se '" + Server(env) + ":service_mgr' " + login + "'" + copy + "' '" + db + "' >/dev/null 2>&1")
            .c_str());
    std::filesystem::remove(copy, ec);
    return status;
}

// A connection to name as the test administrator; errors collected in Errors.
struct TFbConn {
    std::vector<std::string> Errors;  // first: it outlives Conn, whose destructor may report
    dbc::TDBCConnectionFB Conn;

    TFbConn(const TFbEnv& env, const std::string& name, const std::string& charset = "WIN1252", int dialect = 3) {
        Conn.Name = "TestConnection";
        Conn.Database.DatabaseName = name;
        Conn.Database.UserName = env.User;
        Conn.Database.Password = env.Password;
        Conn.Database.CharSet = charset;
        Conn.Database.SQLDialect = dialect;
        Conn.OnErrorMessage = [this](dbc::TObject*, const std::string& text) { Errors.push_back(text); };
    }
    std::string AllErrors() const {
        std::string r;
        for (auto& e : Errors) r += e + "\n";
        return r;
    }
    // Runs one statement in its own transaction, committed (DDL and data).
    void Exec(const std::string& sql, bool paramCheck = false) {
        auto q = Conn.CreateQuery(nullptr);
        q->SetParamCheck(paramCheck);
        q->GetSQL().SetText(sql);
        Conn.StartTransaction();
        try {
            q->ExecSQL();
            Conn.Commit();
        } catch (...) {
            Conn.Rollback();
            throw;
        }
    }
    // The first column of the first row as text ("" when no row).
    std::string Scalar(const std::string& sql) {
        auto q = Conn.CreateQuery(nullptr);
        q->GetSQL().SetText(sql);
        q->Open();
        return q->GetEof() ? std::string() : q->GetFields()->Field(0).AsString();
    }
};

// A database created for one test over TCP (so the server owns the file),
// removed at the end.
class TFbTestDb {
public:
    TFbTestDb(const TFbEnv& env, const std::string& stem, const std::string& charset = "WIN1252", int dialect = 3,
              int pageSize = 0)
        : Path(UniqueDbPath(env, stem)), TcpName(fb_test::TcpName(env, Path)) {
        TFbConn c(env, TcpName, charset, dialect);
        Created = c.Conn.CreateDatabaseFile(pageSize);
        CreateError = c.AllErrors();
    }
    ~TFbTestDb() {
        std::error_code ec;
        std::filesystem::remove(Path, ec);
    }
    TFbTestDb(const TFbTestDb&) = delete;
    TFbTestDb& operator=(const TFbTestDb&) = delete;

    std::string Path;
    std::string TcpName;
    bool Created = false;
    std::string CreateError;
};

}  // namespace fb_test
