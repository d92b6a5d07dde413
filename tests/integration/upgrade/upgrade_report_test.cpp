// The technician's report of an upgrade run, as a real browser shows it:
// headless Chromium renders upgrade.html and dumps the page, whose outcome,
// changes, failures, rows at risk, backup and steps are checked. The cases
// differ only in their rows.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

// The page as Chromium has it after loading the file (UTF-8).
std::string Rendered(const std::string& file) {
    int status = 0;
    // Each call gets a new profile directory, so no state carries over from one page to the next.
    // The path stands in single quotes for the shell and must not contain one itself.
    const std::string dom = fb_script_db::Shell(
        "chromium --headless --no-sandbox --disable-gpu --user-data-dir=\"$(mktemp -d)\" --dump-dom 'file://" + file +
            "' 2>/dev/null",
        status);
    // The page is returned even after a failure here; the caller's check of the heading then stops
    // the test and prints it.
    EXPECT_EQ(status, 0);
    return dom;
}

// The rows are SQL placed between the older schema and its COMMIT. The shown pieces are searched
// in the dumped HTML, tags included, so a change in the report's markup breaks them too.
struct ReportCase {
    const char* what;
    const char* rows;
    int exit;
    std::vector<std::string> shown;  // UTF-8, as the page shows them
};

TEST(UpgradeReport, TheBrowserShowsTheOutcomeChangesFailuresRowsAtRiskBackupAndSteps) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // Checked before any database is created, so a machine without the browser skips the test at
    // no cost.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
    const std::string older =
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40), Q INTEGER);\nCREATE TABLE B (X "
        "INTEGER);\n";
    // Narrowing N, NOT NULL on Q and dropping B are the 3 changes checked in the data; M is the
    // one column created.
    const std::string newer =
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), Q INTEGER NOT NULL, M DATE);\n";
    // In the second case each risk counts 1: a text of 21 characters for VARCHAR(10), one NULL in
    // Q and one row in B. Some literals are split after a hex escape because a following "d" or
    // "a" would be read as another hex digit.
    const ReportCase cases[] = {
        {"rows that fit",
         "INSERT INTO A VALUES (1, 'curto', 5);\n",
         0,
         {"Conclu\xC3\xAD"
          "da e conferida",
          "<td>Colunas</td><td>1</td>", "<td>Tabelas</td><td>0</td><td>0</td><td>1</td>", "Nada falhou.",
          "Nenhuma linha em risco.",
          "3 mudan\xC3\xA7"
          "as verificadas nos dados.",
          "C\xC3\xB3pia de seguran\xC3\xA7"
          "a",
          "<td>Execu\xC3\xA7\xC3\xA3o</td>", "<td>Confer\xC3\xAAncia</td>"}},
        {"rows at risk",
         "INSERT INTO A VALUES (1, 'curto', NULL);\nINSERT INTO A VALUES (2, 'um texto longo demais', 7);\n"
         "INSERT INTO B VALUES (1);\n",
         1,
         {"Falhou:", "Cannot make field", "<td>A.N</td><td>1</td><td>values that do not fit VARCHAR(10)</td>",
          "<td>A.Q</td><td>1</td><td>NULLs under a new NOT NULL</td>",
          "<td>B</td><td>1</td><td>rows lost: the table is dropped</td>", "Ainda difere do script"}},
    };
    // A new database for each case, since the upgrade changes the schema it starts from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fb_script_db::TScriptDb db(env, "upg_report", older + c.rows + "COMMIT;\n");
        ASSERT_TRUE(db.Created) << db.Output;
        const std::string script = convergence::WriteTemp("upg_report", newer);
        const std::string log = convergence::TempFile("upg_report", ".log");
        const std::string backup = log.substr(0, log.size() - 4) + "_backup";
        const auto r = convergence::RunCli(env, "upgrade --script '" + script + "' --database '" + db.TcpName +
                                                    "' --log '" + log + "' --backup '" + backup + "'");
        EXPECT_EQ(r.Exit, c.exit) << r.Out << r.Err;
        // The report is expected beside the log, x.log giving x.html, and also after a run that
        // exits with 1.
        const std::string report = log.substr(0, log.size() - 4) + ".html";
        const std::string page = Rendered(report);
        ASSERT_NE(page.find("<h1>Relat\xC3\xB3rio da atualiza\xC3\xA7\xC3\xA3o do banco de dados</h1>"),
                  std::string::npos)
            << page;
        for (const std::string& s : c.shown) EXPECT_NE(page.find(s), std::string::npos) << s << "\n" << page;
        EXPECT_NE(page.find(db.TcpName), std::string::npos);
        // The cell's closing tag is left out, so the report may add text after the path.
        EXPECT_NE(page.find("<td id=\"backup\">" + backup), std::string::npos) << page;
        // The reverse of the checks above: the password must appear nowhere in the page.
        EXPECT_EQ(page.find(env.Password), std::string::npos);
    }
}

}  // namespace
