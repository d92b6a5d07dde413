// What vantiro-update upgrade shows: a progress line on standard error only
// when it is a terminal, and never the password, even one given with --password.
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

// Upgrades a small table with one row twice, first with both output streams sent to a file and
// then under a terminal made by script(1), and reads back what was shown. The summary line and
// exit status 0 are required in both passes, the progress text in the second alone. Each pass
// builds its own database, because the upgrade changes it.
TEST(UpgradeOutput, ProgressOnATerminalOnlyAndNoPasswordAnywhere) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "files");
        fb_script_db::TScriptDb db(env, "upg_out",
                                   "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(40));\n"
                                   "INSERT INTO A VALUES (1, 'um');\nCOMMIT;\n");
        ASSERT_TRUE(db.Created) << db.Output;
        const std::string script = convergence::WriteTemp(
            "upg_out", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(20), M DATE);\n");
        const std::string log = convergence::TempFile("upg_out", ".log");
        const std::string upgrade = std::string("'") + VANTIRO_CLI + "' upgrade --script '" + script +
                                    "' --database '" + db.TcpName + "' --log '" + log + "' --user '" + env.User +
                                    "' --password '" + env.Password + "'";
        const std::string out = convergence::TempFile("upg_out", ".out");
        // script(1) gives the program a terminal; its transcript holds both streams.
        const std::string cmd = terminal ? "script -qec \"" + upgrade + "\" /dev/null >'" + out + "' 2>&1 </dev/null"
                                         : upgrade + " >'" + out + "' 2>&1 </dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        const std::string shown = convergence::Slurp(out);
        EXPECT_NE(shown.find("Upgrade done: "), std::string::npos) << shown;
        // Comparing two booleans checks both directions: the text must be found when terminal is
        // true and be absent when it is false.
        EXPECT_EQ(shown.find("executing: statement 1 of ") != std::string::npos, terminal) << shown;
        // Cutting the four characters ".log" and adding ".sql" gives the name of the upgrade
        // script written beside the log.
        for (const std::string& text :
             {shown, convergence::Slurp(log), convergence::Slurp(log.substr(0, log.size() - 4) + ".sql")})
            EXPECT_EQ(text.find(env.Password), std::string::npos) << "the password is shown";
    }
}

}  // namespace
