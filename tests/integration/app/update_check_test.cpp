// The update check of button "1 - Verificar Atualizações" against a real
// MariaDB catalogue; the probe goes to a real loopback listener (the MariaDB
// server itself) or to a closed loopback port. The credentials dialog is a
// recording stand-in.
#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/UpdateServer.h"
#include "net_test_env.h"

using namespace vantiro;
using net_test::Cp1252;

namespace {

// Runs the update check end to end against a catalogue that the tests fill themselves, and judges
// it by its outcome, its message lines and the access log it leaves behind. SetUp builds the
// catalogue, the server object over it and a customer whose login matches User and Password. A
// test then bends one thing, such as the probe address, a grant, the password or the catalogue
// rows, and calls RunCheck. RunCheck wires the callbacks to the fixture's lists, so messages and
// dialog calls pile up across runs until a test clears them.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stands ahead of the catalogue, so no database work is started before the requirement is
        // checked.
        NET_NEED_MYSQL();
        Cat = std::make_unique<net_test::TCatalogue>();
        Server = std::make_unique<TUpdateServer>(Cat->Settings());
        // The port is the database's own, so the probe finds a listener by default; a test that
        // wants it to fail overwrites ProbeHost before RunCheck.
        Settings.ProbeHost = "127.0.0.1:" + std::to_string(Cat->Port);
        Settings.ProbeTimeout = std::chrono::milliseconds(2000);
        Settings.OwnFileVersion = "2.80.8.0";
        // Matches User and Password below, so the login passes unless a test changes one of them.
        Cat->AddCustomer("CLIENTE", "SENHA");
        User = "CLIENTE";
        Password = "SENHA";
    }

    // Builds a new TUpdateCheck on each call, so changes a test made to Settings take effect,
    // while Server is reused. User and Password are fixture members that Run may replace with what
    // the dialog returned.
    TUpdateCheckResult RunCheck() {
        TUpdateCheck check(*Server, Settings);
        check.OnMessage = [this](const std::string& t) { Messages.push_back(t); };
        check.OnAskCredentials = [this](std::string& u, std::string& p) {
            ++DialogShown;
            // Recorded before u and p are overwritten, so the list holds what the dialog was
            // offered, not what it answered.
            PromptedWith.emplace_back(u, p);
            // An empty queue means cancel, so a rejected login cannot prompt without end when a
            // test supplies too few answers.
            if (Answers.empty()) return false;  // "Cancelar"
            u = Answers.front().first;
            p = Answers.front().second;
            Answers.pop_front();
            return true;
        };
        return check.Run(App.Dir(), InstalledVersion, User, Password);
    }

    // Declared before Server, so it is destroyed after it: the server object goes while its
    // catalogue still exists.
    std::unique_ptr<net_test::TCatalogue> Cat;
    std::unique_ptr<TUpdateServer> Server;
    TUpdateCheckSettings Settings;
    net_test::TScratchDir App{"app"};
    // The version that database package rows are compared with; other rows are compared with files
    // in App.
    std::string InstalledVersion = "2.80.1";
    std::string User;
    std::string Password;
    std::vector<std::string> Messages;
    std::deque<std::pair<std::string, std::string>> Answers;
    std::vector<std::pair<std::string, std::string>> PromptedWith;
    int DialogShown = 0;
};

}  // namespace

// The message list has no "Carregando as configurações...", which shows that the check ended at
// the probe.
TEST_F(UpdateCheckTest, ProbeFailureStopsBeforeTheServerIsAsked) {
    Settings.ProbeHost = "127.0.0.1:" + std::to_string(net_test::ClosedLoopbackPort());
    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coNoConnection);
    EXPECT_EQ(Messages,
              (std::vector<std::string>{"Conectando ao servidor remoto...",
                                        Cp1252("A conexão com o servidor na internet não pode ser realizada.")}));
    EXPECT_TRUE(Cat->Accesses().empty());
    EXPECT_FALSE(Server->IsConnected()) << "the update server is not touched";
}

TEST_F(UpdateCheckTest, FirstLogFailureCountsAsNoConnection) {
    // The probe answers, but the access log cannot be written.
    Cat->Admin.Exec("REVOKE INSERT ON `" + Cat->Database + "`.acessos FROM " + Cat->Admin.Quote(Cat->UpdaterUser) +
                    "@'127.0.0.1'");
    // The outcome and the last message are the same as for a failed probe, although here the port
    // answered.
    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coNoConnection);
    EXPECT_EQ(Messages.back(), Cp1252("A conexão com o servidor na internet não pode ser realizada."));
}

TEST_F(UpdateCheckTest, MaintenanceStopsAfterTheFirstLogEntry) {
    Cat->SetSituation("I");
    // A row that would count as newer (9.0 against 2.80.1), so the empty Rows below show that the
    // catalogue was not read.
    Cat->AddVersion("BASE", "database.zip", "9.0", "C", "D");
    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coMaintenance);
    EXPECT_EQ(Messages,
              (std::vector<std::string>{"Conectando ao servidor remoto...", Cp1252("Carregando as configurações..."),
                                        Cp1252("O servidor de atualização está em manutenção no momento, "
                                               "tente novamente em alguns minutos...")}));
    EXPECT_TRUE(r.Rows.empty());
    // One entry, written before the maintenance state stops the check; no login result follows it.
    EXPECT_EQ(Cat->AccessDescriptions(), std::vector<std::string>{Cp1252("Conexão Realizada")});
    // The check can be repeated once the server is back.
    Cat->SetSituation("A");
    // Drops the lines of the first run. The second run goes through the same Server object and now
    // finds the 9.0 row.
    Messages.clear();
    EXPECT_EQ(RunCheck().Outcome, TUpdateCheckOutcome::coNewer);
}

// Three attempts: "ERRADA" and "TAMBEM-ERRADA" are rejected, "SENHA" passes. That gives two
// dialogs, two rejections and three connection messages.
TEST_F(UpdateCheckTest, RejectedLoginsPromptAgainUntilAccepted) {
    Password = "ERRADA";
    Answers = {{"CLIENTE", "TAMBEM-ERRADA"}, {"CLIENTE", "SENHA"}};
    Cat->AddVersion("BASE", "database.zip", "2.80.1", "C", "D");
    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coUpToDate);
    EXPECT_EQ(r.RejectedLogins, 2);
    EXPECT_EQ(DialogShown, 2);
    // Must stop the test on a wrong size, because the next line indexes the list.
    ASSERT_EQ(PromptedWith.size(), 2u);
    EXPECT_EQ(PromptedWith[0], (std::pair<std::string, std::string>{"CLIENTE", "ERRADA"}));
    EXPECT_EQ(User, "CLIENTE");
    EXPECT_EQ(Password, "SENHA") << "the accepted credentials are kept";

    std::string rejected = Cp1252(
        "Não foi possível conectar ao servidor de atualização. Nome de usuário ou senha "
        "inválida.");
    EXPECT_EQ(std::count(Messages.begin(), Messages.end(), rejected), 2);
    EXPECT_EQ(std::count(Messages.begin(), Messages.end(), "Conectando ao servidor remoto..."), 3)
        << "each new attempt runs the whole check again";
    EXPECT_EQ(Messages.back(), Cp1252("O sistema está atualizado com a última versão disponível."));

    std::string ok = Cp1252("Conexão Realizada");
    std::string bad = Cp1252("Autenticação Inválida");
    // An attempt logs its connection before its login is judged, so a rejected one leaves two
    // entries and the accepted one a single entry: 2 + 2 + 1.
    EXPECT_EQ(Cat->AccessDescriptions(), (std::vector<std::string>{ok, bad, ok, bad, ok}));
}

TEST_F(UpdateCheckTest, CancellingTheDialogEndsTheCheck) {
    // Answers stays empty, so the first prompt is cancelled and the rejected password is left as
    // it was.
    Password = "ERRADA";
    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coCancelled);
    EXPECT_EQ(DialogShown, 1);
    EXPECT_EQ(Password, "ERRADA");
}

TEST_F(UpdateCheckTest, ADialogThatFailsEndsWithItsErrorText) {
    Password = "ERRADA";
    // Built by hand because RunCheck's dialog callback does not throw. OnMessage is left unset, so
    // the check also has to run without it.
    TUpdateCheck check(*Server, Settings);
    check.OnAskCredentials = [](std::string&, std::string&) -> bool {
        throw std::runtime_error("local database unreachable");
    };
    auto r = check.Run(App.Dir(), InstalledVersion, User, Password);
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coError);
    EXPECT_EQ(r.ErrorText, "local database unreachable");
}

TEST_F(UpdateCheckTest, NoPasswordReachesTheAccessLogOrTheMessages) {
    // The random tail keeps the searched text from turning up by chance in a log cell or a
    // message.
    Password = "ERRADA-" + net_test::RandomHex(4);
    std::string wrong = Password;
    Answers = {{"CLIENTE", "SENHA"}};
    RunCheck();
    auto rows = Cat->Accesses();
    // Connection and rejection from the first attempt, then connection from the second: three
    // rows.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            // A NULL cell is searched as empty text.
            std::string v = cell.value_or("");
            EXPECT_EQ(v.find(wrong), std::string::npos) << v;
            EXPECT_EQ(v.find("SENHA"), std::string::npos) << v;
            EXPECT_EQ(v.find(Cat->UpdaterPassword), std::string::npos) << v;
        }
        EXPECT_EQ(row[0], "CLIENTE");
        EXPECT_EQ(row[1], "Update 2.80.8.0");
    }
    for (const auto& m : Messages) {
        EXPECT_EQ(m.find(wrong), std::string::npos) << m;
        EXPECT_EQ(m.find(Cat->UpdaterPassword), std::string::npos) << m;
    }
}

TEST_F(UpdateCheckTest, ACustomerWithoutModulesReceivesTheCommonFiles) {
    // The module belongs to another customer, so the VENDAS row must not reach this one; the two
    // rows added with "C" do.
    Cat->AddModule("OUTRO", "VENDAS");
    Cat->AddVersion("VENDAS", "Vendas.exe", "1.0");
    Cat->AddVersion("AJUDA", "Ajuda.chm", "1.0", "C", "");
    Cat->AddVersion("BASE", "database.zip", "2.80.1", "C", "D");
    auto r = RunCheck();
    ASSERT_EQ(r.Rows.size(), 2u);
    EXPECT_EQ(r.Rows[0].FileName, "Ajuda.chm");
    EXPECT_EQ(r.Rows[1].FileName, "database.zip");
    // Ajuda.chm is missing from the program folder: newer.
    EXPECT_EQ(r.Decisions, (std::vector<TVersionDecision>{TVersionDecision::vdMissing, TVersionDecision::vdCurrent}));
    // One missing file is enough for this outcome, even though the database package is current.
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coNewer);
    EXPECT_EQ(Messages.back(), Cp1252("Existem versões mais atuais no servidor, clique BAIXAR "
                                      "ARQUIVOS para continuar."));
}

TEST_F(UpdateCheckTest, EveryRowIsDecidedAndHostileNamesAreRefused) {
    Cat->AddModule("CLIENTE", "VENDAS");
    Cat->AddVersion("VENDAS", "Vendas.chm", "9.9.9.9");            // present, no version info
    Cat->AddVersion("VENDAS", "../Vendas.exe", "1.0");             // hostile
    Cat->AddVersion("BASE", "database.zip", "2.80.10", "C", "D");  // newer database
    Cat->AddVersion("VENDAS", "Relatorio.exe", "1.0");             // missing
    // The file exists but carries no version information, so its row counts as current even at
    // 9.9.9.9.
    net_test::WriteFile(App.Path() / "Vendas.chm", "help");

    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coNewer);
    // Decisions follow the order in which the rows were added. The refused second row does not
    // stop the two after it, and 2.80.10 beats 2.80.1 because 10 > 1 in the third part.
    EXPECT_EQ(r.Decisions, (std::vector<TVersionDecision>{TVersionDecision::vdCurrent, TVersionDecision::vdRefused,
                                                          TVersionDecision::vdNewer, TVersionDecision::vdMissing}));
    EXPECT_NE(std::find(Messages.begin(), Messages.end(), RefusedFileNameMessage("../Vendas.exe")), Messages.end());
}

TEST_F(UpdateCheckTest, AnUpToDateInstallationEnablesNothing) {
    Cat->AddVersion("BASE", "database.zip", "2.80.1", "C", "D");
    Cat->AddVersion("AJUDA", "Ajuda.chm", "5.0", "C", "");
    // Without this file the 5.0 row would be vdMissing and the outcome coNewer.
    net_test::WriteFile(App.Path() / "Ajuda.chm", "help");
    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coUpToDate);
    EXPECT_EQ(Messages,
              (std::vector<std::string>{"Conectando ao servidor remoto...", Cp1252("Carregando as configurações..."),
                                        "Autenticando o cliente...",
                                        Cp1252("Verificando as atualizações do sistema no servidor..."),
                                        Cp1252("O sistema está atualizado com a última versão disponível.")}));
}

TEST_F(UpdateCheckTest, AFailingQueryEndsWithTheServersText) {
    // Login and access log still work; the check breaks at the version query, and the server's
    // text names the missing table.
    Cat->Admin.Exec("DROP TABLE versoes");
    auto r = RunCheck();
    EXPECT_EQ(r.Outcome, TUpdateCheckOutcome::coError);
    EXPECT_NE(r.ErrorText.find("versoes"), std::string::npos) << r.ErrorText;
    EXPECT_EQ(r.ErrorText.find(Cat->UpdaterPassword), std::string::npos);
}
