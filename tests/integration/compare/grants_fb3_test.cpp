// The privileges Firebird 3 adds, upgraded on the real server from a database
// with rows: USAGE on generators and exceptions, EXECUTE on functions and
// packages, the DDL privileges, and grants to functions and packages; granted,
// revoked, kept and their grant option changed; the grants of a dropped
// object go with it.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// Needs T to exist already, because V and T_BI are built on it, so KINDS_ROWS or KINDS_TBL goes
// first. With the same text on both sides these objects give no changes, and what is left to
// compare is the grants.
#define GR_OBJS                                                                             \
    "CREATE GENERATOR G;\nCREATE EXCEPTION E 'e';\nCREATE VIEW V AS SELECT ID, A FROM T;\n" \
    "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\n"                                \
    "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END^\n"  \
    "SET TERM ; ^\nCREATE ROLE R;\n"
// Only declared and granted here, never called, so these tests run without NEED_UDF_LIBRARY even
// where the server does not load ib_udf.
#define GR_UDF                                                       \
    "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER " \
    "BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
// A PSQL function and a package, on both sides where grants name them.
#define GR_ROUTINES                                                                              \
    "SET TERM ^ ;\nCREATE FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END^\n"  \
    "CREATE PACKAGE PK AS BEGIN FUNCTION ONE RETURNS INTEGER; END^\n"                            \
    "CREATE PACKAGE BODY PK AS BEGIN FUNCTION ONE RETURNS INTEGER AS BEGIN RETURN 1; END END^\n" \
    "SET TERM ; ^\n"
// The kept query of the cases: upgrading privileges must leave the three rows of T as they were.
// ORDER BY makes the two readings comparable as text.
#define GR_ROWS "SELECT ID, A, N FROM T ORDER BY ID"

// SEQUENCE and GENERATOR name the same kind of object, so CREATE SEQUENCE and CREATE GENERATOR for
// P must compare as equal. The grant option counts in both directions: on G, U1 gains it and U2
// loses it. In the last case both sides hold the same two grants and only STRLEN's argument
// changes, from 255 to 32767; were the grants not given again after the re-declaration, the second
// comparison in RunAndConverge would still find them to do.
const KindCase kCases[] = {
    {"UsageGrantedRevokedOptionChanged",
     KINDS_ROWS GR_OBJS "GRANT USAGE ON SEQUENCE G TO U1;\nGRANT USAGE ON SEQUENCE G TO U2 WITH GRANT OPTION;\n"
                        "GRANT USAGE ON EXCEPTION E TO U3;\nGRANT USAGE ON EXCEPTION E TO PUBLIC;\n",
     KINDS_TBL GR_OBJS "GRANT USAGE ON GENERATOR G TO U1 WITH GRANT OPTION;\nGRANT USAGE ON SEQUENCE G TO U2;\n"
                       "GRANT USAGE ON EXCEPTION E TO PUBLIC;\nGRANT USAGE ON EXCEPTION E TO U4;\n",
     GR_ROWS},
    {"GranteesOfEveryKind",
     KINDS_ROWS GR_OBJS GR_UDF GR_ROUTINES "GRANT USAGE ON SEQUENCE G TO PROCEDURE P;\nGRANT SELECT ON T TO F;\n",
     KINDS_TBL GR_OBJS GR_UDF GR_ROUTINES
     "GRANT USAGE ON SEQUENCE G TO TRIGGER T_BI;\nGRANT USAGE ON EXCEPTION E TO VIEW V;\n"
     "GRANT USAGE ON EXCEPTION E TO ROLE R;\nGRANT SELECT ON T TO FUNCTION F;\nGRANT SELECT, "
     "INSERT ON T TO PACKAGE PK;\n"
     "GRANT USAGE ON SEQUENCE G TO FUNCTION F;\nGRANT EXECUTE ON PROCEDURE P TO PACKAGE PK;\n"
     "GRANT SELECT ON T TO FUNCTION STRLEN;\n",
     GR_ROWS},
    {"ExecuteOnFunctionsAndPackages",
     KINDS_ROWS GR_OBJS GR_UDF GR_ROUTINES "GRANT EXECUTE ON FUNCTION F TO U1;\nGRANT EXECUTE ON PACKAGE PK TO U1;\n"
                                           "GRANT EXECUTE ON FUNCTION STRLEN TO U2;\n",
     KINDS_TBL GR_OBJS GR_UDF GR_ROUTINES
     "GRANT EXECUTE ON FUNCTION F TO U1 WITH GRANT OPTION;\n"
     "GRANT EXECUTE ON PACKAGE PK TO ROLE R;\nGRANT EXECUTE ON FUNCTION F TO PROCEDURE P;\n"
     "GRANT EXECUTE ON PACKAGE PK TO FUNCTION F;\nGRANT EXECUTE ON FUNCTION STRLEN TO U3;\n",
     GR_ROWS},
    {"DdlPrivileges",
     KINDS_ROWS GR_OBJS "GRANT CREATE TABLE TO U1;\nGRANT ALTER ANY TABLE TO U1;\nGRANT DROP ANY TABLE TO U1;\n"
                        "GRANT ALTER DATABASE TO U2;\nGRANT CREATE VIEW TO U3 WITH GRANT OPTION;\n"
                        "GRANT CREATE SEQUENCE TO PROCEDURE P;\n",
     KINDS_TBL GR_OBJS "GRANT CREATE TABLE TO U1;\nGRANT DROP ANY TABLE TO U1 WITH GRANT OPTION;\n"
                       "GRANT DROP DATABASE TO U2;\nGRANT CREATE VIEW TO U3;\nGRANT CREATE GENERATOR TO PROCEDURE P;\n"
                       "GRANT ALTER ANY PROCEDURE TO ROLE R;\nGRANT DROP ANY VIEW TO TRIGGER T_BI;\n"
                       "GRANT CREATE FUNCTION TO U4;\nGRANT ALTER ANY PACKAGE TO U4;\nGRANT DROP ANY EXCEPTION TO U4;\n"
                       "GRANT CREATE DOMAIN TO U4;\nGRANT ALTER ANY ROLE TO U4;\nGRANT DROP ANY CHARACTER SET TO U4;\n"
                       "GRANT CREATE COLLATION TO U4;\nGRANT ALTER ANY FILTER TO U4;\n",
     GR_ROWS},
    // Dropped objects take their grants along: a REVOKE after them would fail.
    {"DroppedObjectsTakeTheirGrants",
     KINDS_ROWS GR_OBJS GR_UDF "CREATE GENERATOR G2;\nCREATE EXCEPTION E2 'x';\nGRANT USAGE ON SEQUENCE G2 TO U1;\n"
                               "GRANT USAGE ON EXCEPTION E2 TO U1;\nGRANT EXECUTE ON FUNCTION STRLEN TO U1;\n"
                               "GRANT SELECT ON T TO FUNCTION STRLEN;\nGRANT USAGE ON SEQUENCE G TO PROCEDURE P;\n",
     KINDS_TBL "CREATE GENERATOR G;\nCREATE EXCEPTION E 'e';\nCREATE VIEW V AS SELECT ID, A FROM T;\n"
               "CREATE ROLE R;\n",
     GR_ROWS},
    {"DroppedRoutinesTakeTheirGrants",
     KINDS_ROWS GR_ROUTINES "GRANT EXECUTE ON FUNCTION F TO U1;\nGRANT EXECUTE ON PACKAGE PK TO U2 WITH GRANT OPTION;\n"
                            "GRANT SELECT ON T TO FUNCTION F;\nGRANT SELECT, UPDATE ON T TO PACKAGE PK;\n",
     KINDS_TBL, GR_ROWS},
    // A re-declared function has lost its grants: they are granted again.
    {"RedeclaredFunctionGrantedAgain",
     KINDS_ROWS GR_UDF "GRANT EXECUTE ON FUNCTION STRLEN TO U1;\nGRANT SELECT ON T TO FUNCTION STRLEN;\n",
     KINDS_TBL "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(32767) RETURNS INTEGER BY VALUE "
               "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
               "GRANT EXECUTE ON FUNCTION STRLEN TO U1;\nGRANT SELECT ON T TO FUNCTION STRLEN;\n",
     GR_ROWS},
};

class GrantsFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(GrantsFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_gnt3"); }

// The case name ends the test name, so one case can be run alone with a filter such as
// Cases/GrantsFb3.RunAndConverge/DdlPrivileges.
INSTANTIATE_TEST_SUITE_P(Cases, GrantsFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// The rows the server holds after the upgrade: every privilege letter,
// object type, grantee type and grant option as the script states them.
TEST(GrantsFb3, PrivilegesHeldAfterTheUpgrade) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // GR_ROUTINES is on both sides because the grants name F and PK, as objects and as grantees;
    // the grants themselves are what differs.
    cmpfb::TDb db(env, "cmp_gnt3_state",
                  KINDS_ROWS GR_OBJS GR_ROUTINES
                  "GRANT USAGE ON SEQUENCE G TO U1 WITH GRANT OPTION;\nGRANT CREATE TABLE TO U1;\n"
                  "GRANT ALTER ANY TABLE TO U1;\nGRANT EXECUTE ON PACKAGE PK TO U2;\n");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    // U1 keeps USAGE on G but loses its option, keeps CREATE TABLE, and trades ALTER ANY TABLE for
    // DROP ANY TABLE with the option. U2's EXECUTE on PK is absent, so it has to be revoked.
    ASSERT_TRUE(cmp.Run(db,
                        "SET SQL DIALECT 3;\n" KINDS_TBL GR_OBJS GR_ROUTINES
                        "GRANT USAGE ON SEQUENCE G TO U1;\nGRANT CREATE TABLE TO U1;\n"
                        "GRANT DROP ANY TABLE TO U1 WITH GRANT OPTION;\nGRANT EXECUTE ON FUNCTION F TO PACKAGE PK;\n"
                        "GRANT USAGE ON EXCEPTION E TO FUNCTION F;\nGRANT ALTER DATABASE TO ROLE R;\n"))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // Firebird 4 numbers the DDL classes one higher (its system privileges are 20).
    const std::string database = env.Fb4() ? "21" : "20", tables = env.Fb4() ? "22" : "21";
    // U2 is in the query but not in the expected text, which shows that its EXECUTE was revoked.
    // DDL privileges are stored against names such as SQL$TABLES, with C for CREATE, L for ALTER
    // and O for DROP; U1 must therefore have no L row. G as a privilege is USAGE, while G as a
    // relation name is the generator. The order is grantee, object, privilege, so U1's row for G
    // comes before its two for SQL$TABLES.
    EXPECT_EQ(
        db.Rows("SELECT TRIM(RDB$USER), RDB$USER_TYPE, TRIM(RDB$PRIVILEGE), RDB$GRANT_OPTION, TRIM(RDB$RELATION_NAME), "
                "RDB$OBJECT_TYPE FROM RDB$USER_PRIVILEGES WHERE RDB$USER IN ('U1', 'U2', 'F', 'PK', 'R') "
                "ORDER BY 1, 5, 3"),
        "F|15|G|0|E|7\n"
        "PK|18|X|0|F|15\n"
        "R|13|L|0|SQL$DATABASE|" +
            database +
            "\n"
            "U1|8|G|0|G|14\n"
            "U1|8|C|0|SQL$TABLES|" +
            tables +
            "\n"
            "U1|8|O|1|SQL$TABLES|" +
            tables + "\n");
}

}  // namespace

namespace {

// A grant on a function the database lacks fails on its own, naming the
// function; the grants after it still run.
TEST(GrantsFb3, GrantOnAMissingFunctionFailsAlone) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_gnt3_bad", KINDS_ROWS GR_OBJS);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    // The grant that cannot work comes before two that can, so the test also covers what happens
    // to the statements after a failure.
    ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" KINDS_TBL GR_OBJS
                            "GRANT EXECUTE ON FUNCTION NOSUCH TO U1;\nGRANT USAGE ON SEQUENCE G TO U2;\n"
                            "GRANT CREATE TABLE TO U2;\n"))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    // Exactly one failure means that both other grants ran. It is an ASSERT because the next lines
    // read Failed[0].
    ASSERT_EQ(run.Failed.size(), 1u) << run.Text();
    // rfind with position 0 matches only at the start, so this is a prefix test: an entry is the
    // statement, an arrow, then the error.
    EXPECT_EQ(run.Failed[0].rfind("GRANT EXECUTE ON FUNCTION NOSUCH TO U1 -> ", 0), 0u) << run.Failed[0];
    EXPECT_NE(run.Failed[0].find("NOSUCH does not exist"), std::string::npos) << run.Failed[0];
    // U1 is in the filter so that a privilege stored in spite of the error would show up as an
    // extra row. Sorted by privilege, U2's CREATE TABLE (C) comes before its USAGE (G) on
    // generator G.
    EXPECT_EQ(db.Rows("SELECT TRIM(RDB$USER), TRIM(RDB$PRIVILEGE), TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES "
                      "WHERE RDB$USER IN ('U1', 'U2') ORDER BY 2"),
              "U2|C|SQL$TABLES\nU2|G|G\n");
}

}  // namespace
