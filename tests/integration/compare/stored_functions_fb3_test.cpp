// Firebird 3 functions upgraded on the real server: created as stubs before
// the views, procedures, triggers, checks and computed columns that call
// them, bodies changed in place, signatures changed with their users cleared
// first, dropped, and calling each other.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// The bodies hold semicolons, so the terminator becomes ^ before them; what stands between TERM
// and TERM_END must end in ^.
#define TERM "SET TERM ^ ;\n"
#define TERM_END "SET TERM ; ^\n"
#define ROWS_T "SELECT ID, A, N FROM T ORDER BY ID"
// K has a default, so callers write F(A) with one argument: with the body RETURN X * K, A = 10
// gives 20. The text ends in ^, so it has to stand after TERM.
#define F_DOUBLE(body) "CREATE FUNCTION F (X INTEGER, K INTEGER = 2) RETURNS INTEGER AS BEGIN " body " END^\n"
// Every kind of caller of F.
#define USERS_OF_F                                                                                       \
    "CREATE VIEW V (ID, D) AS SELECT ID, F(A) FROM T;\n" TERM                                            \
    "CREATE PROCEDURE P RETURNS (S BIGINT) AS BEGIN SELECT SUM(F(A)) FROM T INTO :S; SUSPEND; END^\n"    \
    "CREATE TRIGGER TG FOR T ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.N = F(NEW.A); END^\n" TERM_END \
    "ALTER TABLE T ADD CONSTRAINT CK_T CHECK (F(A) < 1000);\n"
// F has to be created earlier in the script, since C calls it. C stands last, which matches the
// databases where it is added by ALTER TABLE.
#define T_COMPUTED "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20), C COMPUTED BY (F(A)));\n"
// Each body names the other function, so both are first created returning NULL and then altered to
// the real bodies. The two arguments are the results at N = 0: with TRUE and FALSE, IS_EVEN(2)
// goes to IS_ODD(1), then to IS_EVEN(0), and returns TRUE.
#define MUTUAL(even, odd)                                                                      \
    "CREATE FUNCTION IS_EVEN (N INTEGER) RETURNS BOOLEAN AS BEGIN RETURN NULL; END^\n"         \
    "CREATE FUNCTION IS_ODD (N INTEGER) RETURNS BOOLEAN AS BEGIN RETURN NULL; END^\n"          \
    "ALTER FUNCTION IS_EVEN (N INTEGER) RETURNS BOOLEAN AS BEGIN IF (N = 0) THEN RETURN " even \
    "; RETURN IS_ODD(N - 1); END^\n"                                                           \
    "ALTER FUNCTION IS_ODD (N INTEGER) RETURNS BOOLEAN AS BEGIN IF (N = 0) THEN RETURN " odd   \
    "; RETURN IS_EVEN(N "                                                                      \
    "- 1); END^\n"

// An entry holds a name, the script of the starting database, the wanted script and a query on T's
// rows. Where the return type becomes BIGINT, 10 * 2 * 1000000000 is 20000000000, beyond INTEGER,
// and the wanted script leaves out CK_T because F(A) < 1000 would no longer hold. The added
// parameter J defaults to 0, so F(A) stays valid and keeps its value. In the drop case the view, P
// and G stop calling F, while TG, CK_T and C go away. The conditions 1 = 1 and 1 = 0 change the
// bodies' text but not their results.
const KindCase kCases[] = {
    {"CreatedWithEveryKindOfCaller", KINDS_ROWS,
     TERM F_DOUBLE("RETURN X * K;") MUTUAL("TRUE", "FALSE") TERM_END T_COMPUTED USERS_OF_F
     "COMMENT ON FUNCTION F IS 'dobro';\nCOMMENT ON PARAMETER F.K IS 'fator';\n",
     ROWS_T},
    {"BodyChangedUnderItsCallers",
     KINDS_ROWS TERM F_DOUBLE("RETURN X * K;") TERM_END "ALTER TABLE T ADD C COMPUTED BY (F(A));\n" USERS_OF_F,
     TERM F_DOUBLE("RETURN X * K + 1;") TERM_END T_COMPUTED USERS_OF_F, ROWS_T},
    {"ReturnTypeChangedUnderItsCallers",
     KINDS_ROWS TERM F_DOUBLE("RETURN X * K;") TERM_END USERS_OF_F "ALTER TABLE T ADD C COMPUTED BY (F(A));\n",
     TERM
     "CREATE FUNCTION F (X INTEGER, K INTEGER = 2) RETURNS BIGINT AS BEGIN RETURN X * K * 1000000000; END^\n" TERM_END
         T_COMPUTED "CREATE VIEW V (ID, D) AS SELECT ID, F(A) FROM T;\n" TERM
     "CREATE PROCEDURE P RETURNS (S BIGINT) AS BEGIN SELECT SUM(F(A)) FROM T INTO :S; SUSPEND; END^\n"
     "CREATE TRIGGER TG FOR T ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.N = F(NEW.A); END^\n" TERM_END,
     ROWS_T},
    {"ParameterAddedWhileCalled", KINDS_ROWS TERM F_DOUBLE("RETURN X * K;") TERM_END USERS_OF_F,
     KINDS_TBL TERM "CREATE FUNCTION F (X INTEGER, K INTEGER = 2, J INTEGER = 0) RETURNS INTEGER AS BEGIN RETURN X * K "
                    "+ J; END^\n" TERM_END USERS_OF_F,
     ROWS_T},
    {"DroppedWithItsCallersChangedAway",
     KINDS_ROWS TERM F_DOUBLE(
         "RETURN X * K;") "CREATE FUNCTION G (X INTEGER) RETURNS INTEGER AS BEGIN RETURN F(X) + 1; END^\n" TERM_END
                          "ALTER TABLE T ADD C COMPUTED BY (F(A));\n" USERS_OF_F,
     KINDS_TBL "CREATE VIEW V (ID, D) AS SELECT ID, A * 2 FROM T;\n" TERM
               "CREATE PROCEDURE P RETURNS (S BIGINT) AS BEGIN SELECT SUM(A) FROM T INTO :S; SUSPEND; END^\n"
               "CREATE FUNCTION G (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END^\n" TERM_END,
     ROWS_T},
    {"MutualRecursionBothChanged", KINDS_ROWS TERM MUTUAL("TRUE", "FALSE") TERM_END,
     KINDS_TBL TERM MUTUAL("1 = 1", "1 = 0") TERM_END, ROWS_T},
    {"MutualRecursionSignatureChanged", KINDS_ROWS TERM MUTUAL("TRUE", "FALSE") TERM_END,
     KINDS_TBL TERM "CREATE FUNCTION IS_EVEN (N BIGINT) RETURNS BOOLEAN AS BEGIN IF (N = 0) THEN RETURN TRUE; "
                    "RETURN IS_ODD(N - 1); END^\n"
                    "CREATE FUNCTION IS_ODD (N BIGINT) RETURNS BOOLEAN AS BEGIN IF (N = 0) THEN RETURN FALSE; "
                    "RETURN IS_EVEN(N - 1); END^\n" TERM_END,
     ROWS_T},
};

// The parameterized cases are registered as Cases/StoredFunctionsFb3, so the plain tests below can
// carry the same suite name without sharing this class.
class StoredFunctionsFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(StoredFunctionsFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_sfn"); }

// googletest takes the name of each case from here; the names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StoredFunctionsFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// Upgrades db to script, every statement runs, a new comparison finds nothing.
void Upgrade(cmpfb::TDb& db, const std::string& script) {
    cmpfb::TComparison cmp;
    // A failed ASSERT leaves Upgrade alone, not the test that called it, so that test goes on to
    // its own checks.
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    // A second comparison object is used so that the list already run cannot mix with what is
    // found now.
    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, script)) << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

// Firebird 3 takes a new return type while a view uses the function and the
// view then fails when read; after the upgrade the view reads the new values.
TEST(StoredFunctionsFb3, ViewRunsAfterReturnTypeChange) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_sfn_view",
                  KINDS_ROWS TERM F_DOUBLE("RETURN X * K;") TERM_END
                  "CREATE VIEW V (ID, D) AS SELECT ID, F(A) FROM T;\n");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // The view's text is the same before and after; only F changes, from INTEGER to VARCHAR(30),
    // and with it the type of column D.
    Upgrade(db, "SET SQL DIALECT 3;\n" KINDS_TBL TERM
                "CREATE FUNCTION F (X INTEGER, K INTEGER = 2) RETURNS VARCHAR(30) AS BEGIN RETURN 'n' || (X * K); "
                "END^\n" TERM_END "CREATE VIEW V (ID, D) AS SELECT ID, F(A) FROM T;\n");
    // A holds 10, 20 and 10 here, so X * K with the default 2 gives 20, 40 and 20 behind the
    // letter n.
    EXPECT_EQ(db.Rows("SELECT D FROM V ORDER BY ID"), "n20\nn40\nn20\n");
}

// After the upgrade every caller runs the new bodies.
TEST(StoredFunctionsFb3, CallersRunTheNewBodies) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_sfn_calls", KINDS_ROWS);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // The database does not have F yet, so it has to exist before C, the view, P, TG and the check
    // that call it.
    Upgrade(db, "SET SQL DIALECT 3;\n" TERM F_DOUBLE("RETURN X * K;") MUTUAL("TRUE", "FALSE")
                    TERM_END T_COMPUTED USERS_OF_F "COMMENT ON PARAMETER F.K IS 'fator';\n");
    EXPECT_EQ(db.Rows("SELECT C FROM T ORDER BY ID"), "20\n40\n20\n");
    EXPECT_EQ(db.Scalar("SELECT S FROM P"), "80");
    // The calls alternate between the two functions while N counts down from 7 and end in
    // IS_ODD(0), which returns FALSE.
    EXPECT_EQ(db.Scalar("SELECT IS_EVEN(7) FROM RDB$DATABASE"), "False");
    // TG sets N to F(7) = 14 on this update. A stays 7 in the first row, which the last sum of
    // this test depends on.
    db.Conn->Exec("UPDATE T SET A = 7 WHERE ID = 1");
    EXPECT_EQ(db.Scalar("SELECT N FROM T WHERE ID = 1"), "14");
    EXPECT_EQ(db.Scalar("SELECT TRIM(RDB$DESCRIPTION) FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = 'F' "
                        "AND RDB$ARGUMENT_NAME = 'K'"),
              "fator");

    // The body alone changes: the view, procedure and trigger stay as they are.
    cmpfb::TComparison cmp;
    // F's body is the one difference from the script just applied.
    const std::string changed = "SET SQL DIALECT 3;\n" TERM F_DOUBLE("RETURN X * K + 1;") MUTUAL("TRUE", "FALSE")
        TERM_END T_COMPUTED USERS_OF_F "COMMENT ON PARAMETER F.K IS 'fator';\n";
    ASSERT_TRUE(cmp.Run(db, changed)) << cmp.ReadError;
    for (const std::string& s : cmp.Changes()) {
        EXPECT_EQ(s.find("VIEW"), std::string::npos) << s;
        EXPECT_EQ(s.find("PROCEDURE"), std::string::npos) << s;
        EXPECT_EQ(s.find("TRIGGER"), std::string::npos) << s;
    }
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // The rows now hold 7, 20 and 10, so P sums 15 + 41 + 21 = 77; the old body would give 74.
    EXPECT_EQ(db.Scalar("SELECT S FROM P"), "77");
}

// A body the server refuses: the failure names the function, the other
// statements run.
TEST(StoredFunctionsFb3, RefusedBodyNamesTheFunction) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_sfn_bad", KINDS_ROWS);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" KINDS_TBL TERM
                            "CREATE FUNCTION BAD (X INTEGER) RETURNS INTEGER AS BEGIN RETURN (SELECT MAX(NO_SUCH) "
                            "FROM T); END^\n"
                            "CREATE FUNCTION GOOD (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END^\n" TERM_END))
        << cmp.ReadError;
    bool named = false;
    for (int i = 0; i < cmp.List().Count(); ++i) {
        const dbc::TStatement* st = cmp.List().Statements(i);
        // rfind with position 0 tests whether the text begins with these words. The body comes in
        // an ALTER, and named stays false if the list has no such statement.
        if (st->Text().rfind("ALTER FUNCTION BAD", 0) == 0) named = st->ObjectName == "BAD";
    }
    EXPECT_TRUE(named);
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    // The count is an ASSERT because Failed[0] is read next.
    ASSERT_EQ(run.Failed.size(), 1u) << run.Text();
    EXPECT_EQ(run.Failed[0].rfind("ALTER FUNCTION BAD", 0), 0u) << run.Failed[0];
    EXPECT_EQ(db.Scalar("SELECT GOOD(1) FROM RDB$DATABASE"), "2");
}

// Firebird 3 takes a procedure's new parameter list while a function calls
// it and the function then fails when it runs: the function is emptied first
// and gets its body again.
TEST(StoredFunctionsFb3, FunctionCallingAProcedureWithNewParameters) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // G has the same text in the database and in the script, so the need to touch it can come only
    // from the change of P.
    const char* g =
        "CREATE FUNCTION G (A INTEGER) RETURNS BIGINT AS DECLARE R BIGINT; BEGIN SELECT Y FROM P(:A) INTO :R; "
        "RETURN R; END^\n";
    cmpfb::TDb db(env, "cmp_sfn_prc",
                  std::string(KINDS_ROWS TERM
                              "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END^\n") +
                      g + TERM_END);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    Upgrade(db, std::string("SET SQL DIALECT 3;\n" KINDS_TBL TERM
                            "CREATE PROCEDURE P (X INTEGER, Z INTEGER = 5) RETURNS (Y BIGINT) AS BEGIN Y = X + Z; "
                            "SUSPEND; END^\n") +
                    g + TERM_END);
    // G passes one argument, so Z takes its default: 1 + 5 = 6.
    EXPECT_EQ(db.Scalar("SELECT G(1) FROM RDB$DATABASE"), "6");
}

// An external engine's routine cannot be created here (no UDR module is
// installed): the server takes the statements' syntax and stops at loading
// the module.
TEST(StoredFunctionsFb3, EngineFormsReachTheModuleLoader) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_sfn_engine", KINDS_ROWS);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" KINDS_TBL
                            "CREATE FUNCTION X (A INTEGER, B VARCHAR(10) = 'b') RETURNS INTEGER NOT NULL DETERMINISTIC "
                            "EXTERNAL NAME 'nolib!x' ENGINE UDR AS 'it''s';\n"))
        << cmp.ReadError;
    dbc::TUdfData* x = cmp.Master.objs().FindFunction("X");
    ASSERT_NE(x, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < cmp.List().Count(); ++i)
        if (cmp.List().Statements(i)->ObjectName == "X") texts.push_back(cmp.List().Statements(i)->Text());
    // An engine function has no PSQL body to fill in later, so one statement is expected, not a
    // stub and an ALTER.
    ASSERT_EQ(texts.size(), 1u) << cmptest_join(texts);
    texts.push_back(x->Text("CREATE OR ALTER "));
    for (const std::string& sql : texts) {
        try {
            db.Conn->Exec(sql);
            // Reaching this line means the server accepted the statement, which is a failure here.
            ADD_FAILURE() << "created without a module: " << sql;
        } catch (const std::exception& e) {
            // A syntax error would carry another message, so this text shows that the statement
            // was parsed.
            EXPECT_NE(std::string(e.what()).find("UDR module not loaded"), std::string::npos) << sql << "\n"
                                                                                              << e.what();
        }
    }
}

}  // namespace
