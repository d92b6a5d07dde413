// Indices: a database DDL, a script DDL, and the exact statements the
// comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;

using Case = cmptest::KindCase;

// Put before the index DDL on both sides so that the table itself gives no difference. N is there
// for the expression and widening rows. The widening row spells out its script table, because N
// must be VARCHAR(40) there and not 20.
#define TBL "CREATE TABLE T (A INTEGER, B INTEGER, N VARCHAR(20));\n"

// A change of the active state alone needs one ALTER INDEX. A change of direction, uniqueness,
// columns or expression needs RECONNECT, DROP and CREATE; column order counts, so (A, B) against
// (B, A) is a change. A new or re-created index that is inactive in the script is created first
// and then switched off. Re-creating also loses the description, so it is written again even when
// both sides hold the same one. In the widening row the index is equal on both sides, yet it is
// dropped before the ALTER COLUMN and created after it.
const Case kCases[] = {
    {"Fb2IndexOnlyInTheDatabase",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_A ON T (A);",
     TBL,
     {"/* Drop Index... */", "RECONNECT", "DROP INDEX IX_A", "--"}},
    {"Fb2NewIndex",
     st_FireBird_2x,
     TBL,
     TBL "CREATE INDEX IX_A ON T (A, B);",
     {"/* Create index... */", "CREATE INDEX IX_A ON T(A, B)", "--"}},
    {"Fb2NewInactiveIndex",
     st_FireBird_2x,
     TBL,
     TBL "CREATE INDEX IX_A ON T (A);\nALTER INDEX IX_A INACTIVE;",
     {"/* Create index... */", "CREATE INDEX IX_A ON T(A)", "ALTER INDEX IX_A INACTIVE", "--"}},
    {"Fb2MadeInactive",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_A ON T (A);",
     TBL "CREATE INDEX IX_A ON T (A);\nALTER INDEX IX_A INACTIVE;",
     {"/* Alter index (Drop, Create)... */", "ALTER INDEX IX_A INACTIVE", "--"}},
    {"Fb2MadeActive",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_A ON T (A);\nALTER INDEX IX_A INACTIVE;",
     TBL "CREATE INDEX IX_A ON T (A);",
     {"/* Alter index (Drop, Create)... */", "ALTER INDEX IX_A ACTIVE", "--"}},
    {"Fb2MadeDescending",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_A ON T (A);",
     TBL "CREATE DESC INDEX IX_A ON T (A);",
     {"/* Alter index (Drop, Create)... */", "RECONNECT", "DROP INDEX IX_A", "CREATE DESC INDEX IX_A ON T(A)", "--"}},
    {"Fb2MadeUnique",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_A ON T (A);",
     TBL "CREATE UNIQUE INDEX IX_A ON T (A);",
     {"/* Alter index (Drop, Create)... */", "RECONNECT", "DROP INDEX IX_A", "CREATE UNIQUE INDEX IX_A ON T(A)", "--"}},
    {"Fb2ColumnsChanged",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_A ON T (A, B);",
     TBL "CREATE INDEX IX_A ON T (B, A);",
     {"/* Alter index (Drop, Create)... */", "RECONNECT", "DROP INDEX IX_A", "CREATE INDEX IX_A ON T(B, A)", "--"}},
    {"Fb2ExpressionChanged",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_N ON T COMPUTED BY (UPPER(N));",
     TBL "CREATE INDEX IX_N ON T COMPUTED BY (LOWER(N));",
     {"/* Alter index (Drop, Create)... */", "RECONNECT", "DROP INDEX IX_N",
      "CREATE INDEX IX_N ON T COMPUTED BY(LOWER(N))", "--"}},
    {"Fb2ChangedAndInactiveInTheScript",
     st_FireBird_2x,
     TBL "CREATE INDEX IX_A ON T (A);",
     TBL "CREATE DESC INDEX IX_A ON T (A);\nALTER INDEX IX_A INACTIVE;",
     {"/* Alter index (Drop, Create)... */", "RECONNECT", "DROP INDEX IX_A", "CREATE DESC INDEX IX_A ON T(A)",
      "ALTER INDEX IX_A INACTIVE", "--"}},
    {"Fb2EqualIndices",
     st_FireBird_2x,
     TBL "CREATE DESC INDEX IX_A ON T (A);",
     TBL "CREATE DESC INDEX IX_A ON T (A);",
     {}},
    {"Fb2NewIndexWithDescription",
     st_FireBird_2x,
     TBL,
     TBL "CREATE INDEX IX_A ON T (A);\nCOMMENT ON INDEX IX_A IS 'por a';",
     {"/* Create index... */", "CREATE INDEX IX_A ON T(A)",
      "UPDATE RDB$INDICES SET RDB$DESCRIPTION = \r\n'por a'\r\nWHERE RDB$INDEX_NAME = 'IX_A'", "--"}},
    {"Fb3NewIndexWithDescription",
     st_FireBird_3x,
     TBL,
     TBL "CREATE INDEX IX_A ON T (A);\nCOMMENT ON INDEX IX_A IS 'por a';",
     {"/* Create index... */", "CREATE INDEX IX_A ON T(A)", "COMMENT ON INDEX IX_A IS\r\n'por a'", "--"}},
    {"Fb3RecreatedIndexKeepsItsDescription",
     st_FireBird_3x,
     TBL "CREATE INDEX IX_A ON T (A);\nCOMMENT ON INDEX IX_A IS 'por a';",
     TBL "CREATE DESC INDEX IX_A ON T (A);\nCOMMENT ON INDEX IX_A IS 'por a';",
     {"/* Alter index (Drop, Create)... */", "RECONNECT", "DROP INDEX IX_A", "CREATE DESC INDEX IX_A ON T(A)",
      "COMMENT ON INDEX IX_A IS\r\n'por a'", "--"}},
    {"Fb3ColumnWidenedUnderAnIndex",
     st_FireBird_3x,
     TBL "CREATE INDEX IX_N ON T (N);",
     "CREATE TABLE T (A INTEGER, B INTEGER, N VARCHAR(40));\nCREATE INDEX IX_N ON T (N);",
     {"RECONNECT", "DROP INDEX IX_N", "ALTER TABLE T ALTER COLUMN N TYPE VARCHAR(40)", "/* Create index... */",
      "CREATE INDEX IX_N ON T(N)", "--"}},
};

// Empty on purpose: each case brings its own input through the parameter, and nothing is shared
// between rows.
class Indices : public ::testing::TestWithParam<Case> {};

TEST_P(Indices, Statements) { cmptest::ExpectKindCase(GetParam()); }

// Registers the rows as Compare/Indices, which keeps them apart from the plain Indices suite of
// the test below.
INSTANTIATE_TEST_SUITE_P(Compare, Indices, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

// Takes the same input as Fb3ColumnWidenedUnderAnIndex but leaves indices out of the set. The
// widening needs IX_N dropped and created again, which this set does not allow, so the column
// change has to be refused instead of generated.
TEST(Indices, WithoutIndicesInTheSetAColumnUnderAnIndexIsStillRefused) {
    cmptest::Comparison c(st_FireBird_3x);
    // Must be set before Run. It stops index statements from being generated, but the comparison
    // must still know that IX_N covers N.
    c.comparer.CompareObjects.Exclude(dbc::coIndex);
    // The run itself is expected to succeed: a refused change is reported in the output, not as a
    // failure.
    ASSERT_TRUE(c.Run(TBL "CREATE INDEX IX_N ON T (N);",
                      "CREATE TABLE T (A INTEGER, B INTEGER, N VARCHAR(40));\nCREATE INDEX IX_N ON T (N);"));
    // The note must be the whole body. An ALTER TABLE beside it, or an index statement, would fail
    // the test; the note names both the column and the index that blocks it.
    EXPECT_EQ(cmptest::Joined(c.Body()),
              cmptest::Joined({"/* not yet supported: the change of T(N) needs index IX_N dropped and re-created; the "
                               "change is not generated */"}));
}

}  // namespace
