// Every fixture of the reader-agreement check compared with the database
// created from it: only the header statements, nothing left out.
#include <gtest/gtest.h>

#include <string>

#include "compare_fb_helpers.h"
#include "fb_script_db.h"
#include "schema_fixtures.h"

namespace {

using schema_fixtures::TFixture;

// The environment is a member because SetUp and the test body both use it. The server check sits
// in SetUp, since GoogleTest does not run the body after a skip or fatal failure there.
class SelfCompare : public ::testing::TestWithParam<TFixture> {
protected:
    void SetUp() override { FB_NEED_SERVER(env); }
    fb_test::TFbEnv env;
};

TEST_P(SelfCompare, GivesOnlyTheHeader) {
    const TFixture& f = GetParam();
    SCHEMA_FIXTURE_TEXT(text, f);
    fb_script_db::TScriptDb db(env, std::string("cmp_self_") + f.Name, text);
    ASSERT_TRUE(db.Created) << db.Output;

    // The same text is read twice: here straight from the script, as the master, and below out of
    // the database built from it, as the target. Any difference comes from the reading or the
    // comparing.
    fb_script_db::TScriptReading script(f.Name, text, fb_test::ServerVersion());
    ASSERT_TRUE(script.Result) << script.AllErrors();
    fb_test::TFbConn conn(env, db.TcpName);
    fb_extract::TRun database;
    ASSERT_TRUE(database.Run(conn.Conn)) << database.AllErrors();

    dbc::TIBSQLExec list;
    dbc::TDBComparer comparer;
    std::vector<std::string> errors;
    // Set before Compare so that errors reported during it are collected.
    comparer.OnErrorMessage = [&](dbc::TObject*, const std::string& e) { errors.push_back(e); };
    comparer.DatabaseType = dbc::dbInterBase;
    comparer.IBServerOptions().SQLServerVersion = fb_test::ServerVersion();
    comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    comparer.SetSQLExec(&list);
    comparer.SetDBStructureMaster(&script.Structure);
    comparer.SetDBStructureTarget(&database.Structure);
    comparer.Compare();
    EXPECT_TRUE(errors.empty()) << cmptest_join(errors);
    EXPECT_TRUE(comparer.Unsupported().empty()) << cmptest_join(comparer.Unsupported());
    // Without this check an empty list would pass, as the loop below would have nothing to look
    // at.
    ASSERT_GT(list.Count(), 0);
    for (int i = 0; i < list.Count(); ++i) {
        const auto t = list.Statements(i)->StatementType;
        // Any other statement type means that the comparer found a difference to change.
        EXPECT_TRUE(t == dbc::TStatementType::Comment || t == dbc::TStatementType::SetNames ||
                    t == dbc::TStatementType::SqlDialect || t == dbc::TStatementType::Connect ||
                    t == dbc::TStatementType::Set)
            << list.Statements(i)->Text();
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SelfCompare, schema_fixtures::All(), schema_fixtures::Name);

}  // namespace
