// vantiro-update upgrade on bad input: a script that cannot be read or parsed
// compares and runs nothing (exit 2); a statement the server refuses is
// logged and counted (exit 1) and the data stays.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "convergence.h"
#include "engine/exec/dbcSQL_Exec.h"

namespace {

// Each test builds a small database from a script, runs the command line program on it and checks
// the exit status, the output and the log file. It then attaches on its own to see what the
// database holds, since the program's report alone would not prove that the data survived. Exit 2
// is expected when the run cannot start, 1 when it started but a statement failed, and 0 for a dry
// run. The upgrade script is written beside the log under the same stem, so the log's name decides
// which .sql file is written.
TEST(UpgradeBadInput, UnreadableOrUnparsableScriptRunsNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(
        env, "upg_bad", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER);\nINSERT INTO A VALUES (1);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    // Only a path: nothing is written to it, so opening the script has to fail.
    const std::string missing = convergence::TempFile("upg_missing", ".sql");
    // The doubled comma after ID INTEGER is the parse error.
    const std::string broken =
        convergence::WriteTemp("upg_broken", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER,, N VARCHAR(10));\n");
    struct {
        const char* what;
        std::string script;
    } cases[] = {{"missing file", missing}, {"parse error", broken}};
    for (const auto& c : cases) {
        // A new log path for each case, so that text found in it can only come from this run.
        const std::string log = convergence::TempFile("upg_bad", ".log");
        const auto r = convergence::RunCli(
            env, "upgrade --script '" + c.script + "' --database '" + db.TcpName + "' --log '" + log + "'");
        EXPECT_EQ(r.Exit, 2) << c.what << "\n" << r.Err;
        EXPECT_FALSE(r.Err.empty()) << c.what;
        EXPECT_TRUE(convergence::Slurp(log).empty()) << c.what;
        // The summary line starts with "Upgrade", so its absence shows that the run never got that
        // far.
        EXPECT_EQ(r.Out.find("Upgrade"), std::string::npos) << c.what << "\n" << r.Out;
    }
    // A log beside the schema script of the same stem would make the upgrade
    // script overwrite it.
    const std::string schema = convergence::WriteTemp("upg_same", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER);\n");
    // Replaces the four characters of the extension, ".sql", by ".log". The upgrade script
    // belonging to this log would then have the very path of the schema.
    const std::string sameStem = schema.substr(0, schema.size() - 4) + ".log";
    const auto r = convergence::RunCli(
        env, "upgrade --script '" + schema + "' --database '" + db.TcpName + "' --log '" + sameStem + "'");
    EXPECT_EQ(r.Exit, 2) << r.Err;
    // The exit status alone would not show an overwrite, so the schema is read again and compared
    // in full.
    EXPECT_EQ(convergence::Slurp(schema), "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER);\n");
    fb_test::TFbConn conn(env, db.TcpName);
    conn.Conn.SetConnected(true);
    // One connection after all the refused runs is enough: the table must still have its single
    // row.
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM A"), "1");
}

// The script is valid and the server answers, so the missing database file is the one thing that
// can stop the run.
TEST(UpgradeBadInput, UnreachableDatabaseRunsNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string script = convergence::WriteTemp("upg_nodb", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER);\n");
    const auto r = convergence::RunCli(env, "upgrade --script '" + script + "' --database '" + env.Host + ":" +
                                                env.Dir + "/upg_does_not_exist.fdb' --log '" +
                                                convergence::TempFile("upg_nodb", ".log") + "'");
    EXPECT_EQ(r.Exit, 2) << r.Err;
    // The message about the failed connection must not repeat the password.
    EXPECT_EQ(r.Err.find(env.Password), std::string::npos);
}

// Firebird 3 refuses a NOT NULL column without a default on a table with
// rows: the statement fails (the new column, last where the script has it,
// needs no move), the rest of the run goes on, the rows stay, the database
// does not converge.
TEST(UpgradeBadInput, AStatementTheServerRefusesIsCountedAndTheRestRuns) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "upg_refused",
                               "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL);\n"
                               "INSERT INTO A VALUES (1);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script =
        convergence::WriteTemp("upg_refused",
                               "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, Z INTEGER NOT NULL);\n"
                               "CREATE TABLE B (X INTEGER);\n");
    const std::string log = convergence::TempFile("upg_refused", ".log");
    const auto r = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Out.find("Upgrade failed: 2 statements run, 1 failed, 0 skipped, not verified;"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Err.find("still differs after the upgrade: A (Z): alter"), std::string::npos) << r.Err;
    const std::string text = convergence::Slurp(log);
    EXPECT_NE(text.find("Error: unsuccessful metadata update"), std::string::npos) << text;
    fb_test::TFbConn conn(env, db.TcpName);
    conn.Conn.SetConnected(true);
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'B'"), "1");
    EXPECT_EQ(conn.Scalar("SELECT LIST(ID) FROM A"), "1");
}

// A package body that disagrees with its header: the server refuses the body
// alone; the header, the other objects and the rows are there, the failure
// and the verification name the package, and the run ends.
TEST(UpgradeBadInput, PackageBodyDisagreeingWithItsHeader) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "upg_badpkg",
                               "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL);\n"
                               "INSERT INTO A VALUES (1);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    // The header declares FECHA with an INTEGER and the body defines it with a BIGINT; the body
    // also leaves out ABRE. The procedure DEPOIS follows the package, so it shows that the run
    // went on after the refusal. SET TERM keeps the semicolons inside the bodies from ending the
    // statements.
    const std::string script = convergence::WriteTemp(
        "upg_badpkg",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL);\nCREATE TABLE B (X INTEGER);\nSET TERM ^;\n"
        "CREATE PACKAGE VENDAS AS BEGIN PROCEDURE FECHA (N INTEGER); PROCEDURE ABRE; END^\n"
        "CREATE PACKAGE BODY VENDAS AS BEGIN PROCEDURE FECHA (N BIGINT) AS BEGIN END END^\n"
        "CREATE PROCEDURE DEPOIS RETURNS (C INTEGER) AS BEGIN SELECT COUNT(*) FROM A INTO :C; SUSPEND; END^\n"
        "SET TERM ;^\n");
    const std::string log = convergence::TempFile("upg_badpkg", ".log");
    const auto r = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    // The space before the 1 keeps a count such as 11 from matching. The number of statements run
    // is left open.
    EXPECT_NE(r.Out.find(" 1 failed, 0 skipped, not verified;"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("still differs after the upgrade: VENDAS: create"), std::string::npos) << r.Err;
    const std::string text = convergence::Slurp(log);
    EXPECT_NE(text.find("CREATE PACKAGE BODY VENDAS failed"), std::string::npos) << text;
    EXPECT_NE(text.find("has not been defined on the package body VENDAS"), std::string::npos) << text;
    fb_test::TFbConn conn(env, db.TcpName);
    conn.Conn.SetConnected(true);
    // The row in RDB$PACKAGES comes from the header, so it is there even though the body was
    // refused.
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM RDB$PACKAGES WHERE RDB$PACKAGE_NAME = 'VENDAS'"), "1");
    // Selecting from the procedure proves two things: it was created and works, and the table A it
    // counts still has its row.
    EXPECT_EQ(conn.Scalar("SELECT C FROM DEPOIS"), "1");
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'B'"), "1");
}

// The schema asks for a narrower N and a new column M, so there is real work that a dry run must
// write down but not carry out.
TEST(UpgradeDryRun, WritesTheScriptAndRunsNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "upg_dry",
                               "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(40));\n"
                               "INSERT INTO A VALUES (1, 'um');\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script =
        convergence::WriteTemp("upg_dry", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(20), M DATE);\n");
    const std::string log = convergence::TempFile("upg_dry", ".log");
    const auto r = convergence::RunCli(
        env, "upgrade --dry-run --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // Cuts ".log" off and adds ".sql" to reach the script written beside the log.
    const std::string sql = convergence::Slurp(log.substr(0, log.size() - 4) + ".sql");
    EXPECT_NE(sql.find("ALTER TABLE A ADD M DATE;"), std::string::npos) << sql;
    EXPECT_NE(r.Out.find("Dry run: "), std::string::npos) << r.Out;
    fb_test::TFbConn conn(env, db.TcpName);
    conn.Conn.SetConnected(true);
    // The table still has ID and N only; the count would be 3 if M had been added.
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'A'"), "2");
}

}  // namespace

namespace {

// The attachment is cut off while the copy of a narrowing runs: the statement
// fails with the one message of a lost connection, nothing after it is tried,
// the program ends with exit status 1 and the column's data is as before; the
// next run finishes the change with every value.
TEST(UpgradeBadInput, LostConnectionMidRunFailsCleanly) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(
        env, "upg_lost",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40));\n"
        "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
        "  WHILE (I < 400000) DO BEGIN INSERT INTO A VALUES (:I, 'nome ' || :I); I = I + 1; END\n"
        "END^\nSET TERM ;^\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp(
        "upg_lost",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(20));\nCREATE TABLE B (X INTEGER);\n");
    const std::string log = convergence::TempFile("upg_lost", ".log");

    std::atomic<bool> stop{false}, cut{false};
    std::thread killer([&] {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        // The copy column is committed just before the copy starts. A busy
        // attachment can be missing from a monitoring snapshot, so the cut is
        // repeated until one snapshot held the attachment it deletes.
        bool copying = false;
        while (!stop && !cut) {
            c.Conn.StartTransaction();
            if (!copying)
                copying = c.Scalar(
                              "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'A' AND "
                              "RDB$FIELD_NAME = 'IBC$N_N'") != "0";
            if (copying) {
                const char* others =
                    "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                    "MON$SYSTEM_FLAG = 0";
                if (c.Scalar(std::string("SELECT COUNT(*) ") + others) != "0") {
                    auto q = c.Conn.CreateQuery(nullptr);
                    q->GetSQL().SetText(std::string("DELETE ") + others);
                    q->ExecSQL();
                    cut = true;
                }
            }
            c.Conn.Commit();
            if (!copying) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The cutting attachment is there before the run: told to go on all the same.
    const auto r = convergence::RunCli(
        env, "upgrade --allow-attached --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    stop = true;
    killer.join();
    ASSERT_TRUE(cut) << "the copy ended before the attachment could be cut";
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    const std::string text = convergence::Slurp(log);
    EXPECT_NE(text.find(dbc::ConnectionLostText), std::string::npos) << text;
    EXPECT_EQ(text.find("Disconnected from database..."), std::string::npos) << text;
    EXPECT_EQ(text.find("< Undo >"), std::string::npos) << text;
    // Not compared again: the next run recovers what the cut left.
    EXPECT_EQ((r.Out + r.Err + text).find("still differs"), std::string::npos) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Upgrade failed: "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(", 1 failed, "), std::string::npos) << r.Out;
    {
        fb_test::TFbConn conn(env, db.TcpName);
        conn.Conn.SetConnected(true);
        EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM A WHERE N = 'nome ' || ID"), "400000");
        EXPECT_EQ(conn.Scalar("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                              "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'A' AND "
                              "R.RDB$FIELD_NAME = 'N'"),
                  "40");
    }

    const std::string log2 = convergence::TempFile("upg_lost_again", ".log");
    const auto again = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log2 + "'");
    EXPECT_EQ(again.Exit, 0) << again.Out << again.Err << convergence::Slurp(log2);
    EXPECT_NE(again.Out.find(", 0 failed, 0 skipped, verified;"), std::string::npos) << again.Out;
    fb_test::TFbConn after(env, db.TcpName);
    after.Conn.SetConnected(true);
    EXPECT_EQ(after.Scalar("SELECT COUNT(*) FROM A WHERE N = 'nome ' || ID"), "400000");
    EXPECT_EQ(after.Scalar("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                           "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'A' AND "
                           "R.RDB$FIELD_NAME = 'N'"),
              "20");
}

}  // namespace
