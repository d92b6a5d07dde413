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

#include "cli_runner.h"
#include "fb_script_db.h"
#include "fb_test_env.h"

namespace {

using cli_runner::Slurp;
using TRun = cli_runner::TCli;

// Runs the extract command as a child process and checks its exit status and both output streams.
// Extract hands the user and password to RunAs apart from the arguments, so the password is not
// part of the command text. The tests build a database through their own connection, run the
// program on it and search the script it prints. One of them also compares that script with the
// one made from the SQL file that created the database.
TRun Extract(const fb_test::TFbEnv& env, const std::string& db, const std::string& password) {
    return cli_runner::RunAs(env.User, password, "extract --database '" + db + "'");
}

}  // namespace

TEST(ExtractDatabaseCli, WritesTheCreationScriptOfALiveDatabase) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "cli_extract");
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        // The inner block closes this connection before the program attaches to the database.
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        c.Exec("CREATE DOMAIN D_CODE AS VARCHAR(10) NOT NULL");
        c.Exec(
            "CREATE TABLE ITEMS (CODE D_CODE, PRICE NUMERIC(15,2) DEFAULT 0, CONSTRAINT PK_ITEMS PRIMARY KEY (CODE))");
        c.Exec("CREATE VIEW V_ITEMS AS SELECT CODE FROM ITEMS");
        // Reading the schema must not fire the database's own triggers.
        c.Exec("CREATE TABLE LOGINS (N INTEGER)");
        // LOGINS has to exist before the triggers that insert into it. This connection is already
        // open when the connect trigger is created, so the trigger doesn't fire for it.
        c.Exec("CREATE TRIGGER ON_CONN ACTIVE ON CONNECT AS BEGIN INSERT INTO LOGINS VALUES (1); END");
        c.Exec("CREATE TRIGGER ON_COMMIT ACTIVE ON TRANSACTION COMMIT AS BEGIN INSERT INTO LOGINS VALUES (2); END");
    }
    TRun r = Extract(env, db.TcpName, env.Password);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // The trigger has to appear in the script as text, although it must not have run.
    EXPECT_NE(r.Out.find("ON CONNECT"), std::string::npos) << r.Out;
    {
        fb_test::TFbConn c(env, db.TcpName);
        // Set before connecting. Otherwise this attachment would fire ON CONNECT and add a row to
        // the table it is about to count.
        c.Conn.Database.NoDBTriggers = true;
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM LOGINS"), "0");
    }
    // The column keeps its domain, D_CODE, instead of the type behind it. The primary key was
    // declared inside CREATE TABLE but is written as an ALTER TABLE of its own.
    for (const char* part : {"CREATE DOMAIN D_CODE AS VARCHAR(10) NOT NULL;", "CREATE TABLE ITEMS(CODE D_CODE",
                             "PRICE NUMERIC(15,2) DEFAULT 0",
                             "ALTER TABLE ITEMS ADD CONSTRAINT PK_ITEMS PRIMARY KEY (CODE);", "CREATE VIEW V_ITEMS"})
        EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;
    EXPECT_EQ(r.Out.find(env.Password), std::string::npos);
}

TEST(ExtractDatabaseCli, FailuresExitWithoutShowingThePassword) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // A distinctive text, so that finding it in the output can only mean that the password was
    // printed.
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
        // A failed run must not leave part of a script on standard output, where it could be taken
        // for a whole one.
        EXPECT_EQ(r.Out.find("CREATE TABLE"), std::string::npos) << c.what;
        for (const auto& text : {r.Out, r.Err}) {
            EXPECT_EQ(text.find(c.password), std::string::npos) << c.what << ": " << text;
        }
    }
}

namespace {

// Passes no user or password, because a script is read without a database.
TRun RunCli(const std::string& args) { return cli_runner::Run(args); }

// The script without its header (what names the source): from the first empty line on.
std::string AfterHeader(const std::string& script) {
    // Script lines end in CRLF, so an empty line shows as two pairs in a row and the 4 skips both.
    // For "A\r\n\r\nB" the pairs are found at 1 and the result starts at 5, giving "B". A script
    // with no empty line is returned whole.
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
    fb_script_db::TScriptDb db(env, "cli_agree", Slurp(fixture));
    ASSERT_TRUE(db.Created) << db.Output;

    TRun fromScript = RunCli("extract --script '" + fixture + "'");
    ASSERT_EQ(fromScript.Exit, 0) << fromScript.Err;
    auto asAdmin = [&](const std::string& args) { return cli_runner::RunAs(env.User, env.Password, args); };
    TRun fromDatabase = asAdmin("extract --database '" + db.TcpName + "'");
    ASSERT_EQ(fromDatabase.Exit, 0) << fromDatabase.Err;
    // The headers name different sources, a file and a database, so only what follows them can be
    // equal.
    EXPECT_EQ(AfterHeader(fromScript.Out), AfterHeader(fromDatabase.Out));
    EXPECT_NE(AfterHeader(fromScript.Out).find("CREATE TABLE CUSTOMER"), std::string::npos);

    // The server version follows the database's ODS (Firebird 3 reserves
    // OFFSET); an explicit --server-version overrides it.
    {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        // Added after the comparison above, because the fixture script doesn't have this table.
        c.Exec("CREATE TABLE T_WORDS (\"OFFSET\" INTEGER)");
    }
    TRun asOwn = asAdmin("extract --database '" + db.TcpName + "'");
    // Same database, two outcomes: by its own version OFFSET is reserved and keeps its quotes, and
    // with st_FireBird_2x it is an ordinary name and loses them.
    TRun asFirebird2 = asAdmin("extract --database '" + db.TcpName + "' --server-version st_FireBird_2x");
    ASSERT_EQ(asOwn.Exit, 0) << asOwn.Err;
    ASSERT_EQ(asFirebird2.Exit, 0) << asFirebird2.Err;
    EXPECT_NE(asOwn.Out.find("CREATE TABLE T_WORDS(\"OFFSET\" INTEGER)"), std::string::npos) << asOwn.Out;
    EXPECT_NE(asFirebird2.Out.find("CREATE TABLE T_WORDS(OFFSET INTEGER)"), std::string::npos) << asFirebird2.Out;
}
