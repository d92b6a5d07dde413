// Indices upgraded on the real server: created, dropped, re-created on a
// change, switched active or inactive, and dropped and created again around
// a change of their column.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// Upgrades indices of the table T and checks them by a second comparison, and for one index also
// by the system table. In the first case each index differs in one property: IX_DESC in direction,
// IX_COLS in column order, IX_EXPR in its expression, IX_UNQ in uniqueness, IX_INACT and IX_ACT in
// their active state. The last two cases keep the index text and change the column N below it.
// Narrowing N from 20 to 10 characters keeps the rows, because the longest value has four.
const KindCase kCases[] = {
    {"IndicesCreatedChangedDropped",
     KINDS_ROWS "CREATE INDEX IX_GONE ON T (N);\nCREATE INDEX IX_DESC ON T (A);\nCREATE INDEX IX_INACT ON T (N);\n"
                "CREATE INDEX IX_COLS ON T (A, ID);\nCREATE INDEX IX_EXPR ON T COMPUTED BY (UPPER(N));\n"
                "CREATE INDEX IX_UNQ ON T (ID);\nCREATE INDEX IX_ACT ON T (ID, A);\nALTER INDEX IX_ACT INACTIVE;",
     KINDS_TBL "CREATE DESC INDEX IX_DESC ON T (A);\nCREATE INDEX IX_INACT ON T (N);\nALTER INDEX IX_INACT INACTIVE;\n"
               "CREATE INDEX IX_COLS ON T (ID, A);\nCREATE INDEX IX_EXPR ON T COMPUTED BY (LOWER(N));\n"
               "CREATE UNIQUE INDEX IX_UNQ ON T (ID);\nCREATE INDEX IX_ACT ON T (ID, A);\n"
               "CREATE INDEX IX_NEW ON T (A);\nCOMMENT ON INDEX IX_NEW IS 'nova';\n"
               "CREATE DESC INDEX IX_NEW_OFF ON T (N);\nALTER INDEX IX_NEW_OFF INACTIVE;",
     "SELECT ID, A, N FROM T ORDER BY ID"},
    {"ChangedAndInactiveIndex", KINDS_ROWS "CREATE INDEX IX_A ON T (A);",
     KINDS_TBL "CREATE DESC INDEX IX_A ON T (A);\nALTER INDEX IX_A INACTIVE;", "SELECT ID, A, N FROM T ORDER BY ID"},
    {"ColumnNarrowedUnderAnIndex", KINDS_ROWS "CREATE INDEX IX_N ON T (N);\nCOMMENT ON INDEX IX_N IS 'por nome';",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(10));\nCREATE INDEX IX_N ON T (N);\n"
     "COMMENT ON INDEX IX_N IS 'por nome';",
     "SELECT ID, A, N FROM T ORDER BY ID"},
    {"ColumnWidenedUnderAnIndex", KINDS_ROWS "CREATE DESC INDEX IX_N ON T (N);",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(40));\nCREATE DESC INDEX IX_N ON T (N);",
     "SELECT ID, A, N FROM T ORDER BY ID"},
};

class IndicesFb3 : public ::testing::TestWithParam<KindCase> {};

// The kept rows are checked too, which matters most where the column under the index changes type.
TEST_P(IndicesFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_idx"); }

INSTANTIATE_TEST_SUITE_P(Cases, IndicesFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// A changed index that is inactive in the script is descending and inactive
// on the server afterwards.
TEST(IndicesFb3, ServerStateAfterTheUpgrade) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // IX_A starts ascending and active, so direction and state both have to change in one run.
    cmpfb::TDb db(env, "cmp_idx_state", KINDS_ROWS "CREATE INDEX IX_A ON T (A);");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(
        cmp.Run(db, "SET SQL DIALECT 3;\n" KINDS_TBL "CREATE DESC INDEX IX_A ON T (A);\nALTER INDEX IX_A INACTIVE;"))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // The first 1 is the descending order, the second the inactive state. Reading RDB$INDICES
    // finds an error that the comparer would make in both of its runs, such as ignoring the state.
    // A lost index would give no row and fail as well.
    EXPECT_EQ(db.Rows("SELECT RDB$INDEX_TYPE, RDB$INDEX_INACTIVE FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_A'"),
              "1|1\n");
}

}  // namespace
