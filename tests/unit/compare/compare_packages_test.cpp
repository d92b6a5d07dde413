// Packages under Firebird 3: a database DDL, a script DDL, and the exact
// statements the comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_3x;

using Case = cmptest::KindCase;

// Makes ^ the terminator, so semicolons inside routine bodies do not end a statement. Anything
// placed after it must end in ^.
#define TERM "SET TERM ^;\n"
// Ends in a semicolon and so must stand before TERM.
#define T_ "CREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(20));\n"
// Has no terminator or line break, so the same text serves both as input and inside the expected
// statements.
#define H1 "BEGIN PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20)); FUNCTION DBL (X INTEGER) RETURNS INTEGER; END"
// H1 plus NEWP: a changed header, which needs B2 as its body.
#define H2                                                                                                 \
    "BEGIN PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20)); FUNCTION DBL (X INTEGER) RETURNS INTEGER; " \
    "PROCEDURE NEWP; END"
// Implements exactly what H1 declares. GETV reads T, so this body depends on the table and its
// columns ID and V.
#define B1                                                                                                      \
    "BEGIN PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20)) AS BEGIN SELECT V FROM T WHERE ID = :I INTO :V; " \
    "SUSPEND; END FUNCTION DBL (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END END"
// Differs from B1 only in X * 3, so DBL(2) gives 6 instead of 4 while the header stays equal.
#define B1X                                                                                                     \
    "BEGIN PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20)) AS BEGIN SELECT V FROM T WHERE ID = :I INTO :V; " \
    "SUSPEND; END FUNCTION DBL (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 3; END END"
// Filters on W instead of ID, which ties the body to the column that ColumnUnderABodyDropped
// removes.
#define B1W                                                                                           \
    "BEGIN PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20)) AS BEGIN SELECT V FROM T WHERE W = :I " \
    "INTO :V; SUSPEND; END FUNCTION DBL (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END END"
// B1 plus an empty NEWP, so that each routine declared in H2 has a body.
#define B2                                                                                                      \
    "BEGIN PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20)) AS BEGIN SELECT V FROM T WHERE ID = :I INTO :V; " \
    "SUSPEND; END FUNCTION DBL (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END PROCEDURE NEWP AS BEGIN END END"
// Both arguments must be string literals, since they are joined by literal concatenation. The
// input breaks lines with \n, while the generated text is expected with \r\n.
#define PKG(h, b) "CREATE PACKAGE PK AS\n" h "^\nCREATE PACKAGE BODY PK AS\n" b "^\n"
// Uses the package twice, through the function DBL and the selectable procedure GETV.
#define VIEW "CREATE VIEW VW (V, D) AS SELECT G.V, PK.DBL(2) FROM PK.GETV(1) G^\n"
// Uses the package only inside its body, so P1 can be emptied and kept where the view has to be
// dropped.
#define CALLER "CREATE PROCEDURE P1 RETURNS (R INTEGER) AS BEGIN R = PK.DBL(3); SUSPEND; END^\n"
// Same heading as CALLER but no call to PK, so P1 can outlive the package.
#define CALLER2 "CREATE PROCEDURE P1 RETURNS (R INTEGER) AS BEGIN R = 3; SUSPEND; END^\n"
// Pairs with SP_BIG: only the type of the output R differs.
#define SP_INT "CREATE PROCEDURE SP RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END^\n"
#define SP_BIG "CREATE PROCEDURE SP RETURNS (R BIGINT) AS BEGIN R = 1; SUSPEND; END^\n"
#define HS "BEGIN FUNCTION F RETURNS BIGINT; END"
// Selects R from SP, which makes the body depend on that procedure's outputs; the package text
// itself is the same on both sides.
#define BS "BEGIN FUNCTION F RETURNS BIGINT AS DECLARE X BIGINT; BEGIN SELECT R FROM SP INTO :X; RETURN X; END END"
// The heading as generated, without the verb. A real body follows directly, while the stub brings
// a leading space.
#define P1HEAD "PROCEDURE P1 RETURNS(R INTEGER)\r\n AS\r\n"
// The generated view text without its CREATE, with one column name to a line.
#define VW_TEXT "VIEW VW(\r\nV,\r\nD)\r\n AS \r\nSELECT G.V, PK.DBL(2) FROM PK.GETV(1) G"

// The expected verb depends on the body's state in the database: RECREATE replaces one that is
// still there, as in BodyChanged, while CREATE is used where none existed, where it was dropped
// first, or after the header was altered.
const Case kCases[] = {
    // Header first (before the views), the body once all it uses exists.
    {"NewPackage",
     st_FireBird_3x,
     T_,
     T_ TERM PKG(H1, B1) "COMMENT ON PACKAGE PK IS 'p'^\n" VIEW,
     {"/* Create Package... */", "CREATE PACKAGE PK AS\r\n" H1, "COMMENT ON PACKAGE PK IS\r\n'p'", "--",
      "/* Create Views... */", "/* Create view: VW (ViwData.CreateDependDef) */", "CREATE " VW_TEXT, "--",
      "/* Package Body... */", "CREATE PACKAGE BODY PK AS\r\n" B1, "--"}},
    {"HeaderWithoutBody",
     st_FireBird_3x,
     "",
     TERM "CREATE PACKAGE PK AS\n" H1 "^\n",
     {"/* Create Package... */", "CREATE PACKAGE PK AS\r\n" H1, "--"}},
    // A body alone changes in place: its users stay untouched.
    {"BodyChanged",
     st_FireBird_3x,
     T_ TERM PKG(H1, B1) VIEW CALLER,
     T_ TERM PKG(H1, B1X) VIEW CALLER,
     {"/* Package Body... */", "RECREATE PACKAGE BODY PK AS\r\n" B1X, "--"}},
    {"BodyDropped",
     st_FireBird_3x,
     T_ TERM PKG(H1, B1),
     T_ TERM "CREATE PACKAGE PK AS\n" H1 "^\n",
     {"/* Package Body... */", "DROP PACKAGE BODY PK", "--"}},
    {"BodyAdded",
     st_FireBird_3x,
     T_ TERM "CREATE PACKAGE PK AS\n" H1 "^\n",
     T_ TERM PKG(H1, B1),
     {"/* Package Body... */", "CREATE PACKAGE BODY PK AS\r\n" B1, "--"}},
    // A header that gains a procedure: the users are emptied or dropped, the
    // header altered, the body written again, the users restored.
    {"HeaderGainsAProcedure",
     st_FireBird_3x,
     T_ TERM PKG(H1, B1) VIEW CALLER,
     T_ TERM PKG(H2, B2) VIEW CALLER,
     {"/* Alter Package... */", "/* Alter view (drop): VW for package: PK */", "DROP VIEW VW",
      "/* Empty P1 for package PK */", "ALTER " P1HEAD " BEGIN SUSPEND; END", "/* Alter (PK) */",
      "ALTER PACKAGE PK AS\r\n" H2, "--", "/* Create view: VW (ViwData.CreateDependDef) */", "CREATE " VW_TEXT,
      "/* Alter Procedure... */", "/* Alter (P1) */", "ALTER " P1HEAD "BEGIN R = PK.DBL(3); SUSPEND; END",
      "/* Package Body... */", "CREATE PACKAGE BODY PK AS\r\n" B2, "--"}},
    {"DescriptionChanged",
     st_FireBird_3x,
     TERM "CREATE PACKAGE PK AS\n" H1 "^\nCOMMENT ON PACKAGE PK IS 'a'^\n",
     TERM "CREATE PACKAGE PK AS\n" H1 "^\nCOMMENT ON PACKAGE PK IS 'b'^\n",
     {"COMMENT ON PACKAGE PK IS\r\n'b'"}},
    // A dropped package: its users first.
    {"PackageDropped",
     st_FireBird_3x,
     T_ TERM PKG(H1, B1) VIEW CALLER,
     T_ TERM CALLER2,
     {"/* Drop Package... */", "/* Alter view (drop): VW for package: PK */", "DROP VIEW VW",
      "/* Empty P1 for package PK */", "ALTER " P1HEAD " BEGIN SUSPEND; END", "DROP PACKAGE PK", "--",
      "/* Alter Procedure... */", "/* Alter (P1) */", "ALTER " P1HEAD "BEGIN R = 3; SUSPEND; END"}},
    // A procedure the body calls gets new outputs: the unchanged body is
    // compiled again once the procedure has them.
    {"CalledProcedureChanged",
     st_FireBird_3x,
     TERM SP_INT "CREATE PACKAGE PK AS\n" HS "^\nCREATE PACKAGE BODY PK AS\n" BS "^\n",
     TERM SP_BIG "CREATE PACKAGE PK AS\n" HS "^\nCREATE PACKAGE BODY PK AS\n" BS "^\n",
     {"/* Alter Procedure... */", "/* Alter (SP) */",
      "ALTER PROCEDURE SP RETURNS(R BIGINT)\r\n AS\r\nBEGIN R = 1; SUSPEND; END", "/* Package Body... */",
      "RECREATE PACKAGE BODY PK AS\r\n" BS, "--"}},
    // A column a body names goes: the body first, written again later.
    {"ColumnUnderABodyDropped",
     st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(20), W INTEGER);\n" TERM PKG(H1, B1W),
     T_ TERM PKG(H1, B1),
     {"/* Drop table-fields... */", "DROP PACKAGE BODY PK", "ALTER TABLE T DROP W", "--", "/* Package Body... */",
      "CREATE PACKAGE BODY PK AS\r\n" B1, "--"}},
};

// Carries one row of kCases and has no state of its own.
class Packages : public ::testing::TestWithParam<Case> {};

// A new package case needs only a new row.
TEST_P(Packages, Statements) { cmptest::ExpectKindCase(GetParam()); }

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Compare, Packages, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

}  // namespace
