// The column order: only the columns that do not stand where the script puts
// them are moved, each once, and the moves lead to the script's order as the
// server makes them (a moved column is taken out and put at its position).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using TOrder = std::vector<std::string>;
using TMoves = std::vector<std::pair<std::string, int>>;

// ALTER ... POSITION n as Firebird 3 makes it: out, then in at n (1-based),
// past the end at the end.
TOrder Apply(TOrder order, const TMoves& moves) {
    for (const auto& [name, pos] : moves) {
        auto it = std::find(order.begin(), order.end(), name);
        if (it == order.end()) continue;
        order.erase(it);
        order.insert(order.begin() + std::min<std::ptrdiff_t>(pos - 1, static_cast<std::ptrdiff_t>(order.size())),
                     name);
    }
    return order;
}

struct TMoveCase {
    const char* Name;
    TOrder From, To;
    TMoves Expected;
};

const TMoveCase kMoves[] = {
    {"SameOrderMovesNothing", {"A", "B", "C"}, {"A", "B", "C"}, {}},
    {"AddedLastIntoTheMiddle", {"A", "B", "C", "X"}, {"A", "X", "B", "C"}, {{"X", 2}}},
    {"AddedLastToTheFront", {"A", "B", "X"}, {"X", "A", "B"}, {{"X", 1}}},
    {"FirstToTheEnd", {"X", "A", "B", "C"}, {"A", "B", "C", "X"}, {{"X", 4}}},
    {"TwoAddedIntoTwoPlaces", {"A", "B", "C", "X", "Y"}, {"X", "A", "B", "Y", "C"}, {{"X", 1}, {"Y", 4}}},
    {"TwoAddedSideBySideMoveTheOneBetween", {"A", "B", "X", "Y"}, {"A", "X", "Y", "B"}, {{"B", 4}}},
    {"Reversed", {"A", "B", "C"}, {"C", "B", "A"}, {{"C", 1}, {"B", 2}}},
    // A column the script does not have stays where it is; one the database
    // lacks is not moved.
    {"ColumnsOfOneSideStay", {"A", "OLD", "B", "X"}, {"A", "X", "NEW", "B"}, {{"X", 2}}},
};

class PositionMoves : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(PositionMoves, AreTheFewestThatLeadToTheScriptsOrder) {
    const TMoveCase& k = GetParam();
    const TMoves moves = dbc::PositionMoves(k.From, k.To);
    EXPECT_EQ(moves, k.Expected);
    TOrder wanted, got;
    for (const std::string& n : k.To)
        if (std::find(k.From.begin(), k.From.end(), n) != k.From.end()) wanted.push_back(n);
    for (const std::string& n : Apply(k.From, moves))
        if (std::find(k.To.begin(), k.To.end(), n) != k.To.end()) got.push_back(n);
    EXPECT_EQ(got, wanted);
}

INSTANTIATE_TEST_SUITE_P(Orders, PositionMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& i) { return std::string(i.param.Name); });

// Every order of six columns reaches every other: as many moves as columns
// outside the longest run already in order.
TEST(PositionMovesAll, ReachEveryOrderOfSixColumns) {
    const TOrder from{"A", "B", "C", "D", "E", "F"};
    TOrder to = from;
    int orders = 0;
    do {
        const TMoves moves = dbc::PositionMoves(from, to);
        ASSERT_EQ(Apply(from, moves), to);
        // The longest increasing run of the target's letters.
        std::vector<int> best(to.size(), 1);
        int longest = 0;
        for (size_t i = 0; i < to.size(); ++i) {
            for (size_t j = 0; j < i; ++j)
                if (to[j] < to[i]) best[i] = std::max(best[i], best[j] + 1);
            longest = std::max(longest, best[i]);
        }
        ASSERT_EQ(static_cast<int>(moves.size()), static_cast<int>(to.size()) - longest);
        ++orders;
    } while (std::next_permutation(to.begin(), to.end()));
    EXPECT_EQ(orders, 720);
}

// The comparison: after an added column only that one is moved; a copied
// column keeps its place.
struct TCase {
    const char* Name;
    std::string Database, Script;
    std::vector<std::string> Positions;  // the POSITION statements, in order
};

const TCase kCases[] = {
    {"AColumnAddedInTheMiddleIsTheOnlyOneMoved",
     "CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER);",
     "CREATE TABLE T (A INTEGER, X INTEGER, B INTEGER, C INTEGER);",
     {"ALTER TABLE T ALTER COLUMN X POSITION 2"}},
    {"AColumnAddedLastIsNotMoved",
     "CREATE TABLE T (A INTEGER, B INTEGER);",
     "CREATE TABLE T (A INTEGER, B INTEGER, X INTEGER);",
     {}},
    {"AddedWhereADroppedOneWas",
     "CREATE TABLE T (A INTEGER, OLD INTEGER, B INTEGER);",
     "CREATE TABLE T (A INTEGER, X INTEGER, B INTEGER);",
     {"ALTER TABLE T ALTER COLUMN X POSITION 2"}},
    {"ACopiedColumnKeepsItsPlace",
     "CREATE TABLE T (A INTEGER, N VARCHAR(40), B INTEGER);",
     "CREATE TABLE T (A INTEGER, N INTEGER, B INTEGER, X INTEGER);",
     {"ALTER TABLE T ALTER COLUMN N POSITION 2", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 4",
      "ALTER TABLE T ALTER COLUMN X POSITION 4"}},
    // A drop before the last column leaves a gap in the positions that one
    // move (of the last column, to where it is) closes.
    {"AColumnDroppedBeforeOthersClosesTheGap",
     "CREATE TABLE T (A INTEGER, OLD INTEGER, B INTEGER);",
     "CREATE TABLE T (A INTEGER, B INTEGER);",
     {"ALTER TABLE T ALTER COLUMN B POSITION 2"}},
    {"TheLastColumnDroppedLeavesNoGap",
     "CREATE TABLE T (A INTEGER, B INTEGER, OLD INTEGER);",
     "CREATE TABLE T (A INTEGER, B INTEGER);",
     {}},
    {"TwoSwappedColumnsTakeOneMove",
     "CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER);",
     "CREATE TABLE T (A INTEGER, C INTEGER, B INTEGER);",
     {"ALTER TABLE T ALTER COLUMN C POSITION 2"}},
};

class ColumnOrder : public ::testing::TestWithParam<TCase> {};

TEST_P(ColumnOrder, MovesOnlyWhatStandsElsewhere) {
    const TCase& k = GetParam();
    cmptest::Comparison c(dbc::st_FireBird_3x);
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    c.comparer.IBServerOptions().IBCompareOptions.UpdateFieldPosition = true;
    ASSERT_TRUE(c.Run(k.Database, k.Script)) << cmptest::Joined(c.errors);
    std::vector<std::string> positions;
    for (const std::string& s : c.Body())
        if (s.find(" POSITION ") != std::string::npos) positions.push_back(s);
    EXPECT_EQ(cmptest::Joined(positions), cmptest::Joined(k.Positions)) << cmptest::Joined(c.Body());
}

INSTANTIATE_TEST_SUITE_P(Tables, ColumnOrder, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.Name); });

}  // namespace
