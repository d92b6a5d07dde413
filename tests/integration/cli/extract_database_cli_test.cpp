// vantiro-update extract --database against the real server: the creation
// script of a live database, and the exit status of each failure. The
// password reaches the program through the environment and is never printed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fb_test_env.h"

namespace {

struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TRun Extract(const fb_test::TFbEnv& env, const std::string& db, const std::string& password) {
    ::setenv("VANTIRO_DB_USER", env.User.c_str(), 1);
    ::setenv("VANTIRO_DB_PASSWORD", password.c_str(), 1);
    // Per process: the cases run as parallel processes under ctest.
    const std::string stem = ::testing::TempDir() + "extract_db_" + std::to_string(::getpid());
    const std::string out = stem + ".out", err = stem + ".err";
    const std::string cmd =
        std::string("'") + VANTIRO_CLI + "' extract --database '" + db + "' >'" + out + "' 2>'" + err + "' </dev/null";
    int rc = std::system(cmd.c_str());
    ::unsetenv("VANTIRO_DB_PASSWORD");
    ::unsetenv("VANTIRO_DB_USER");
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(out), Slurp(err)};
}

}  // namespace

TEST(ExtractDatabaseCli, WritesTheCreationScriptOfALiveDatabase) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "cli_extract");
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        c.Exec("CREATE DOMAIN D_CODE AS VARCHAR(10) NOT NULL");
        c.Exec("CREATE TABLE ITEMS (CODE D_CODE, PRICE NUMERIC(15,2) DEFAULT 0, CONSTRAINT PK_ITEMS PRIMARY KEY (CODE))");
        c.Exec("CREATE VIEW V_ITEMS AS SELECT CODE FROM ITEMS");
    }
    TRun r = Extract(env, db.TcpName, env.Password);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    for (const char* part : {"CREATE DOMAIN D_CODE AS VARCHAR(10) NOT NULL;", "CREATE TABLE ITEMS(CODE D_CODE",
                             "PRICE NUMERIC(15,2) DEFAULT 0", "ALTER TABLE ITEMS ADD CONSTRAINT PK_ITEMS PRIMARY KEY (CODE);",
                             "CREATE VIEW V_ITEMS"})
        EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;
    EXPECT_EQ(r.Out.find(env.Password), std::string::npos);
}

TEST(ExtractDatabaseCli, FailuresExitWithoutShowingThePassword) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string wrong = "Wrong-Secret-42";
    struct Case {
        const char* what;
        std::string db;
        std::string password;
    } cases[] = {
        {"missing database", fb_test::TcpName(env, env.Dir + "/no_such_database.fdb"), env.Password},
        {"wrong password", fb_test::TcpName(env, env.Dir + "/no_such_database.fdb"), wrong},
        {"server down", "127.0.0.1/1:" + env.Dir + "/x.fdb", wrong},
    };
    for (const auto& c : cases) {
        TRun r = Extract(env, c.db, c.password);
        EXPECT_NE(r.Exit, 0) << c.what;
        EXPECT_FALSE(r.Err.empty()) << c.what;
        EXPECT_EQ(r.Out.find("CREATE TABLE"), std::string::npos) << c.what;
        for (const auto& text : {r.Out, r.Err}) {
            EXPECT_EQ(text.find(c.password), std::string::npos) << c.what << ": " << text;
        }
    }
}

namespace {

TRun RunCli(const std::string& args) {
    const std::string stem = ::testing::TempDir() + "extract_cli_" + std::to_string(::getpid());
    const std::string out = stem + ".out", err = stem + ".err";
    const std::string cmd = std::string("'") + VANTIRO_CLI + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(out), Slurp(err)};
}

// The script without its header (what names the source): from the first empty line on.
std::string AfterHeader(const std::string& script) {
    size_t at = script.find("\r\n\r\n");
    return at == std::string::npos ? script : script.substr(at + 4);
}

}  // namespace

// One schema, read from its script and from a database created from it,
// gives one creation script.
TEST(ExtractDatabaseCli, ScriptAndDatabaseGiveTheSameCreationScript) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string fixture = std::string(VANTIRO_TEST_DATA) + "/agreement_schema.sql";
    fb_test::TFbTestDb db(env, "cli_agree");
    ASSERT_TRUE(db.Created) << db.CreateError;
    // isql runs the fixture against the database made above.
    const std::string sql = db.Path + ".sql";
    {
        std::string text = Slurp(fixture);
        const std::string create = "CREATE DATABASE 'agreement.fdb'\r\nPAGE_SIZE 8192\r\nDEFAULT CHARACTER SET WIN1252;";
        size_t at = text.find(create);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, create.size(), "CONNECT '" + db.TcpName + "';");
        std::ofstream(sql, std::ios::binary) << text;
    }
    ::setenv("ISC_USER", env.User.c_str(), 1);
    ::setenv("ISC_PASSWORD", env.Password.c_str(), 1);
    const int isql = std::system(("isql-fb -q -b -i '" + sql + "' >'" + sql + ".log' 2>&1").c_str());
    ::unsetenv("ISC_PASSWORD");
    const std::string isqlLog = Slurp(sql + ".log");
    std::remove(sql.c_str());
    std::remove((sql + ".log").c_str());
    ASSERT_EQ(isql, 0) << isqlLog;

    TRun fromScript = RunCli("extract --script '" + fixture + "'");
    ASSERT_EQ(fromScript.Exit, 0) << fromScript.Err;
    ::setenv("VANTIRO_DB_USER", env.User.c_str(), 1);
    ::setenv("VANTIRO_DB_PASSWORD", env.Password.c_str(), 1);
    TRun fromDatabase = RunCli("extract --database '" + db.TcpName + "'");
    ASSERT_EQ(fromDatabase.Exit, 0) << fromDatabase.Err;
    EXPECT_EQ(AfterHeader(fromScript.Out), AfterHeader(fromDatabase.Out));
    EXPECT_NE(AfterHeader(fromScript.Out).find("CREATE TABLE CUSTOMER"), std::string::npos);

    // The server version follows the database's ODS (Firebird 3 reserves
    // OFFSET); an explicit --server-version overrides it.
    {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        c.Exec("CREATE TABLE T_WORDS (\"OFFSET\" INTEGER)");
    }
    TRun asOwn = RunCli("extract --database '" + db.TcpName + "'");
    TRun asFirebird2 = RunCli("extract --database '" + db.TcpName + "' --server-version st_FireBird_2x");
    ::unsetenv("VANTIRO_DB_PASSWORD");
    ASSERT_EQ(asOwn.Exit, 0) << asOwn.Err;
    ASSERT_EQ(asFirebird2.Exit, 0) << asFirebird2.Err;
    EXPECT_NE(asOwn.Out.find("CREATE TABLE T_WORDS(\"OFFSET\" INTEGER)"), std::string::npos) << asOwn.Out;
    EXPECT_NE(asFirebird2.Out.find("CREATE TABLE T_WORDS(OFFSET INTEGER)"), std::string::npos) << asFirebird2.Out;
}
