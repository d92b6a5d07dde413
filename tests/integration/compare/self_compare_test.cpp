// A schema compared with the database created from it: only the header
// statements, nothing to change, nothing left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "compare_fb_helpers.h"

namespace {

std::string Upper(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The statement without the comments and blanks before it.
std::string WithoutLeadingComments(std::string s) {
    for (;;) {
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return "";
        s.erase(0, b);
        if (s.rfind("--", 0) == 0) {
            size_t e = s.find('\n');
            s.erase(0, e == std::string::npos ? s.size() : e + 1);
        } else if (s.rfind("/*", 0) == 0) {
            size_t e = s.find("*/", 2);
            s.erase(0, e == std::string::npos ? s.size() : e + 2);
        } else {
            return s;
        }
    }
}

// The statements that build the schema in an existing database: the
// script's own CREATE DATABASE, CONNECT and SET lines go.
std::string SchemaOnly(const std::string& script) {
    std::string out;
    for (const std::string& whole : fb_extract::SplitScript(script)) {
        const std::string s = WithoutLeadingComments(whole);
        if (s.empty()) continue;
        const std::string u = Upper(s.substr(0, 30));
        if (u.rfind("CREATE DATABASE", 0) == 0 || u.rfind("CONNECT", 0) == 0 || u.rfind("SET ", 0) == 0) continue;
        const bool ddl = u.rfind("CREATE", 0) == 0 || u.rfind("ALTER", 0) == 0 || u.rfind("RECREATE", 0) == 0;
        const bool body = ddl && (u.find("PROCEDURE") != std::string::npos || u.find("TRIGGER") != std::string::npos);
        if (body)
            out += "SET TERM ^ ;\n" + s + "^\nSET TERM ; ^\n";
        else
            out += s + ";\n";
    }
    return out;
}

std::string ReadGz(const std::string& path) {
    std::string out;
    FILE* p = ::popen(("gzip -dc '" + path + "'").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

struct Fixture {
    const char* name;
    std::string path;
};

// Runs a script with isql-fb on the database, in place of the script's own
// CREATE DATABASE line; the credentials go through the environment.
std::string RunIsql(const fb_test::TFbEnv& env, const std::string& tcpName, std::string script,
                    const std::string& createLine) {
    const size_t at = script.find(createLine);
    if (at == std::string::npos) return "no '" + createLine + "' in the script";
    script.replace(at, createLine.size(), "CONNECT '" + tcpName + "';");
    const std::string file = env.Dir + "/cmp_self_" + std::to_string(::getpid()) + ".sql";
    {
        std::ofstream out(file, std::ios::binary);
        out << script;
    }
    ::setenv("ISC_USER", env.User.c_str(), 1);
    ::setenv("ISC_PASSWORD", env.Password.c_str(), 1);
    std::string out;
    FILE* p = ::popen(("isql-fb -q -b -i '" + file + "' 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = p ? ::pclose(p) : -1;
    ::unsetenv("ISC_PASSWORD");
    std::filesystem::remove(file);
    return rc == 0 ? "" : out;
}

// allowed: differences of the two readers the reader-agreement work removes.
void Check(cmpfb::TDb& db, const std::string& script, const std::vector<std::string>& allowed = {}) {
    cmpfb::TComparison cmp(dbc::st_FireBird_3x);
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    EXPECT_TRUE(cmp.Errors.empty()) << cmptest_join(cmp.Errors);
    std::vector<std::string> changes;
    for (const auto& c : cmp.Changes())
        if (std::find(allowed.begin(), allowed.end(), c) == allowed.end()) changes.push_back(c);
    EXPECT_TRUE(changes.empty()) << cmptest_join(changes);
    EXPECT_TRUE(cmp.Comparer.Unsupported().empty()) << cmptest_join(cmp.Comparer.Unsupported());
    for (int i = 0; i < cmp.List().Count(); ++i) {
        const dbc::TStatement* st = cmp.List().Statements(i);
        const auto t = st->StatementType;
        if (std::find(allowed.begin(), allowed.end(), st->Text()) != allowed.end()) continue;
        EXPECT_TRUE(t == dbc::TStatementType::Comment || t == dbc::TStatementType::SetNames ||
                    t == dbc::TStatementType::SqlDialect || t == dbc::TStatementType::Connect ||
                    t == dbc::TStatementType::Set)
            << st->Text();
    }
}

TEST(SelfCompare, Employee) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const char* gz = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";
    if (!std::filesystem::exists(gz)) GTEST_SKIP() << gz << " is missing";
    const std::string script = ReadGz(gz);
    cmpfb::TDb db(env, "cmp_self_employee", "");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string err = RunIsql(env, db.Db->TcpName, script, "create database 'employee.fdb';");
    ASSERT_TRUE(err.empty()) << err;
    Check(db, script);
}

TEST(SelfCompare, ErpScripts) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    for (const char* f : {"01-mtek-erp-final.sql", "02-mtek-banco-de-dados.sql"}) {
        const std::string path = std::string(VANTIRO_SOURCE_DIR) + "/../shared/corpus/" + f;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing";
        SCOPED_TRACE(f);
        const std::string ddl = SchemaOnly(fb_extract::ReadFile(path));
        cmpfb::TDb db(env, "cmp_self_erp", ddl);
        ASSERT_TRUE(db.Error.empty()) << db.Error;
        // DEFAULT'A' (no blank after the word) reads back from the database
        // in another form: a reader disagreement, not a change.
        Check(db, "SET SQL DIALECT 3;\n" + ddl, {"ALTER TABLE ORDEM_PRODUCAO ALTER COLUMN OP_STATUS SET DEFAULT 'A'"});
    }
}

}  // namespace
