// The product's own history on the real server: a database of the older ERP
// schema with rows, upgraded by `vantiro-update upgrade` (or by isql from the
// script it writes) to the newer one. Rows every change can carry converge; rows that cannot fit are named by
// --check beforehand, make the upgrade exit 1, and lose nothing.
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"
#include "schema_fixtures.h"

namespace {

const schema_fixtures::TFixture kOlder{"erp_final", VANTIRO_SOURCE_DIR "/../shared/corpus/01-mtek-erp-final.sql"};
const schema_fixtures::TFixture kNewer{"erp_banco", VANTIRO_SOURCE_DIR "/../shared/corpus/02-mtek-banco-de-dados.sql"};

std::string Rows(const char* name) { return convergence::Slurp(std::string(VANTIRO_TEST_DATA "/") + name); }

TEST(UpgradeErp, RowsThatFitConverge) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    SCHEMA_FIXTURE_TEXT(older, kOlder);
    SCHEMA_FIXTURE_TEXT(newer, kNewer);
    convergence::CheckUpgrade("erp_fit", older + "\n" + Rows("erp_rows_fit.sql"), newer);
}

// The script the upgrade writes, run by isql: the database's default
// character set and every column in it become the script's (NONE to ASCII).
TEST(UpgradeErp, IsqlRunsTheUpgradeScriptToTheSameEnd) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    SCHEMA_FIXTURE_TEXT(older, kOlder);
    SCHEMA_FIXTURE_TEXT(newer, kNewer);
    convergence::CheckIsqlUpgrade("erp_isql", older + "\n" + Rows("erp_rows_fit.sql"), newer);
}

TEST(UpgradeErp, RowsThatCannotFitAreNamedFailAndLoseNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    SCHEMA_FIXTURE_TEXT(older, kOlder);
    SCHEMA_FIXTURE_TEXT(newer, kNewer);
    const std::string withRows =
        older + "\n" + Rows("erp_rows_fit.sql") + "\n" + Rows("erp_rows_nofit.sql") + "\nCOMMIT;\n";
    fb_script_db::TScriptDb db(env, "erp_nofit", withRows);
    ASSERT_TRUE(db.Created) << db.Output;
    fb_script_db::TScriptDb untouched(env, "erp_nofit_ref", withRows);
    ASSERT_TRUE(untouched.Created) << untouched.Output;
    const convergence::TSnapshot before = convergence::Take(env, db.TcpName);
    const std::string script = convergence::WriteTemp("erp_nofit_newer", newer);

    // --check names every row that would fail and runs nothing.
    const std::string checkLog = convergence::TempFile("erp_nofit_check", ".log");
    const auto check = convergence::RunCli(
        env, "upgrade --check --script '" + script + "' --database '" + db.TcpName + "' --log '" + checkLog + "'");
    EXPECT_EQ(check.Exit, 1) << check.Out << check.Err;
    for (const char* line : {
             "check: ORDEM_PRODUCAO.OP_FICHATECNICA: at least 1 row (values that do not convert to INTEGER)",
             "check: CONTABANCARIA.CTB_EMP_CODIGO: 1 rows (NULLs under a new NOT NULL)",
             "check: PRODUCAO.PROD_ORDEM: 1 rows (NULLs under a new NOT NULL)",
             "check: CONTABANCARIA.CTB_PESSOA: 1 rows (rows of a table that gains a NOT NULL column without a "
             "default)",
             "check: ORDEM_PRODUCAO.OP_PRODUTO: 1 rows (rows of a table that gains a NOT NULL column without a "
             "default)",
             "check: PRODUCAO.PROD_PRODUTO: 1 rows (rows of a table that gains a NOT NULL column without a "
             "default)",
             "check: NUM_SERIE_BENS: 1 rows (rows lost: the table is dropped)",
         })
        EXPECT_NE(check.Out.find(line), std::string::npos) << line << "\n" << check.Out;
    EXPECT_EQ(check.Out.find("count failed"), std::string::npos) << check.Out;
    EXPECT_EQ(convergence::Take(env, db.TcpName).Schema, before.Schema);

    // Without --check: every failure reported, exit 1, the kept rows as they
    // were (or cast where a change went through).
    const std::string log = convergence::TempFile("erp_nofit", ".log");
    const auto run = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    EXPECT_EQ(run.Exit, 1) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("Upgrade failed: "), std::string::npos) << run.Out;
    const std::string logText = convergence::Slurp(log);
    for (const char* failed : {"OP_FICHATECNICA", "CTB_EMP_CODIGO", "PROD_ORDEM", "CTB_PESSOA", "OP_PRODUTO"})
        EXPECT_NE(logText.find(failed), std::string::npos) << failed;
    const convergence::TSnapshot after = convergence::Take(env, db.TcpName);
    const convergence::TRowCheck plan = convergence::PlanRows(env, untouched.TcpName, before.Cols, after.Cols);
    convergence::ExpectRows(env, db.TcpName, plan);
    // The column whose text cannot become INTEGER keeps its type and value.
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    EXPECT_EQ(convergence::SortedRows(c, "SELECT OP_FICHATECNICA FROM ORDEM_PRODUCAO"), "FT-ABC\n");
}

}  // namespace
