// Packages upgraded on the real server: created (header, then body),
// a body changed in place, a header that gains a procedure, a routine whose
// signature changes while a view and a procedure use it, dropped; the users
// run afterwards. A body that disagrees with its header fails alone.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// Upgrades packages together with the procedure and the view that use them. The macros assemble a
// header, a body and the users into scripts. RunAndConverge checks that the upgrade leaves nothing
// to change, and PackageUsersRun then calls the users to see that they reach the new routines. A
// last test gives the server bodies it must refuse and checks that the rest of the upgrade goes
// through. Routine bodies hold semicolons, so they must stand between TERM and TERM_END.
#define TERM "SET TERM ^ ;\n"
#define TERM_END "SET TERM ; ^\n"
#define ROWS_T "SELECT ID, A, N FROM T ORDER BY ID"
// The argument is pasted between string literals, so it has to be a literal itself and start with
// a blank, as NEWP does.
#define HEAD(extra)                                                                                  \
    "CREATE PACKAGE PK AS BEGIN PROCEDURE GETN (I INTEGER) RETURNS (N VARCHAR(20)); FUNCTION TWICE " \
    "(X INTEGER) RETURNS INTEGER;" extra " END^\n"
// FACTOR is in the body but not in the header, so it is private to the package. TWICE multiplies
// by FACTOR, not by a fixed two: with k as "3", TWICE(2) gives 6. Changing k therefore changes the
// body and leaves the header as it was.
#define BODY(k, extra)                                                                                           \
    "CREATE PACKAGE BODY PK AS BEGIN PROCEDURE GETN (I INTEGER) RETURNS (N VARCHAR(20)) AS BEGIN SELECT N FROM " \
    "T WHERE ID = :I INTO :N; SUSPEND; END FUNCTION FACTOR RETURNS INTEGER AS BEGIN RETURN " k                   \
    "; END FUNCTION TWICE (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * FACTOR(); END" extra " END^\n"
#define NEWP " PROCEDURE CNT RETURNS (C INTEGER);"
// Must declare CNT just as NEWP does, or the server would refuse the body.
#define NEWP_BODY " PROCEDURE CNT RETURNS (C INTEGER) AS BEGIN SELECT COUNT(*) FROM T INTO :C; SUSPEND; END"
// USE_PK calls both routines from PSQL, and V_PK reads them from a view, so the package has both
// kinds of dependents. The join condition 1 = 1 is enough because T.ID already goes to GETN as its
// argument. TERM_END stands before the view, so text added after USERS ends its statements with a
// semicolon.
#define USERS                                                                                            \
    "CREATE PROCEDURE USE_PK (I INTEGER) RETURNS (R INTEGER, N VARCHAR(20)) AS BEGIN R = PK.TWICE(:I); " \
    "EXECUTE PROCEDURE PK.GETN(:I) RETURNING_VALUES :N; SUSPEND; END^\n" TERM_END                        \
    "CREATE VIEW V_PK (ID, N, D) AS SELECT T.ID, G.N, PK.TWICE(T.A) FROM T JOIN PK.GETN(T.ID) G ON 1 = 1;\n"
#define PKG(k) TERM HEAD("") BODY(k, "") USERS

// SignatureChangedWhileUsed widens N and the result of TWICE while the text of the users stays the
// same, so the users have to survive a change that their own text does not show.
// CalledProcedureChanged turns this round: SP changes its output type and the package PS stays as
// it was. Its kept query calls PS.TOTAL, which must give 10 + 20 + 10 = 40 before and after.
const KindCase kCases[] = {
    {"Created", KINDS_ROWS, KINDS_TBL PKG("2") "COMMENT ON PACKAGE PK IS 'pacote';\n", ROWS_T},
    {"BodyChanged", KINDS_ROWS PKG("2"), KINDS_TBL PKG("3"), ROWS_T},
    {"HeaderGainsAProcedure", KINDS_ROWS PKG("2"),
     KINDS_TBL TERM HEAD(NEWP) BODY("2", NEWP_BODY) USERS "CREATE VIEW V_CNT AS SELECT C FROM PK.CNT;\n", ROWS_T},
    {"SignatureChangedWhileUsed", KINDS_ROWS PKG("2"),
     KINDS_TBL TERM
     "CREATE PACKAGE PK AS BEGIN PROCEDURE GETN (I INTEGER) RETURNS (N VARCHAR(30)); FUNCTION TWICE (X INTEGER) "
     "RETURNS BIGINT; END^\n"
     "CREATE PACKAGE BODY PK AS BEGIN PROCEDURE GETN (I INTEGER) RETURNS (N VARCHAR(30)) AS BEGIN SELECT N || '!' "
     "FROM T WHERE ID = :I INTO :N; SUSPEND; END FUNCTION TWICE (X INTEGER) RETURNS BIGINT AS BEGIN RETURN X * 2; "
     "END END^\n" USERS,
     ROWS_T},
    {"Dropped", KINDS_ROWS PKG("2") "COMMENT ON PACKAGE PK IS 'pacote';\n",
     KINDS_TBL TERM "CREATE PROCEDURE USE_PK (I INTEGER) RETURNS (R INTEGER, N VARCHAR(20)) AS BEGIN R = :I; "
                    "SUSPEND; END^\n" TERM_END,
     ROWS_T},
    {"CalledProcedureChanged",
     KINDS_ROWS TERM "CREATE PROCEDURE SP RETURNS (S INTEGER) AS BEGIN SELECT SUM(A) FROM T INTO :S; SUSPEND; END^\n"
                     "CREATE PACKAGE PS AS BEGIN FUNCTION TOTAL RETURNS BIGINT; END^\n"
                     "CREATE PACKAGE BODY PS AS BEGIN FUNCTION TOTAL RETURNS BIGINT AS DECLARE X BIGINT; BEGIN "
                     "SELECT S FROM SP INTO :X; RETURN X; END END^\n" TERM_END,
     KINDS_TBL TERM "CREATE PROCEDURE SP RETURNS (S BIGINT) AS BEGIN SELECT SUM(A) FROM T INTO :S; SUSPEND; END^\n"
                    "CREATE PACKAGE PS AS BEGIN FUNCTION TOTAL RETURNS BIGINT; END^\n"
                    "CREATE PACKAGE BODY PS AS BEGIN FUNCTION TOTAL RETURNS BIGINT AS DECLARE X BIGINT; BEGIN "
                    "SELECT S FROM SP INTO :X; RETURN X; END END^\n" TERM_END,
     "SELECT PS.TOTAL() FROM RDB$DATABASE"},
    {"DescriptionChanged", KINDS_ROWS PKG("2") "COMMENT ON PACKAGE PK IS 'a';\n",
     KINDS_TBL PKG("2") "COMMENT ON PACKAGE PK IS 'b';\n", ROWS_T},
};

class PackagesFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(PackagesFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_pkg"); }

INSTANTIATE_TEST_SUITE_P(Cases, PackagesFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// The users of a package run after each upgrade, with the new routines.
struct StateCase {
    const char* name;
    const char* database;
    const char* script;
    // Runs after the upgrade only, so unlike keptRows of KindCase it may name objects that the old
    // database lacks.
    const char* query;
    // Columns are parted by a bar and each row ends in a newline, the format of db.Rows.
    const char* rows;
};

// GoogleTest finds this by the type of its argument and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class PackageUsersRun : public ::testing::TestWithParam<StateCase> {};

TEST_P(PackageUsersRun, AfterTheUpgrade) {
    const StateCase& k = GetParam();
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_pkg_run", k.database);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // k.script is a pointer known only at run time, so the dialect line is joined with std::string
    // and not by placing literals side by side.
    const std::string script = std::string("SET SQL DIALECT 3;\n") + k.script;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    EXPECT_EQ(db.Rows(k.query), k.rows);
}

// With factor 2 the A values 10, 20, 10 become 20, 40, 20. Factor 3 gives USE_PK(2) the result 6,
// and factor 5 gives 50 for row 1, next to a count of 3. The changed signature yields 20 *
// 2000000000 = 40000000000, which does not fit an INTEGER and so proves that the view reads the
// BIGINT result.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageUsersRun,
    ::testing::Values(
        StateCase{"Created", KINDS_ROWS, KINDS_TBL PKG("2"), "SELECT ID, N, D FROM V_PK ORDER BY ID",
                  "1|um|20\n2|dois|40\n3|tres|20\n"},
        StateCase{"BodyChanged", KINDS_ROWS PKG("2"), KINDS_TBL PKG("3"), "SELECT R, N FROM USE_PK(2)", "6|dois\n"},
        StateCase{"HeaderGainsAProcedure", KINDS_ROWS PKG("2"),
                  KINDS_TBL TERM HEAD(NEWP) BODY("5", NEWP_BODY) USERS "CREATE VIEW V_CNT AS SELECT C FROM PK.CNT;\n",
                  "SELECT V.D, C.C FROM V_PK V CROSS JOIN V_CNT C WHERE V.ID = 1", "50|3\n"},
        StateCase{"SignatureChangedWhileUsed", KINDS_ROWS PKG("2"),
                  KINDS_TBL TERM
                  "CREATE PACKAGE PK AS BEGIN PROCEDURE GETN (I INTEGER) RETURNS (N VARCHAR(30)); FUNCTION TWICE (X "
                  "INTEGER) RETURNS BIGINT; END^\n"
                  "CREATE PACKAGE BODY PK AS BEGIN PROCEDURE GETN (I INTEGER) RETURNS (N VARCHAR(30)) AS BEGIN "
                  "SELECT N || '!' FROM T WHERE ID = :I INTO :N; SUSPEND; END FUNCTION TWICE (X INTEGER) RETURNS "
                  "BIGINT AS BEGIN RETURN X * 2000000000; END END^\n" USERS,
                  "SELECT ID, N, D FROM V_PK WHERE ID = 2", "2|dois!|40000000000\n"},
        StateCase{"Dropped", KINDS_ROWS PKG("2"),
                  KINDS_TBL TERM "CREATE PROCEDURE USE_PK (I INTEGER) RETURNS (R INTEGER, N VARCHAR(20)) AS BEGIN R "
                                 "= :I; SUSPEND; END^\n" TERM_END,
                  "SELECT COUNT(*) FROM RDB$PACKAGES WHERE RDB$SYSTEM_FLAG = 0", "0\n"}),
    [](const ::testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

// A body that disagrees with its header: the server refuses it, the failure
// names the package, and every other statement of the upgrade succeeds.
TEST(PackagesFb3, BodyDisagreeingWithItsHeaderFailsAlone) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_pkg_bad", KINDS_ROWS);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // BAD declares A1 with INTEGER but its body uses BIGINT and has no A2; MISSING declares M1 and
    // its body holds only M2. NEW_T and AFTER_ALL are correct and must be created in spite of
    // both.
    const std::string script =
        "SET SQL DIALECT 3;\n" KINDS_TBL "CREATE TABLE NEW_T (ID INTEGER);\n" TERM
        "CREATE PACKAGE BAD AS BEGIN PROCEDURE A1 (I INTEGER); PROCEDURE A2; END^\n"
        "CREATE PACKAGE BODY BAD AS BEGIN PROCEDURE A1 (I BIGINT) AS BEGIN END END^\n"
        "CREATE PACKAGE MISSING AS BEGIN PROCEDURE M1; END^\n"
        "CREATE PACKAGE BODY MISSING AS BEGIN PROCEDURE M2 AS BEGIN END END^\n"
        "CREATE PROCEDURE AFTER_ALL RETURNS (C INTEGER) AS BEGIN C = 1; SUSPEND; END^\n" TERM_END;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    // One failure for each body and none for the headers.
    ASSERT_EQ(run.Failed.size(), 2u) << run.Text();
    EXPECT_NE(run.Failed[0].find("CREATE PACKAGE BODY BAD"), std::string::npos) << run.Failed[0];
    EXPECT_NE(run.Failed[0].find("signature mismatch"), std::string::npos) << run.Failed[0];
    EXPECT_NE(run.Failed[1].find("CREATE PACKAGE BODY MISSING"), std::string::npos) << run.Failed[1];
    // NEW_T is empty, so 0 shows that the table exists and can be read.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEW_T"), "0");
    EXPECT_EQ(db.Scalar("SELECT C FROM AFTER_ALL"), "1");
    // Both headers stay in the database although their bodies were refused.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$PACKAGES WHERE RDB$SYSTEM_FLAG = 0"), "2");
    // The next comparison tries the bodies again, and only them.
    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, script)) << again.ReadError;
    // Besides the bodies, only comment lines and the bare separator may appear. Another statement
    // here would mean that some other part of the first run did not take effect.
    for (const std::string& s : again.Changes())
        EXPECT_TRUE(s.rfind("/*", 0) == 0 || s == "--" || s.rfind("CREATE PACKAGE BODY ", 0) == 0) << s;
}

}  // namespace
