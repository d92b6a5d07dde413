// The privileges of Firebird 3 compared: USAGE, EXECUTE on functions and
// packages, the DDL privileges and grants to functions and packages; a
// database DDL, a script DDL, and the exact statements the comparison adds
// after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_3x;

// One row of the table. It carries no server type, unlike the rows of the shared kind, because the
// test body fixes Firebird 3 for all of them.
struct Case {
    // Also becomes the last part of the gtest name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* database;
    // The wanted state: a grant found only here is granted, one found only in the database is
    // revoked.
    const char* script;
    // Statements in the exact order of the output, group comments and closing \"--\" included;
    // empty when the two sides must count as equal.
    std::vector<std::string> expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it gtest would print a failing row as raw bytes, pointers included, instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A macro, not a constant, so that it joins with the string literals next to it in a row. Rows
// that use it put it on both sides, so these objects are equal and only the grants can differ. The
// terminator changes to ^ because the procedure body holds a semicolon, and goes back to ; so that
// the grants after it parse normally.
#define OBJS                                                                       \
    "CREATE TABLE T (ID INTEGER);\nCREATE GENERATOR G;\nCREATE EXCEPTION E 'e';\n" \
    "SET TERM ^;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ;^\n"
// Used on the database side only. One row drops the function; another declares it in the script
// with CSTRING(32767) instead of 255, which forces a drop and a new declaration.
#define UDF                                                          \
    "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER " \
    "BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"

// Revokes come before grants, each after a comment that shows the old grant. A changed grant
// option is a revoke plus a new grant, in both directions. New grants come out sorted, not in
// script order: CREATE TABLE stands first in the DDL privileges script but fourth among the
// expected grants, after ALTER ANY PROCEDURE, ALTER DATABASE and CREATE CHARACTER SET. Spelling is
// normalized too: GENERATOR becomes SEQUENCE, and TO ROLE R becomes TO R. When there are only
// revokes, no closing \"--\" follows.
const Case kCases[] = {
    {"UsageGrantedAndRevoked",
     OBJS "GRANT USAGE ON SEQUENCE G TO U1;\nGRANT USAGE ON EXCEPTION E TO U2;",
     OBJS "GRANT USAGE ON GENERATOR G TO U2;\nGRANT USAGE ON EXCEPTION E TO U2;",
     {"/* DROP: -- GRANT USAGE ON SEQUENCE G TO U1 */", "REVOKE USAGE ON SEQUENCE G FROM U1", "/* Create(Add) Crant */",
      "GRANT USAGE ON SEQUENCE G TO U2", "--"}},
    {"UsageGrantOptionAdded",
     OBJS "GRANT USAGE ON SEQUENCE G TO U1;",
     OBJS "GRANT USAGE ON SEQUENCE G TO U1 WITH GRANT OPTION;",
     {"/* DROP: -- GRANT USAGE ON SEQUENCE G TO U1 */", "REVOKE USAGE ON SEQUENCE G FROM U1", "/* Create(Add) Crant */",
      "GRANT USAGE ON SEQUENCE G TO U1 WITH GRANT OPTION", "--"}},
    // Firebird 3 revokes the whole privilege; it is granted again without the option.
    {"UsageGrantOptionTaken",
     OBJS "GRANT USAGE ON EXCEPTION E TO U1 WITH GRANT OPTION;",
     OBJS "GRANT USAGE ON EXCEPTION E TO U1;",
     {"/* DROP: -- GRANT USAGE ON EXCEPTION E TO U1 WITH GRANT OPTION */", "REVOKE USAGE ON EXCEPTION E FROM U1",
      "/* Create(Add) Crant */", "GRANT USAGE ON EXCEPTION E TO U1", "--"}},
    {"ExecuteOnFunctionAndPackageGranted",
     "",
     "GRANT EXECUTE ON FUNCTION F TO U1;\nGRANT EXECUTE ON PACKAGE PK TO ROLE R WITH GRANT OPTION;",
     {"/* Create(Add) Crant */", "GRANT EXECUTE ON FUNCTION F TO U1",
      "GRANT EXECUTE ON PACKAGE PK TO R WITH GRANT OPTION", "--"}},
    {"ExecuteOnFunctionAndPackageRevoked",
     "GRANT EXECUTE ON FUNCTION F TO U1;\nGRANT EXECUTE ON PACKAGE PK TO U1 WITH GRANT OPTION;",
     "",
     {"/* DROP: -- GRANT EXECUTE ON FUNCTION F TO U1 */", "REVOKE EXECUTE ON FUNCTION F FROM U1",
      "/* DROP: -- GRANT EXECUTE ON PACKAGE PK TO U1 WITH GRANT OPTION */", "REVOKE EXECUTE ON PACKAGE PK FROM U1"}},
    // A user F and the function F are different grantees.
    {"FunctionAndPackageGrantees",
     OBJS "GRANT SELECT ON T TO F;",
     OBJS "GRANT SELECT ON T TO FUNCTION F;\nGRANT SELECT ON T TO PACKAGE PK;\n"
          "GRANT USAGE ON SEQUENCE G TO FUNCTION F;\nGRANT EXECUTE ON PROCEDURE P TO PACKAGE PK;",
     {"/* DROP: -- GRANT SELECT ON T TO F */", "REVOKE SELECT ON T FROM F", "/* Create(Add) Crant */",
      "GRANT EXECUTE ON PROCEDURE P TO PACKAGE PK", "GRANT SELECT ON T TO FUNCTION F",
      "GRANT SELECT ON T TO PACKAGE PK", "GRANT USAGE ON SEQUENCE G TO FUNCTION F", "--"}},
    {"DdlPrivilegesGranted",
     "",
     "GRANT CREATE TABLE TO U1;\nGRANT ALTER ANY PROCEDURE TO U1;\nGRANT DROP ANY VIEW TO U1 WITH GRANT OPTION;\n"
     "GRANT ALTER DATABASE TO ROLE R;\nGRANT CREATE CHARACTER SET TO PROCEDURE P;",
     {"/* Create(Add) Crant */", "GRANT ALTER ANY PROCEDURE TO U1", "GRANT ALTER DATABASE TO R",
      "GRANT CREATE CHARACTER SET TO PROCEDURE P", "GRANT CREATE TABLE TO U1",
      "GRANT DROP ANY VIEW TO U1 WITH GRANT OPTION", "--"}},
    // One class: each privilege its own statement, the kept one left alone.
    {"DdlPrivilegesRevokedOneByOne",
     "GRANT CREATE TABLE TO U1;\nGRANT ALTER ANY TABLE TO U1;\nGRANT DROP DATABASE TO U1;",
     "GRANT CREATE TABLE TO U1;\nGRANT CREATE GENERATOR TO U1;",
     {"/* DROP: -- GRANT ALTER ANY TABLE TO U1 */", "REVOKE ALTER ANY TABLE FROM U1",
      "/* DROP: -- GRANT DROP DATABASE TO U1 */", "REVOKE DROP DATABASE FROM U1", "/* Create(Add) Crant */",
      "GRANT CREATE SEQUENCE TO U1", "--"}},
    {"DdlGrantOptionTaken",
     "GRANT DROP ANY DOMAIN TO U1 WITH GRANT OPTION;",
     "GRANT DROP ANY DOMAIN TO U1;",
     {"/* DROP: -- GRANT DROP ANY DOMAIN TO U1 WITH GRANT OPTION */", "REVOKE DROP ANY DOMAIN FROM U1",
      "/* Create(Add) Crant */", "GRANT DROP ANY DOMAIN TO U1", "--"}},
    // GENERATOR and SEQUENCE name one thing.
    {"KeptGrantsFindNothing",
     OBJS "GRANT USAGE ON GENERATOR G TO U1;\nGRANT CREATE GENERATOR TO U1;\nGRANT EXECUTE ON FUNCTION F TO U1;\n"
          "GRANT SELECT ON T TO PACKAGE PK;",
     OBJS "GRANT USAGE ON SEQUENCE G TO U1;\nGRANT CREATE SEQUENCE TO U1;\nGRANT EXECUTE ON FUNCTION F TO U1;\n"
          "GRANT SELECT ON T TO PACKAGE PK;",
     {}},
    // The server drops the grants of a dropped object: no REVOKE for them.
    {"DroppedObjectsTakeTheirGrants",
     OBJS UDF "CREATE GENERATOR G2;\nCREATE EXCEPTION E2 'x';\nGRANT USAGE ON SEQUENCE G2 TO U1;\n"
              "GRANT USAGE ON EXCEPTION E2 TO U1;\nGRANT EXECUTE ON FUNCTION STRLEN TO U1;",
     OBJS,
     {"/* Drop Exception... */", "DROP EXCEPTION E2", "--", "/* Drop UDF */", "DROP EXTERNAL FUNCTION STRLEN", "--",
      "/* Drop generator... */", "DROP GENERATOR G2", "--"}},
    // A re-declared function lost its grants: they are granted again.
    {"RedeclaredFunctionGrantedAgain",
     UDF "GRANT EXECUTE ON FUNCTION STRLEN TO U1;",
     "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(32767) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' "
     "MODULE_NAME 'ib_udf';\nGRANT EXECUTE ON FUNCTION STRLEN TO U1;",
     {"/* Alter UDF(Drop/Declare) */", "DROP EXTERNAL FUNCTION STRLEN",
      "DECLARE EXTERNAL FUNCTION STRLEN\r\nCSTRING(32767)\r\nRETURNS INTEGER BY VALUE\r\nENTRY_POINT 'IB_UDF_strlen' "
      "MODULE_NAME 'ib_udf'",
      "--", "/* Create(Add) Crant */", "GRANT EXECUTE ON FUNCTION STRLEN TO U1", "--"}},
};

class Fb3Grants : public ::testing::TestWithParam<Case> {};

// Checks the statements, the errors and the unsupported list separately. A row that expects
// nothing, such as KeptGrantsFindNothing, could otherwise pass on an empty body although the
// comparison had reported a problem.
TEST_P(Fb3Grants, GivesExactlyTheseStatements) {
    const Case& k = GetParam();
    // Built anew for each row, so no schema or error carries over from one case to the next.
    cmptest::Comparison c(st_FireBird_3x);
    // Stops the test when the run fails. The first error of both sides is printed, since either
    // DDL may be the one that failed.
    ASSERT_TRUE(c.Run(k.database, k.script)) << c.target.FirstError() << c.master.FirstError();
    // Order counts as well as text: a grant placed before its revoke would fail here.
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined(k.expected));
    EXPECT_TRUE(c.errors.empty()) << cmptest::Joined(c.errors);
    EXPECT_TRUE(c.comparer.Unsupported().empty()) << cmptest::Joined(c.comparer.Unsupported());
}

// Names each test after its row, for example
// Cases/Fb3Grants.GivesExactlyTheseStatements/UsageGrantOptionAdded, so that one case can be
// picked with a filter. Without the lambda gtest would number the rows, and the numbers would
// shift when a row is inserted.
INSTANTIATE_TEST_SUITE_P(Cases, Fb3Grants, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
