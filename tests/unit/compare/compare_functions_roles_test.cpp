// External functions, roles and grants: a database DDL, a script DDL, and
// the exact statements the comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;

using Case = cmptest::KindCase;

// These are macros and not constants because the case tables join them with neighbouring string
// literals, which works for literals alone. This form goes into the scripts and ends with a
// semicolon and a line break.
#define UDF_ABS                                                                          \
    "DECLARE EXTERNAL FUNCTION ABS_ DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE " \
    "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\n"
// The same declaration as the comparison writes it: parts on separate lines with CRLF and no
// semicolon at the end. A change to the script form above has to be repeated here.
#define UDF_ABS_TEXT                                                                              \
    "DECLARE EXTERNAL FUNCTION ABS_\r\nDOUBLE PRECISION\r\nRETURNS DOUBLE PRECISION BY VALUE\r\n" \
    "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'"
// Differs from UDF_ABS in the entry point alone, IB_UDF_fabs for IB_UDF_abs, so a case that uses
// both has exactly one changed function.
#define UDF_ABS2                                                                         \
    "DECLARE EXTERNAL FUNCTION ABS_ DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE " \
    "ENTRY_POINT 'IB_UDF_fabs' MODULE_NAME 'ib_udf';\n"
// Expected text for UDF_ABS2. Finding it in a result shows that the new declaration was written
// and not the old one.
#define UDF_ABS2_TEXT                                                                             \
    "DECLARE EXTERNAL FUNCTION ABS_\r\nDOUBLE PRECISION\r\nRETURNS DOUBLE PRECISION BY VALUE\r\n" \
    "ENTRY_POINT 'IB_UDF_fabs' MODULE_NAME 'ib_udf'"
// A second, unrelated function, used as the one that stays when ABS_ is dropped and to change the
// order of declarations.
#define UDF_LEN                                                               \
    "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE " \
    "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
#define TBL "CREATE TABLE T (A INTEGER, B INTEGER);\n"

// A row holds the test name, server version, database DDL, script DDL and expected statements
// after the header, where "--" is a spacer. A function has no ALTER for these changes, so a new
// entry point gives DROP and DECLARE. Letter case counts in the module name: 'ib_udf' against
// 'IB_UDF' is a change. Declaration order does not: UDF_ABS UDF_LEN equals UDF_LEN UDF_ABS.
// Descriptions are written with an UPDATE of RDB$FUNCTIONS on Firebird 2 and with COMMENT ON on
// Firebird 3, and a change of description alone has no title comment.
const Case kFunctionCases[] = {
    {"Fb2NewFunctionBeforeTheTables",
     st_FireBird_2x,
     "",
     UDF_ABS "COMMENT ON EXTERNAL FUNCTION ABS_ IS 'valor absoluto';\n" TBL,
     {"/* Declare UDF */", UDF_ABS_TEXT,
      "UPDATE RDB$FUNCTIONS SET RDB$DESCRIPTION = \r\n'valor absoluto'\r\nWHERE RDB$FUNCTION_NAME = 'ABS_'", "--",
      "/* Create Table... */", "CREATE TABLE T(A INTEGER,\r\nB INTEGER)", "--", "--"}},
    {"Fb3NewFunctionWithDescription",
     st_FireBird_3x,
     "",
     UDF_LEN "COMMENT ON EXTERNAL FUNCTION STRLEN IS 'tamanho';",
     {"/* Declare UDF */",
      "DECLARE EXTERNAL FUNCTION STRLEN\r\nCSTRING(255)\r\nRETURNS INTEGER BY VALUE\r\n"
      "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf'",
      "COMMENT ON EXTERNAL FUNCTION STRLEN IS\r\n'tamanho'", "--"}},
    {"Fb2FunctionOnlyInTheDatabase",
     st_FireBird_2x,
     UDF_ABS UDF_LEN,
     UDF_LEN,
     {"/* Drop UDF */", "DROP EXTERNAL FUNCTION ABS_", "--"}},
    {"Fb3EntryPointChanged",
     st_FireBird_3x,
     UDF_ABS,
     UDF_ABS2,
     {"/* Alter UDF(Drop/Declare) */", "DROP EXTERNAL FUNCTION ABS_", UDF_ABS2_TEXT, "--"}},
    {"Fb2ModuleNameDiffersOnlyInLetterCase",
     st_FireBird_2x,
     UDF_LEN,
     "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
     "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'IB_UDF';",
     {"/* Alter UDF(Drop/Declare) */", "DROP EXTERNAL FUNCTION STRLEN",
      "DECLARE EXTERNAL FUNCTION STRLEN\r\nCSTRING(255)\r\nRETURNS INTEGER BY VALUE\r\n"
      "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'IB_UDF'",
      "--"}},
    // The drop takes the description along: it is written again.
    {"Fb3ChangedFunctionKeepsItsDescription",
     st_FireBird_3x,
     UDF_ABS "COMMENT ON EXTERNAL FUNCTION ABS_ IS 'abs';",
     UDF_ABS2 "COMMENT ON EXTERNAL FUNCTION ABS_ IS 'abs';",
     {"/* Alter UDF(Drop/Declare) */", "DROP EXTERNAL FUNCTION ABS_", UDF_ABS2_TEXT,
      "COMMENT ON EXTERNAL FUNCTION ABS_ IS\r\n'abs'", "--"}},
    {"Fb2OnlyTheDescriptionChanged",
     st_FireBird_2x,
     UDF_ABS,
     UDF_ABS "COMMENT ON EXTERNAL FUNCTION ABS_ IS 'novo';",
     {"UPDATE RDB$FUNCTIONS SET RDB$DESCRIPTION = \r\n'novo'\r\nWHERE RDB$FUNCTION_NAME = 'ABS_'", "--"}},
    {"Fb3EqualFunctions", st_FireBird_3x, UDF_ABS UDF_LEN, UDF_LEN UDF_ABS, {}},
    // A computed column that uses the function is dropped before it and
    // added again by the table phases.
    {"Fb3ChangedFunctionOfAComputedColumn",
     st_FireBird_3x,
     UDF_ABS "CREATE TABLE C (A DOUBLE PRECISION, B COMPUTED BY (ABS_(A)));",
     UDF_ABS2 "CREATE TABLE C (A DOUBLE PRECISION, B COMPUTED BY (ABS_(A)));",
     {"/* Alter UDF(Drop/Declare) */", "/* drop calc-field for UDF alter */", "ALTER TABLE C DROP B",
      "DROP EXTERNAL FUNCTION ABS_", UDF_ABS2_TEXT, "--", "ALTER TABLE C ADD B COMPUTED BY (ABS_(A))"}},
};

// Empty on purpose: it gives TEST_P its parameter type. The plain TEST(Functions, ...) further
// down does not use it, and gtest lists the parameterized suite as Compare/Functions, so the two
// do not clash.
class Functions : public ::testing::TestWithParam<Case> {};

// One test per row, with the checks in the shared helper, so a new case needs a new row and no
// code.
TEST_P(Functions, Statements) { cmptest::ExpectKindCase(GetParam()); }

// gtest requires the generated names to be unique within the suite and made of letters, digits and
// underscores, which a new row has to respect.
INSTANTIATE_TEST_SUITE_P(Compare, Functions, ::testing::ValuesIn(kFunctionCases), cmptest::KindCaseName);

// The statements from the first with text `from` up to (without) the first
// spacer after it.
std::vector<std::string> Slice(const std::vector<std::string>& all, const std::string& from) {
    // When the text is missing, b is the end, the next search is empty too and the result is an
    // empty vector. The caller's comparison then fails without anything being read out of range.
    auto b = std::find(all.begin(), all.end(), from);
    // The search starts at b, so spacers of earlier phases do not count. Without a later spacer
    // the slice runs to the end of the list.
    auto e = std::find(b, all.end(), std::string("--"));
    // Builds the vector from the iterator pair. It holds copies, so it stays valid after a
    // temporary passed as all is gone.
    return {b, e};
}

// Every kind of user of a changed function is cleared out of its way before
// the DROP and handed to its own phase to be given back.
TEST(Functions, UsersOfAChangedFunctionAreClearedFirst) {
    // name also selects the checks further down, users is DDL added unchanged to both sides, and
    // expected is the slice of the function phase.
    struct UserCase {
        const char* name;
        const char* users;
        std::vector<std::string> expected;
    };
    // A procedure or trigger that calls ABS_ would block the DROP, so its body is replaced by one
    // without the call. The procedure keeps its parameters, since other objects may depend on
    // them, and is left with SUSPEND; the trigger gets a dummy assignment. A view has no body that
    // could be emptied, so it is dropped.
    const UserCase cases[] = {
        {"procedure",
         "SET TERM ^;\nCREATE PROCEDURE P (X DOUBLE PRECISION) RETURNS (Y DOUBLE PRECISION) AS\n"
         "BEGIN Y = ABS_(X); SUSPEND; END^\nSET TERM ;^\n",
         {"/* Alter UDF(Drop/Declare) */", "/* Empty dependent procedure body before Function Alter (Drop/Create) */",
          "ALTER PROCEDURE P(X DOUBLE PRECISION)\r\n RETURNS(Y DOUBLE PRECISION)\r\n AS\r\n BEGIN SUSPEND; END",
          "DROP EXTERNAL FUNCTION ABS_", UDF_ABS2_TEXT}},
        {"trigger",
         "SET TERM ^;\nCREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS\n"
         "BEGIN NEW.A = ABS_(NEW.B); END^\nSET TERM ;^\n",
         {"/* Alter UDF(Drop/Declare) */", "/* Empty dependent trigger body before Function Alter (Drop/Create) */",
          "ALTER TRIGGER T_BI\r\n AS Declare variable I integer;\r\nBEGIN I = 0; END", "DROP EXTERNAL FUNCTION ABS_",
          UDF_ABS2_TEXT}},
        {"view",
         "CREATE VIEW V (X) AS SELECT ABS_(A) FROM T;\n",
         {"/* Alter UDF(Drop/Declare) */", "/* drop view for UDF alter */", "DROP VIEW V",
          "DROP EXTERNAL FUNCTION ABS_", UDF_ABS2_TEXT}},
    };
    for (const UserCase& u : cases) {
        // Names the user kind in a failure message, as the loop runs all three kinds inside one
        // test.
        SCOPED_TRACE(u.name);
        cmptest::Comparison c(st_FireBird_3x);
        // The sides differ in the function alone. The procedure, trigger or view is identical on
        // both, so whatever is written for it is caused by the changed function.
        ASSERT_TRUE(c.Run(UDF_ABS TBL + std::string(u.users), UDF_ABS2 TBL + std::string(u.users)));
        EXPECT_EQ(cmptest::Joined(Slice(c.Body(), "/* Alter UDF(Drop/Declare) */")), cmptest::Joined(u.expected));
        // Handed over: the procedure's and the trigger's bodies and the view
        // come back after the function is declared again.
        const std::vector<std::string> body = c.Body();
        // The position of the new declaration splits the body: clearing comes before it, and
        // giving back has to come after it.
        const auto declared = std::find(body.begin(), body.end(), std::string(UDF_ABS2_TEXT));
        ASSERT_NE(declared, body.end());
        // Start of the statement that restores the user. A name that is neither procedure nor
        // trigger is taken as the view, here and in the checks below.
        const char* back = std::string(u.name) == "procedure" ? "ALTER PROCEDURE P"
                           : std::string(u.name) == "trigger" ? "ALTER TRIGGER T_BI"
                                                              : "CREATE VIEW V";
        // Searching from the declaration skips the statement that emptied the body, which begins
        // with the same words. Asking for ABS_ as well makes sure that the real body came back and
        // not another placeholder.
        EXPECT_NE(std::find_if(declared, body.end(),
                               [&](const std::string& s) {
                                   return s.rfind(back, 0) == 0 && s.find("ABS_") != std::string::npos;
                               }),
                  body.end())
            << cmptest::Joined(body);
        // The pending flags are read from the master's objects, whose definitions are the ones to
        // be written.
        dbc::TObjs* m = c.master.structure.Objs;
        // The case's user is left complete: no body or view still pending.
        const std::string kind = u.name;
        if (kind == "procedure") {
            auto* p = m->FindProcedure("P");
            // Stops before the pointer is used: a failed lookup would otherwise crash the test
            // instead of reporting it.
            ASSERT_NE(p, nullptr);
            EXPECT_FALSE(p->NeedsBody);
        } else if (kind == "trigger") {
            auto* g = m->FindTrigger("T_BI");
            ASSERT_NE(g, nullptr);
            EXPECT_FALSE(g->NeedsBody);
        } else {
            auto* v = m->FindView("V");
            ASSERT_NE(v, nullptr);
            // For a view the pending mark is Recreate, as it is dropped and created whole;
            // procedures and triggers have NeedsBody.
            EXPECT_FALSE(v->Recreate);
        }
    }
}

// ------------------------------------------------------------------ roles

#define ROLES "CREATE ROLE R_READ;\nCREATE ROLE R_WRITE;\n"

// Same row layout as the function cases. A role found on one side is created or dropped, and one
// found on both is left alone: with R_READ and R_WRITE in the database and R_READ in the script,
// the result is DROP ROLE R_WRITE. In the replacement case the parts come in the order create,
// revoke, grant, drop, because a membership can neither be granted before its role exists nor
// revoked after the role is gone.
const Case kRoleCases[] = {
    {"Fb2NewRoleWithDescription",
     st_FireBird_2x,
     "",
     "CREATE ROLE R_READ;\nCOMMENT ON ROLE R_READ IS 'Leitura';",
     {"/* Create Role */", "CREATE ROLE R_READ",
      "UPDATE RDB$ROLES SET RDB$DESCRIPTION = \r\n'Leitura'\r\nWHERE RDB$ROLE_NAME = 'R_READ'", "--"}},
    {"Fb3NewRoleWithDescription",
     st_FireBird_3x,
     "",
     "CREATE ROLE R_READ;\nCOMMENT ON ROLE R_READ IS 'Leitura';",
     {"/* Create Role */", "CREATE ROLE R_READ", "COMMENT ON ROLE R_READ IS\r\n'Leitura'", "--"}},
    {"Fb2RoleOnlyInTheDatabase",
     st_FireBird_2x,
     ROLES,
     "CREATE ROLE R_READ;",
     {"/* Drop Role */", "DROP ROLE R_WRITE", "--"}},
    {"Fb3RoleDescriptionChanged",
     st_FireBird_3x,
     ROLES "COMMENT ON ROLE R_WRITE IS 'a';",
     ROLES "COMMENT ON ROLE R_WRITE IS 'b';",
     {"COMMENT ON ROLE R_WRITE IS\r\n'b'", "--"}},
    {"Fb3EqualRoles", st_FireBird_3x, ROLES, ROLES, {}},
    // A new role before the grants that use it; a dropped one after its
    // memberships are revoked.
    {"Fb3RoleReplacedWithItsMembership",
     st_FireBird_3x,
     "CREATE ROLE R_OLD;\nGRANT R_OLD TO U1;",
     "CREATE ROLE R_NEW;\nGRANT R_NEW TO U1;",
     {"/* Create Role */", "CREATE ROLE R_NEW", "--", "/* DROP: -- GRANT R_OLD TO U1 */", "REVOKE R_OLD FROM U1",
      "/* Create(Add) Crant */", "GRANT R_NEW TO U1", "--", "/* Drop Role */", "DROP ROLE R_OLD", "--"}},
};

// Carries the parameter type for the role rows and has no state of its own.
class Roles : public ::testing::TestWithParam<Case> {};

TEST_P(Roles, Statements) { cmptest::ExpectKindCase(GetParam()); }

// Each row becomes a separate test, so one failing role case does not hide the others.
INSTANTIATE_TEST_SUITE_P(Compare, Roles, ::testing::ValuesIn(kRoleCases), cmptest::KindCaseName);

// ----------------------------------------------------------------- grants

#define OBJS                                                                         \
    "CREATE TABLE T (A INTEGER, B INTEGER);\nCREATE VIEW V AS SELECT A, B FROM T;\n" \
    "SET TERM ^;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ;^\nCREATE ROLE R;\n"

// Added to both sides of a case, so the trigger can receive a grant without being a difference
// itself. It is kept apart from OBJS because one case alone needs it.
#define TRG "SET TERM ^;\nCREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN END^\nSET TERM ;^\n"

// Grants on one object to one grantee are merged before comparing. SELECT in the database against
// SELECT plus INSERT in the script differ as a whole: SELECT is revoked, then INSERT, SELECT is
// granted. Revokes come first, or they would take away what was just granted. Five privileges on a
// table become ALL, while on a view they stay listed. Column lists are split by privilege, and
// their order does not matter: UPDATE (B, A) equals UPDATE (A) plus UPDATE (B). With a grant
// option, Firebird 2 revokes the option and Firebird 3 the privilege.
const Case kGrantCases[] = {
    {"Fb2MergedGrant",
     st_FireBird_2x,
     OBJS "GRANT SELECT ON T TO U1;",
     OBJS "GRANT SELECT ON T TO U1;\nGRANT INSERT ON T TO U1;",
     {"/* DROP: -- GRANT SELECT ON T TO U1 */", "REVOKE SELECT ON T FROM U1", "/* Create(Add) Crant */",
      "GRANT INSERT, SELECT ON T TO U1", "--"}},
    {"Fb2AllFiveOnATableIsAll",
     st_FireBird_2x,
     OBJS,
     OBJS "GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON T TO U1;\n"
          "GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON V TO U1;",
     {"/* Create(Add) Crant */", "GRANT ALL ON T TO U1", "GRANT DELETE, INSERT, SELECT, UPDATE, REFERENCES ON V TO U1",
      "--"}},
    {"Fb3MergedListRevokedAsAll",
     st_FireBird_3x,
     OBJS "GRANT ALL ON T TO U1;\nGRANT DELETE, SELECT ON V TO U1;",
     OBJS,
     {"/* DROP: -- GRANT ALL ON T TO U1 */", "REVOKE ALL ON T FROM U1",
      "/* DROP: -- GRANT DELETE, SELECT ON V TO U1 */", "REVOKE DELETE, SELECT ON V FROM U1"}},
    {"Fb2RevokedGrant",
     st_FireBird_2x,
     OBJS "GRANT SELECT ON T TO U1;\nGRANT SELECT ON T TO U2;",
     OBJS "GRANT SELECT ON T TO U2;",
     {"/* DROP: -- GRANT SELECT ON T TO U1 */", "REVOKE SELECT ON T FROM U1"}},
    {"Fb2ExecuteWithGrantOptionRevoked",
     st_FireBird_2x,
     OBJS "GRANT EXECUTE ON PROCEDURE P TO U1 WITH GRANT OPTION;",
     OBJS,
     {"/* DROP: -- GRANT EXECUTE ON PROCEDURE P TO U1 WITH GRANT OPTION */",
      "REVOKE GRANT OPTION FOR EXECUTE ON PROCEDURE P FROM U1"}},
    // Firebird 3: the privilege goes with its option; what is still wanted
    // is granted again.
    {"Fb3GrantOptionRemoved",
     st_FireBird_3x,
     OBJS "GRANT EXECUTE ON PROCEDURE P TO U1 WITH GRANT OPTION;",
     OBJS "GRANT EXECUTE ON PROCEDURE P TO U1;",
     {"/* DROP: -- GRANT EXECUTE ON PROCEDURE P TO U1 WITH GRANT OPTION */", "REVOKE EXECUTE ON PROCEDURE P FROM U1",
      "/* Create(Add) Crant */", "GRANT EXECUTE ON PROCEDURE P TO U1", "--"}},
    {"Fb2ColumnsOnAViewToAProcedure",
     st_FireBird_2x,
     OBJS,
     OBJS "GRANT SELECT, UPDATE (A, B) ON V TO PROCEDURE P;",
     {"/* Create(Add) Crant */", "GRANT SELECT ON V TO PROCEDURE P", "GRANT UPDATE (A, B) ON V TO PROCEDURE P", "--"}},
    {"Fb2ColumnGrantNarrowed",
     st_FireBird_2x,
     OBJS "GRANT UPDATE (A, B) ON T TO U1;",
     OBJS "GRANT UPDATE (A) ON T TO U1;",
     {"/* DROP: -- GRANT UPDATE (A, B) ON T TO U1 */", "REVOKE UPDATE ON T FROM U1", "/* Create(Add) Crant */",
      "GRANT UPDATE (A) ON T TO U1", "--"}},
    {"Fb3ColumnGrantNarrowed",
     st_FireBird_3x,
     OBJS "GRANT UPDATE (A, B) ON T TO U1;",
     OBJS "GRANT UPDATE (A) ON T TO U1;",
     {"/* DROP: -- GRANT UPDATE (A, B) ON T TO U1 */", "REVOKE UPDATE (A, B) ON T FROM U1", "/* Create(Add) Crant */",
      "GRANT UPDATE (A) ON T TO U1", "--"}},
    // A REVOKE without columns also takes the column rows of a kept grant
    // (always before Firebird 3, which names the columns of a column grant).
    {"Fb2ColumnGrantRevokedBesideTheTableGrant",
     st_FireBird_2x,
     OBJS "GRANT UPDATE ON T TO U1;\nGRANT UPDATE (A) ON T TO U1;",
     OBJS "GRANT UPDATE ON T TO U1;",
     {"/* DROP: -- GRANT UPDATE (A) ON T TO U1 */", "REVOKE UPDATE ON T FROM U1", "/* Create(Add) Crant */",
      "GRANT UPDATE ON T TO U1", "--"}},
    {"Fb3ColumnGrantRevokedBesideTheTableGrant",
     st_FireBird_3x,
     OBJS "GRANT UPDATE ON T TO U1;\nGRANT UPDATE (A) ON T TO U1;",
     OBJS "GRANT UPDATE ON T TO U1;",
     {"/* DROP: -- GRANT UPDATE (A) ON T TO U1 */", "REVOKE UPDATE (A) ON T FROM U1"}},
    {"Fb3TableGrantRevokedBesideTheColumnGrant",
     st_FireBird_3x,
     OBJS "GRANT UPDATE ON T TO U1;\nGRANT UPDATE (A) ON T TO U1;",
     OBJS "GRANT UPDATE (A) ON T TO U1;",
     {"/* DROP: -- GRANT UPDATE ON T TO U1 */", "REVOKE UPDATE ON T FROM U1", "/* Create(Add) Crant */",
      "GRANT UPDATE (A) ON T TO U1", "--"}},
    {"Fb3ColumnListsOfEachPrivilege",
     st_FireBird_3x,
     OBJS,
     OBJS "GRANT UPDATE (A), REFERENCES (B), SELECT ON T TO U1;",
     {"/* Create(Add) Crant */", "GRANT REFERENCES (B) ON T TO U1", "GRANT SELECT ON T TO U1",
      "GRANT UPDATE (A) ON T TO U1", "--"}},
    {"Fb3AdminOptionAdded",
     st_FireBird_3x,
     OBJS "GRANT R TO U1;",
     OBJS "GRANT R TO U1 WITH ADMIN OPTION;",
     {"/* DROP: -- GRANT R TO U1 */", "REVOKE R FROM U1", "/* Create(Add) Crant */", "GRANT R TO U1 WITH ADMIN OPTION",
      "--"}},
    {"Fb3GranteesOfEveryKind",
     st_FireBird_3x,
     OBJS TRG,
     OBJS TRG "GRANT SELECT ON T TO VIEW V;\nGRANT INSERT ON T TO TRIGGER T_BI;\nGRANT SELECT ON V TO R;\n"
              "GRANT SELECT ON T TO PUBLIC WITH GRANT OPTION;\nGRANT EXECUTE ON PROCEDURE P TO PROCEDURE P;",
     {"/* Create(Add) Crant */", "GRANT EXECUTE ON PROCEDURE P TO PROCEDURE P", "GRANT INSERT ON T TO TRIGGER T_BI",
      "GRANT SELECT ON T TO PUBLIC WITH GRANT OPTION", "GRANT SELECT ON T TO VIEW V", "GRANT SELECT ON V TO R", "--"}},
    {"Fb3EqualGrants",
     st_FireBird_3x,
     OBJS "GRANT SELECT, INSERT ON T TO U1;\nGRANT UPDATE (B, A) ON T TO U1;\nGRANT R TO U1 WITH ADMIN OPTION;",
     OBJS "GRANT UPDATE (A) ON T TO U1;\nGRANT INSERT ON T TO U1;\nGRANT R TO U1 WITH ADMIN OPTION;\n"
          "GRANT UPDATE (B) ON T TO U1;\nGRANT SELECT ON T TO U1;",
     {}},
};

// Parameter type for the grant rows; the plain Grants tests below build their own Comparison and
// do not use it.
class Grants : public ::testing::TestWithParam<Case> {};

// The helper compares the complete list of statements, so an unwanted REVOKE fails a case just as
// a missing GRANT does.
TEST_P(Grants, Statements) { cmptest::ExpectKindCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Compare, Grants, ::testing::ValuesIn(kGrantCases), cmptest::KindCaseName);

// A grant takes part only when its kind is compared.
TEST(Grants, KindsLeftOutOfTheComparisonAreNotTouched) {
    cmptest::Comparison c(st_FireBird_3x);
    // With user and object grants taken out, grants to roles are the kind left to compare. This
    // has to be set before Run, which compares at once.
    c.comparer.CompareObjects.Exclude(dbc::coUserGrant);
    c.comparer.CompareObjects.Exclude(dbc::coObjGrant);
    // The sides differ in all three kinds. U1 and procedure P would lose a grant, U2 and view V
    // would gain one, and role R gains one too.
    ASSERT_TRUE(c.Run(OBJS "GRANT SELECT ON T TO U1;\nGRANT SELECT ON T TO PROCEDURE P;",
                      OBJS "GRANT SELECT ON T TO R;\nGRANT INSERT ON T TO U2;\nGRANT SELECT ON V TO VIEW V;"));
    // R's grant is all that remains: no REVOKE for U1 or P and no GRANT for U2 or V.
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined({"/* Create(Add) Crant */", "GRANT SELECT ON T TO R", "--"}));
}

// A view the comparison drops and creates again loses its grants: they are
// granted again, and not revoked before.
TEST(Grants, GrantsOfAViewDroppedForAChangedFunctionAreGrantedAgain) {
    cmptest::Comparison c(st_FireBird_3x);
    // Used on both sides, so no grant differs. The grants cover the three relations to the view:
    // one on V, one received by V, and one on T to U2 that has nothing to do with it.
    const std::string objs = TBL
        "CREATE VIEW V (X) AS SELECT ABS_(A) FROM T;\nGRANT SELECT ON V TO U1;\n"
        "GRANT SELECT ON T TO VIEW V;\nGRANT SELECT ON T TO U2;\n";
    // The changed entry point forces the function to be dropped, and V, which calls it, has to be
    // dropped and created around that.
    ASSERT_TRUE(c.Run(UDF_ABS + objs, UDF_ABS2 + objs));
    const auto body = c.Body();
    // Both grants that involve V come back, including the one where V is the grantee. The grant to
    // U2 is absent because dropping the view does not affect it.
    EXPECT_EQ(cmptest::Joined(Slice(body, "/* Create(Add) Crant */")),
              cmptest::Joined({"/* Create(Add) Crant */", "GRANT SELECT ON T TO VIEW V", "GRANT SELECT ON V TO U1"}));
    // Looks through the whole body and not just the slice, since a REVOKE would stand before the
    // title where the slice begins.
    for (const std::string& s : body) EXPECT_EQ(s.find("REVOKE"), std::string::npos) << s;
}

}  // namespace
