// The executor's connection: CONNECT and RECONNECT with the character set of
// SET NAMES, a connection lost in the middle of a run, and attachments that
// fire no database or DDL trigger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec_test_util.h"

using namespace dbc;
using exec_test::Rows;

namespace {

std::string connectText(const fb_test::TFbEnv& env, const std::string& db) {
    return "CONNECT '" + db + "' USER '" + env.User + "' PASSWORD '" + env.Password + "'";
}

}  // namespace

TEST(ExecConnection, SetNamesChangesTheNextConnectsCharacterSet) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "exec_names");  // default character set WIN1252
    ASSERT_TRUE(db.Created) << db.CreateError;
    struct Case {
        const char* names;  // "" for no SET NAMES
        bool reconnect;     // RECONNECT on an open connection instead of CONNECT
        const char* asked;  // character set of the first attachment
        int attaches;       // 2 when the database's own character set differs
    } cases[] = {
        {"UTF8", false, "UTF8", 2},
        {"WIN1252", false, "WIN1252", 1},
        {"", false, "NONE", 2},
        {"ISO8859_1", true, "ISO8859_1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.names) + (c.reconnect ? " RECONNECT" : " CONNECT"));
        exec_test::TRun run(env, db.TcpName);
        run.Conn.Database.CharSet = "NONE";
        std::vector<std::string> asked;
        run.Conn.OnBeforeConnect = [&](TObject*) { asked.push_back(run.Conn.Database.CharSet); };
        if (c.reconnect) {
            run.Conn.SetConnected(true);
            ASSERT_TRUE(run.Conn.GetConnected()) << run.AllErrors();
            asked.clear();
        }
        if (*c.names) run.Add(std::string("SET NAMES ") + c.names, TStatementType::SetNames, c.names);
        if (c.reconnect)
            run.Add("RECONNECT", TStatementType::ReConnect);
        else
            run.Add(connectText(env, db.TcpName), TStatementType::Connect);
        run.Add("CREATE TABLE T_" + std::to_string(&c - cases) + " (X INTEGER)", TStatementType::Statement);
        EXPECT_TRUE(run.Exec.Execute()) << run.AllErrors();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), c.asked);
        EXPECT_EQ(run.Conn.LastAttachCount(), c.attaches);
        // SET NAMES itself writes nothing to the log; the attachment ends with the database's own set.
        for (const auto& l : run.Log) EXPECT_EQ(l.find("NAMES"), std::string::npos) << l;
        if (c.reconnect) {
            EXPECT_EQ(run.CountLog("ReConnect..."), 1);
            EXPECT_TRUE(run.Conn.GetConnected()) << "a connection open before the run stays open";
        } else {
            EXPECT_EQ(run.CountLog("Connect: \"" + db.TcpName + "\""), 1) << run.AllLog();
            EXPECT_EQ(run.CountLog("Dialect: 3. DBCharSet: WIN1252."), 1) << run.AllLog();
            EXPECT_FALSE(run.Conn.GetConnected());
        }
    }
}

TEST(ExecConnection, ConnectFailureIsReportedAndCounted) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    exec_test::TRun run(env, "");
    const std::string missing = fb_test::TcpName(env, env.Dir + "/no_such_database.fdb");
    run.Add(connectText(env, missing), TStatementType::Connect);
    run.Add("CREATE TABLE A (X INTEGER)", TStatementType::Statement, "A", okTable, saCreate);
    EXPECT_FALSE(run.Exec.Execute());
    ASSERT_EQ(run.Errors.size(), 2u) << run.AllErrors();
    EXPECT_NE(run.Errors[0].find("no_such_database.fdb"), std::string::npos) << run.Errors[0];
    EXPECT_EQ(run.Errors[0].find(env.Password), std::string::npos);
    EXPECT_EQ(run.Errors[1], "Disconnected from database...");
    EXPECT_EQ(run.Exec.Statements(0)->ErrorText, run.Errors[0]);
    EXPECT_EQ(run.Exec.ErrorCount, 2);
    EXPECT_EQ(run.CountLogPrefix("Connect:"), 0);
}

TEST(ExecConnection, PasswordsStayOutOfLogAndErrors) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "exec_secret");
    ASSERT_TRUE(db.Created) << db.CreateError;
    exec_test::TRun run(env, db.TcpName);
    auto* connect = run.Add(connectText(env, db.TcpName), TStatementType::Connect);
    // Refused (no such user): its caption is its first line.
    run.Add("ALTER USER VANTIRO_NO_SUCH_USER PASSWORD 'segredo-de-teste'", TStatementType::Statement);
    connect->Executed = true;  // logged as skipped by its caption
    run.Conn.SetConnected(true);
    EXPECT_FALSE(run.Exec.Execute());
    EXPECT_EQ(run.Exec.ErrorCount, 1) << run.AllErrors();
    EXPECT_EQ(run.CountLogPrefix("< Skipping statement >: CONNECT"), 1) << run.AllLog();
    EXPECT_EQ(run.CountLog("< Exec SQL >: ALTER USER VANTIRO_NO_SUCH_USER PASSWORD '********'"), 1) << run.AllLog();
    for (const auto& l : run.Log) {
        EXPECT_EQ(l.find("segredo-de-teste"), std::string::npos) << l;
        EXPECT_EQ(l.find(env.Password), std::string::npos) << l;
    }
    for (const auto& e : run.Errors) EXPECT_EQ(e.find("segredo-de-teste"), std::string::npos) << e;
}

TEST(ExecConnection, LostConnectionInTheMiddleOfARun) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "exec_lost");
    ASSERT_TRUE(db.Created) << db.CreateError;
    exec_test::Setup(env, db.TcpName,
                     {"CREATE TABLE T (ID INTEGER, NAME VARCHAR(10))", "INSERT INTO T VALUES (1, 'um')"});
    if (HasFatalFailure()) return;

    exec_test::TRun run(env, db.TcpName);
    run.Add(connectText(env, db.TcpName), TStatementType::Connect);
    run.Add("CREATE TABLE A (X INTEGER)", TStatementType::Statement, "A", okTable, saCreate);
    run.Add("CREATE TABLE B (X INTEGER)", TStatementType::Statement, "B", okTable, saCreate);
    auto* d = run.Add("COMMENT ON TABLE T IS 'x'", TStatementType::Description, "T", okTable, saDescription);
    d->Description = "x";
    run.Add("UPDATE T SET NAME = 'dois'", TStatementType::Update, "T", okTable, saUpdate);
    run.Add("ALTER TABLE T DROP NAME", TStatementType::Statement, "NAME", okColumn, saDrop, "T");
    // Not even a CONNECT further on is tried: the next run starts afresh.
    run.Add(connectText(env, db.TcpName), TStatementType::Connect);
    run.Add("CREATE TABLE E (X INTEGER)", TStatementType::Statement, "E", okTable, saCreate);
    // After the first table, the server drops the executor's attachment.
    run.Exec.OnAfterStatementExecute = [&](TObject*, int index) {
        if (index != 1) return;
        std::string id;
        {
            auto q = run.Conn.CreateQuery(nullptr);
            q->GetSQL().SetText("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
            q->Open();
            id = q->GetFields()->Field(0).AsString();
            q->Close();
        }
        run.Conn.Commit();
        fb_test::TFbConn killer(env, db.TcpName);
        killer.Conn.SetConnected(true);
        killer.Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id);
    };
    EXPECT_FALSE(run.Exec.Execute());
    // The statement that met the dead attachment fails with one message, the
    // loss and the server's words; the run ends there.
    ASSERT_EQ(run.Errors.size(), 1u) << run.AllErrors();
    EXPECT_EQ(run.Errors[0].rfind(std::string(dbc::ConnectionLostText) + ": ", 0), 0u) << run.Errors[0];
    EXPECT_NE(run.Errors[0].find("connection shutdown"), std::string::npos) << run.Errors[0];
    EXPECT_TRUE(run.Exec.ConnectionLost());
    EXPECT_EQ(run.Exec.ErrorCount, 1);
    EXPECT_EQ(run.CountLog("< Connection lost: run stopped >"), 1) << run.AllLog();
    EXPECT_EQ(run.CountLogPrefix("< Exec SQL >"), 2) << run.AllLog();
    EXPECT_EQ(run.Log.back(), "< Script executed: 1 errors... >");
    EXPECT_FALSE(run.Conn.GetConnected());
    EXPECT_EQ(Rows(env, db.TcpName,
                   "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('A','B','E') "
                   "ORDER BY 1"),
              "A\n");
    EXPECT_EQ(Rows(env, db.TcpName, "SELECT ID, NAME FROM T"), "1|um\n");
}

TEST(ExecConnection, DatabaseAndDDLTriggersDoNotFire) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "exec_triggers");
    ASSERT_TRUE(db.Created) << db.CreateError;
    exec_test::Setup(
        env, db.TcpName,
        {"CREATE TABLE CONN_LOG (N INTEGER)", "CREATE TABLE T (ID INTEGER)", "CREATE EXCEPTION E_NO_DDL 'DDL refused'",
         "CREATE TRIGGER ON_CONN ACTIVE ON CONNECT AS BEGIN INSERT INTO CONN_LOG VALUES (1); END",
         "CREATE TRIGGER NO_DDL ACTIVE BEFORE ANY DDL STATEMENT AS BEGIN EXCEPTION E_NO_DDL; END"});
    if (HasFatalFailure()) return;
    const std::string connLog = "SELECT COUNT(*) FROM CONN_LOG";
    {
        // The triggers are real: a plain attachment logs itself and may not change the schema.
        fb_test::TFbConn plain(env, db.TcpName);
        plain.Conn.SetConnected(true);
        EXPECT_THROW(plain.Exec("CREATE TABLE REFUSED (X INTEGER)"), EDBCError);
    }
    ASSERT_EQ(Rows(env, db.TcpName, connLog), "1\n");

    // A run that connects itself.
    exec_test::TRun run(env, db.TcpName);
    run.Add(connectText(env, db.TcpName), TStatementType::Connect);
    run.Add("CREATE TABLE A (X INTEGER)", TStatementType::Statement, "A", okTable, saCreate);
    auto* d = run.Add("COMMENT ON TABLE A IS 'novo'", TStatementType::Description, "A", okTable, saDescription);
    d->Description = "novo";
    EXPECT_TRUE(run.Exec.Execute()) << run.AllErrors();

    // A run on a connection its owner opened with the triggers on.
    exec_test::TRun open(env, db.TcpName);
    open.Conn.SetConnected(true);
    ASSERT_TRUE(open.Conn.GetConnected());
    open.Add("CREATE TABLE B (X INTEGER)", TStatementType::Statement, "B", okTable, saCreate);
    EXPECT_TRUE(open.Exec.Execute()) << open.AllErrors();
    EXPECT_TRUE(open.Conn.GetConnected());
    EXPECT_TRUE(open.Conn.DBTriggersOff());

    EXPECT_EQ(Rows(env, db.TcpName,
                   "SELECT TRIM(RDB$RELATION_NAME), RDB$DESCRIPTION FROM RDB$RELATIONS "
                   "WHERE RDB$RELATION_NAME IN ('A','B','REFUSED') ORDER BY 1"),
              "A|novo\nB|<null>\n");
    // Only the plain attachment and the one of the owner fired the connect trigger.
    EXPECT_EQ(Rows(env, db.TcpName, connLog), "2\n");
}
