// Before an upgrade runs, the rows its changes would fail on or lose are
// counted: the warnings name the objects that have such rows and how many,
// say nothing of the changes no row is at risk from, and the summary line
// says how many changes were checked; diff says the same before anything
// runs. The cases differ only in their rows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

const char* const Older = "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40), Q INTEGER);\n";
const char* const Newer =
    "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), Q INTEGER NOT NULL);\n";

struct CheckCase {
    const char* what;
    const char* rows;
    bool converge;
    std::vector<std::string> warnings;  // on standard error and in the log
    const char* counted;                // in the summary line
};

TEST(UpgradeDataCheck, WarnsOfTheRowsAtRiskByTheirCountAndOfNothingElse) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const CheckCase cases[] = {
        {"rows that fit",
         "INSERT INTO A VALUES (1, 'curto', 5);\n",
         true,
         {},
         "; 2 changes checked, 0 with rows at risk;"},
        {"rows at risk",
         "INSERT INTO A VALUES (1, 'curto', 5);\nINSERT INTO A VALUES (2, 'um texto longo demais', NULL);\n"
         "INSERT INTO A VALUES (3, 'outro texto longo', 7);\n",
         false,
         {"warning: Data check: A.N: 2 rows (values that do not fit VARCHAR(10)): SELECT COUNT(*) FROM \"A\" WHERE "
          "CHAR_LENGTH(\"N\") > 10",
          "warning: Data check: A.Q: 1 rows (NULLs under a new NOT NULL): SELECT COUNT(*) FROM \"A\" WHERE \"Q\" IS "
          "NULL"},
         "; 2 changes checked, 2 with rows at risk;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // diff counts them the same way, and changes nothing.
            fb_script_db::TScriptDb db(env, "dcheck_diff", std::string(Older) + c.rows + "COMMIT;\n");
            ASSERT_TRUE(db.Created) << db.Output;
            const std::string script = convergence::WriteTemp("dcheck_diff", Newer);
            const auto d = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
            EXPECT_EQ(d.Exit, 0) << d.Err;
            std::string expected;
            for (const std::string& w : c.warnings) expected += "vantiro-update: " + w + "\n";
            expected += std::string("vantiro-update: data check: 2 changes checked, ") +
                        std::to_string(c.warnings.size()) + " with rows at risk\n";
            EXPECT_EQ(d.Err, expected);
            fb_test::TFbConn conn(env, db.TcpName);
            conn.Conn.SetConnected(true);
            EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM A"), c.converge ? "1" : "3");
        }
        const auto u = convergence::CheckUpgrade("upg_dcheck", std::string(Older) + c.rows, Newer, c.converge);
        for (const std::string& w : c.warnings) {
            EXPECT_NE(u.Run.Err.find("vantiro-update: " + w + "\n"), std::string::npos) << w << "\n" << u.Run.Err;
            EXPECT_NE(u.Log.find(w + "\r\n"), std::string::npos) << w << "\n" << u.Log;
        }
        size_t warnings = 0;
        for (size_t at = u.Run.Err.find("warning: Data"); at != std::string::npos;
             at = u.Run.Err.find("warning: Data", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.warnings.size()) << u.Run.Err;
        // The comparer's guesses stay in the script's comments, not in the warnings or the log.
        for (const std::string& text : {u.Run.Err, u.Log})
            EXPECT_EQ(text.find("a row whose value does not convert"), std::string::npos) << text;
        EXPECT_NE(u.Script.find("a row whose value does not convert"), std::string::npos) << u.Script;
        EXPECT_NE(u.Run.Out.find(c.counted), std::string::npos) << u.Run.Out;
        EXPECT_NE(u.Run.Out.find("copy: A.N changes from VARCHAR(40) to VARCHAR(10)\n"), std::string::npos)
            << u.Run.Out;
    }
}

}  // namespace
