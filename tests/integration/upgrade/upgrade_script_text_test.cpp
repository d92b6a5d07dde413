// How vantiro-update reads a schema script's text against a live database: a
// script that sets no SQL dialect is read in the database's, and says so; one
// saved as UTF-8 with a byte-order mark reaches the database as Windows-1252;
// one holding a character Windows-1252 cannot hold, or a folder, runs nothing.
// (Text beyond ASCII in a column default or description does not yet read
// back from the database as the script has it: only the script is checked.)
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

const char* const Bom = "\xEF\xBB\xBF";

// The database: dialect 3, one table with a row. Each script adds a column
// under a double-quoted name (a name only in dialect 3).
const char* const Database = "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER);\nINSERT INTO A VALUES (1);\nCOMMIT;\n";

struct TextCase {
    const char* what;
    std::string script;
    int exit;
    bool assumed;       // the note that the database's dialect was assumed
    std::string error;  // on standard error when the script is refused
};

TEST(UpgradeScriptText, DialectFromTheDatabaseAndUtf8WithAByteOrderMark) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string table = "CREATE TABLE A (ID INTEGER, \"Valor\" VARCHAR(20) DEFAULT 'Preco');\r\n";
    const TextCase cases[] = {
        {"dialect set", "SET SQL DIALECT 3;\r\n" + table, 0, false, ""},
        {"no dialect", table, 0, true, ""},
        {"no dialect, UTF-8 with a mark", Bom + table, 0, true, ""},
        {"UTF-8 with a character Windows-1252 has not",
         Bom + std::string("CREATE TABLE A (ID INTEGER,\r\n  N VARCHAR(9) DEFAULT '\xD0\x96');\r\n"), 2, false,
         ":2:25: the character U+0416 has no Windows-1252 code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fb_script_db::TScriptDb db(env, "upg_text", Database);
        ASSERT_TRUE(db.Created) << db.Output;
        const std::string script = convergence::WriteTemp("upg_text", c.script);
        const std::string log = convergence::TempFile("upg_text", ".log");
        const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
        const auto r = convergence::RunCli(
            env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
        EXPECT_EQ(diff.Exit, c.exit) << diff.Err;
        EXPECT_EQ(r.Exit, c.exit) << r.Err << r.Out;
        const std::string note =
            script + ": note: the script sets no SQL dialect; SQL dialect 3 of the database assumed";
        EXPECT_EQ(diff.Err.find(note) != std::string::npos, c.assumed) << diff.Err;
        EXPECT_EQ(r.Err.find(note) != std::string::npos, c.assumed) << r.Err;
        EXPECT_EQ(convergence::Slurp(log).find(note) != std::string::npos, c.assumed) << convergence::Slurp(log);
        fb_test::TFbConn conn(env, db.TcpName);
        conn.Conn.SetConnected(true);
        EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM A"), "1");
        if (c.exit == 0) {
            EXPECT_NE(r.Out.find("Upgrade done: "), std::string::npos) << r.Out;
            // The column's default, as a new row takes it.
            conn.Exec("INSERT INTO A (ID) VALUES (2)");
            EXPECT_EQ(conn.Scalar("SELECT \"Valor\" FROM A WHERE ID = 2"), "Preco");
        } else {
            EXPECT_NE(diff.Err.find(script + c.error), std::string::npos) << diff.Err;
            EXPECT_NE(r.Err.find(script + c.error), std::string::npos) << r.Err;
            EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'A'"), "1");
        }
    }
    // Letters beyond ASCII reach the upgrade script in Windows-1252.
    {
        fb_script_db::TScriptDb db(env, "upg_text", Database);
        ASSERT_TRUE(db.Created) << db.Output;
        const std::string script = convergence::WriteTemp(
            "upg_text",
            Bom + std::string("CREATE TABLE A (ID INTEGER, N VARCHAR(9) DEFAULT 'Pre\xC3\xA7o \xE2\x82\xAC');\r\n"));
        const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
        EXPECT_EQ(diff.Exit, 0) << diff.Err;
        EXPECT_NE(diff.Out.find("DEFAULT 'Pre\xE7o \x80'"), std::string::npos) << diff.Out;
    }
    // A folder given as the script: nothing read, nothing run.
    fb_script_db::TScriptDb db(env, "upg_text", Database);
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string folder = env.Dir;
    for (const char* command : {"diff", "upgrade"}) {
        SCOPED_TRACE(command);
        const std::string log =
            std::string(command) == "upgrade" ? " --log '" + convergence::TempFile("upg_text", ".log") + "'" : "";
        const auto r = convergence::RunCli(
            env, std::string(command) + " --script '" + folder + "' --database '" + db.TcpName + "'" + log);
        EXPECT_EQ(r.Exit, 2) << r.Err;
        EXPECT_NE(r.Err.find(folder + ": is a folder"), std::string::npos) << r.Err;
    }
}

}  // namespace
