// External functions, roles and grants upgraded on the real server: roles
// created and dropped, grants of every grantee kind added and revoked,
// external functions declared, changed and dropped, with their users cleared
// out of the way first.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// Database side of the grants case: T with its rows, then the objects that the grants name, either
// as what is granted on or as who receives it. The trigger has to come after the INSERTs of
// KINDS_ROWS; created before them, it would set A to 1 and the rows would lose their 10, 20, 10.
// The text ends with a finished statement, so a case adds its grants as the next string literal.
#define FR_OBJS                                                                            \
    KINDS_ROWS                                                                             \
    "CREATE VIEW V AS SELECT ID, A FROM T;\n"                                              \
    "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\n"                               \
    "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END^\n" \
    "SET TERM ; ^\nCREATE ROLE R;\n"
// Script side: the same objects over KINDS_TBL, which has no INSERTs. Keep everything after its
// first line identical to FR_OBJS; a difference there would add changes of its own to a case that
// is about grants.
#define FR_OBJS_TBL                                                                        \
    KINDS_TBL                                                                              \
    "CREATE VIEW V AS SELECT ID, A FROM T;\n"                                              \
    "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\n"                               \
    "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END^\n" \
    "SET TERM ; ^\nCREATE ROLE R;\n"

// In the first case R_OLD goes with its member U1 and its SELECT on T, R_KEEP keeps U2 but without
// the admin option, and "r nova" needs its quotes in the generated statements. In the second, U3's
// column list shrinks from (A, N) to (A), U4 loses the column grant but keeps UPDATE on the whole
// table, and U2, U7 and U8 end with nothing. In the third, STRLEN differs only in its argument
// length, LOWER_ is dropped and two functions are new.
const KindCase kCases[] = {
    {"RolesCreatedDroppedDescribed",
     KINDS_ROWS "CREATE ROLE R_OLD;\nCREATE ROLE R_KEEP;\nCOMMENT ON ROLE R_KEEP IS 'antes';\n"
                "GRANT R_OLD TO U1;\nGRANT R_KEEP TO U2 WITH ADMIN OPTION;\nGRANT SELECT ON T TO R_OLD;",
     KINDS_TBL "CREATE ROLE R_KEEP;\nCOMMENT ON ROLE R_KEEP IS 'depois';\nCREATE ROLE \"r nova\";\n"
               "COMMENT ON ROLE \"r nova\" IS 'leitura';\nGRANT \"r nova\" TO U1 WITH ADMIN OPTION;\n"
               "GRANT R_KEEP TO U2;\nGRANT SELECT ON T TO \"r nova\";",
     "SELECT ID, A, N FROM T ORDER BY ID"},
    {"GrantsAddedAndRevoked",
     FR_OBJS "GRANT SELECT ON T TO U1;\nGRANT ALL ON T TO U2;\nGRANT UPDATE (A, N) ON T TO U3;\n"
             "GRANT UPDATE ON T TO U4;\nGRANT UPDATE (A) ON T TO U4;\n"
             "GRANT EXECUTE ON PROCEDURE P TO U5 WITH GRANT OPTION;\nGRANT SELECT ON T TO PROCEDURE P;\n"
             "GRANT INSERT ON T TO TRIGGER T_BI;\nGRANT SELECT ON T TO VIEW V;\nGRANT SELECT ON V TO R;\n"
             "GRANT R TO U6;\nGRANT DELETE, SELECT ON V TO U7;\nGRANT SELECT ON T TO U8 WITH GRANT OPTION;",
     FR_OBJS_TBL "GRANT SELECT, INSERT ON T TO U1;\nGRANT UPDATE (A) ON T TO U3;\nGRANT UPDATE ON T TO U4;\n"
                 "GRANT EXECUTE ON PROCEDURE P TO U5;\nGRANT INSERT ON T TO TRIGGER T_BI;\n"
                 "GRANT SELECT, UPDATE ON T TO VIEW V;\nGRANT SELECT ON V TO R WITH GRANT OPTION;\n"
                 "GRANT R TO U6 WITH ADMIN OPTION;\nGRANT SELECT ON V TO PUBLIC;\nGRANT REFERENCES (ID) ON T TO U9;\n"
                 "GRANT EXECUTE ON PROCEDURE P TO PROCEDURE P;\nGRANT UPDATE (N), REFERENCES (N) ON T TO U10;",
     "SELECT ID, A, N FROM T ORDER BY ID"},
    {"FunctionsDeclaredChangedDropped",
     KINDS_ROWS "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
                "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
                "COMMENT ON EXTERNAL FUNCTION STRLEN IS 'tamanho';\n"
                "DECLARE EXTERNAL FUNCTION LOWER_ CSTRING(255) RETURNS CSTRING(255) FREE_IT "
                "ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf';",
     KINDS_TBL "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(32767) RETURNS INTEGER BY VALUE "
               "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
               "COMMENT ON EXTERNAL FUNCTION STRLEN IS 'tamanho';\n"
               "DECLARE EXTERNAL FUNCTION \"abs\" DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE "
               "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\n"
               "COMMENT ON EXTERNAL FUNCTION \"abs\" IS 'valor absoluto';\n"
               "DECLARE EXTERNAL FUNCTION SRIGHT VARCHAR(100) BY DESCRIPTOR, SMALLINT, VARCHAR(100) "
               "RETURNS PARAMETER 3 ENTRY_POINT 'right' MODULE_NAME 'fbudf';",
     "SELECT ID, A, N FROM T ORDER BY ID"},
};

// Holds no state, since RunAndConverge makes its own environment and database. GoogleTest
// registers the cases as Cases/FunctionsRolesFb3, so the plain TESTs below can use the bare suite
// name without mixing two fixture classes in one suite.
class FunctionsRolesFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(FunctionsRolesFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_fnc_rol"); }

// KindCase::name becomes the end of the test name, so it must be unique in the array and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, FunctionsRolesFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// The grants as the server holds them after the upgrade.
TEST(FunctionsRolesFb3, PrivilegesHeldAfterTheUpgrade) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_rol_state",
                  FR_OBJS
                  "GRANT UPDATE ON T TO U4;\nGRANT UPDATE (A) ON T TO U4;\n"
                  "GRANT EXECUTE ON PROCEDURE P TO U5 WITH GRANT OPTION;\nGRANT R TO U6;");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    // The script leaves U4 only the UPDATE on column A, takes the grant option from U5 and gives
    // U6 the admin option, so each of the three users needs a different kind of change.
    ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" FR_OBJS_TBL "GRANT UPDATE (A) ON T TO U4;\n"
                            "GRANT EXECUTE ON PROCEDURE P TO U5;\nGRANT R TO U6 WITH ADMIN OPTION;"))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // The system tables pad names with blanks, hence the TRIMs. RDB$FIELD_NAME is null for a grant
    // on a whole object, and COALESCE turns that into an empty last field.
    const std::string rows = db.Rows(
        "SELECT TRIM(RDB$USER), TRIM(RDB$PRIVILEGE), RDB$GRANT_OPTION, TRIM(RDB$RELATION_NAME), "
        "COALESCE(TRIM(RDB$FIELD_NAME), '') FROM RDB$USER_PRIVILEGES WHERE RDB$USER IN ('U4', 'U5', 'U6') "
        "ORDER BY 1, 2, 5");
    // U4 has one row, with field A: a second row with an empty field would mean that the
    // whole-table UPDATE was still there. U5's EXECUTE (X) has option 0 after losing the grant
    // option. U6's membership (M) of R has option 2, the value for WITH ADMIN OPTION, where WITH
    // GRANT OPTION is stored as 1.
    EXPECT_EQ(rows, "U4|U|0|T|A\nU5|X|0|P|\nU6|M|2|R|\n");
}

// Whether the server loads the ib_udf library (UdfAccess); without it a
// function can be declared but nothing that calls it can be compiled.
bool UdfLibraryLoads(const fb_test::TFbEnv& env) {
    cmpfb::TDb probe(env, "cmp_fnc_probe",
                     "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
                     "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';");
    if (!probe.Error.empty()) return false;
    try {
        // The declaration alone does not show that the library loads, so the function is called:
        // 'abc' has three characters and Scalar gives the result as text.
        return probe.Scalar("SELECT STRLEN('abc') FROM RDB$DATABASE") == "3";
    } catch (const std::exception&) {
        return false;
    }
}

// Skips the test (fails it with VANTIRO_REQUIRE_SERVERS=1) when the server
// does not load ib_udf.
#define NEED_UDF_LIBRARY(env)                                                                                \
    do {                                                                                                     \
        if (!UdfLibraryLoads(env)) {                                                                         \
            if (fb_test::Env("VANTIRO_REQUIRE_SERVERS") == "1")                                              \
                FAIL() << "the test server does not load ib_udf: start it with scripts/servers/firebird.sh"; \
            GTEST_SKIP() << "the test server does not load ib_udf (UdfAccess)";                              \
        }                                                                                                    \
    } while (0)

// Goes after the declaration of STRLEN, which the computed column L calls. L is 2 for 'um' and 6
// for 'quatro'.
#define UDF_USERS                                                                       \
    "CREATE TABLE C (ID INTEGER NOT NULL, S VARCHAR(20), L COMPUTED BY (STRLEN(S)));\n" \
    "INSERT INTO C (ID, S) VALUES (1, 'um');\nINSERT INTO C (ID, S) VALUES (2, 'quatro');\n"

// A changed function whose user is a computed column: the column is dropped
// before the function and added again; the rows keep their values.
TEST(FunctionsRolesFb3, ComputedColumnOfAChangedFunction) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // Comes after FB_NEED_SERVER because the probe builds a database. The macro expands here, in
    // the test body, so its FAIL or GTEST_SKIP leaves the whole test.
    NEED_UDF_LIBRARY(env);
    // The kept query reads L too, so the column must be back after the upgrade and give the same
    // lengths as before.
    kindsfb::RunAndConverge({"ComputedColumn",
                             "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
                             "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n" UDF_USERS,
                             "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(32767) RETURNS INTEGER BY VALUE "
                             "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
                             "CREATE TABLE C (ID INTEGER NOT NULL, S VARCHAR(20), L COMPUTED BY (STRLEN(S)));\n",
                             "SELECT ID, S, L FROM C ORDER BY ID"},
                            "cmp_fnc_calc");
}

// Every kind of user of a changed function: the statements that empty,
// drop and re-declare run on the server, and the function is re-declared
// while its users wait for their phases.
TEST(FunctionsRolesFb3, UsersOfAChangedFunctionClearedOnTheServer) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    NEED_UDF_LIBRARY(env);
    // Both sides get this same text, so the argument length of STRLEN is the one difference. The
    // trigger follows the INSERTs and leaves the two rows as written.
    const std::string users = UDF_USERS
        "CREATE VIEW V (ID, L) AS SELECT ID, STRLEN(S) FROM C;\n"
        "SET TERM ^ ;\nCREATE PROCEDURE P (X VARCHAR(20)) RETURNS (Y INTEGER) AS BEGIN Y = STRLEN(X); SUSPEND; END^\n"
        "CREATE TRIGGER C_BI FOR C ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.S = NEW.S || STRLEN(NEW.S); END^\n"
        "SET TERM ; ^\n";
    cmpfb::TDb db(env, "cmp_fnc_users",
                  "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
                  "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n" +
                      users);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db,
                        "SET SQL DIALECT 3;\nDECLARE EXTERNAL FUNCTION STRLEN CSTRING(32767) RETURNS INTEGER "
                        "BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n" +
                            users))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    // Argument 1 is the CSTRING input; 255 here would mean that the old declaration is still in
    // place.
    EXPECT_EQ(db.Scalar("SELECT RDB$FIELD_LENGTH FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = 'STRLEN' "
                        "AND RDB$ARGUMENT_POSITION = 1"),
              "32767");
    // S must also be untouched: rows inserted again under trigger C_BI would read 'um2' and
    // 'quatro6'.
    EXPECT_EQ(db.Rows("SELECT ID, S, L FROM C ORDER BY ID"), "1|um|2\n2|quatro|6\n");
}

}  // namespace
