// Check and download end to end, as the two buttons run them: the catalogue
// on MariaDB, the files on the HTTP test server, modules of known versions in
// the program folder, the access log written along the way.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Download.h"
#include "app/UpdateServer.h"
#include "net_test_env.h"
#include "pe_builder.h"

using namespace vantiro;
using net_test::Cp1252;

namespace {

using petest::Module;

std::string AsString(const petest::Bytes& B) { return std::string(B.begin(), B.end()); }

}  // namespace

// The rows returned by the check go straight into the download step, so the hand-over between the
// two is covered as well. Of the five catalogue files four reach this customer and three are
// downloaded: Vendas.exe, Update.exe and database.zip.
TEST(UpdateFlow, CheckThenDownloadWritesTheFilesAndTheAccessLog) {
    NET_NEED_MYSQL();
    NET_NEED_HTTP();
    net_test::TCatalogue cat;
    net_test::THttpFolder http;
    net_test::TScratchDir app("app");
    const std::string updateDir = app.Dir() + "update/";

    // Installed: Vendas 2.80.8.0, Estoque 1.5.0.0; database 2.80.1.
    petest::WriteFile((app.Path() / "Vendas.exe").string(), Module(2, 80, 8, 0));
    // Installed and served at the same version, so this checked row must not lead to a download.
    petest::WriteFile((app.Path() / "Estoque.exe").string(), Module(1, 5, 0, 0));
    std::string vendasNew = AsString(Module(2, 80, 10, 0));
    std::string updaterNew = AsString(Module(3, 0, 0, 0));
    http.Put("Vendas.exe", vendasNew);
    http.Put("Estoque.exe", AsString(Module(1, 5, 0, 0)));
    http.Put("Update.exe", updaterNew);
    http.Put("database.zip", "zip bytes", "2.80.2");
    http.Put("Fiscal.exe", "not for this customer", "1.0");
    // The reference copy exists just long enough for FileSha256 to hash it and is removed before
    // the check looks at the program folder.
    net_test::WriteFile(app.Path() / "ref", vendasNew);
    std::string vendasHash = FileSha256((app.Path() / "ref").string());
    std::filesystem::remove(app.Path() / "ref");

    cat.AddCustomer("LOJA1", "SENHA1");
    cat.AddModule("LOJA1", "VENDAS");
    cat.AddModule("LOJA1", "ESTOQUE");
    cat.AddVersion("VENDAS", "Vendas.exe", "2.80.10.0", "", "", vendasHash);
    cat.AddVersion("ESTOQUE", "Estoque.exe", "1.5", "", "", http.Sha256("Estoque.exe"));
    // LOJA1 has no FISCAL module, so this row must be filtered out even though the HTTP server
    // offers the file.
    cat.AddVersion("FISCAL", "Fiscal.exe", "9.0", "", "", http.Sha256("Fiscal.exe"));
    cat.AddVersion("UPDATE", "Update.exe", "3.0.0.0", "C", "", http.Sha256("Update.exe"));
    cat.AddVersion("BASE", "database.zip", "2.80.2", "C", "D", http.Sha256("database.zip"));

    TUpdateServer server(cat.Settings());
    TUpdateCheckSettings cs;
    cs.ProbeHost = "127.0.0.1:" + std::to_string(cat.Port);
    cs.OwnFileVersion = "2.80.8.0";
    TUpdateCheck check(server, cs);
    std::vector<std::string> messages;
    check.OnMessage = [&](const std::string& t) { messages.push_back(t); };
    std::string user = "LOJA1";
    std::string password = "SENHA1";
    auto checked = check.Run(app.Dir(), "2.80.1", user, password);
    ASSERT_EQ(checked.Outcome, TUpdateCheckOutcome::coNewer) << checked.ErrorText;
    // Two module rows plus the two rows of type C, which need no modulos entry. Estoque is still
    // among them; the download step is what leaves it out.
    ASSERT_EQ(checked.Rows.size(), 4u);

    THttpDownloader downloader(net_test::TrustingSettings());
    TDownloadStep step(downloader);
    step.OnMessage = [&](const std::string& t) { messages.push_back(t); };
    step.OnLogAccess = [&](const std::string& d) { LogAccess(server, user, cs.OwnFileVersion, d); };
    auto got = step.Run(checked.Rows, app.Dir(), updateDir, http.BaseUrl(), "2.80.1");
    EXPECT_TRUE(got.ErrorText.empty()) << got.ErrorText;
    EXPECT_EQ(got.Failed(), 0);

    EXPECT_EQ(net_test::ListDir(app.Path() / "update"),
              (std::vector<std::string>{"Update.exe_novo", "Update.exe_novo.sig2", "Vendas.exe", "Vendas.exe.sig2",
                                        "database.zip", "database.zip.sig2"}));
    EXPECT_EQ(net_test::ReadFile(app.Path() / "update" / "Vendas.exe"), vendasNew);
    EXPECT_EQ(net_test::ReadFile(app.Path() / "update" / "Update.exe_novo"), updaterNew);
    EXPECT_EQ(messages.back(), msg::DownloadsDone);

    EXPECT_EQ(cat.AccessDescriptions(), (std::vector<std::string>{Cp1252("Conexão Realizada"), "Arquivos Baixados"}));
    for (const auto& row : cat.Accesses()) {
        EXPECT_EQ(row[0], "LOJA1");
        for (const auto& cell : row) {
            // A NULL cell is searched as empty text, so it passes.
            EXPECT_EQ(cell.value_or("").find("SENHA1"), std::string::npos);
            EXPECT_EQ(cell.value_or("").find(cat.UpdaterPassword), std::string::npos);
        }
    }
}
