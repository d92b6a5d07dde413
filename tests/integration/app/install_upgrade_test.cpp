// "3 - Atualizar o Sistema" and the database upgrade run against the real Firebird
// test server: a full installation from an update folder holding database.zip and
// module files, the backup restored with gbak, and every way the installation or the
// run stops without marking the database upgraded.
#include <sys/file.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SistemaIni.h"
#include "app/UpgradeLock.h"
#include "app/UpgradeRun.h"
#include "app/Workflow.h"
#include "app/WorkflowTexts.h"
#include "cli_runner.h"
#include "cp1252.h"
#include "fb_script_db.h"
#include "pe_builder.h"
#include "schema_fixtures.h"
#include "signing_test_key.h"
#include "workflow_fb_fixture.h"
#include "zip_archive.h"

namespace fs = std::filesystem;
using vantiro::TInstallOutcome;
using vantiro::TUpgradeOutcome;
using vantiro::TWorkflow;
using vantiro::TWorkflowButton;
using workflow_test::TRecordingView;

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;
using test_support::WriteZip;

// The installed schema: two tables of the product with rows, and its own tables.
const char* const OldSchema[] = {
    "CREATE TABLE SIS_VERSAO (CD_VERSAO VARCHAR(20) NOT NULL)",
    "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO VARCHAR(20), TX_SENHA VARCHAR(20))",
    "CREATE TABLE CLIENTES (ID_CLIENTE INTEGER NOT NULL, TX_NOME VARCHAR(40), TX_CODIGO VARCHAR(10), "
    "CONSTRAINT PK_CLIENTES PRIMARY KEY (ID_CLIENTE))",
    "CREATE TABLE OBSOLETA (ID INTEGER)",
};
const char* const OldRows[] = {
    "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('1.0.0.0')",
    "INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (1, 'LOJA', 'SEGREDO')",
    "INSERT INTO CLIENTES (ID_CLIENTE, TX_NOME, TX_CODIGO) VALUES (1, 'Ana', '10')",
    "INSERT INTO CLIENTES (ID_CLIENTE, TX_NOME, TX_CODIGO) VALUES (2, 'Bruno', '20')",
};

// The new schema's script: a pre-script block, a new column and table, a dropped
// table, and the version line.
std::string NewScript(const std::string& CodigoType = "VARCHAR(10)", const std::string& Extra = "") {
    return "SET SQL DIALECT 3;\r\n"
           "/*\r\n"
           "-- UPDATE CLIENTES SET TX_NOME = UPPER(TX_NOME);\r\n"
           "*/\r\n"
           "CREATE TABLE SIS_VERSAO (CD_VERSAO VARCHAR(20) NOT NULL);\r\n"
           "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO VARCHAR(20), TX_SENHA VARCHAR(20));\r\n"
           "CREATE TABLE CLIENTES (ID_CLIENTE INTEGER NOT NULL, TX_NOME VARCHAR(40), TX_CODIGO " +
           CodigoType +
           ", TX_EMAIL VARCHAR(60), CONSTRAINT PK_CLIENTES PRIMARY KEY (ID_CLIENTE));\r\n"
           "CREATE TABLE PRODUTOS (ID_PRODUTO INTEGER NOT NULL, TX_DESCRICAO VARCHAR(60), "
           "CONSTRAINT PK_PRODUTOS PRIMARY KEY (ID_PRODUTO));\r\n"
           "CREATE INDEX IX_CLIENTES_NOME ON CLIENTES (TX_NOME);\r\n" +
           Extra + "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.0.0.0');\r\n";
}

std::string Module(uint16_t Major, uint16_t Minor) {
    petest::VersionResource v;
    v.Major = Major;
    v.Minor = Minor;
    v.Translations = {{0x0416, 1252}};
    v.Tables = {{u"041604E4", {{u"FileVersion", u"x"}}}};
    const petest::Bytes b = petest::BuildPE(v);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// While it lives, a file of this process cannot grow past Bytes: a write beyond
// fails as on a full disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        if (Bytes == 0) return;
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old_;
        limited.rlim_cur = Bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        EXPECT_TRUE(active_);
    }
    ~TFileSizeLimit() {
        if (!active_) return;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }

private:
    struct rlimit old_ {};
    sighandler_t oldSignal_ = SIG_DFL;
    bool active_ = false;
};

class InstallUpgradeFb : public workflow_test::TWorkflowFbTest {
public:
    InstallUpgradeFb() : TWorkflowFbTest("install") {}

    void SetUp() override {
        TWorkflowFbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(dir_ / "update");
        UpdateDir = AppDir + "update/";
        for (const char* s : OldSchema) Exec(s);
        for (const char* s : OldRows) Exec(s);
    }

    std::string Version() { return Scalar("SELECT CD_VERSAO FROM SIS_VERSAO"); }
    bool HasColumn(const std::string& Table, const std::string& Column) {
        return Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + Table +
                      "' AND RDB$FIELD_NAME = '" + Column + "'") == "1";
    }
    std::string Names() {
        return Scalar("SELECT LIST(TX_NOME, ',') FROM (SELECT TX_NOME FROM CLIENTES ORDER BY ID_CLIENTE)");
    }

    // The update folder as "2 - Baixar Arquivos" leaves it.
    void StageUpdate(const std::string& Script) {
        WriteZip(dir_ / "update/database.zip", {{"database.sql", Script}});
        WriteBytes(dir_ / "update/Vantiro.exe", NewModule);
        WriteBytes(dir_ / "update/Ajuda.chm", "help v2");
        WriteBytes(dir_ / "update/UPDATE.EXE", UpdaterModule);
        WriteBytes(dir_ / "Vantiro.exe", Module(1, 0));
        SignStaged();
    }
    // Each file of the update folder signed beside it (NAME.sig2) by the test
    // publisher, as its own version or, without one, as 2.0.0.0.
    void SignStaged() {
        for (const auto& e : fs::directory_iterator(dir_ / "update")) {
            if (!e.is_regular_file() || e.path().extension() == ".sig2") continue;
            const std::string own = vantiro::EmbeddedVersion(e.path().string(), e.path().filename().string());
            net_test::SignBeside(e.path(), own.empty() ? "2.0.0.0" : "");
        }
    }
    std::vector<fs::path> RunFolders() {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.is_directory() && e.path().filename().string().rfind("update_", 0) == 0) r.push_back(e.path());
        return r;
    }
    std::string Flag() { return vantiro::TSistemaIni(AppDir).ReadSituacao(); }
    // Nothing was installed: the old schema and version, the old module, the package kept.
    void ExpectNothingInstalled() {
        EXPECT_EQ(Version(), "1.0.0.0");
        EXPECT_FALSE(HasColumn("CLIENTES", "TX_EMAIL"));
        EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), Module(1, 0));
        EXPECT_TRUE(fs::exists(dir_ / "update/Vantiro.exe"));
        EXPECT_FALSE(fs::exists(dir_ / "UPDATE.EXE_novo"));
    }

    std::string UpdateDir;
    const std::string NewModule = Module(2, 0);
    const std::string UpdaterModule = Module(3, 1);
};

TEST_F(InstallUpgradeFb, InstallsPackageAndModulesAndTheBackupRestores) {
    StageUpdate(NewScript());
    TWorkflow& w = Start();
    ASSERT_TRUE(View.Boxes.empty());
    w.btnAtualizarClick();
    ASSERT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message() << "\n"
                                                           << [&] {
                                                                  std::string l;
                                                                  for (const auto& s : w.LogLines) l += s + "\n";
                                                                  return l;
                                                              }();

    // The database: upgraded, the pre-script ran, rows kept, version written.
    EXPECT_EQ(Version(), "2.0.0.0");
    EXPECT_TRUE(HasColumn("CLIENTES", "TX_EMAIL"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PRODUTOS'"), "1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OBSOLETA'"), "0");
    EXPECT_EQ(Names(), "ANA,BRUNO");
    EXPECT_EQ(View.Status, std::string(vantiro::texts::StatusInstalledVersion) + "2.0.0.0");
    EXPECT_EQ(w.InstalledVersion, "2.0.0.0");

    // The files: modules replaced, the updater beside itself as "_novo", the folder empty.
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), NewModule);
    EXPECT_EQ(ReadBytes(dir_ / "Ajuda.chm"), "help v2");
    EXPECT_EQ(ReadBytes(dir_ / "UPDATE.EXE_novo"), UpdaterModule);
    EXPECT_FALSE(fs::exists(dir_ / "UPDATE.EXE"));
    EXPECT_TRUE(fs::is_empty(dir_ / "update"));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    EXPECT_EQ(Flag(), "N");
    EXPECT_EQ(w.Message(), vantiro::texts::InstallationDone);
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnAtualizar));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnVerificar));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnBaixar));
    EXPECT_TRUE(View.Boxes.empty());
    // The flag was "S" while installing: written before the first file moved.
    const auto backupMsg = std::find(View.Messages.begin(), View.Messages.end(), vantiro::texts::BackingUp);
    EXPECT_NE(backupMsg, View.Messages.end());
    EXPECT_NE(std::find(View.Messages.begin(), View.Messages.end(), "Atualizando Vantiro.exe..."), View.Messages.end());
    EXPECT_EQ(View.GaugeMax, 100);
    EXPECT_EQ(View.GaugeProgress, 100);

    // The run folder: backup, result and log, no password in them.
    const auto folders = RunFolders();
    ASSERT_EQ(folders.size(), 1u);
    const fs::path run = folders[0];
    EXPECT_EQ(run.filename().string().size(), std::string("update_yyyymmdd_hhnn").size());
    const fs::path gbk = run / (fs::path(Db->Path).stem().string() + ".gbk");
    ASSERT_TRUE(fs::exists(gbk));
    // The customer's data is for the owner's eyes alone.
    EXPECT_EQ(fs::status(run).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const fs::path& f : {gbk, run / "resultado.txt", run / "log.txt"})
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << f;
    const std::string result = ReadBytes(run / "resultado.txt");
    const std::string log = ReadBytes(run / "log.txt");
    EXPECT_NE(result.find("TX_EMAIL"), std::string::npos);
    EXPECT_NE(log.find(vantiro::texts::EndOfComparison), std::string::npos);
    EXPECT_EQ(result.find(Env.Password), std::string::npos);
    EXPECT_EQ(log.find(Env.Password), std::string::npos);
    EXPECT_EQ(result.find("\n"), result.find("\r\n") + 1);

    // The backup is the database before the upgrade (the pre-script already ran).
    const std::string restored = fb_test::UniqueDbPath(Env, "restored");
    ASSERT_EQ(fb_test::RestoreBackup(Env, gbk.string(), restored), 0) << gbk;
    const std::string restoredName = fb_test::TcpName(Env, restored);
    EXPECT_EQ(Scalar("SELECT CD_VERSAO FROM SIS_VERSAO", restoredName), "1.0.0.0");
    EXPECT_EQ(Scalar("SELECT LIST(TX_NOME, ',') FROM (SELECT TX_NOME FROM CLIENTES ORDER BY ID_CLIENTE)", restoredName),
              "ANA,BRUNO");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OBSOLETA'", restoredName), "1");
    std::error_code ec;
    fs::remove(restored, ec);
}

TEST_F(InstallUpgradeFb, WithoutBackupTheFilesStillGoToAFreshRunFolder) {
    StageUpdate(NewScript());
    TWorkflow& w = Start();
    w.mnuDesativarBackupClick();
    ASSERT_TRUE(View.BackupChecked);
    w.btnAtualizarClick();
    ASSERT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message();
    const auto folders = RunFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(folders[0] / "resultado.txt"));
    EXPECT_TRUE(fs::exists(folders[0] / "log.txt"));
    for (const auto& e : fs::directory_iterator(folders[0])) EXPECT_NE(e.path().extension(), ".gbk");
    EXPECT_EQ(std::find(View.Messages.begin(), View.Messages.end(), vantiro::texts::BackingUp), View.Messages.end());

    // A second run in the same minute gets a folder of its own.
    const std::string again = AppDir + "again.sql";
    WriteBytes(again, NewScript());
    View.ScriptFileReplies.push_back(again);
    w.mnuAtualizarBancoClick();
    EXPECT_EQ(w.LastUpgrade.Outcome, TUpgradeOutcome::uoDone) << w.Message();
    EXPECT_EQ(RunFolders().size(), 2u);
    EXPECT_EQ(Flag(), "N");
}

// The stops before the installation flag: a box, nothing changed, the button back on.
TEST_F(InstallUpgradeFb, ModuleOrDatabaseInUseChangesNothing) {
    StageUpdate(NewScript());
    WriteBytes(dir_ / "Ajuda.chm", "help v1");
    {
        TWorkflow& w = Start();
        const int fd = ::open((dir_ / "Ajuda.chm").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        w.btnAtualizarClick();
        ::close(fd);
        ASSERT_EQ(View.Boxes.size(), 1u);
        EXPECT_EQ(View.Boxes[0], std::string(vantiro::texts::ModulesInUse) + "Ajuda.chm\r\r\r");
        EXPECT_EQ(w.LastInstall, TInstallOutcome::ioInUse);
        EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnAtualizar));
        EXPECT_EQ(Flag(), "");
        ExpectNothingInstalled();
        EXPECT_TRUE(RunFolders().empty());
    }
    {
        View = TRecordingView();
        TWorkflow& w = Start();
        fb_test::TFbConn holder(Env, Db->TcpName);
        holder.Conn.SetConnected(true);
        ASSERT_TRUE(holder.Conn.GetConnected());
        w.btnAtualizarClick();
        ASSERT_EQ(View.Boxes.size(), 1u);
        EXPECT_EQ(View.Boxes[0], vantiro::texts::DatabaseInUse);
        EXPECT_EQ(w.LastInstall, TInstallOutcome::ioInUse);
        EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnAtualizar));
        EXPECT_EQ(Flag(), "");
        ExpectNothingInstalled();
    }
}

// The stops after the installation flag: a message line, the flag left "S", the
// schema and version unchanged, no module replaced, the package left for another try.
// The run folder's time in the cases below.
constexpr std::time_t RunTime = 1765800000;

struct TStopCase {
    const char* Name;
    std::function<void(InstallUpgradeFb&)> Stage;
    std::string Message;                   // the message line, or its beginning when it ends with "*"
    bool RunFolder;                        // a run folder (with its log) was made
    std::string FlagAfter = "S";           // "": stopped before the flag was written
    std::string Package = "database.zip";  // the archive left in the update folder
    rlim_t FileSizeLimit = 0;              // the largest file this process may write, when set
};

class InstallStops : public InstallUpgradeFb, public ::testing::WithParamInterface<TStopCase> {};

TEST_P(InstallStops, StopWithTheFlagSetAndNothingMarkedUpgraded) {
    const TStopCase& c = GetParam();
    StageUpdate(NewScript());
    c.Stage(*this);
    SignStaged();
    TWorkflow& w = Start();
    w.Clock = [] { return RunTime; };
    {
        const TFileSizeLimit limit(c.FileSizeLimit);
        w.btnAtualizarClick();
    }
    EXPECT_EQ(w.LastInstall, TInstallOutcome::ioStopped);
    if (!c.Message.empty() && c.Message.back() == '*')
        EXPECT_EQ(w.Message().rfind(c.Message.substr(0, c.Message.size() - 1), 0), 0u) << w.Message();
    else
        EXPECT_EQ(w.Message(), c.Message);
    EXPECT_EQ(Flag(), c.FlagAfter);
    EXPECT_EQ(Version(), "1.0.0.0");
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), Module(1, 0));
    EXPECT_TRUE(fs::exists(dir_ / "update/Vantiro.exe"));
    EXPECT_TRUE(fs::exists(dir_ / "update" / c.Package));
    EXPECT_EQ(RunFolders().size(), c.RunFolder ? 1u : 0u);
    // Nothing written outside the update folder by the archive.
    EXPECT_FALSE(fs::exists(dir_ / "evil.sql"));
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "evil.sql"));
    EXPECT_TRUE(View.Boxes.empty());
}

const std::string Incomplete = std::string(vantiro::texts::UpgradeIncomplete) + "*";

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallStops,
    ::testing::Values(
        TStopCase{"UnzipFailure",
                  [](InstallUpgradeFb& t) { WriteBytes(t.dir_ / "update/database.zip", "not a zip archive"); },
                  vantiro::texts::UnzipFailed, false},
        TStopCase{"DotDotMember",
                  [](InstallUpgradeFb& t) {
                      WriteZip(t.dir_ / "update/database.zip", {{"database.sql", NewScript()}, {"../evil.sql", "x"}});
                  },
                  std::string(vantiro::texts::ArchiveRefused) + "*", false},
        TStopCase{"AbsoluteMember",
                  [](InstallUpgradeFb& t) {
                      WriteZip(t.dir_ / "update/database.zip",
                               {{"database.sql", NewScript()}, {(t.dir_ / "evil.sql").string(), "x"}});
                  },
                  std::string(vantiro::texts::ArchiveRefused) + "*", false},
        TStopCase{"DriveLetterMember",
                  [](InstallUpgradeFb& t) {
                      WriteZip(t.dir_ / "update/database.zip", {{"C:evil.sql", "x"}, {"database.sql", NewScript()}});
                  },
                  std::string(vantiro::texts::ArchiveRefused) + "*", false},
        TStopCase{"LinkMember",
                  [](InstallUpgradeFb& t) {
                      WriteZip(t.dir_ / "update/database.zip", {{"database.sql", "../evil.sql", true}});
                  },
                  std::string(vantiro::texts::ArchiveRefused) + "*", false},
        // Modules are never installed over a database no package upgraded.
        TStopCase{"ArchiveWithoutThePackage",
                  [](InstallUpgradeFb& t) {
                      fs::remove(t.dir_ / "update/database.zip");
                      WriteZip(t.dir_ / "update/dados.zip", {{"database.sql", NewScript()}});
                  },
                  vantiro::texts::UnzipFailed, false, "S", "dados.zip"},
        // The backup streamed from the server cannot be written, as on a full disk.
        TStopCase{"BackupFailure",
                  [](InstallUpgradeFb& t) {
                      t.Exec(
                          "EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 2000) DO BEGIN "
                          "INSERT INTO CLIENTES (ID_CLIENTE, TX_NOME, TX_CODIGO) VALUES (:I, "
                          "'Cliente ' || :I || ' da loja de exemplo', :I); I = I + 1; END END");
                  },
                  vantiro::texts::BackupFailed, true, "S", "database.zip", 16 * 1024},
        TStopCase{"ConnectionFailure", [](InstallUpgradeFb& t) { t.DbPassword = "wrong-password"; },
                  vantiro::texts::ConnectionFailed, false, ""},
        TStopCase{"ScriptThatFailsToRead",
                  [](InstallUpgradeFb& t) {
                      WriteZip(t.dir_ / "update/database.zip",
                               {{"database.sql", NewScript("VARCHAR(10)", "CREATE TABLE BROKEN (ID INTEGER;\r\n")}});
                  },
                  std::string(vantiro::texts::ReadFailed) + "*", false},
        TStopCase{"FailingStatements",
                  [](InstallUpgradeFb& t) {
                      t.Exec("INSERT INTO CLIENTES (ID_CLIENTE, TX_NOME, TX_CODIGO) VALUES (3, 'Caio', 'abc')");
                      WriteZip(t.dir_ / "update/database.zip", {{"database.sql", NewScript("INTEGER")}});
                  },
                  Incomplete, true}),
    [](const ::testing::TestParamInfo<TStopCase>& i) { return std::string(i.param.Name); });

// The installation checks again what it finds in the update folder: a file that
// arrived there by other means than the download, or the download of an older
// release, is deleted with its signature before anything is renamed or run; the
// current release installs afterwards. Installed: Vantiro.exe 1.0.0.0 and the
// database 1.0.0.0.
struct TRefusalCase {
    const char* Name;
    std::function<void(InstallUpgradeFb&, TWorkflow&)> Arrange;
    std::string Refused;  // the file deleted from the update folder
    std::string Message;  // UTF-8
};

class InstallRefuses : public InstallUpgradeFb, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(InstallRefuses, AFileThatFailsItsChecksIsDeletedAndNothingInstalled) {
    const TRefusalCase& c = GetParam();
    StageUpdate(NewScript());
    TWorkflow& w = Start();
    c.Arrange(*this, w);
    w.btnAtualizarClick();
    EXPECT_EQ(w.LastInstall, TInstallOutcome::ioRefused) << w.Message();
    EXPECT_EQ(w.Message(), test_support::Cp1252(c.Message));
    EXPECT_FALSE(fs::exists(dir_ / "update" / c.Refused));
    EXPECT_FALSE(fs::exists(dir_ / "update" / (c.Refused + ".sig2")));
    EXPECT_EQ(Flag(), "") << "stopped before the installation flag";
    EXPECT_EQ(Version(), "1.0.0.0");
    EXPECT_FALSE(HasColumn("CLIENTES", "TX_EMAIL"));
    EXPECT_TRUE(RunFolders().empty()) << "no upgrade run";
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), Module(1, 0));
    EXPECT_FALSE(fs::exists(dir_ / "UPDATE.EXE_novo"));
    EXPECT_FALSE(fs::exists(dir_ / "Extra.exe"));
    EXPECT_TRUE(View.Boxes.empty());

    // The current release, downloaded again, installs.
    StageUpdate(NewScript());
    w.LastCheck = {};
    w.btnAtualizarClick();
    EXPECT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message();
    EXPECT_EQ(Version(), "2.0.0.0");
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), NewModule);
    EXPECT_EQ(ReadBytes(dir_ / "Ajuda.chm"), "help v2");
    EXPECT_TRUE(fs::is_empty(dir_ / "update"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallRefuses,
    ::testing::Values(
        TRefusalCase{"ModuleDroppedByHand",
                     [](InstallUpgradeFb& t, TWorkflow&) { WriteBytes(t.dir_ / "update/Extra.exe", Module(5, 0)); },
                     "Extra.exe",
                     "O arquivo Extra.exe foi descartado: a pasta de atualização não tem a sua assinatura digital."},
        TRefusalCase{"OldModuleSignedAsItself",
                     [](InstallUpgradeFb& t, TWorkflow&) {
                         WriteBytes(t.dir_ / "update/Vantiro.exe", Module(0, 9));
                         net_test::SignBeside(t.dir_ / "update/Vantiro.exe");
                     },
                     "Vantiro.exe",
                     "O arquivo Vantiro.exe foi descartado: a versão assinada 0.9.0.0 não é mais nova que a versão "
                     "instalada 1.0.0.0."},
        TRefusalCase{"OldPackageSignedAsItself",
                     [](InstallUpgradeFb& t, TWorkflow&) {
                         std::string old = NewScript();
                         old.replace(old.rfind("'2.0.0.0'"), 9, "'0.5.0.0'");
                         WriteZip(t.dir_ / "update/database.zip", {{"database.sql", old}});
                         net_test::SignBeside(t.dir_ / "update/database.zip");
                     },
                     "database.zip",
                     "O arquivo database.zip foi descartado: a versão assinada 0.5.0.0 não é mais nova que a versão "
                     "instalada 1.0.0.0."},
        TRefusalCase{"OldModuleUnderTheNewSignature",
                     [](InstallUpgradeFb& t, TWorkflow&) {
                         WriteBytes(t.dir_ / "update/Vantiro.exe", Module(0, 9));
                         net_test::SignBeside(t.dir_ / "update/Vantiro.exe", "2.0.0.0");
                     },
                     "Vantiro.exe",
                     "O arquivo Vantiro.exe foi descartado: a sua versão 0.9.0.0 não confere com a versão assinada "
                     "2.0.0.0."},
        TRefusalCase{"ModuleOfAnotherVersionThanTheCheckListed",
                     [](InstallUpgradeFb&, TWorkflow& w) {
                         w.LastCheck.Rows = {{"VANTIRO", "Vantiro.exe", "3.0.0.0", "", "", ""}};
                     },
                     "Vantiro.exe",
                     "O arquivo Vantiro.exe foi descartado: está assinado como versão 2.0.0.0, e não como a versão "
                     "3.0.0.0 do servidor de atualização."},
        // A help file has no version of its own: the signature kept beside the
        // installed copy says what it was installed as.
        TRefusalCase{"HelpFileNotNewerThanTheInstalledOne",
                     [](InstallUpgradeFb& t, TWorkflow&) {
                         WriteBytes(t.dir_ / "Ajuda.chm", "help v1.5");
                         net_test::SignBeside(t.dir_ / "Ajuda.chm", "1.5.0.0");
                         WriteBytes(t.dir_ / "update/Ajuda.chm", "help v1");
                         net_test::SignBeside(t.dir_ / "update/Ajuda.chm", "1.0.0.0");
                     },
                     "Ajuda.chm",
                     "O arquivo Ajuda.chm foi descartado: a versão assinada 1.0.0.0 não é mais nova que a versão "
                     "instalada 1.5.0.0."},
        TRefusalCase{"SignatureOfOtherContents",
                     [](InstallUpgradeFb& t, TWorkflow&) {
                         WriteBytes(t.dir_ / "update/UPDATE.EXE", Module(3, 2));  // after its signature of 3.1
                     },
                     "UPDATE.EXE", "O arquivo UPDATE.EXE foi descartado: a assinatura digital não confere."}),
    [](const ::testing::TestParamInfo<TRefusalCase>& i) { return std::string(i.param.Name); });

// The signature kept beside an installed help file names the version it was
// installed as.
TEST_F(InstallUpgradeFb, AHelpFileKeepsItsSignatureBesideIt) {
    StageUpdate(NewScript());
    TWorkflow& w = Start();
    w.btnAtualizarClick();
    ASSERT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message();
    EXPECT_EQ(vantiro::InstalledFileVersion({net_test::TestSigningKey().Public}, AppDir, "Ajuda.chm"), "2.0.0.0");
    EXPECT_EQ(vantiro::InstalledFileVersion({net_test::TestSigningKey().Public}, AppDir, "Vantiro.exe"), "2.0.0.0");
    EXPECT_FALSE(fs::exists(dir_ / "Vantiro.exe.sig2")) << "a module's version is its own";
    // Another key does not vouch for the record.
    EXPECT_EQ(vantiro::InstalledFileVersion({vantiro::BuiltInPublicKey()}, AppDir, "Ajuda.chm"), "");
}

// The archives of the update folder: the package step runs once, on "database.zip"
// in any letter case; another archive is left where it is.
struct TArchivesCase {
    const char* Name;
    std::vector<std::string> Archives;  // the package first
    std::vector<std::string> Left;      // the update folder afterwards
};

class InstallArchives : public InstallUpgradeFb, public ::testing::WithParamInterface<TArchivesCase> {};

TEST_P(InstallArchives, ThePackageIsInstalledOnce) {
    const TArchivesCase& c = GetParam();
    StageUpdate(NewScript());
    fs::remove(dir_ / "update/database.zip");
    WriteZip(dir_ / "update" / c.Archives[0], {{"database.sql", NewScript()}});
    for (size_t i = 1; i < c.Archives.size(); ++i) WriteZip(dir_ / "update" / c.Archives[i], {{"leia.txt", "manual"}});
    SignStaged();
    TWorkflow& w = Start();
    w.btnAtualizarClick();
    ASSERT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message();
    EXPECT_EQ(Version(), "2.0.0.0");
    EXPECT_TRUE(HasColumn("CLIENTES", "TX_EMAIL"));
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), NewModule);
    EXPECT_EQ(Flag(), "N");
    EXPECT_EQ(w.Message(), vantiro::texts::InstallationDone);
    EXPECT_EQ(RunFolders().size(), 1u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_ / "update")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.Left);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallArchives,
                         ::testing::Values(TArchivesCase{"PackageInAnyLetterCase", {"DATABASE.ZIP"}, {}},
                                           TArchivesCase{"PackageBesideAnotherArchive",
                                                         {"database.zip", "manual.zip"},
                                                         {"manual.zip", "manual.zip.sig2"}}),
                         [](const ::testing::TestParamInfo<TArchivesCase>& i) { return std::string(i.param.Name); });

// A program file whose copy fails halfway (the file size limit of the process,
// as a full disk would) leaves the installed module whole; files already copied
// stay replaced, and the next attempt finishes the installation.
TEST_F(InstallUpgradeFb, ACopyThatFailsHalfwayKeepsTheInstalledModule) {
    const std::string big = NewModule + std::string(256 * 1024, 'M');
    WriteBytes(dir_ / "update/Ajuda.chm", "help v2");
    WriteBytes(dir_ / "update/Vantiro.exe", big);
    WriteBytes(dir_ / "Ajuda.chm", "help v1");
    WriteBytes(dir_ / "Vantiro.exe", Module(1, 0));
    SignStaged();
    TWorkflow& w = Start();
    {
        const TFileSizeLimit limit(64 * 1024);
        w.btnAtualizarClick();
    }
    EXPECT_EQ(w.LastInstall, TInstallOutcome::ioStopped);
    ASSERT_EQ(View.Boxes.size(), 1u);
    EXPECT_EQ(View.Boxes[0].rfind(std::string(vantiro::texts::CopyFailed) + "Vantiro.exe\r\r", 0), 0u) << View.Boxes[0];
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), Module(1, 0));
    EXPECT_FALSE(fs::exists(dir_ / "Vantiro.exe.tmp"));
    EXPECT_EQ(ReadBytes(dir_ / "Ajuda.chm"), "help v2");
    EXPECT_FALSE(fs::exists(dir_ / "update/Ajuda.chm"));
    EXPECT_TRUE(fs::exists(dir_ / "update/Vantiro.exe"));
    EXPECT_EQ(Flag(), "S");
    // No archive: the database step did not run.
    EXPECT_TRUE(RunFolders().empty());
    EXPECT_EQ(Version(), "1.0.0.0");

    w.btnAtualizarClick();
    EXPECT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message();
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), big);
    EXPECT_TRUE(fs::is_empty(dir_ / "update"));
    EXPECT_EQ(Flag(), "N");
}

// A backup that cannot be written (like a full disk) stops the run before the schema
// is touched; the log stays in the run folder.
TEST_F(InstallUpgradeFb, BackupFailureStopsBeforeAnythingChanges) {
    const fs::path script = dir_ / "database.sql";
    WriteBytes(script, NewScript());
    const fs::path runDir = dir_ / "update_run";
    fs::create_directories(runDir / (fs::path(Db->Path).stem().string() + ".gbk.part"));
    std::vector<std::string> messages, log;
    vantiro::TUpgradeRun run;
    run.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    run.LogLines = &log;
    const auto r = run.Run({script.string(), Db->TcpName, Env.User, Env.Password, runDir.string() + "/", true});
    EXPECT_EQ(r.Outcome, TUpgradeOutcome::uoStopped);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), vantiro::texts::BackupFailed);
    EXPECT_EQ(Version(), "1.0.0.0");
    EXPECT_FALSE(HasColumn("CLIENTES", "TX_EMAIL"));
    // The pre-script ran before the backup, as the run's order has it.
    EXPECT_EQ(Names(), "ANA,BRUNO");
    EXPECT_TRUE(fs::exists(runDir / "log.txt"));
    EXPECT_FALSE(fs::exists(runDir / "resultado.txt"));
}

// `install` with the database login and the test publisher's key in the environment.
cli_runner::TCli InstallCommand(const InstallUpgradeFb& T) {
    return cli_runner::RunIn("", "install --dir '" + T.AppDir + "'",
                             {{"VANTIRO_DB_USER", T.Env.User},
                              {"VANTIRO_DB_PASSWORD", T.Env.Password},
                              {"VANTIRO_DOWNLOAD_PUBLIC_KEY_FILE", net_test::TestSigningKey().PublicPem}});
}

// The same without a window: exit 0 after an installation, 1 when the upgrade run
// leaves the old version; no password in any output.
TEST_F(InstallUpgradeFb, InstallCommandExitStatus) {
    StageUpdate(NewScript());
    const auto ok = InstallCommand(*this);
    EXPECT_EQ(ok.Exit, 0) << ok.Out << ok.Err;
    EXPECT_NE(ok.Out.find("Fim da atualização. Você pode iniciar o sistema agora."), std::string::npos) << ok.Out;
    EXPECT_NE(ok.Out.find("Backup: " + AppDir + "update_"), std::string::npos) << ok.Out;
    EXPECT_EQ(Version(), "2.0.0.0");
    EXPECT_EQ(ReadBytes(dir_ / "UPDATE.EXE_novo"), UpdaterModule);
    EXPECT_EQ(Flag(), "N");
    EXPECT_EQ(ok.Out.find(Env.Password), std::string::npos);
    EXPECT_EQ(ok.Err.find(Env.Password), std::string::npos);

    // A newer package (3.0.0.0) whose statements fail on the new row.
    Exec("INSERT INTO CLIENTES (ID_CLIENTE, TX_NOME, TX_CODIGO) VALUES (3, 'Caio', 'abc')");
    std::string script = NewScript("INTEGER");
    script.replace(script.rfind("'2.0.0.0'"), 9, "'3.0.0.0'");
    WriteZip(dir_ / "update/database.zip", {{"database.sql", script}});
    SignStaged();
    const auto failed = InstallCommand(*this);
    EXPECT_EQ(failed.Exit, 1) << failed.Out << failed.Err;
    EXPECT_EQ(Version(), "2.0.0.0");
    EXPECT_EQ(Flag(), "S");
    EXPECT_TRUE(fs::exists(dir_ / "update/database.zip"));
    EXPECT_EQ(failed.Err.find(Env.Password), std::string::npos);

    // A module dropped into the update folder by hand: refused, exit 1.
    WriteBytes(dir_ / "update/Extra.exe", Module(9, 0));
    const auto refused = InstallCommand(*this);
    EXPECT_EQ(refused.Exit, 1) << refused.Out << refused.Err;
    EXPECT_NE(refused.Out.find("O arquivo Extra.exe foi descartado: a pasta de atualização não tem a sua assinatura "
                               "digital."),
              std::string::npos)
        << refused.Out;
    EXPECT_FALSE(fs::exists(dir_ / "update/Extra.exe"));
    EXPECT_FALSE(fs::exists(dir_ / "Extra.exe"));
}

// `upgrade` runs the pre-script and, with --backup, takes the backup first.
TEST_F(InstallUpgradeFb, UpgradeCommandRunsThePreScriptAndBacksUp) {
    WriteBytes(dir_ / "database.sql", NewScript());
    const fs::path backups = dir_ / "backups";
    const auto r =
        cli_runner::RunAs(Env.User, Env.Password,
                          "upgrade --script '" + (dir_ / "database.sql").string() + "' --database '" + Db->TcpName +
                              "' --log '" + (dir_ / "up.log").string() + "' --backup '" + backups.string() + "'");
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(Names(), "ANA,BRUNO");
    EXPECT_TRUE(HasColumn("CLIENTES", "TX_EMAIL"));
    const fs::path gbk = backups / (fs::path(Db->Path).stem().string() + ".gbk");
    ASSERT_TRUE(fs::exists(gbk));
    EXPECT_GT(fs::file_size(gbk), 1000u);
    EXPECT_EQ(fs::status(gbk).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ReadBytes(dir_ / "up.log").find("Backup: " + gbk.string()), std::string::npos);
    // The version line is the window's business: upgrade leaves SIS_VERSAO alone.
    EXPECT_EQ(Version(), "1.0.0.0");

    // A pre-script without its closing line: nothing runs.
    WriteBytes(dir_ / "open.sql", "SET SQL DIALECT 3;\r\n/*\r\n-- DELETE FROM CLIENTES;\r\n");
    const auto open = cli_runner::RunAs(Env.User, Env.Password,
                                        "upgrade --script '" + (dir_ / "open.sql").string() + "' --database '" +
                                            Db->TcpName + "' --log '" + (dir_ / "open.log").string() + "'");
    EXPECT_EQ(open.Exit, 2) << open.Out << open.Err;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CLIENTES"), "2");
}

// The product's own history: a database of the older ERP schema with rows, installed
// from a package of the newer one.
TEST_F(InstallUpgradeFb, InstallsTheErpPackageOverTheOlderSchema) {
    SCHEMA_FIXTURE_TEXT(
        older, (schema_fixtures::TFixture{"erp_final", VANTIRO_SOURCE_DIR "/../shared/corpus/01-mtek-erp-final.sql"}));
    SCHEMA_FIXTURE_TEXT(newer, (schema_fixtures::TFixture{
                                   "erp_banco", VANTIRO_SOURCE_DIR "/../shared/corpus/02-mtek-banco-de-dados.sql"}));
    const std::string product =
        "\nCREATE TABLE SIS_VERSAO (CD_VERSAO VARCHAR(20) NOT NULL);\n"
        "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO VARCHAR(20), TX_SENHA VARCHAR(20));\n";
    const std::string rows = ReadBytes(VANTIRO_TEST_DATA "/erp_rows_fit.sql");
    fb_script_db::TScriptDb db(
        Env, "erp_install",
        older + product + "COMMIT;\n" + rows +
            "\nINSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('1.0.0.0');\n"
            "INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (1, 'LOJA', 'SEGREDO');\n"
            "COMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    WriteBytes(dir_ / "sistema.ini", "[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=" + db.TcpName + "\r\n");
    WriteZip(dir_ / "update/database.zip",
             {{"database.sql", newer + product + "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.0.0.0');\r\n"}});
    WriteBytes(dir_ / "update/Vantiro.exe", NewModule);
    SignStaged();
    const std::string empresa = Scalar("SELECT EMP_RAZAO FROM EMPRESA WHERE EMP_COD = 1", db.TcpName);
    TWorkflow& w = Start();
    w.btnAtualizarClick();
    std::string log;
    for (const auto& l : w.LogLines) log += l + "\n";
    ASSERT_EQ(w.LastInstall, TInstallOutcome::ioInstalled) << w.Message() << "\n" << log;
    EXPECT_EQ(Scalar("SELECT CD_VERSAO FROM SIS_VERSAO", db.TcpName), "2.0.0.0");
    EXPECT_EQ(Scalar("SELECT EMP_RAZAO FROM EMPRESA WHERE EMP_COD = 1", db.TcpName), empresa);
    EXPECT_EQ(ReadBytes(dir_ / "Vantiro.exe"), NewModule);
    EXPECT_EQ(Flag(), "N");

    // The backup of a database this size (chunks of the stream above 32 KB) restores.
    ASSERT_FALSE(w.LastUpgrade.BackupFile.empty());
    const std::string restored = fb_test::UniqueDbPath(Env, "erp_restored");
    ASSERT_EQ(fb_test::RestoreBackup(Env, w.LastUpgrade.BackupFile, restored), 0) << w.LastUpgrade.BackupFile;
    EXPECT_EQ(Scalar("SELECT EMP_RAZAO FROM EMPRESA WHERE EMP_COD = 1", fb_test::TcpName(Env, restored)), empresa);
    EXPECT_EQ(Scalar("SELECT CD_VERSAO FROM SIS_VERSAO", fb_test::TcpName(Env, restored)), "1.0.0.0");
    std::error_code ec;
    fs::remove(restored, ec);
}

// The window's run stops before any change when its log cannot be written (a file
// size limit, as a full disk), or while another upgrade holds the database.
TEST_F(InstallUpgradeFb, RunStopsWhenItsLogCannotBeWrittenOrAnotherRunHoldsTheDatabase) {
    const fs::path script = dir_ / "database.sql";
    WriteBytes(script, NewScript());
    std::vector<std::string> messages;
    auto run = [&](const std::string& Folder, rlim_t Limit) {
        vantiro::TUpgradeRun r;
        r.OnMessage = [&](const std::string& m) { messages.push_back(m); };
        const TFileSizeLimit limit(Limit);
        return r.Run({script.string(), Db->TcpName, Env.User, Env.Password, (dir_ / Folder).string() + "/", false});
    };
    EXPECT_EQ(run("full", 512).Outcome, TUpgradeOutcome::uoStopped);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind(vantiro::texts::FileNotWritten, 0), 0u) << messages.back();
    EXPECT_NE(messages.back().find("log.txt: File too large"), std::string::npos) << messages.back();

    dbc::TFBDatabase d;
    d.DatabaseName = Db->TcpName;
    d.UserName = Env.User;
    d.Password = Env.Password;
    vantiro::TUpgradeLock other;
    ASSERT_EQ(other.Acquire(d, "host caixa, process 42, started 2027-01-04 10:00:00"), vantiro::TUpgradeLock::lkHeld)
        << other.Error();
    EXPECT_EQ(run("locked", 0).Outcome, TUpgradeOutcome::uoStopped);
    EXPECT_EQ(messages.back().rfind(std::string(vantiro::texts::UpgradeLocked) +
                                        "host caixa, process 42, started 2027-01-04 10:00:00 (user SYSDBA",
                                    0),
              0u)
        << messages.back();
    EXPECT_FALSE(fs::exists(dir_ / "locked"));
    EXPECT_EQ(Version(), "1.0.0.0");
    EXPECT_FALSE(HasColumn("CLIENTES", "TX_EMAIL"));
    EXPECT_EQ(Names(), "Ana,Bruno");

    other.Release();
    EXPECT_EQ(run("free", 0).Outcome, TUpgradeOutcome::uoDone) << messages.back();
    EXPECT_EQ(Version(), "2.0.0.0");
}

// The run itself stops on a connection it cannot make, before any folder or change.
TEST_F(InstallUpgradeFb, RunStopsWhenItCannotConnect) {
    const fs::path script = dir_ / "database.sql";
    WriteBytes(script, NewScript());
    std::vector<std::string> messages, log;
    vantiro::TUpgradeRun run;
    run.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    run.LogLines = &log;
    const auto r =
        run.Run({script.string(), Db->TcpName, Env.User, "wrong-password", (dir_ / "run").string() + "/", true});
    EXPECT_EQ(r.Outcome, TUpgradeOutcome::uoStopped);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), vantiro::texts::ConnectionFailed);
    EXPECT_FALSE(fs::exists(dir_ / "run"));
    EXPECT_EQ(Names(), "Ana,Bruno");
    for (const auto& l : log) EXPECT_EQ(l.find("wrong-password"), std::string::npos) << l;
}

// A backup of a database the server cannot open fails and leaves no file.
TEST_F(InstallUpgradeFb, BackupOfAMissingDatabaseFailsWithoutAFile) {
    const fs::path file = dir_ / "missing.gbk";
    std::string error;
    EXPECT_FALSE(vantiro::BackupDatabase(fb_test::TcpName(Env, Env.Dir + "/no-such-database.fdb"), Env.User,
                                         Env.Password, file.string(), {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
}

}  // namespace
