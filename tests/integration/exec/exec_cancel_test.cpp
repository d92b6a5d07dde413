// Stopping an execution from the progress callback of the diagnostics sink, on
// the real server: the statements after the stop do not run, a guarded group
// is never cut in half, and the run is reported as failed and cancelled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec_test_util.h"
#include "recording_sink.h"

using namespace dbc;
using exec_test::Rows;

namespace {

struct CancelCase {
    const char* name;
    int stopAt;  // the progress value (index of the statement just run) that asks to stop; -1: none
    bool cancelled;
    std::string tables;  // the tables of the list that exist afterwards
};

// List: 0 CONNECT, 1 A, 2 G1 and 3 G2 (one guarded group), 4 C.
const CancelCase kCases[] = {
    {"NobodyStops", -1, false, "A,C,G1,G2\n"},
    {"StopBeforeTheFirstStatement", 0, true, "\n"},  // the first progress call comes before anything runs
    {"StopAfterTheFirstTable", 1, true, "A\n"},
    {"StopInsideAGroupWaitsForItsEnd", 2, true, "A,G1,G2\n"},
    {"StopAfterTheGroup", 3, true, "A,G1,G2\n"},
    {"StopAfterTheLastStatementStopsNothing", 4, false, "A,C,G1,G2\n"},
};

const char* const kTables =
    "SELECT COALESCE(LIST(TRIM(RDB$RELATION_NAME), ','), '') FROM (SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
    "WHERE RDB$RELATION_NAME IN ('A', 'G1', 'G2', 'C') ORDER BY 1)";

class ExecuteCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(ExecuteCancel, StopsBetweenStatementsAndReportsTheStop) {
    const CancelCase& c = GetParam();
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "exec_cancel");
    ASSERT_TRUE(db.Created) << db.CreateError;

    exec_test::TRun run(env, db.TcpName);
    test_support::TRecordingSink sink;
    sink.StopAt = [&](int value, int) { return value == c.stopAt; };
    run.Exec.Diagnostics = &sink;
    run.Add("CONNECT '" + db.TcpName + "' USER '" + env.User + "' PASSWORD '" + env.Password + "'",
            TStatementType::Connect);
    run.Add("CREATE TABLE A (X INTEGER)", TStatementType::Statement, "A", okTable, saCreate);
    const int32_t group = run.Exec.NewGroup();
    run.Add("CREATE TABLE G1 (X INTEGER)", TStatementType::Statement, "G1", okTable, saCreate)->Group = group;
    run.Add("CREATE TABLE G2 (X INTEGER)", TStatementType::Statement, "G2", okTable, saCreate)->Group = group;
    run.Add("CREATE TABLE C (X INTEGER)", TStatementType::Statement, "C", okTable, saCreate);

    const bool ok = run.Exec.Execute();
    EXPECT_EQ(ok, !c.cancelled) << run.AllLog() << run.AllErrors();
    EXPECT_EQ(run.Exec.Cancelled(), c.cancelled);
    EXPECT_EQ(Rows(env, db.TcpName, kTables), c.tables);
    EXPECT_FALSE(run.Conn.GetConnected());
    const std::vector<std::string> expectedErrors =
        c.cancelled ? std::vector<std::string>{ExecutionCancelledText} : std::vector<std::string>{};
    EXPECT_EQ(run.Errors, expectedErrors);
    EXPECT_EQ(sink.Texts(), expectedErrors);
    EXPECT_EQ(run.Exec.ErrorCount, c.cancelled ? 1 : 0);
    EXPECT_EQ(run.CountLog("< Execution cancelled >"), c.cancelled ? 1 : 0) << run.AllLog();
    ASSERT_FALSE(run.Log.empty());
    EXPECT_EQ(run.Log.back(), c.cancelled ? "< Script executed: 1 errors... >" : "< Script executed succesfully! >");
    for (const auto& m : sink.Messages) {
        EXPECT_EQ(m.Sender, &run.Exec);
        EXPECT_FALSE(m.Unhandled);  // the executor's event took it
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExecuteCancel, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
