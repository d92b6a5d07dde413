// Procedures: a database DDL, a script DDL, and the exact statements the
// comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"
#include "engine/compare/dbcComp_Prc.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;

using Case = cmptest::KindCase;

// Switches the terminator from ; to ^, so the semicolons inside procedure and trigger bodies do
// not cut a statement short. Everything placed after it has to end in ^, including COMMENT ON and
// CREATE VIEW.
#define TERM "SET TERM ^;\n"
// The starting form of P, with one input and one output. The SUSPEND makes it selectable, which
// the callers, the trigger and the views rely on when they select from P(1).
#define P_OLD "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END^\n"
// Same parameters as P_OLD and a different body: P(1) returns 2 instead of 1. Only the body
// differs, so no caller has to change its text.
#define P_BODY "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X + 1; SUSPEND; END^\n"
// Adds the input Z, so a call with one argument no longer fits and the callers on the script side
// must pass two.
#define P_PARAM "CREATE PROCEDURE P (X INTEGER, Z INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X + Z; SUSPEND; END^\n"
// A stands for a caller that comes before P in list order, although the DDL declares it after P.
// In Fb2BodyChangedWithCallers its body therefore returns last, under "Restore procedure body: A".
#define A_CALLS "CREATE PROCEDURE A RETURNS (R INTEGER) AS BEGIN SELECT Y FROM P(1) INTO :R; SUSPEND; END^\n"
// The same caller under a name that comes after P in list order, so its body returns right after
// P's own, under "Alter (Q)". A and Q together cover both positions.
#define Q_CALLS "CREATE PROCEDURE Q RETURNS (R INTEGER) AS BEGIN SELECT Y FROM P(1) INTO :R; SUSPEND; END^\n"
// Q rewritten for P_PARAM: its own heading stays the same and only the argument list of the call
// grows from P(1) to P(1, 2).
#define Q_CALLS2 "CREATE PROCEDURE Q RETURNS (R INTEGER) AS BEGIN SELECT Y FROM P(1, 2) INTO :R; SUSPEND; END^\n"
// Ends in a semicolon and so must come before TERM. Column A matters to several rows: the trigger
// passes it as NEW.A, the procedure S sums it, and Fb3ColumnWidenedUnderAProcedure changes its
// type.
#define T_ "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER);\n"
// The argument is a string literal holding the whole call: TRG("P(NEW.A)") yields SELECT Y FROM
// P(NEW.A) INTO :R. The rest of the trigger is fixed, so two uses with different calls differ in
// nothing else.
#define TRG(call)                                                                                             \
    "CREATE TRIGGER TG FOR T ACTIVE BEFORE INSERT POSITION 0 AS DECLARE R INTEGER; BEGIN SELECT Y FROM " call \
    " INTO :R; END^\n"
// Two procedures that call each other cannot both be created with their real bodies, since the
// first would name one that does not exist yet. Both start with an EXIT body and get the real one
// through ALTER, and those later bodies are what the comparison must work with. The argument is a
// string literal: "INTEGER" on one side and "BIGINT" on the other changes both parameter lists at
// once. TERM is already included, so do not put another in front.
#define PA_PB(type)                                                                                  \
    TERM "CREATE PROCEDURE PA (N " type ") AS BEGIN EXIT; END^\nCREATE PROCEDURE PB (N " type        \
         ") AS BEGIN EXIT; END^\nALTER PROCEDURE PA (N " type                                        \
         ") AS BEGIN IF (N > 0) THEN EXECUTE PROCEDURE PB(N - 1); END^\nALTER PROCEDURE PB (N " type \
         ") AS BEGIN IF (N > 0) THEN EXECUTE PROCEDURE PA(N - 1); END^\n"

// Texts of the generated statements.
#define HEAD_P "PROCEDURE P(X INTEGER)\r\n RETURNS(Y INTEGER)\r\n AS\r\n"
// The heading of P_PARAM as generated: the first parameter stays on the line of the name and the
// next one starts a new line after the comma. The input DDL has them all on one line, so the
// expected text is rebuilt and not copied.
#define HEAD_P2 "PROCEDURE P(X INTEGER,\r\nZ INTEGER)\r\n RETURNS(Y INTEGER)\r\n AS\r\n"
// Without inputs there are no empty parentheses, and RETURNS stays on the line of the name; with
// inputs, as in HEAD_P2, it moves to a line of its own. The verb is left out so that a case can
// put CREATE or ALTER in front.
#define HEAD_Q "PROCEDURE Q RETURNS(R INTEGER)\r\n AS\r\n"
// Identical to HEAD_Q apart from the name, as A and Q have the same shape.
#define HEAD_A "PROCEDURE A RETURNS(R INTEGER)\r\n AS\r\n"
// The stub body of the Firebird 2.x rows. Firebird 3 rows use it too, but only for procedures
// without outputs, such as OLD_Q, PA and PB, which nobody can select from. The leading space
// belongs to the generated stub; a real body starts directly after the line break that follows AS.
#define EXIT_ " BEGIN EXIT; END"
// The stub body for procedures with outputs in the Firebird 3 rows, such as P, Q and S. It appears
// in no Firebird 2.x row, so the same change is expected with a different stub for each server, as
// the two ParameterAddedWhileCalled rows show.
#define SUSP_ " BEGIN SUSPEND; END"

// The lists are exact, so the order of phases is part of what is tested: stubs and emptied callers
// come before the change they make room for, and real bodies come after it. In the two
// NewProcedureWithDescriptions rows the text of P is expected once but that of its parameter Y
// three times: after the CREATE, before the body is restored, and after it. Rows that exist for
// both server types keep the same DDL where possible, so that their expected lists show only the
// difference between the servers.
const Case kCases[] = {
    // A new procedure: a stub first, its body late.
    {"Fb2NewProcedure",
     st_FireBird_2x,
     "",
     TERM P_OLD,
     {"/* Create Procedure... */", "CREATE " HEAD_P EXIT_, "--", "/* Alter Procedure... */",
      "/* Restore procedure body: P */", "ALTER " HEAD_P "BEGIN Y = X; SUSPEND; END"}},
    // Firebird 3 compiles a caller selecting from a stub only when it suspends.
    {"Fb3NewProcedure",
     st_FireBird_3x,
     "",
     TERM P_OLD,
     {"/* Create Procedure... */", "CREATE " HEAD_P SUSP_, "--", "/* Alter Procedure... */",
      "/* Restore procedure body: P */", "ALTER " HEAD_P "BEGIN Y = X; SUSPEND; END"}},
    {"Fb2NewProcedureWithDescriptions",
     st_FireBird_2x,
     "",
     TERM P_OLD "COMMENT ON PROCEDURE P IS 'p'^\nCOMMENT ON PARAMETER P.Y IS 'it''s'^\n",
     {"/* Create Procedure... */", "CREATE " HEAD_P EXIT_,
      "UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION = \r\n'p'\r\nWHERE RDB$PROCEDURE_NAME = 'P'",
      "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \r\n'it''s'\r\nWHERE RDB$PROCEDURE_NAME = 'P' AND "
      "RDB$PARAMETER_NAME = 'Y'",
      "--", "/* Alter Procedure... */",
      "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \r\n'it''s'\r\nWHERE RDB$PROCEDURE_NAME = 'P' AND "
      "RDB$PARAMETER_NAME = 'Y'",
      "/* Restore procedure body: P */", "ALTER " HEAD_P "BEGIN Y = X; SUSPEND; END",
      "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \r\n'it''s'\r\nWHERE RDB$PROCEDURE_NAME = 'P' AND "
      "RDB$PARAMETER_NAME = 'Y'"}},
    {"Fb3NewProcedureWithDescriptions",
     st_FireBird_3x,
     "",
     TERM P_OLD "COMMENT ON PROCEDURE P IS 'p'^\nCOMMENT ON PARAMETER P.Y IS 'it''s'^\n",
     {"/* Create Procedure... */", "CREATE " HEAD_P SUSP_, "COMMENT ON PROCEDURE P IS\r\n'p'",
      "COMMENT ON PARAMETER P.Y IS\r\n'it''s'", "--", "/* Alter Procedure... */",
      "COMMENT ON PARAMETER P.Y IS\r\n'it''s'", "/* Restore procedure body: P */",
      "ALTER " HEAD_P "BEGIN Y = X; SUSPEND; END", "COMMENT ON PARAMETER P.Y IS\r\n'it''s'"}},

    // A body-only change: its callers are emptied just before; one after it
    // in list order gets its body in the third pass, one before in the fourth.
    // Firebird 3 alters the body in place and leaves the callers alone.
    {"Fb2BodyChangedWithCallers",
     st_FireBird_2x,
     TERM P_OLD A_CALLS Q_CALLS,
     TERM P_BODY A_CALLS Q_CALLS,
     {"/* Alter Procedure... */", "/* empty dependent procedure body */", "/* Clear: A for: P */",
      "ALTER " HEAD_A EXIT_, "/* empty dependent procedure body */", "/* Clear: Q for: P */", "ALTER " HEAD_Q EXIT_,
      "/* Alter (P) */", "ALTER " HEAD_P "BEGIN Y = X + 1; SUSPEND; END", "/* Alter (Q) */",
      "ALTER " HEAD_Q "BEGIN SELECT Y FROM P(1) INTO :R; SUSPEND; END", "/* Restore procedure body: A */",
      "ALTER " HEAD_A "BEGIN SELECT Y FROM P(1) INTO :R; SUSPEND; END"}},
    {"Fb3BodyChangedWithCallers",
     st_FireBird_3x,
     TERM P_OLD A_CALLS Q_CALLS,
     TERM P_BODY A_CALLS Q_CALLS,
     {"/* Alter Procedure... */", "/* Alter (P) */", "ALTER " HEAD_P "BEGIN Y = X + 1; SUSPEND; END"}},

    // P gains a parameter while Q calls it: Q emptied (first pass), P with the
    // new list and the stub body (second pass), both in full (third pass).
    {"Fb2ParameterAddedWhileCalled",
     st_FireBird_2x,
     TERM P_OLD Q_CALLS,
     TERM P_PARAM Q_CALLS2,
     {"/*  Empty Q for P(param list change)  */", "ALTER " HEAD_Q EXIT_,
      "/* Alter empty procedure P with new param-list */", "ALTER " HEAD_P2 EXIT_, "/* Alter Procedure... */",
      "/* Alter (P) */", "ALTER " HEAD_P2 "BEGIN Y = X + Z; SUSPEND; END", "/* Alter (Q) */",
      "ALTER " HEAD_Q "BEGIN SELECT Y FROM P(1, 2) INTO :R; SUSPEND; END"}},
    {"Fb3ParameterAddedWhileCalled",
     st_FireBird_3x,
     TERM P_OLD Q_CALLS,
     TERM P_PARAM Q_CALLS2,
     {"/*  Empty Q for P(param list change)  */", "ALTER " HEAD_Q SUSP_,
      "/* Alter empty procedure P with new param-list */", "ALTER " HEAD_P2 SUSP_, "/* Alter Procedure... */",
      "/* Alter (P) */", "ALTER " HEAD_P2 "BEGIN Y = X + Z; SUSPEND; END", "/* Alter (Q) */",
      "ALTER " HEAD_Q "BEGIN SELECT Y FROM P(1, 2) INTO :R; SUSPEND; END"}},

    // A trigger that calls a procedure whose parameters change is emptied
    // (its body comes back in the trigger phase); no procedure calls P, so it
    // is altered in full at once.
    {"Fb2TriggerCallsParameterChange",
     st_FireBird_2x,
     T_ TERM P_OLD TRG("P(NEW.A)"),
     T_ TERM P_PARAM TRG("P(NEW.A, 1)"),
     {"ALTER TRIGGER TG\r\n AS Declare variable I integer;\r\nBEGIN I = 0; END", "/* Alter Procedure... */",
      "/* Alter (P) */", "ALTER " HEAD_P2 "BEGIN Y = X + Z; SUSPEND; END", "/* Alter exist trigger... */",
      "ALTER TRIGGER TG\r\nAS DECLARE R INTEGER; BEGIN SELECT Y FROM P(NEW.A, 1) INTO :R; END"}},

    // Only in the database: emptied when it uses something, then dropped.
    {"Fb2OnlyInTheDatabase",
     st_FireBird_2x,
     T_ TERM "CREATE PROCEDURE OLD_P AS DECLARE N INTEGER; BEGIN SELECT COUNT(*) FROM T INTO :N; END^\n",
     T_,
     {"/* Alter Procedure (Before Drop)... */", "ALTER PROCEDURE OLD_P AS\r\n" EXIT_, "--", "/* Drop Procedure... */",
      "DROP PROCEDURE OLD_P", "--"}},
    {"Fb2OnlyInTheDatabaseAlreadyAStub",
     st_FireBird_2x,
     T_ TERM "CREATE PROCEDURE OLD_P AS BEGIN EXIT; END^\n",
     T_,
     {"/* Drop Procedure... */", "DROP PROCEDURE OLD_P", "--"}},
    {"Fb3OnlyInTheDatabaseCalledByAnother",
     st_FireBird_3x,
     TERM P_OLD "CREATE PROCEDURE OLD_Q AS DECLARE R INTEGER; BEGIN SELECT Y FROM P(1) INTO :R; END^\n",
     TERM P_OLD,
     {"/* Alter Procedure (Before Drop)... */", "ALTER PROCEDURE OLD_Q AS\r\n" EXIT_, "--", "/* Drop Procedure... */",
      "DROP PROCEDURE OLD_Q", "--"}},
    // A computed column that uses a procedure that goes: dropped before it.
    {"Fb3ComputedColumnUsesADroppedProcedure",
     st_FireBird_3x,
     TERM "CREATE PROCEDURE DOBRO (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = 2 * X; SUSPEND; END^\n"
          "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, D COMPUTED BY ((SELECT Y FROM DOBRO(A))))^\n",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, D COMPUTED BY (2 * A));\n",
     {"/* Drop Procedure... */", "ALTER TABLE T DROP D", "DROP PROCEDURE DOBRO", "--",
      "ALTER TABLE T ADD D COMPUTED BY (2 * A)", "/* Alter Field (Computed)... */",
      "ALTER TABLE T ALTER COLUMN D COMPUTED BY (2 * A)", "--"}},

    // Descriptions of a procedure and its parameters on both sides.
    {"Fb2DescriptionsChanged",
     st_FireBird_2x,
     TERM P_OLD "COMMENT ON PROCEDURE P IS 'a'^\nCOMMENT ON PARAMETER P.X IS 'x'^\n",
     TERM P_OLD "COMMENT ON PROCEDURE P IS 'b'^\nCOMMENT ON PARAMETER P.X IS 'y'^\nCOMMENT ON PARAMETER P.Y IS 'z'^\n",
     {"UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION = \r\n'b'\r\nWHERE RDB$PROCEDURE_NAME = 'P'",
      "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \r\n'y'\r\nWHERE RDB$PROCEDURE_NAME = 'P' AND "
      "RDB$PARAMETER_NAME = 'X'",
      "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \r\n'z'\r\nWHERE RDB$PROCEDURE_NAME = 'P' AND "
      "RDB$PARAMETER_NAME = 'Y'"}},
    {"Fb3DescriptionsChangedAndRemoved",
     st_FireBird_3x,
     TERM P_OLD "COMMENT ON PROCEDURE P IS 'a'^\nCOMMENT ON PARAMETER P.X IS 'x'^\n",
     TERM P_OLD "COMMENT ON PARAMETER P.Y IS 'z'^\n",
     {"COMMENT ON PROCEDURE P IS\r\n''", "COMMENT ON PARAMETER P.X IS\r\n''", "COMMENT ON PARAMETER P.Y IS\r\n'z'"}},

    // Mutual calls: new ones are all stubs before any body is written; when
    // both change their parameters, both are emptied, given their new lists,
    // then their bodies; nothing loops.
    {"Fb3NewProceduresCallingEachOther",
     st_FireBird_3x,
     "",
     PA_PB("INTEGER"),
     {"/* Create Procedure... */", "CREATE PROCEDURE PA(N INTEGER)\r\n AS\r\n" EXIT_,
      "CREATE PROCEDURE PB(N INTEGER)\r\n AS\r\n" EXIT_, "--", "/* Alter Procedure... */",
      "/* Restore procedure body: PA */",
      "ALTER PROCEDURE PA(N INTEGER)\r\n AS\r\nBEGIN IF (N > 0) THEN EXECUTE PROCEDURE PB(N - 1); END",
      "/* Restore procedure body: PB */",
      "ALTER PROCEDURE PB(N INTEGER)\r\n AS\r\nBEGIN IF (N > 0) THEN EXECUTE PROCEDURE PA(N - 1); END"}},
    {"Fb3CycleBothChangeParameters",
     st_FireBird_3x,
     PA_PB("INTEGER"),
     PA_PB("BIGINT"),
     {"/*  Empty PB for PA(param list change)  */", "ALTER PROCEDURE PB(N INTEGER)\r\n AS\r\n" EXIT_,
      "/*  Empty PA for PB(param list change)  */", "ALTER PROCEDURE PA(N INTEGER)\r\n AS\r\n" EXIT_,
      "/* Alter empty procedure PA with new param-list */", "ALTER PROCEDURE PA(N BIGINT)\r\n AS\r\n" EXIT_,
      "/* Alter empty procedure PB with new param-list */", "ALTER PROCEDURE PB(N BIGINT)\r\n AS\r\n" EXIT_,
      "/* Alter Procedure... */", "/* Alter (PA) */",
      "ALTER PROCEDURE PA(N BIGINT)\r\n AS\r\nBEGIN IF (N > 0) THEN EXECUTE PROCEDURE PB(N - 1); END",
      "/* Alter (PB) */",
      "ALTER PROCEDURE PB(N BIGINT)\r\n AS\r\nBEGIN IF (N > 0) THEN EXECUTE PROCEDURE PA(N - 1); END"}},

    // A column or table change under a procedure the script keeps: emptied
    // before, its body written in the procedure phase.
    {"Fb3ColumnWidenedUnderAProcedure",
     st_FireBird_3x,
     T_ TERM "CREATE PROCEDURE S RETURNS (N BIGINT) AS BEGIN SELECT SUM(A) FROM T INTO :N; SUSPEND; END^\n",
     "CREATE TABLE T (ID INTEGER NOT NULL, A BIGINT);\n" TERM
     "CREATE PROCEDURE S RETURNS (N BIGINT) AS BEGIN SELECT SUM(A) FROM T INTO :N; SUSPEND; END^\n",
     {"/* Empty S for drop T(A) */", "ALTER PROCEDURE S RETURNS(N BIGINT)\r\n AS\r\n" SUSP_,
      "ALTER TABLE T ALTER COLUMN A TYPE BIGINT", "/* Alter Procedure... */", "/* Alter (S) */",
      "ALTER PROCEDURE S RETURNS(N BIGINT)\r\n AS\r\nBEGIN SELECT SUM(A) FROM T INTO :N; SUSPEND; END"}},
    {"Fb3TableDroppedUnderAKeptProcedure",
     st_FireBird_3x,
     T_ "CREATE TABLE U (B INTEGER);\n" TERM
        "CREATE PROCEDURE S RETURNS (N BIGINT) AS BEGIN SELECT COUNT(*) FROM U INTO :N; SUSPEND; END^\n",
     T_ TERM "CREATE PROCEDURE S RETURNS (N BIGINT) AS BEGIN SELECT COUNT(*) FROM T INTO :N; SUSPEND; END^\n",
     {"RECONNECT", "/* Drop tables... */", "ALTER PROCEDURE S RETURNS(N BIGINT)\r\n AS\r\n" SUSP_, "DROP TABLE U", "--",
      "/* Alter Procedure... */", "/* Alter (S) */",
      "ALTER PROCEDURE S RETURNS(N BIGINT)\r\n AS\r\nBEGIN SELECT COUNT(*) FROM T INTO :N; SUSPEND; END"}},

    // Firebird 3: the views that select from a procedure whose parameters
    // change are dropped, the procedure takes its new list before the view
    // phases create them again. Firebird 2.x keeps the texts without it.
    {"Fb3ViewSelectsFromChangedOutputs",
     st_FireBird_3x,
     TERM P_OLD "CREATE VIEW V AS SELECT Y FROM P(1)^\n",
     TERM "CREATE PROCEDURE P (X INTEGER) RETURNS (Y BIGINT) AS BEGIN Y = X; SUSPEND; END^\n"
          "CREATE VIEW V AS SELECT Y FROM P(1)^\n",
     {"/* Alter view (drop): V for procedure: P */", "DROP VIEW V", "/* Alter empty procedure P with new param-list */",
      "ALTER PROCEDURE P(X INTEGER)\r\n RETURNS(Y BIGINT)\r\n AS\r\n" SUSP_, "--",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nY)\r\n AS \r\nSELECT Y FROM P(1)",
      "/* Alter Procedure... */", "/* Alter (P) */",
      "ALTER PROCEDURE P(X INTEGER)\r\n RETURNS(Y BIGINT)\r\n AS\r\nBEGIN Y = X; SUSPEND; END"}},
    {"Fb3CalledByAViewATriggerAndAProcedure",
     st_FireBird_3x,
     T_ TERM P_OLD Q_CALLS TRG("P(NEW.A)") "CREATE VIEW V AS SELECT Y FROM P(1)^\n",
     T_ TERM P_PARAM Q_CALLS2 TRG("P(NEW.A, 1)") "CREATE VIEW V AS SELECT Y FROM P(1, 2)^\n",
     {"/*  Empty Q for P(param list change)  */", "ALTER " HEAD_Q SUSP_,
      "ALTER TRIGGER TG\r\n AS Declare variable I integer;\r\nBEGIN I = 0; END",
      "/* Alter view (drop): V for procedure: P */", "DROP VIEW V", "/* Alter empty procedure P with new param-list */",
      "ALTER " HEAD_P2 SUSP_, "--", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nY)\r\n AS \r\nSELECT Y FROM P(1, 2)", "/* Alter Procedure... */", "/* Alter (P) */",
      "ALTER " HEAD_P2 "BEGIN Y = X + Z; SUSPEND; END", "/* Alter (Q) */",
      "ALTER " HEAD_Q "BEGIN SELECT Y FROM P(1, 2) INTO :R; SUSPEND; END", "/* Alter exist trigger... */",
      "ALTER TRIGGER TG\r\nAS DECLARE R INTEGER; BEGIN SELECT Y FROM P(NEW.A, 1) INTO :R; END"}},
    {"Fb2CalledByAViewATriggerAndAProcedure",
     st_FireBird_2x,
     T_ TERM P_OLD Q_CALLS TRG("P(NEW.A)") "CREATE VIEW V AS SELECT Y FROM P(1)^\n",
     T_ TERM P_PARAM Q_CALLS2 TRG("P(NEW.A, 1)") "CREATE VIEW V AS SELECT Y FROM P(1, 2)^\n",
     {"/* Alter View (Drop, Create)... */", "/* Drop altered view: V */", "DROP VIEW V", "/* Create altered view: V */",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nY)\r\n AS \r\nSELECT Y FROM P(1, 2)",
      "/*  Empty Q for P(param list change)  */", "ALTER " HEAD_Q EXIT_,
      "ALTER TRIGGER TG\r\n AS Declare variable I integer;\r\nBEGIN I = 0; END",
      "/* Alter empty procedure P with new param-list */", "ALTER " HEAD_P2 EXIT_, "/* Alter Procedure... */",
      "/* Alter (P) */", "ALTER " HEAD_P2 "BEGIN Y = X + Z; SUSPEND; END", "/* Alter (Q) */",
      "ALTER " HEAD_Q "BEGIN SELECT Y FROM P(1, 2) INTO :R; SUSPEND; END", "/* Alter exist trigger... */",
      "ALTER TRIGGER TG\r\nAS DECLARE R INTEGER; BEGIN SELECT Y FROM P(NEW.A, 1) INTO :R; END"}},
    {"Fb3NewViewSelectsFromANewOutput",
     st_FireBird_3x,
     TERM P_OLD,
     TERM "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER, W INTEGER) AS BEGIN Y = X; W = X; SUSPEND; END^\n"
          "CREATE VIEW V2 AS SELECT W FROM P(1)^\n",
     {"/* Alter empty procedure P with new param-list */",
      "ALTER PROCEDURE P(X INTEGER)\r\n RETURNS(Y INTEGER,\r\nW INTEGER)\r\n AS\r\n" SUSP_, "--",
      "/* Create Views... */", "/* Create view: V2 (ViwData.CreateDependDef) */",
      "CREATE VIEW V2(\r\nW)\r\n AS \r\nSELECT W FROM P(1)", "--", "/* Alter Procedure... */", "/* Alter (P) */",
      "ALTER PROCEDURE P(X INTEGER)\r\n RETURNS(Y INTEGER,\r\nW INTEGER)\r\n AS\r\nBEGIN Y = X; W = X; SUSPEND; END"}},
    {"Fb2ViewSelectsFromChangedOutputs",
     st_FireBird_2x,
     TERM P_OLD "CREATE VIEW V AS SELECT Y FROM P(1)^\n",
     TERM "CREATE PROCEDURE P (X INTEGER) RETURNS (Y BIGINT) AS BEGIN Y = X; SUSPEND; END^\n"
          "CREATE VIEW V AS SELECT Y FROM P(1)^\n",
     {"/* Alter Procedure... */", "/* Alter (P) */",
      "ALTER PROCEDURE P(X INTEGER)\r\n RETURNS(Y BIGINT)\r\n AS\r\nBEGIN Y = X; SUSPEND; END"}},

    {"Fb2EqualProcedures", st_FireBird_2x, TERM P_OLD Q_CALLS, TERM P_OLD Q_CALLS, {}},
};

// Holds no state beyond the current row. The plain tests at the end share its suite name without a
// clash, because the parameterized suite is registered as Compare/Procedures, and they do not
// derive from this class.
class Procedures : public ::testing::TestWithParam<Case> {};

// Each row runs through the same helper with its usual settings. Tests that need a second call or
// a reduced set of kinds cannot be rows and stand on their own below.
TEST_P(Procedures, Statements) { cmptest::ExpectKindCase(GetParam()); }

// The tests are listed as Compare/Procedures.Statements/ followed by the row's name, which is
// handy for a filter. A duplicate name, or one with a character other than a letter, digit or
// underscore, stops GoogleTest at registration.
INSTANTIATE_TEST_SUITE_P(Compare, Procedures, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

// The second run of AlterProcedures finds the procedures in their final
// state: the statements of a comparison are those of its first four passes.
TEST(Procedures, SecondRunAddsNothing) {
    // The object must outlive the Run, because the extra pass below works on the same comparer and
    // the state that the first run left in it.
    cmptest::Comparison c(st_FireBird_3x);
    // The pair gives the run something of each kind to do: P gets a new parameter list, A is a
    // caller that stays, Q exists only in the database, and N is new. A second pass that forgot
    // any of this work would have a statement to repeat.
    ASSERT_TRUE(c.Run(TERM P_OLD A_CALLS Q_CALLS, TERM P_PARAM A_CALLS "CREATE PROCEDURE N AS BEGIN EXIT; END^\n"));
    // A copy by value, taken before the next call, so that statements added later cannot change
    // what they are compared with.
    const std::vector<std::string> first = c.Body();
    // Called directly, which is why the file includes dbcComp_Prc.h. The DDL is not read again:
    // the pass sees the procedures as the finished comparison left them.
    dbc::AlterProcedures(c.comparer, 2);
    // Compares with the saved list and not with literal text, so this test stays valid when the
    // wording of the statements changes. One more statement of any kind makes the two strings
    // differ.
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined(first));
}

// The procedure kinds left out of the compared set: no procedure statement.
TEST(Procedures, NotInTheComparedSet) {
    // A fresh comparison, so the set narrowed on the next line affects no other test.
    cmptest::Comparison c(st_FireBird_3x);
    // Must come before Run, which is where the compared set takes effect. Only the procedure kind
    // is removed and the others stay in.
    c.comparer.CompareObjects.Exclude(dbc::coProcedure);
    // Each kind of difference is present: P has another parameter list, OLD_P exists only in the
    // database, and Q exists only in the script. With procedures compared, these would give an
    // ALTER, a DROP and a CREATE.
    ASSERT_TRUE(c.Run(TERM P_OLD "CREATE PROCEDURE OLD_P AS BEGIN EXIT; END^\n", TERM P_PARAM Q_CALLS));
    // Body leaves out the header that a comparison writes, so an empty list means that nothing was
    // generated. On failure the joined statements are printed, which shows at once which of the
    // three procedures got through.
    EXPECT_TRUE(c.Body().empty()) << cmptest::Joined(c.Body());
}

}  // namespace
