// Helpers of the update-server, download and probe tests: finding the test
// servers started by scripts/servers/{mariadb,http}.sh, a throwaway catalogue
// database per test with its own least-privilege account, scratch folders,
// and a few small tools (Windows-1252 text, closed ports, files).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "app/Download.h"
#include "app/UpdateServer.h"
#include "signing_test_key.h"

#include "cp1252.h"
#include "server_env.h"
#include "temp_folder.h"

namespace net_test {

using test_support::Env;
using test_support::MissingEnv;
using test_support::RequireServers;

// Skips the test (fails it with VANTIRO_REQUIRE_SERVERS=1) when a server's
// variables are missing. Use in SetUp or at the top of a test body.
#define NET_NEED_ENV(...) TEST_NEED_SERVER_VARS(::test_support::MissingEnv({__VA_ARGS__}), "network")

#define NET_NEED_MYSQL()                                                                          \
    NET_NEED_ENV("VANTIRO_TEST_MYSQL_HOST", "VANTIRO_TEST_MYSQL_PORT", "VANTIRO_TEST_MYSQL_USER", \
                 "VANTIRO_TEST_MYSQL_PASSWORD")
#define NET_NEED_HTTP() NET_NEED_ENV("VANTIRO_TEST_HTTP_URL", "VANTIRO_TEST_HTTP_DIR")

inline std::string RandomHex(size_t Bytes) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < Bytes; ++i) {
        unsigned v = rng() & 0xff;
        s += hex[v >> 4];
        s += hex[v & 15];
    }
    return s;
}

// A name no other test process uses at the same time.
inline std::string UniqueName(const std::string& Prefix) {
    static std::atomic<int> counter{0};
    return Prefix + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + RandomHex(3);
}

using test_support::Cp1252;

// A loopback port with nothing listening on it (bound, then released).
inline unsigned short ClosedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A scratch folder under the test run's folder, removed with everything in it.
class TScratchDir {
public:
    explicit TScratchDir(const std::string& Prefix = "net")
        : Folder_(Prefix, Env("VANTIRO_TEST_RUN")), Path_(Folder_.Path()) {}
    const std::filesystem::path& Path() const { return Path_; }
    // The folder as the workflow keeps it: with a trailing separator.
    std::string Dir() const { return Path_.string() + "/"; }
    std::filesystem::path Sub(const std::string& Name) const {
        auto p = Path_ / Name;
        std::filesystem::create_directories(p);
        return p;
    }

private:
    test_support::TTempFolder Folder_;
    std::filesystem::path Path_;
};

inline void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    f.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + Path.string());
}

inline std::string ReadFile(const std::filesystem::path& Path) { return test_support::ReadBytes(Path); }

inline std::string RandomBytes(size_t N, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::string s(N, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// The names in a folder, sorted.
inline std::vector<std::string> ListDir(const std::filesystem::path& Dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A plain Connector/C session for setting up and inspecting a catalogue.
class TMysql {
public:
    TMysql(const std::string& Host, unsigned Port, const std::string& User, const std::string& Password,
           const std::string& Database = {}) {
        Conn_ = mysql_init(nullptr);
        mysql_optionsv(Conn_, MYSQL_SET_CHARSET_NAME, "latin1");
        unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(Conn_, MYSQL_OPT_PROTOCOL, &protocol);
        if (!mysql_real_connect(Conn_, Host.c_str(), User.c_str(), Password.c_str(),
                                Database.empty() ? nullptr : Database.c_str(), Port, nullptr,
                                CLIENT_MULTI_STATEMENTS)) {
            std::string e = mysql_error(Conn_);
            mysql_close(Conn_);
            Conn_ = nullptr;
            throw std::runtime_error("connect: " + e);
        }
    }
    ~TMysql() {
        if (Conn_) mysql_close(Conn_);
    }
    TMysql(const TMysql&) = delete;
    TMysql& operator=(const TMysql&) = delete;

    // Runs one or more statements; the error number of the first failing one
    // (0 when all succeeded) and its text in ErrorText.
    unsigned TryExec(const std::string& Sql, std::string* ErrorText = nullptr) {
        auto failed = [&] {
            unsigned code = mysql_errno(Conn_);
            if (ErrorText) *ErrorText = mysql_error(Conn_);
            // Drain what is left of a multi-statement batch.
            while (mysql_more_results(Conn_) && mysql_next_result(Conn_) == 0) {
                if (MYSQL_RES* r = mysql_store_result(Conn_)) mysql_free_result(r);
            }
            return code;
        };
        if (mysql_real_query(Conn_, Sql.data(), Sql.size()) != 0) return failed();
        for (;;) {
            if (MYSQL_RES* r = mysql_store_result(Conn_))
                mysql_free_result(r);
            else if (mysql_field_count(Conn_) != 0)
                return failed();
            int next = mysql_next_result(Conn_);
            if (next == -1) return 0;
            if (next > 0) return failed();
        }
    }

    void Exec(const std::string& Sql) {
        std::string err;
        if (TryExec(Sql, &err) != 0) throw std::runtime_error(err + " in: " + Sql.substr(0, 200));
    }

    // Rows of one SELECT, NULL as nullopt.
    std::vector<std::vector<std::optional<std::string>>> Query(const std::string& Sql) {
        if (mysql_real_query(Conn_, Sql.data(), Sql.size()) != 0)
            throw std::runtime_error(std::string(mysql_error(Conn_)) + " in: " + Sql);
        MYSQL_RES* r = mysql_store_result(Conn_);
        std::vector<std::vector<std::optional<std::string>>> rows;
        if (!r) return rows;
        unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            unsigned long* len = mysql_fetch_lengths(r);
            std::vector<std::optional<std::string>> cells(n);
            for (unsigned i = 0; i < n; ++i) {
                if (row[i]) cells[i] = std::string(row[i], len[i]);
            }
            rows.push_back(std::move(cells));
        }
        mysql_free_result(r);
        return rows;
    }

    // A quoted string literal of Value.
    std::string Quote(const std::string& Value) {
        std::string out(Value.size() * 2 + 1, '\0');
        unsigned long n =
            mysql_real_escape_string(Conn_, out.data(), Value.data(), static_cast<unsigned long>(Value.size()));
        out.resize(n);
        return "'" + out + "'";
    }
    std::string QuoteOrNull(const std::optional<std::string>& Value) { return Value ? Quote(*Value) : "NULL"; }

private:
    MYSQL* Conn_ = nullptr;
};

// A stand-in for the system's certificate store for one scope: Dir holds the
// certificate of PemFile under its OpenSSL hash name, and SSL_CERT_DIR names Dir.
class TScopedCertificateStore {
public:
    TScopedCertificateStore(const std::filesystem::path& Dir, const std::string& PemFile) {
        std::FILE* f = std::fopen(PemFile.c_str(), "r");
        X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) std::fclose(f);
        if (!cert) throw std::runtime_error("cannot read the certificate " + PemFile);
        char name[32];
        std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert));
        X509_free(cert);
        std::filesystem::copy_file(PemFile, Dir / name, std::filesystem::copy_options::overwrite_existing);
        if (const char* old = std::getenv("SSL_CERT_DIR")) Old_ = old;
        ::setenv("SSL_CERT_DIR", Dir.c_str(), 1);
    }
    ~TScopedCertificateStore() {
        if (Old_)
            ::setenv("SSL_CERT_DIR", Old_->c_str(), 1);
        else
            ::unsetenv("SSL_CERT_DIR");
    }
    TScopedCertificateStore(const TScopedCertificateStore&) = delete;
    TScopedCertificateStore& operator=(const TScopedCertificateStore&) = delete;

private:
    std::optional<std::string> Old_;
};

// Runs the mariadb command-line client with Script on its standard input, as
// an administrator loads db/update-server.sql ("SOURCE", DELIMITER and all).
// Throws with the client's messages when it fails.
inline void RunMariadbClient(const std::string& Host, unsigned Port, const std::string& User,
                             const std::string& Password, const std::string& Script) {
    TScratchDir dir("mariadb_client");
    std::string in = (dir.Path() / "in.sql").string();
    std::string err = (dir.Path() / "err.txt").string();
    WriteFile(in, Script);
    std::string portArg = "--port=" + std::to_string(Port);
    std::string hostArg = "--host=" + Host;
    std::string userArg = "--user=" + User;
    std::string pwEnv = "MYSQL_PWD=" + Password;
    pid_t pid = ::fork();
    if (pid == 0) {
        int fdIn = ::open(in.c_str(), O_RDONLY);
        int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fdNull = ::open("/dev/null", O_WRONLY);
        if (fdIn < 0 || fdErr < 0 || fdNull < 0) ::_exit(127);
        ::dup2(fdIn, 0);
        ::dup2(fdNull, 1);
        ::dup2(fdErr, 2);
        const char* argv[] = {"mariadb",       "--no-defaults", "--protocol=TCP", hostArg.c_str(),
                              portArg.c_str(), userArg.c_str(), "--batch",        nullptr};
        const char* envp[] = {pwEnv.c_str(), "PATH=/usr/bin:/bin", nullptr};
        ::execve("/usr/bin/mariadb", const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("mariadb client failed: " + ReadFile(err));
}

// A catalogue database of its own, loaded from db/update-server.sql, with its
// own updater account; both are dropped again at the end.
class TCatalogue {
public:
    TCatalogue()
        : Host(Env("VANTIRO_TEST_MYSQL_HOST")),
          Port(static_cast<unsigned>(std::stoul(Env("VANTIRO_TEST_MYSQL_PORT")))),
          Database(UniqueName("vt_")),
          UpdaterUser(UniqueName("vtu_")),
          UpdaterPassword("Pw-" + RandomHex(12)),
          Admin(Host, Port, Env("VANTIRO_TEST_MYSQL_USER"), Env("VANTIRO_TEST_MYSQL_PASSWORD")) {
        std::string schemaPath = Env("VANTIRO_TEST_MYSQL_SCHEMA_SQL");
        if (schemaPath.empty()) schemaPath = std::string(VANTIRO_SOURCE_DIR) + "/db/update-server.sql";
        SchemaPath = schemaPath;
        Admin.Exec("CREATE DATABASE `" + Database + "` CHARACTER SET latin1");
        Admin.Exec("USE `" + Database + "`");
        LoadSchema();
    }

    // Loads db/update-server.sql (again) into the catalogue, as its header says.
    void LoadSchema() {
        RunMariadbClient(Host, Port, Env("VANTIRO_TEST_MYSQL_USER"), Env("VANTIRO_TEST_MYSQL_PASSWORD"),
                         "SET @vantiro_updater_user = " + Admin.Quote(UpdaterUser) +
                             ", @vantiro_updater_host = '127.0.0.1', @vantiro_updater_password = " +
                             Admin.Quote(UpdaterPassword) + ";\nUSE `" + Database + "`;\nSOURCE " + SchemaPath + ";\n");
    }
    ~TCatalogue() {
        try {
            Admin.Exec("DROP DATABASE IF EXISTS `" + Database + "`");
            Admin.Exec("DROP USER IF EXISTS " + Admin.Quote(UpdaterUser) + "@'127.0.0.1'");
        } catch (...) {}
    }

    // The program's settings for this catalogue (the updater account).
    vantiro::TUpdateServerSettings Settings() const {
        vantiro::TUpdateServerSettings s;
        s.Host = Host;
        s.Port = Port;
        s.Database = Database;
        s.User = UpdaterUser;
        s.Password = UpdaterPassword;
        s.ConnectTimeoutSeconds = 5;
        s.ReadTimeoutSeconds = 10;
        // Over TLS, verified against the test server's own certificate.
        s.TlsCaFile = Env("VANTIRO_TEST_MYSQL_TLS_CA");
        s.UseTls = !s.TlsCaFile.empty();
        return s;
    }

    void SetSituation(const std::optional<std::string>& Situation) {
        Admin.Exec("UPDATE configuracao SET tp_situacao = " + Admin.QuoteOrNull(Situation));
    }
    // Through the administrators' routine: the password is stored as a hash.
    void AddCustomer(const std::string& User, const std::string& Password) {
        Admin.Exec("CALL `" + Database + "`.sp_definir_senha_cliente(" + Admin.Quote(User) + ", " +
                   Admin.Quote(Password) + ")");
    }
    void AddModule(const std::string& User, const std::string& Module) {
        Admin.Exec("INSERT INTO modulos (tx_cliente, tx_modulo) VALUES (" + Admin.Quote(User) + ", " +
                   Admin.Quote(Module) + ")");
    }
    void AddVersion(const std::string& Module, const std::string& File, const std::string& Version,
                    const std::string& ModuleType = "", const std::string& FileType = "",
                    const std::optional<std::string>& Sha256 = std::nullopt) {
        Admin.Exec(
            "INSERT INTO versoes (tx_modulo, tx_arquivo, tx_versao, tp_modulo, "
            "tp_arquivo, tx_sha256) VALUES (" +
            Admin.Quote(Module) + ", " + Admin.Quote(File) + ", " + Admin.Quote(Version) + ", " +
            Admin.Quote(ModuleType) + ", " + Admin.Quote(FileType) + ", " + Admin.QuoteOrNull(Sha256) + ")");
    }
    // The rows of acessos in insertion order: cliente, origem, descricao, ip,
    // computador.
    std::vector<std::vector<std::optional<std::string>>> Accesses() {
        return Admin.Query(
            "SELECT tx_cliente, tx_origem, tx_descricao, tx_ip, tx_computador "
            "FROM `" +
            Database + "`.acessos ORDER BY id_acesso");
    }
    std::vector<std::string> AccessDescriptions() {
        std::vector<std::string> d;
        for (auto& r : Accesses()) d.push_back(r[2].value_or("<NULL>"));
        return d;
    }

    std::string Host;
    unsigned Port;
    std::string Database;
    std::string UpdaterUser;
    std::string UpdaterPassword;
    TMysql Admin;
    std::string SchemaPath;
};

// A folder of the HTTP test server of this test alone, laid out as the
// download base expects ("<unique>/sistema/update/"), and its base address.
class THttpFolder {
public:
    THttpFolder() {
        Unique_ = UniqueName("h_");
        Dir_ = std::filesystem::path(Env("VANTIRO_TEST_HTTP_DIR")) / Unique_ / "sistema" / "update";
        std::filesystem::create_directories(Dir_);
    }
    ~THttpFolder() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(Env("VANTIRO_TEST_HTTP_DIR")) / Unique_, ec);
    }
    THttpFolder(const THttpFolder&) = delete;
    THttpFolder& operator=(const THttpFolder&) = delete;

    const std::filesystem::path& Dir() const { return Dir_; }
    // Base address of the folder; Mode is a failure-mode prefix of the test
    // server such as "_cut/100" (see scripts/http_test_server.py).
    std::string BaseUrl(const std::string& Mode = {}) const {
        std::string url = Env("VANTIRO_TEST_HTTP_URL") + "/";
        if (!Mode.empty()) url += Mode + "/";
        return url + Unique_ + "/sistema/update/";
    }
    std::string HttpsBaseUrl() const { return Env("VANTIRO_TEST_HTTPS_URL") + "/" + Unique_ + "/sistema/update/"; }
    // The file and its versioned signature by the test key (NAME.sig2), signed
    // as Version, or as its own version when Version is empty.
    void Put(const std::string& Name, const std::string& Bytes, const std::string& Version = {}) const {
        PutUnsigned(Name, Bytes);
        WriteFile(Dir_ / (Name + vantiro::VersionedSignatureSuffix),
                  VersionedSignatureOf((Dir_ / Name).string(), Name, Version));
    }
    // The file alone, without a signature.
    void PutUnsigned(const std::string& Name, const std::string& Bytes) const { WriteFile(Dir_ / Name, Bytes); }
    // SHA-256 of a file put here, as the catalogue carries it.
    std::string Sha256(const std::string& Name) const { return vantiro::FileSha256((Dir_ / Name).string()); }

private:
    std::string Unique_;
    std::filesystem::path Dir_;
};

}  // namespace net_test
