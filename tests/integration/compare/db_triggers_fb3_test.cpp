// Database triggers (ON CONNECT, ON TRANSACTION ...) and DDL triggers upgraded
// on the real server from a database with rows. The statements run on an
// attachment that fires the triggers, so a DDL trigger of the script that
// refuses DDL proves that it comes after every other statement.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

#define TERM "SET TERM ^ ;\n"
#define UNTERM "SET TERM ; ^\n"
#define LOG_TBL "CREATE TABLE LOG (N INTEGER);\n"
#define EXC "CREATE EXCEPTION E_NO 'recusado';\n"
#define KEPT "SELECT ID, A, N FROM T ORDER BY ID"

const KindCase kCases[] = {
    {"DatabaseTriggersCreated", KINDS_ROWS LOG_TBL,
     KINDS_TBL LOG_TBL "CREATE TABLE X (ID INTEGER);\n" TERM
                       "CREATE TRIGGER ON_CONN ACTIVE ON CONNECT POSITION 0 AS BEGIN INSERT INTO LOG VALUES (1); END^\n"
                       "CREATE TRIGGER ON_COMMIT ON TRANSACTION COMMIT AS BEGIN INSERT INTO LOG VALUES (2); END^\n"
                       "CREATE TRIGGER ON_START INACTIVE ON TRANSACTION START POSITION 3 AS BEGIN END^\n" UNTERM
                       "COMMENT ON TRIGGER ON_CONN IS 'conexao';\n",
     KEPT},
    {"DatabaseTriggersChanged",
     KINDS_ROWS LOG_TBL TERM
     "CREATE TRIGGER ON_CONN ACTIVE ON CONNECT AS BEGIN INSERT INTO LOG VALUES (1); END^\n"
     "CREATE TRIGGER ON_COMMIT ON TRANSACTION COMMIT AS BEGIN INSERT INTO LOG VALUES (2); END^\n"
     "CREATE TRIGGER ON_RB ON TRANSACTION ROLLBACK AS BEGIN END^\n"
     "CREATE TRIGGER ON_DISC ON DISCONNECT AS BEGIN END^\n" UNTERM "COMMENT ON TRIGGER ON_DISC IS 'antes';\n",
     KINDS_TBL LOG_TBL TERM
     // event, body, state and position changed; the last one only its description
     "CREATE TRIGGER ON_CONN ACTIVE ON DISCONNECT AS BEGIN INSERT INTO LOG VALUES (1); END^\n"
     "CREATE TRIGGER ON_COMMIT ON TRANSACTION COMMIT AS BEGIN INSERT INTO LOG VALUES (3); END^\n"
     "CREATE TRIGGER ON_RB INACTIVE ON TRANSACTION ROLLBACK POSITION 4 AS BEGIN END^\n"
     "CREATE TRIGGER ON_DISC ON DISCONNECT AS BEGIN END^\n" UNTERM "COMMENT ON TRIGGER ON_DISC IS 'depois';\n",
     KEPT},
    {"DatabaseAndDDLTriggersDropped",
     KINDS_ROWS LOG_TBL EXC TERM "CREATE TRIGGER ON_CONN ON CONNECT AS BEGIN INSERT INTO LOG VALUES (1); END^\n"
                                 "CREATE TRIGGER NO_DROP BEFORE DROP TABLE AS BEGIN EXCEPTION E_NO; END^\n" UNTERM
                                 "CREATE TABLE GONE (ID INTEGER);\n",
     KINDS_TBL LOG_TBL EXC, KEPT},
    // The script's trigger refuses every CREATE TABLE and ALTER TABLE: the
    // upgrade's own tables and columns come first.
    {"RefusingDDLTriggerCreatedWithATable", KINDS_ROWS,
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20), M INTEGER);\n"
     "CREATE TABLE X (ID INTEGER);\n" EXC TERM
     "CREATE TRIGGER NO_DDL ACTIVE BEFORE CREATE TABLE OR ALTER TABLE POSITION 0 AS BEGIN EXCEPTION E_NO; END^\n"
     "CREATE TRIGGER NO_ANY AFTER ANY DDL STATEMENT AS BEGIN EXCEPTION E_NO; END^\n" UNTERM,
     KEPT},
    // The database's trigger refuses the first statements of an upgrade (a
    // new domain, a procedure dropped) and DROP TABLE; the script's refuses
    // CREATE TABLE.
    {"RefusingDDLTriggerEventChanged",
     KINDS_ROWS EXC "CREATE TABLE GONE (ID INTEGER);\n" TERM "CREATE PROCEDURE OLD_P AS BEGIN END^\n"
                    "CREATE TRIGGER NO_DDL BEFORE DROP TABLE OR CREATE DOMAIN OR DROP PROCEDURE AS BEGIN "
                    "EXCEPTION E_NO; END^\n" UNTERM,
     KINDS_TBL EXC "CREATE DOMAIN D_NEW AS INTEGER;\nCREATE TABLE X (ID D_NEW);\n" TERM
                   "CREATE TRIGGER NO_DDL BEFORE CREATE TABLE OR CREATE PROCEDURE AS BEGIN EXCEPTION E_NO; END^\n"
                   "CREATE PROCEDURE P AS BEGIN END^\n" UNTERM,
     KEPT},
    {"DDLTriggerBodyStateAndPositionChanged",
     KINDS_ROWS LOG_TBL TERM "CREATE TRIGGER D1 AFTER CREATE INDEX AS BEGIN INSERT INTO LOG VALUES (1); END^\n"
                             "CREATE TRIGGER D2 ACTIVE BEFORE DROP VIEW AS BEGIN END^\n" UNTERM,
     KINDS_TBL LOG_TBL "CREATE INDEX IX_T_A ON T (A);\n" TERM
                       "CREATE TRIGGER D1 AFTER CREATE INDEX AS BEGIN INSERT INTO LOG VALUES (2); END^\n"
                       "CREATE TRIGGER D2 INACTIVE BEFORE DROP VIEW POSITION 7 AS BEGIN END^\n" UNTERM,
     KEPT},
    {"TableTriggerBecomesDatabaseTriggerAndBack",
     KINDS_ROWS LOG_TBL TERM "CREATE TRIGGER TR1 FOR T BEFORE INSERT AS BEGIN NEW.A = 0; END^\n"
                             "CREATE TRIGGER TR2 ON CONNECT AS BEGIN END^\n" UNTERM,
     KINDS_TBL LOG_TBL TERM "CREATE TRIGGER TR1 ON CONNECT AS BEGIN INSERT INTO LOG VALUES (1); END^\n"
                            "CREATE TRIGGER TR2 FOR T BEFORE UPDATE AS BEGIN NEW.A = OLD.A; END^\n" UNTERM,
     KEPT},
    // A kept DDL trigger calls a procedure whose parameters change: emptied on
    // the way, its body comes back at the end.
    {"KeptDDLTriggerGetsItsBodyBack",
     KINDS_ROWS LOG_TBL TERM "CREATE PROCEDURE P (X INTEGER) AS BEGIN INSERT INTO LOG VALUES (:X); END^\n"
                             "CREATE TRIGGER D1 AFTER CREATE TABLE AS BEGIN EXECUTE PROCEDURE P (1); END^\n" UNTERM,
     KINDS_TBL LOG_TBL "CREATE TABLE X (ID INTEGER);\n" TERM
                       "CREATE PROCEDURE P (X INTEGER, Y INTEGER = 0) AS BEGIN INSERT INTO LOG VALUES (:X + :Y); END^\n"
                       "CREATE TRIGGER D1 AFTER CREATE TABLE AS BEGIN EXECUTE PROCEDURE P (1); END^\n" UNTERM,
     KEPT},
};

class DbTriggersFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(DbTriggersFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_db_trg"); }

INSTANTIATE_TEST_SUITE_P(Cases, DbTriggersFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// What the server stores after the refusing case: the triggers as the script
// says, and the attachment that fires them now refuses a new table.
TEST(DbTriggersFb3, ScriptsDDLTriggerIsInPlaceAndRefuses) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_db_trg_refuse", KINDS_ROWS);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string script = std::string("SET SQL DIALECT 3;\n") + KINDS_TBL
                               "CREATE TABLE X (ID INTEGER);\n" EXC TERM
                               "CREATE TRIGGER NO_DDL BEFORE CREATE TABLE AS BEGIN EXCEPTION E_NO; END^\n" UNTERM;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    const auto changes = cmp.Changes();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().rfind("CREATE TRIGGER NO_DDL", 0), 0u) << cmptest_join(changes);
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    EXPECT_EQ(db.Rows("SELECT RDB$TRIGGER_TYPE, RDB$RELATION_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'NO_DDL'"),
              "16386|<null>\n");
    EXPECT_THROW(db.Conn->Exec("CREATE TABLE Y (ID INTEGER)"), std::exception);
}

}  // namespace
