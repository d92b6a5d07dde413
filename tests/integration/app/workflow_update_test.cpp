// Buttons "1 - Verificar Atualizações" and "2 - Baixar Arquivos" of the workflow, as the
// operator's screen sees them, against the real update server, HTTP server and product
// database: newer files found and downloaded with progress, maintenance, a rejected login
// re-prompted through the credentials dialog, "Cancelar", a failing server query, and
// older releases offered as newer ones, refused through to the installation.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Download.h"
#include "app/UpdateServer.h"
#include "app/Workflow.h"
#include "workflow_recording_view.h"
#include "workflow_update_site.h"
#include "zip_archive.h"

using namespace vantiro;
using workflow_test::TRecordingView;
using workflow_update_test::CustomerPassword;
using workflow_update_test::CustomerUser;

namespace {

// Drives the workflow's buttons through Execute and compares what the recording view, the update
// folder, the installed files and the databases hold afterwards. A test first prepares the site
// (stored login, catalogue rows, served files), then calls Start, which builds the workflow and
// runs its start-up, and then presses the buttons in order: check, download, install. A check that
// finds newer files enables the download, and a download enables the installation, so the button
// states carry the sequence from one step to the next.
class WorkflowUpdate : public workflow_update_test::TUpdateSite {
protected:
    // Builds a new workflow from Settings() on each call, so whatever a test wants start-up to see
    // has to be in place before it.
    TWorkflow& Start() {
        workflow_ = std::make_unique<TWorkflow>(View, AppDir, Settings());
        // Set before the start-up calls, so the view can already reach the workflow while they
        // run.
        View.Workflow = workflow_.get();
        workflow_->InitialState();
        workflow_->FormCreate();
        // Start-up events and messages are dropped, so exact comparisons such as checkMessages see
        // only what a button caused. Boxes are kept: one shown during start-up still fails the
        // tests that expect none.
        View.Events.clear();
        View.Messages.clear();
        return *workflow_;
    }
    // Matches a whole message byte for byte, not a part of one. Expected texts with accents
    // therefore go through Cp1252 first, since the literals here are UTF-8.
    bool Shown(const std::string& Message) const {
        return std::find(View.Messages.begin(), View.Messages.end(), Message) != View.Messages.end();
    }
    void TearDown() override { workflow_.reset(); }

    TRecordingView View;
    std::unique_ptr<TWorkflow> workflow_;
};

TEST_F(WorkflowUpdate, NewerFilesAreFoundThenDownloadedWithProgress) {
    // Stored before Start, because start-up reads the login: w.CustomerUser holds it before a
    // button is pressed.
    StoreCredentials(CustomerUser, CustomerPassword);
    TWorkflow& w = Start();
    ASSERT_EQ(w.CustomerUser, CustomerUser);

    w.Execute(TWorkflowCommand::btnVerificar);
    const std::vector<std::string> checkMessages = {msg::Connecting, msg::LoadingSettings, msg::Authenticating,
                                                    msg::Checking, msg::NewerFound};
    EXPECT_EQ(View.Messages, checkMessages);
    // The check's button is disabled as the very first event, and it stays disabled once newer
    // files are found.
    EXPECT_EQ(View.Events.front(), "enable:btnVerificar=0");
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnVerificar));
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnBaixar));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnAtualizar));
    EXPECT_TRUE(View.Boxes.empty());
    // The check keeps three rows, one more than the two files downloaded below.
    EXPECT_EQ(w.LastCheck.Rows.size(), 3u);
    EXPECT_TRUE(w.UpdateServer().IsConnected());

    View.Messages.clear();
    View.GaugeSteps.clear();
    w.Execute(TWorkflowCommand::btnBaixar);
    EXPECT_TRUE(Shown(DownloadingMessage("Vendas.exe", "2.80.10.0"))) << ::testing::PrintToString(View.Messages);
    EXPECT_TRUE(Shown(DownloadingMessage("database.zip", "2.81.0.0")));
    EXPECT_FALSE(Shown(DownloadingMessage("Estoque.exe", "1.5.0.0")));
    ASSERT_FALSE(View.Messages.empty());
    EXPECT_EQ(View.Messages.back(), msg::DownloadsDone);
    ASSERT_FALSE(View.GaugeSteps.empty());
    // The gauge starts again for the second file. One run over both files together would give a
    // single 0 and a single 100, and fail the counts below; they are lower bounds because a value
    // may be reported more than once.
    EXPECT_EQ(View.GaugeSteps.front(), 0);
    EXPECT_EQ(View.GaugeSteps.back(), 100);
    // Each of the two files runs from 0 to 100.
    EXPECT_GE(std::count(View.GaugeSteps.begin(), View.GaugeSteps.end(), 0), 2);
    EXPECT_GE(std::count(View.GaugeSteps.begin(), View.GaugeSteps.end(), 100), 2);
    EXPECT_EQ(View.GaugeMax, 100);

    EXPECT_EQ(net_test::ReadFile(UpdateDir + "Vendas.exe"), VendasNew);
    EXPECT_EQ(net_test::ReadFile(UpdateDir + "database.zip"), "PK database bytes");
    // The names of the downloaded files, in download order, are what the workflow keeps after this
    // step.
    EXPECT_EQ(w.UpdateFiles, (std::vector<std::string>{"Vendas.exe", "database.zip"}));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnBaixar));
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnAtualizar));
    EXPECT_TRUE(View.Boxes.empty());

    auto rows = Catalogue->Accesses();
    // One access row for the check and one for the download. In a row, column 0 is the user, 1 the
    // program with its version, and 2 the description.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], access::Connected);
    EXPECT_EQ(rows[1][2], access::FilesDownloaded);
    for (auto& r : rows) {
        EXPECT_EQ(r[0], CustomerUser);
        EXPECT_EQ(r[1], "Update " + w.OwnFileVersion);
    }
}

TEST_F(WorkflowUpdate, AFailedDownloadCanBeTriedAgainAsTheMessageSays) {
    StoreCredentials(CustomerUser, CustomerPassword);
    TWorkflow& w = Start();
    w.Execute(TWorkflowCommand::btnVerificar);
    ASSERT_TRUE(View.IsEnabled(TWorkflowButton::btnBaixar));
    // The file is away from the server for a moment.
    const auto served = Http->Dir() / "Vendas.exe";
    // Only the served file is moved; the catalogue still lists it. The check has already run, so
    // it is the download that meets the missing file.
    std::filesystem::rename(served, Http->Dir() / "away");
    w.Execute(TWorkflowCommand::btnBaixar);
    EXPECT_TRUE(Shown(msg::DownloadError)) << ::testing::PrintToString(View.Messages);
    EXPECT_EQ(View.Messages.back(), net_test::Cp1252("Não foi possível baixar todos os arquivos (1 com erro). "
                                                     "Clique BAIXAR ARQUIVOS para tentar novamente."));
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnBaixar)) << "the message invites a new attempt";
    // One of the two files failed and the other arrived, so both buttons are enabled: a retry is
    // possible, and so is installing database.zip, the only name in UpdateFiles.
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnAtualizar));
    EXPECT_EQ(w.UpdateFiles, std::vector<std::string>{"database.zip"});

    std::filesystem::rename(Http->Dir() / "away", served);
    View.Messages.clear();
    // The retry needs no new check: the rows found by the first one still serve.
    w.Execute(TWorkflowCommand::btnBaixar);
    ASSERT_FALSE(View.Messages.empty());
    EXPECT_EQ(View.Messages.back(), msg::DownloadsDone);
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnBaixar));
    EXPECT_EQ(net_test::ReadFile(UpdateDir + "Vendas.exe"), VendasNew);
}

TEST_F(WorkflowUpdate, MaintenanceEnablesTheCheckAgainAndBringsTheWindowToTheFront) {
    StoreCredentials(CustomerUser, CustomerPassword);
    // The situation "I" makes the check end in the maintenance message; "A", set further down,
    // lets it go through again.
    Catalogue->SetSituation("I");
    TWorkflow& w = Start();
    w.Execute(TWorkflowCommand::btnVerificar);
    ASSERT_FALSE(View.Messages.empty());
    EXPECT_EQ(View.Messages.back(), msg::Maintenance);
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnVerificar));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnBaixar));
    // Counted before the second check, so the one call belongs to the maintenance answer.
    EXPECT_EQ(View.BroughtToFront, 1);
    EXPECT_TRUE(View.Boxes.empty());

    // Once the server is back the check can be repeated, on the same connection.
    Catalogue->SetSituation("A");
    w.Execute(TWorkflowCommand::btnVerificar);
    EXPECT_EQ(View.Messages.back(), msg::NewerFound);
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnBaixar));
}

TEST_F(WorkflowUpdate, RejectedLoginAsksThroughTheDialogThenChecksAgain) {
    StoreCredentials(CustomerUser, "ERRADA");
    TWorkflow& w = Start();
    // The reply is queued before the click, because the dialog opens and is answered inside
    // Execute.
    View.CredentialReplies.push_back(TCustomerCredentials{CustomerUser, CustomerPassword});
    w.Execute(TWorkflowCommand::btnVerificar);

    // Fatal on a mismatch, as CredentialsSeen[0] is read next. The dialog is offered the stored
    // login, the rejected password included.
    ASSERT_EQ(View.CredentialsShown, 1);
    EXPECT_EQ(View.CredentialsSeen[0].User, CustomerUser);
    EXPECT_EQ(View.CredentialsSeen[0].Password, "ERRADA");
    EXPECT_TRUE(Shown(msg::LoginRejected));
    // One click covers both attempts: the rejection is among the messages, and the last one is
    // already the result of the second check.
    EXPECT_EQ(View.Messages.back(), msg::NewerFound);
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnBaixar));
    // The typed values were stored and are in use.
    EXPECT_EQ(ScalarFb("SELECT TX_SENHA FROM SIS_REGISTRO"), CustomerPassword);
    // Still one row, so the typed login replaced the stored one instead of being added beside it.
    EXPECT_EQ(ScalarFb("SELECT COUNT(*) FROM SIS_REGISTRO"), "1");
    EXPECT_EQ(w.CustomerPassword, CustomerPassword);
    EXPECT_FALSE(w.LocalDatabase().Connected());
    // Connected is recorded before the login is judged: the first attempt leaves Connected and
    // LoginRejected, the second only Connected.
    EXPECT_EQ(Catalogue->AccessDescriptions(),
              (std::vector<std::string>{access::Connected, access::LoginRejected, access::Connected}));
    // No message line ever carries a password.
    for (const std::string& m : View.Messages) {
        EXPECT_EQ(m.find(CustomerPassword), std::string::npos) << m;
        EXPECT_EQ(m.find("ERRADA"), std::string::npos) << m;
    }
}

TEST_F(WorkflowUpdate, CancelarInTheDialogEndsTheProgram) {
    StoreCredentials(CustomerUser, "ERRADA");
    TWorkflow& w = Start();
    // An empty reply stands for "Cancelar"; a filled one would be taken as the typed login.
    View.CredentialReplies.push_back(std::nullopt);
    w.Execute(TWorkflowCommand::btnVerificar);

    EXPECT_EQ(View.CredentialsShown, 1);
    EXPECT_EQ(View.TerminatedNow, 1);
    EXPECT_TRUE(w.Halted());
    EXPECT_EQ(w.LastCheck.Outcome, TUpdateCheckOutcome::coCancelled);
    EXPECT_TRUE(View.Boxes.empty());
    // Nothing may be recorded on the view after the termination.
    EXPECT_EQ(View.Events.back(), "terminate-now");
    EXPECT_EQ(ScalarFb("SELECT TX_SENHA FROM SIS_REGISTRO"), "ERRADA");  // nothing posted
    EXPECT_FALSE(w.LocalDatabase().Connected());
    // The ended program takes no more commands.
    w.Execute(TWorkflowCommand::btnVerificar);
    // The count is still 1: a second attempt with the rejected password would have opened the
    // dialog again.
    EXPECT_EQ(View.CredentialsShown, 1);
}

TEST_F(WorkflowUpdate, ServerErrorIsShownInABoxAndTheCheckStaysDisabled) {
    StoreCredentials(CustomerUser, CustomerPassword);
    // Without this table the check's query fails on the server, and the error text names the
    // table, which the box is searched for below.
    Catalogue->Admin.Exec("DROP TABLE `" + Catalogue->Database + "`.versoes");
    TWorkflow& w = Start();
    w.Execute(TWorkflowCommand::btnVerificar);
    ASSERT_EQ(View.Boxes.size(), 1u);
    EXPECT_NE(View.Boxes[0].find("versoes"), std::string::npos) << View.Boxes[0];
    // The server's error text is shown to the operator, so it must not carry the password used for
    // the connection.
    EXPECT_EQ(View.Boxes[0].find(Catalogue->UpdaterPassword), std::string::npos);
    EXPECT_EQ(w.LastCheck.Outcome, TUpdateCheckOutcome::coError);
    // Unlike maintenance, which enables the check again, an error leaves it disabled.
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnVerificar));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnBaixar));
}

// The catalogue lists Vendas.exe 2.80.10.0 and database.zip 2.81.0.0 (installed:
// 2.80.8.0 both); the HTTPS server answers each case with files of its own. A
// refused file never reaches the update folder, and "3 - Atualizar o Sistema"
// then installs nothing: no module replaced, no upgrade run, the version kept.
TEST_F(WorkflowUpdate, OlderReleasesListedAsNewerAreRefusedAndTheCurrentOneInstalls) {
    NET_NEED_ENV("VANTIRO_TEST_HTTPS_URL", "VANTIRO_TEST_HTTPS_CA");
    StoreCredentials(CustomerUser, CustomerPassword);
    // Both entries are set before the first Start, which takes its settings from Settings().
    Vars["VANTIRO_DOWNLOAD_BASE_URL"] = Http->HttpsBaseUrl();
    Vars["VANTIRO_DOWNLOAD_CA_FILE"] = net_test::Env("VANTIRO_TEST_HTTPS_CA");
    net_test::TScratchDir work{"pkg"};
    auto package = [&](const std::string& Version) {
        const auto zip = work.Path() / ("database-" + Version + ".zip");
        test_support::WriteZip(zip, {{"database.sql",
                                      "SET SQL DIALECT 3;\r\n"
                                      "CREATE TABLE SIS_VERSAO (CD_VERSAO VARCHAR(10) NOT NULL);\r\n"
                                      "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO "
                                      "VARCHAR(20), TX_SENHA VARCHAR(20));\r\n"
                                      "CREATE TABLE PEDIDOS (ID_PEDIDO INTEGER NOT NULL);\r\n"
                                      "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('" +
                                          Version + "');\r\n"}});
        return net_test::ReadFile(zip);
    };
    const std::string vendasOld = workflow_update_test::Module(2, 80, 7, 0);
    struct TCase {
        std::string Label;
        std::string File;     // the one file the catalogue keeps listing
        std::string Bytes;    // what the server holds under its name
        std::string SignAs;   // empty: its own version, as `sign` signs it
        std::string Message;  // UTF-8; empty: the current release, installed
    } cases[] = {
        {"an old signed module listed as 2.80.10.0", "Vendas.exe", vendasOld, "",
         "O arquivo Vendas.exe foi descartado: está assinado como versão 2.80.7.0, e não como a versão 2.80.10.0 do "
         "servidor de atualização."},
        {"an old signed package listed as 2.81.0.0", "database.zip", package("2.80.5.0"), "",
         "O arquivo database.zip foi descartado: está assinado como versão 2.80.5.0, e não como a versão 2.81.0.0 do "
         "servidor de atualização."},
        {"the signature of 2.80.10.0 on the module 2.80.7.0", "Vendas.exe", vendasOld, "2.80.10.0",
         "O arquivo Vendas.exe foi descartado: a sua versão 2.80.7.0 não confere com a versão assinada 2.80.10.0."},
        {"the signature of 2.81.0.0 on the package 2.80.5.0", "database.zip", package("2.80.5.0"), "2.81.0.0",
         "O arquivo database.zip foi descartado: a sua versão 2.80.5.0 não confere com a versão assinada 2.81.0.0."},
        {"the current module", "Vendas.exe", VendasNew, "", ""},
        {"the current package", "database.zip", package("2.81.0.0"), "", ""},
    };
    const std::string vendasInstalled = net_test::ReadFile(App->Path() / "Vendas.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Assigned in place, so the records of the previous case are gone while the object that
        // Start hands to the workflow stays the same.
        View = TRecordingView();
        workflow_.reset();
        // With the other file taken off the list, a refusal leaves nothing to install, and the
        // checks below can expect an empty update folder.
        const std::string other = c.File == "Vendas.exe" ? "database.zip" : "Vendas.exe";
        Catalogue->Admin.Exec("DELETE FROM `" + Catalogue->Database + "`.versoes WHERE tx_arquivo = '" + other + "'");
        Http->Put(c.File, c.Bytes, c.SignAs);
        // Hashed after Put, so the catalogue's hash fits the bytes served. Otherwise an old file
        // could be refused for its contents, and the version checks would not be what is tested.
        Catalogue->Admin.Exec("UPDATE `" + Catalogue->Database + "`.versoes SET tx_sha256 = '" + Http->Sha256(c.File) +
                              "' WHERE tx_arquivo = '" + c.File + "'");

        TWorkflow& w = Start();
        w.Execute(TWorkflowCommand::btnVerificar);
        // An old file still gets past the check, which goes by the version listed in the
        // catalogue; the refusal comes with the download.
        ASSERT_TRUE(View.IsEnabled(TWorkflowButton::btnBaixar)) << w.Message();
        w.Execute(TWorkflowCommand::btnBaixar);
        ASSERT_TRUE(View.IsEnabled(TWorkflowButton::btnAtualizar)) << w.Message();
        w.Execute(TWorkflowCommand::btnAtualizar);
        // A refused file still ends in ioInstalled, because there was nothing to install. The
        // outcome alone proves nothing, so the files and the database are examined below.
        ASSERT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message();
        if (!c.Message.empty()) {
            EXPECT_TRUE(Shown(net_test::Cp1252(c.Message))) << ::testing::PrintToString(View.Messages);
            EXPECT_TRUE(w.UpdateFiles.empty());
            EXPECT_TRUE(net_test::ListDir(UpdateDir).empty()) << "nothing renamed into place";
            EXPECT_EQ(net_test::ReadFile(App->Path() / "Vendas.exe"), vendasInstalled);
            EXPECT_EQ(ScalarFb("SELECT CD_VERSAO FROM SIS_VERSAO"), "2.80.8.0");
            // rfind with position 0 tests only the start of the name, so an entry beginning with
            // "update_" fails.
            for (const auto& e : std::filesystem::directory_iterator(App->Path()))
                EXPECT_NE(e.path().filename().string().rfind("update_", 0), 0u) << "no upgrade run: " << e.path();
        } else if (c.File == "Vendas.exe") {
            EXPECT_EQ(net_test::ReadFile(App->Path() / "Vendas.exe"), VendasNew);
        } else {
            EXPECT_EQ(ScalarFb("SELECT CD_VERSAO FROM SIS_VERSAO"), "2.81.0.0");
            // PEDIDOS is created by the package's script, so finding it among Firebird's relations
            // shows that the upgrade reached the database, not only the version row.
            EXPECT_EQ(ScalarFb("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PEDIDOS'"), "1");
        }
        EXPECT_TRUE(View.Boxes.empty()) << ::testing::PrintToString(View.Boxes);
        // Start constructs the next workflow before its assignment destroys the old one; ending
        // this one here keeps two from running side by side.
        workflow_.reset();
        // The next case lists both files again, as the fixture made them.
        Catalogue->Admin.Exec("DELETE FROM `" + Catalogue->Database +
                              "`.versoes WHERE tx_arquivo IN "
                              "('Vendas.exe', 'database.zip')");
        // Both rows were deleted first, since the one for c.File is still there with this case's
        // hash and adding it again would list the file twice.
        Catalogue->AddVersion("VENDAS", "Vendas.exe", "2.80.10.0", "", "", "");
        Catalogue->AddVersion("BASE", "database.zip", "2.81.0.0", "C", "D", "");
    }
}

}  // namespace
