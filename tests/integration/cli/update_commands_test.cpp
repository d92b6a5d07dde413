// vantiro-update check | download against the real update server, HTTP server and
// product database: exit status, the message lines (UTF-8) on standard output, the
// credentials case, and no password in any output.
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/InstanceLock.h"
#include "cli_runner.h"
#include "workflow_update_site.h"

namespace {

using TRun = cli_runner::TCli;

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// Fixture for the tests that need the servers. A test alters the site or Vars first and then calls
// Run, because the program sees only what is in place when it starts.
class UpdateCommands : public workflow_update_test::TUpdateSite {
protected:
    void SetUp() override {
        TUpdateSite::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here. Without this line the code below would go on to use a site that
        // may be half built.
        if (IsSkipped() || HasFatalFailure()) return;
        Scratch = std::make_unique<net_test::TScratchDir>("cliout");
        StoreCredentials(workflow_update_test::CustomerUser, workflow_update_test::CustomerPassword);
    }
    // Runs the program with the program folder as its current directory and the settings in Vars.
    // The password checks are EXPECTs, so a leak fails the test and the result still reaches the
    // caller. A test that calls cli_runner::RunIn directly doesn't get these checks and must make
    // them itself.
    TRun Run(const std::string& Command) {
        TRun r = cli_runner::RunIn(App->Path().string(), Command, Vars);
        for (const std::string& s : Secrets()) {
            EXPECT_FALSE(Has(r.Out, s)) << "a password on standard output";
            EXPECT_FALSE(Has(r.Err, s)) << "a password on standard error";
        }
        return r;
    }
    std::unique_ptr<net_test::TScratchDir> Scratch;
};

// Both texts are compared byte for byte with the program's output, so accents, capitals and the
// final full stop count, and this source has to stay in UTF-8.
constexpr const char* NewerFound = "Existem versões mais atuais no servidor, clique BAIXAR ARQUIVOS para continuar.";
constexpr const char* DownloadsDone =
    "Os arquivos para atualização foram baixados. Clique ATUALIZAR O SISTEMA para iniciar a atualização.";

// How the check ends, and its exit status.
struct TCheckCase {
    const char* Name;
    // Runs before the program does and may be empty. It works on the fixture from outside the
    // class, so it can reach the public members of the base but not Run or Scratch, which are
    // protected.
    std::function<void(UpdateCommands&)> Arrange;
    int Exit;
    // An empty string means that the program must stop before it tries to connect, which selects
    // the other branch of the test.
    const char* LastLine;     // the last line of standard output
    const char* ErrContains;  // on standard error; empty: nothing expected
};

// UpdateCommands is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second ::testing::Test base.
class UpdateCommandsCheck : public UpdateCommands, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(UpdateCommandsCheck, ExitStatusAndMessageLines) {
    const TCheckCase& c = GetParam();
    if (c.Arrange) c.Arrange(*this);
    TRun r = Run("check");
    EXPECT_EQ(r.Exit, c.Exit) << r.Out << r.Err;
    std::vector<std::string> lines;
    // Splits the output at each newline. A final newline adds no empty entry: for "a\nb\n" p goes
    // 0, 2, 4 and stops with two lines, so lines.back() is the last real message. Text without a
    // final newline is kept as a line too.
    for (size_t p = 0, n; p < r.Out.size(); p = n + 1) {
        n = r.Out.find('\n', p);
        if (n == std::string::npos) n = r.Out.size();
        lines.push_back(r.Out.substr(p, n - p));
    }
    if (*c.LastLine) {
        // This has to be an ASSERT, since lines.back() below is undefined on an empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(Has(r.Out, "Conectando ao servidor remoto...\n")) << r.Out;
        EXPECT_EQ(lines.back(), c.LastLine) << r.Out;
    } else {
        EXPECT_FALSE(Has(r.Out, "Conectando")) << r.Out;  // stopped before the check
    }
    if (*c.ErrContains) {
        EXPECT_TRUE(Has(r.Err, c.ErrContains)) << r.Err;
    }
    // The check changes nothing in the program folder.
    EXPECT_EQ(net_test::ListDir(UpdateDir), std::vector<std::string>{});
}

// Status 1 stands for trouble on the server side and 2 for credentials that the user has to
// correct. In ServerError the last line is already the one about looking for updates, which shows
// that the connection worked and the query failed. The Name of each case becomes part of the test
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdateCommandsCheck,
    ::testing::Values(
        TCheckCase{"UpToDate",
                   [](UpdateCommands& t) {
                       // Estoque.exe can keep its row, because it isn't offered as newer even in
                       // the unchanged catalogue, as CheckListsTheNewerFiles shows.
                       t.Catalogue->Admin.Exec(
                           "UPDATE `" + t.Catalogue->Database +
                           "`.versoes SET tx_versao = '2.80.8.0' WHERE tx_arquivo <> 'Estoque.exe'");
                   },
                   0, "O sistema está atualizado com a última versão disponível.", ""},
        TCheckCase{"Maintenance", [](UpdateCommands& t) { t.Catalogue->SetSituation("I"); }, 1,
                   "O servidor de atualização está em manutenção no momento, tente novamente em alguns minutos...", ""},
        TCheckCase{
            "NoConnection",
            [](UpdateCommands& t) { t.Vars["VANTIRO_PROBE_PORT"] = std::to_string(net_test::ClosedLoopbackPort()); }, 1,
            "A conexão com o servidor na internet não pode ser realizada.", ""},
        TCheckCase{"RejectedLoginNeedsTheDialog",
                   [](UpdateCommands& t) { t.StoreCredentials(workflow_update_test::CustomerUser, "ERRADA"); }, 2,
                   "Não foi possível conectar ao servidor de atualização. Nome de usuário ou senha inválida.",
                   "credentials dialog"},
        TCheckCase{"EmptyRegistroNeedsTheDialog", [](UpdateCommands& t) { t.ExecFb("DELETE FROM SIS_REGISTRO"); }, 2,
                   "", "credentials dialog"},
        TCheckCase{
            "ServerError",
            [](UpdateCommands& t) { t.Catalogue->Admin.Exec("DROP TABLE `" + t.Catalogue->Database + "`.versoes"); }, 1,
            "Verificando as atualizações do sistema no servidor...", "versoes"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(UpdateCommands, CheckListsTheNewerFiles) {
    TRun r = Run("check");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // One contiguous match covers the heading, both entries, their indentation and their order,
    // and that nothing stands between them.
    EXPECT_TRUE(Has(r.Out, std::string(NewerFound) + "\n  Vendas.exe 2.80.10.0\n  database.zip 2.81.0.0\n")) << r.Out;
    EXPECT_FALSE(Has(r.Out, "Estoque.exe"));
    // The rejected-login case wrote nothing to SIS_REGISTRO; here nothing either.
    EXPECT_EQ(ScalarFb("SELECT TX_SENHA FROM SIS_REGISTRO"), workflow_update_test::CustomerPassword);
}

TEST_F(UpdateCommands, DownloadChecksThenFetchesTheNewerFiles) {
    // Run from elsewhere, naming the program folder.
    TRun r = cli_runner::RunIn(Scratch->Dir(), "download --dir '" + AppDir + "'", Vars);
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.Out, NewerFound));
    // Each progress line once, though progress is reported many times.
    const std::string vendas = "Baixando o arquivo Vendas.exe (2.80.10.0) ...\n";
    ASSERT_TRUE(Has(r.Out, vendas)) << r.Out;
    // Equal first and last positions mean exactly one occurrence. The ASSERT before it is needed,
    // because two failed searches would both give npos and be equal as well.
    EXPECT_EQ(r.Out.find(vendas), r.Out.rfind(vendas));
    EXPECT_TRUE(Has(r.Out, "Baixando o arquivo database.zip (2.81.0.0) ...\n"));
    EXPECT_TRUE(Has(r.Out, std::string(DownloadsDone) + "\n")) << r.Out;
    // Standard error is no terminal: no progress figures there.
    EXPECT_FALSE(Has(r.Err, "%")) << r.Err;
    EXPECT_EQ(net_test::ReadFile(UpdateDir + "Vendas.exe"), VendasNew);
    // The full listing is compared, so a missing signature or a leftover partial file would fail
    // here. The names are in byte order, with the capital V before the small d.
    EXPECT_EQ(net_test::ListDir(UpdateDir),
              (std::vector<std::string>{"Vendas.exe", "Vendas.exe.sig2", "database.zip", "database.zip.sig2"}));
    EXPECT_EQ(Catalogue->AccessDescriptions().back(), "Arquivos Baixados");
    // The password check is repeated here because this test called RunIn itself instead of Run.
    for (const std::string& s : Secrets()) {
        EXPECT_FALSE(Has(r.Out + r.Err, s));
    }
}

TEST_F(UpdateCommands, DownloadWithAFailedFileEndsWithStatus1) {
    // The catalogue still offers database.zip, but the HTTP server no longer has it. Vendas.exe is
    // complete by then and stays with its signature, while the failed file must leave nothing
    // behind, not even a signature or a partial file.
    std::filesystem::remove(Http->Dir() / "database.zip");
    TRun r = Run("download");
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.Out, "Ocorreu um erro ao baixar o arquivo.\n")) << r.Out;
    EXPECT_TRUE(Has(r.Err, "database.zip")) << r.Err;
    EXPECT_EQ(net_test::ListDir(UpdateDir), (std::vector<std::string>{"Vendas.exe", "Vendas.exe.sig2"}));
}

TEST_F(UpdateCommands, DownloadWhenUpToDateFetchesNothing) {
    Catalogue->Admin.Exec("UPDATE `" + Catalogue->Database + "`.versoes SET tx_versao = '1.0.0.0'");
    TRun r = Run("download");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_FALSE(Has(r.Out, "Baixando"));
    EXPECT_TRUE(net_test::ListDir(UpdateDir).empty());
}

// The TLS settings reach the update server and the downloader: TLS is on by default, and
// with the CA files both verify; without them the server and the HTTPS files are refused,
// as is a connection without TLS to a server that requires it.
TEST_F(UpdateCommands, TlsSettingsReachTheServerAndTheDownloads) {
    NET_NEED_ENV("VANTIRO_TEST_MYSQL_TLS_CA", "VANTIRO_TEST_HTTPS_URL", "VANTIRO_TEST_HTTPS_CA");
    // From here on the MySQL server turns down any unencrypted login of this account, which is
    // what makes the "N" round below fail.
    Catalogue->Admin.Exec("ALTER USER " + Catalogue->Admin.Quote(Catalogue->UpdaterUser) + "@'127.0.0.1' REQUIRE SSL");
    Vars["VANTIRO_DOWNLOAD_BASE_URL"] = Http->HttpsBaseUrl();
    // Both settings are removed so that the first round really runs on the program's defaults,
    // whatever the fixture had put there.
    Vars.erase("VANTIRO_UPDATE_USE_TLS");
    Vars.erase("VANTIRO_UPDATE_TLS_CA_FILE");

    // The empty entry leaves the variable unset: TLS is on, but there is no CA file to verify the
    // server with. "N" turns TLS off and meets REQUIRE SSL. The unset round has to come first,
    // because "N" stays in Vars until it is erased after the loop.
    for (const char* useTls : {"", "N"}) {
        if (*useTls) Vars["VANTIRO_UPDATE_USE_TLS"] = useTls;
        TRun plain = Run("check");
        EXPECT_EQ(plain.Exit, 1) << useTls << plain.Out << plain.Err;
        EXPECT_TRUE(Has(plain.Out, "A conexão com o servidor na internet não pode ser realizada.")) << plain.Out;
    }
    Vars.erase("VANTIRO_UPDATE_USE_TLS");

    // With only the MySQL CA set, the check succeeds and lists the newer files, then the HTTPS
    // downloads are refused. That shows that the two CA settings are separate and that an
    // unverified download leaves no file.
    Vars["VANTIRO_UPDATE_TLS_CA_FILE"] = net_test::Env("VANTIRO_TEST_MYSQL_TLS_CA");
    TRun untrustedFiles = Run("download");
    EXPECT_EQ(untrustedFiles.Exit, 1) << untrustedFiles.Out << untrustedFiles.Err;
    EXPECT_TRUE(Has(untrustedFiles.Out, NewerFound));
    EXPECT_TRUE(net_test::ListDir(UpdateDir).empty());

    Vars["VANTIRO_DOWNLOAD_CA_FILE"] = net_test::Env("VANTIRO_TEST_HTTPS_CA");
    TRun verified = Run("download");
    EXPECT_EQ(verified.Exit, 0) << verified.Out << verified.Err;
    EXPECT_EQ(net_test::ListDir(UpdateDir),
              (std::vector<std::string>{"Vendas.exe", "Vendas.exe.sig2", "database.zip", "database.zip.sig2"}));
}

// A settings file that holds a password and other users may read is refused: nothing is
// done and the message says why.
TEST_F(UpdateCommands, ASettingsFileWithPasswordsReadableByOthersIsRefused) {
    const auto file = App->Path() / "update.ini";
    // The real password is used, so the same file also works for the successful run at the end.
    net_test::WriteFile(file, "[UpdateServer]\r\nPassword=" + Catalogue->UpdaterPassword + "\r\n");
    Vars["VANTIRO_SETTINGS_FILE"] = file.string();
    // This replaces the whole mode with 0604. The group has no access, so the read bit for others
    // is alone enough for the refusal.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
    TRun r = Run("check");
    EXPECT_EQ(r.Exit, 2) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.Err, "contém senhas e pode ser lido por outros usuários")) << r.Err;
    EXPECT_FALSE(Has(r.Out, "Conectando"));

    // Only the mode changes, to 0600, and the same content is now accepted, so the earlier refusal
    // came from the permissions and not from what the file says.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    r = Run("check");
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
}

// One copy per program folder: a second one refuses to start and touches nothing.
TEST_F(UpdateCommands, ASecondCopyRefusesToStart) {
    // Stands for a download that the other copy has in progress. It must survive while the lock is
    // held and be gone after the next normal start.
    net_test::WriteFile(UpdateDir + "Vendas.exe.0123456789ab.part", "half");
    {
        // The test itself plays the first copy. The lock lasts until the end of this block, and
        // the second Run below depends on its release there.
        vantiro::TInstanceLock running;
        std::string error;
        ASSERT_TRUE(running.Acquire(AppDir, error)) << error;
        TRun r = Run("download");
        EXPECT_EQ(r.Exit, 2) << r.Out << r.Err;
        EXPECT_TRUE(Has(r.Err, "O programa de atualização já está em execução nesta pasta.")) << r.Err;
        EXPECT_FALSE(Has(r.Out, "Conectando"));
        EXPECT_EQ(net_test::ListDir(UpdateDir), std::vector<std::string>{"Vendas.exe.0123456789ab.part"})
            << "the other copy's download is left alone";
    }
    // Once it has ended, the leftover of its download is removed at start.
    TRun r = Run("download");
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(net_test::ListDir(UpdateDir),
              (std::vector<std::string>{"Vendas.exe", "Vendas.exe.sig2", "database.zip", "database.zip.sig2"}));
}

TEST_F(UpdateCommands, MissingSistemaIniIsBadInput) {
    std::filesystem::remove(App->Path() / "sistema.ini");
    TRun r = Run("download");
    EXPECT_EQ(r.Exit, 2) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.Err, "Não foi encontrado o arquivo SISTEMA.INI.\n\nPor favor verifique")) << r.Err;
    EXPECT_FALSE(Has(r.Out, "Conectando"));
}

// No server needed: usage errors.
TEST(UpdateCommandsUsage, BadUsageIsStatus2) {
    // A plain TEST without the fixture, so it also runs where no server is set up. The three cases
    // are an unknown option, a surplus argument and a folder that doesn't exist; each must give
    // status 2 and some text on standard error.
    net_test::TScratchDir scratch("cliusage");
    const struct {
        const char* Args;
    } cases[] = {{"check --bogus"}, {"download extra-argument"}, {"check --dir /no/such/folder"}};
    for (const auto& c : cases) {
        TRun r = cli_runner::RunIn(scratch.Dir(), c.Args);
        EXPECT_EQ(r.Exit, 2) << c.Args << "\n" << r.Err;
        EXPECT_FALSE(r.Err.empty()) << c.Args;
    }
}

}  // namespace
