// Database triggers (ON CONNECT ...) and DDL triggers: a database DDL, a script
// DDL, and the exact statements the comparison adds after its header under
// Firebird 3. The ones that go or change are dropped before every other
// statement; the script's come after every other statement but the grants.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using cmptest::KindCase;
using dbc::st_FireBird_3x;

#define TERM "SET TERM ^;\n"
#define UNTERM "SET TERM ;^\n"

const KindCase kCases[] = {
    {"CreatedAfterTheTablesAndRoles",
     st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER);",
     "CREATE TABLE T (ID INTEGER, M INTEGER);\nCREATE TABLE X (ID INTEGER);\nCREATE ROLE R;\n"
     "GRANT SELECT ON T TO TRIGGER D1;\n" TERM "CREATE TRIGGER D1 BEFORE CREATE TABLE OR ALTER TABLE AS BEGIN END^\n"
     "CREATE TRIGGER C1 ACTIVE ON CONNECT POSITION 2 AS BEGIN END^\n" UNTERM "COMMENT ON TRIGGER C1 IS 'conexao';\n",
     {"/* Create Table... */", "CREATE TABLE X(ID INTEGER)", "--", "--", "ALTER TABLE T ADD M INTEGER",
      "/* Create Role */", "CREATE ROLE R", "--", "/* Create Trigger... */",
      "CREATE TRIGGER C1\r\nACTIVE ON CONNECT POSITION 2 \r\nAS BEGIN END", "COMMENT ON TRIGGER C1 IS\r\n'conexao'",
      "CREATE TRIGGER D1\r\nACTIVE BEFORE CREATE TABLE OR ALTER TABLE POSITION 0 \r\nAS BEGIN END", "--",
      "/* Create(Add) Crant */", "GRANT SELECT ON T TO TRIGGER D1", "--"}},
    // A trigger that fires on CREATE TRIGGER could refuse the others: last.
    {"TriggersOnTriggerDDLCreatedLast",
     st_FireBird_3x,
     "",
     TERM "CREATE TRIGGER A_ANY BEFORE ANY DDL STATEMENT AS BEGIN END^\n"
          "CREATE TRIGGER B_CT BEFORE CREATE TABLE AS BEGIN END^\n"
          "CREATE TRIGGER C_CONN ON CONNECT AS BEGIN END^\n"
          "CREATE TRIGGER D_TRG AFTER ALTER TRIGGER AS BEGIN END^\n" UNTERM,
     {"/* Create Trigger... */", "CREATE TRIGGER C_CONN\r\nACTIVE ON CONNECT POSITION 0 \r\nAS BEGIN END",
      "CREATE TRIGGER B_CT\r\nACTIVE BEFORE CREATE TABLE POSITION 0 \r\nAS BEGIN END",
      "CREATE TRIGGER A_ANY\r\nACTIVE BEFORE ANY DDL STATEMENT POSITION 0 \r\nAS BEGIN END",
      "CREATE TRIGGER D_TRG\r\nACTIVE AFTER ALTER TRIGGER POSITION 0 \r\nAS BEGIN END", "--"}},
    {"DroppedFirst",
     st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER);\nCREATE TABLE GONE (ID INTEGER);\n" TERM
     "CREATE TRIGGER C1 ON TRANSACTION COMMIT AS BEGIN END^\n"
     "CREATE TRIGGER D1 AFTER ANY DDL STATEMENT AS BEGIN END^\n" UNTERM,
     "CREATE TABLE T (ID INTEGER);\n",
     {"/* Drop Trigger... */", "DROP TRIGGER C1", "DROP TRIGGER D1", "--", "RECONNECT", "/* Drop tables... */",
      "DROP TABLE GONE", "--"}},
    // Neither ALTER TRIGGER nor CREATE OR ALTER can change the event of a
    // database or DDL trigger on Firebird 3; a change of any kind goes by DROP
    // first and CREATE last.
    {"EventChanged",
     st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER);\n" TERM "CREATE TRIGGER C1 ON CONNECT AS BEGIN END^\n"
     "CREATE TRIGGER D1 BEFORE DROP TABLE AS BEGIN END^\n" UNTERM,
     "CREATE TABLE T (ID INTEGER);\nCREATE TABLE X (ID INTEGER);\n" TERM
     "CREATE TRIGGER C1 ON DISCONNECT AS BEGIN END^\n"
     "CREATE TRIGGER D1 AFTER DROP TABLE OR DROP VIEW AS BEGIN END^\n" UNTERM,
     {"/* Drop Trigger... */", "DROP TRIGGER C1", "DROP TRIGGER D1", "--", "/* Create Table... */",
      "CREATE TABLE X(ID INTEGER)", "--", "--", "/* Create Trigger... */",
      "CREATE TRIGGER C1\r\nACTIVE ON DISCONNECT POSITION 0 \r\nAS BEGIN END",
      "CREATE TRIGGER D1\r\nACTIVE AFTER DROP TABLE OR DROP VIEW POSITION 0 \r\nAS BEGIN END", "--"}},
    {"BodyStateAndPositionChanged",
     st_FireBird_3x,
     TERM "CREATE TRIGGER C1 ON TRANSACTION START AS BEGIN END^\n"
          "CREATE TRIGGER C2 ON TRANSACTION ROLLBACK AS BEGIN END^\n"
          "CREATE TRIGGER D1 BEFORE ANY DDL STATEMENT AS BEGIN END^\n" UNTERM,
     TERM "CREATE TRIGGER C1 ON TRANSACTION START AS BEGIN EXIT; END^\n"
          "CREATE TRIGGER C2 INACTIVE ON TRANSACTION ROLLBACK AS BEGIN END^\n"
          "CREATE TRIGGER D1 BEFORE ANY DDL STATEMENT POSITION 3 AS BEGIN END^\n" UNTERM,
     {"/* Drop Trigger... */", "DROP TRIGGER C1", "DROP TRIGGER C2", "DROP TRIGGER D1", "--", "/* Create Trigger... */",
      "CREATE TRIGGER C1\r\nACTIVE ON TRANSACTION START POSITION 0 \r\nAS BEGIN EXIT; END",
      "CREATE TRIGGER C2\r\nINACTIVE ON TRANSACTION ROLLBACK POSITION 0 \r\nAS BEGIN END",
      "CREATE TRIGGER D1\r\nACTIVE BEFORE ANY DDL STATEMENT POSITION 3 \r\nAS BEGIN END", "--"}},
    {"OnlyTheDescriptionChanged",
     st_FireBird_3x,
     TERM "CREATE TRIGGER D1 AFTER CREATE INDEX AS BEGIN END^\n" UNTERM "COMMENT ON TRIGGER D1 IS 'antes';\n",
     TERM "CREATE TRIGGER D1 AFTER CREATE INDEX AS BEGIN END^\n" UNTERM "COMMENT ON TRIGGER D1 IS 'depois';\n",
     {"COMMENT ON TRIGGER D1 IS\r\n'depois'"}},
    {"Unchanged",
     st_FireBird_3x,
     TERM "CREATE TRIGGER C1 ON CONNECT AS BEGIN END^\nCREATE TRIGGER D1 BEFORE CREATE TABLE AS BEGIN END^\n" UNTERM,
     TERM "CREATE TRIGGER C1 ON CONNECT AS BEGIN END^\nCREATE TRIGGER D1 BEFORE CREATE TABLE AS BEGIN END^\n" UNTERM,
     {}},
    // A table trigger that becomes a database trigger and one that goes the other way.
    {"KindChanged",
     st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER);\n" TERM "CREATE TRIGGER TR1 FOR T BEFORE INSERT AS BEGIN END^\n"
     "CREATE TRIGGER TR2 ON CONNECT AS BEGIN END^\n" UNTERM,
     "CREATE TABLE T (ID INTEGER);\n" TERM "CREATE TRIGGER TR1 ON CONNECT AS BEGIN END^\n"
     "CREATE TRIGGER TR2 FOR T AFTER UPDATE AS BEGIN END^\n" UNTERM,
     {"/* Drop Trigger... */", "DROP TRIGGER TR1", "DROP TRIGGER TR2", "--", "/* Alter exist trigger... */",
      "CREATE TRIGGER TR2 FOR T\r\nACTIVE AFTER UPDATE POSITION 0 \r\nAS BEGIN END", "/* Create Trigger... */",
      "CREATE TRIGGER TR1\r\nACTIVE ON CONNECT POSITION 0 \r\nAS BEGIN END", "--"}},
    // A kept DDL trigger that calls a procedure whose parameters change: its
    // body is emptied with the procedure and comes back last.
    {"KeptTriggerEmptiedGetsItsBodyBackLast",
     st_FireBird_3x,
     TERM "CREATE PROCEDURE P (X INTEGER) AS BEGIN END^\n"
          "CREATE TRIGGER D1 AFTER CREATE TABLE AS BEGIN EXECUTE PROCEDURE P (1); END^\n" UNTERM,
     TERM "CREATE PROCEDURE P (X INTEGER, Y INTEGER = 0) AS BEGIN END^\n"
          "CREATE TRIGGER D1 AFTER CREATE TABLE AS BEGIN EXECUTE PROCEDURE P (1); END^\n" UNTERM,
     {"ALTER TRIGGER D1\r\n AS Declare variable I integer;\r\nBEGIN I = 0; END", "/* Alter Procedure... */",
      "/* Alter (P) */", "ALTER PROCEDURE P(X INTEGER,\r\nY INTEGER = 0)\r\n AS\r\nBEGIN END",
      "ALTER TRIGGER D1\r\nAS BEGIN EXECUTE PROCEDURE P (1); END"}},
};

class DbTriggers : public ::testing::TestWithParam<KindCase> {};

TEST_P(DbTriggers, GivesExactlyTheseStatements) { cmptest::ExpectKindCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DbTriggers, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

}  // namespace
