// Procedures upgraded on the real server: created as stubs and given their
// bodies, changed with their callers emptied first, dropped, calling each
// other, with new parameter lists, and the views that select from them.
#include <algorithm>
#include <cstdio>

#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// Upgrades stored procedures whose callers are other procedures, views or a trigger. The macros
// write a procedure and callers that pass it a given argument list, so the old and the new side
// can differ in just a body, a parameter or a type. The table of cases goes through
// RunAndConverge, while the plain tests also run the procedures, the views and the trigger and
// compare their results. What makes the order of statements hard is that the server ties a
// procedure to its dependents.
#define TERM "SET TERM ^ ;\n"
#define TERM_END "SET TERM ; ^\n"
#define ROWS_T "SELECT ID, A, N FROM T ORDER BY ID"
// The body has to end with its own semicolon, because SUSPEND follows it directly. SUSPEND returns
// the row, without which the SELECT in Q_CALLS would find nothing.
#define P_SUM(body) "CREATE PROCEDURE P (X INTEGER) RETURNS (Y BIGINT) AS BEGIN " body " SUSPEND; END^\n"
// Q depends on P and on its number of arguments, so when P gains a parameter the new script has to
// pass a longer list here.
#define Q_CALLS(args) \
    "CREATE PROCEDURE Q RETURNS (R BIGINT) AS BEGIN SELECT Y FROM P(" args ") INTO :R; SUSPEND; END^\n"
// A second caller of another kind: it has a parameter of its own, returns nothing and also updates
// T.
#define E_CALLS(args)                                                                 \
    "CREATE PROCEDURE E (K INTEGER) AS DECLARE R BIGINT; BEGIN SELECT Y FROM P(" args \
    ") INTO :R; "                                                                     \
    "UPDATE T SET A = A WHERE ID = :K; END^\n"
// PA and PB call each other, so neither can be created first with its real body. Both start as
// stubs with their final parameters and get their bodies by ALTER. Each call adds 1 and passes N -
// 1 to the other until N is 0, so the result equals a positive argument.
#define PA_PB(type)                                                                      \
    "CREATE PROCEDURE PA (N " type                                                       \
    ") RETURNS (S BIGINT) AS BEGIN SUSPEND; END^\n"                                      \
    "CREATE PROCEDURE PB (N " type                                                       \
    ") RETURNS (S BIGINT) AS BEGIN SUSPEND; END^\n"                                      \
    "ALTER PROCEDURE PA (N " type                                                        \
    ") RETURNS (S BIGINT) AS BEGIN S = 0; IF (N > 0) THEN SELECT S + 1 FROM PB(:N - 1) " \
    "INTO :S; SUSPEND; END^\n"                                                           \
    "ALTER PROCEDURE PB (N " type                                                        \
    ") RETURNS (S BIGINT) AS BEGIN S = 0; IF (N > 0) THEN SELECT S + 1 FROM PA(:N - 1) " \
    "INTO :S; SUSPEND; END^\n"

const KindCase kCases[] = {
    {"NewProceduresWithDescriptions", KINDS_ROWS,
     KINDS_TBL TERM P_SUM("SELECT SUM(A) + :X FROM T INTO :Y;") Q_CALLS("1") PA_PB("INTEGER") TERM_END
     "COMMENT ON PROCEDURE P IS 'soma';\nCOMMENT ON PARAMETER P.X IS 'parcela';\n"
     "COMMENT ON PARAMETER P.Y IS 'it''s';\n",
     ROWS_T},
    {"BodyChangedWithCallers",
     KINDS_ROWS TERM P_SUM("SELECT SUM(A) FROM T INTO :Y;") Q_CALLS("1") E_CALLS("2") TERM_END,
     KINDS_TBL TERM P_SUM("SELECT SUM(A) + :X FROM T INTO :Y;") Q_CALLS("1") E_CALLS("2") TERM_END, ROWS_T},
    {"ParameterAddedWhileCalled",
     KINDS_ROWS TERM P_SUM("SELECT SUM(A) + :X FROM T INTO :Y;") Q_CALLS("1") E_CALLS("2") TERM_END
     "COMMENT ON PARAMETER P.X IS 'x';\n",
     KINDS_TBL TERM
     "CREATE PROCEDURE P (X INTEGER, Z INTEGER) RETURNS (Y BIGINT) AS BEGIN SELECT SUM(A) + :X * :Z FROM T INTO :Y; "
     "SUSPEND; END^\n" Q_CALLS("1, 100") E_CALLS("2, 3") TERM_END "COMMENT ON PARAMETER P.X IS 'x';\n"
                                                                  "COMMENT ON PARAMETER P.Z IS 'z';\n",
     ROWS_T},
    {"OutputTypeChangedWhileCalled",
     KINDS_ROWS TERM "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END^\n" Q_CALLS("1")
         TERM_END,
     KINDS_TBL TERM "CREATE PROCEDURE P (X INTEGER) RETURNS (Y BIGINT) AS BEGIN Y = X; SUSPEND; END^\n" Q_CALLS("1")
         TERM_END,
     ROWS_T},
    {"DroppedProcedures",
     KINDS_ROWS TERM
     "CREATE PROCEDURE OLD_P RETURNS (C INTEGER) AS BEGIN SELECT COUNT(*) FROM T INTO :C; SUSPEND; END^\n"
     "CREATE PROCEDURE OLD_Q AS DECLARE C INTEGER; BEGIN SELECT C FROM OLD_P INTO :C; END^\n"
     "CREATE PROCEDURE OLD_STUB AS BEGIN EXIT; END^\n"
     "CREATE PROCEDURE KEEP RETURNS (C INTEGER) AS BEGIN C = 1; SUSPEND; END^\n" TERM_END,
     KINDS_TBL TERM "CREATE PROCEDURE KEEP RETURNS (C INTEGER) AS BEGIN C = 1; SUSPEND; END^\n" TERM_END, ROWS_T},
    {"MutuallyCallingChangeTheirParameters", KINDS_ROWS TERM PA_PB("INTEGER") TERM_END,
     KINDS_TBL TERM PA_PB("BIGINT") TERM_END, ROWS_T},
    {"ColumnWidenedUnderAProcedure", KINDS_ROWS TERM P_SUM("SELECT SUM(A) FROM T INTO :Y;") TERM_END,
     "CREATE TABLE T (ID INTEGER NOT NULL, A BIGINT, N VARCHAR(20));\n" TERM P_SUM("SELECT SUM(A) FROM T INTO :Y;")
         TERM_END,
     ROWS_T},
};

class ProceduresFb3 : public ::testing::TestWithParam<KindCase> {};

// A procedure left as a stub would show up in the second comparison, since its body would differ
// from the script.
TEST_P(ProceduresFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_prc"); }

INSTANTIATE_TEST_SUITE_P(Cases, ProceduresFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// After the upgrade the procedures run with their new bodies and parameter
// lists, the callers included, and the descriptions are in place.
TEST(ProceduresFb3, BodiesRunAfterTheUpgrade) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // The old P has one parameter and ignores it, so Q would return 40 here, the sum of A.
    cmpfb::TDb db(env, "cmp_prc_state",
                  KINDS_ROWS TERM P_SUM("SELECT SUM(A) FROM T INTO :Y;") Q_CALLS("1") PA_PB("INTEGER") TERM_END);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db,
                        "SET SQL DIALECT 3;\n" KINDS_TBL TERM
                        "CREATE PROCEDURE P (X INTEGER, Z INTEGER) RETURNS (Y BIGINT) AS BEGIN SELECT SUM(A) + :X * "
                        ":Z FROM T INTO :Y; SUSPEND; END^\n" Q_CALLS("1, 100") PA_PB("BIGINT") TERM_END
                        "COMMENT ON PARAMETER P.Z IS 'fator';\n"))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // Q passes 1 and 100, so P gives 40 + 1 * 100 = 140. This needs both the new body of P and the
    // new call in Q.
    EXPECT_EQ(db.Scalar("SELECT R FROM Q"), "140");
    // PA(5) calls PB(4), and so on down to 0, adding 1 on each way back. An emptied PA or PB would
    // break the chain.
    EXPECT_EQ(db.Scalar("SELECT S FROM PA(5)"), "5");
    // Z exists only after the upgrade, so its description can come only from the script.
    EXPECT_EQ(db.Scalar("SELECT TRIM(RDB$DESCRIPTION) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'P' "
                        "AND RDB$PARAMETER_NAME = 'Z'"),
              "fator");
}

// Firebird 3 refuses to drop an output a view reads, and a view over a
// changed output is stale: the view is dropped before and created again by
// the view phases.
TEST(ProceduresFb3, ViewSelectingFromChangedOutputs) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // The view V reads Y of P and not W. The new script removes W and widens Y, so the text of V
    // is the same on both sides and still V is affected.
    const std::string older = KINDS_ROWS TERM
        "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER, W INTEGER) AS BEGIN FOR SELECT A, ID FROM T WHERE ID >= "
        ":X INTO :Y, :W DO SUSPEND; END^\n" TERM_END "CREATE VIEW V (Y) AS SELECT Y FROM P(2);\n";
    const std::string newer =
        "SET SQL DIALECT 3;\n" KINDS_TBL TERM
        "CREATE PROCEDURE P (X INTEGER) RETURNS (Y BIGINT) AS BEGIN FOR SELECT A FROM T WHERE ID >= :X INTO :Y DO "
        "SUSPEND; END^\n" TERM_END
        "CREATE VIEW V (Y) AS SELECT Y FROM P(2);\n"
        "CREATE VIEW V_NEW (Y) AS SELECT Y FROM P(1);\n";
    cmpfb::TDb db(env, "cmp_prc_view", older);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, newer)) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    // P(2) starts at ID 2 and yields 20 and 10, while P(1) yields all three values. The queries
    // sort by Y because P gives no order.
    EXPECT_EQ(db.Rows("SELECT Y FROM V ORDER BY Y"), "10\n20\n");
    EXPECT_EQ(db.Rows("SELECT Y FROM V_NEW ORDER BY Y"), "10\n10\n20\n");
    // Finds a view that was dropped for the change and not created again.
    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, newer)) << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

// A trigger that calls a procedure whose parameters change is emptied before
// the change; the trigger phases give it its body again.
TEST(ProceduresFb3, TriggerCallingAChangedProcedure) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // Holds a single %s for the arguments of P, so a literal percent sign added here would have to
    // be doubled.
    const char* trigger =
        "CREATE TRIGGER TG FOR T ACTIVE BEFORE UPDATE POSITION 0 AS DECLARE R BIGINT; BEGIN SELECT Y FROM P(%s) "
        "INTO :R; NEW.N = R; END^\n";
    // The finished text must fit in 512 bytes with its end mark, because snprintf cuts off what is
    // longer. The present text is far below that.
    auto withTrigger = [&](const char* args) {
        char buf[512];
        std::snprintf(buf, sizeof buf, trigger, args);
        return std::string(buf);
    };
    // The old trigger passes one argument and the new one two, so the trigger text and P change
    // together.
    cmpfb::TDb db(env, "cmp_prc_trg", KINDS_ROWS TERM P_SUM("Y = :X;") + withTrigger("NEW.A") + TERM_END);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string newer = "SET SQL DIALECT 3;\n" KINDS_TBL TERM
                              "CREATE PROCEDURE P (X INTEGER, Z INTEGER) RETURNS (Y BIGINT) AS BEGIN Y = :X + :Z; "
                              "SUSPEND; END^\n" +
                              withTrigger("NEW.A, 1000") + TERM_END;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, newer)) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    // Calls P directly first, 1 + 2 = 3, so a failure in the trigger can be told apart from one in
    // P.
    EXPECT_EQ(db.Scalar("SELECT Y FROM P(1, 2)"), "3");
    // Setting A to itself changes no value of A but still fires the BEFORE UPDATE trigger.
    db.Conn->Exec("UPDATE T SET A = A WHERE ID = 1");
    // Row 1 has A = 10, so the trigger stores 10 + 1000 in N. Had it stayed emptied, N would still
    // be 'um'.
    EXPECT_EQ(db.Scalar("SELECT N FROM T WHERE ID = 1"), "1010");
    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, newer)) << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

}  // namespace
