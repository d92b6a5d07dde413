// A user who is neither the administrator nor the owner may not attach without
// the database's triggers: the executor attaches with them once, and a DDL
// trigger of the database that refuses a statement makes that statement a
// reported failure while the others run.
#include <unistd.h>

#include "exec_test_util.h"

using namespace dbc;
using exec_test::Rows;

namespace {

// A login of the test server for one test, dropped again at the end.
struct TTempUser {
    const fb_test::TFbEnv& Env;
    std::string Db, Name, Password = "trg_pw1";
    TTempUser(const fb_test::TFbEnv& env, const std::string& db) : Env(env), Db(db) {
        Name = "VANTIRO_TRG_" + std::to_string(getpid());
        exec_test::Setup(env, db, {"CREATE USER " + Name + " PASSWORD '" + Password + "'"});
    }
    ~TTempUser() {
        fb_test::TFbConn c(Env, Db);
        c.Conn.Database.NoDBTriggers = true;
        c.Conn.SetConnected(true);
        try {
            c.Exec("DROP USER " + Name);
        } catch (...) {}
    }
};

TEST(ExecDbTriggers, PlainUserRunsWithTheTriggersAndARefusalIsAFailure) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "exec_db_triggers");
    ASSERT_TRUE(db.Created) << db.CreateError;
    TTempUser user(env, db.TcpName);
    if (HasFatalFailure()) return;
    exec_test::Setup(env, db.TcpName,
                     {"CREATE TABLE CONN_LOG (U VARCHAR(63))", "CREATE EXCEPTION E_NO_DDL 'DDL refused'",
                      "GRANT INSERT ON CONN_LOG TO PUBLIC", "GRANT CREATE TABLE TO USER " + user.Name,
                      "CREATE TRIGGER ON_CONN ACTIVE ON CONNECT AS BEGIN INSERT INTO CONN_LOG VALUES (CURRENT_USER); "
                      "END",
                      "CREATE TRIGGER NO_REFUSED ACTIVE BEFORE CREATE TABLE AS BEGIN "
                      "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'REFUSED') THEN EXCEPTION E_NO_DDL; END"});
    if (HasFatalFailure()) return;

    exec_test::TRun run(env, db.TcpName);
    run.Conn.Database.UserName = user.Name;
    run.Conn.Database.Password = user.Password;
    run.Conn.SetConnected(true);
    ASSERT_TRUE(run.Conn.GetConnected()) << run.AllErrors();
    for (const char* t : {"A", "REFUSED", "B"})
        run.Add(std::string("CREATE TABLE ") + t + " (X INTEGER)", TStatementType::Statement, t, okTable, saCreate);
    EXPECT_FALSE(run.Exec.Execute());
    EXPECT_TRUE(run.Conn.DBTriggersRefused());
    EXPECT_FALSE(run.Conn.DBTriggersOff());
    EXPECT_EQ(run.Exec.ErrorCount, 1);
    ASSERT_EQ(run.Errors.size(), 1u) << run.AllErrors();
    EXPECT_NE(run.Errors[0].find("CREATE TABLE REFUSED failed"), std::string::npos) << run.Errors[0];
    EXPECT_NE(run.Errors[0].find("DDL refused"), std::string::npos) << run.Errors[0];
    EXPECT_EQ(Rows(env, db.TcpName,
                   "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('A','B','REFUSED') "
                   "ORDER BY 1"),
              "A\nB\n");
    // The owner's attachment and the executor's one try without the triggers;
    // the refused switch is not tried again for each statement.
    EXPECT_EQ(Rows(env, db.TcpName, "SELECT COUNT(*) FROM CONN_LOG WHERE U = '" + user.Name + "'"), "2\n");
}

}  // namespace
