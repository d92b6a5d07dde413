// Start-up of the update workflow without any database: the window's initial state,
// sistema.ini, the update folder, the installation flag and the commands that need no
// server. (Start-up with an unreachable database is in the integration tests: it goes
// through the Firebird client library.)

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/DeploymentSettings.h"
#include "app/IniFile.h"
#include "app/Workflow.h"
#include "app/WorkflowTexts.h"
#include "recording_sink.h"
#include "temp_folder.h"
#include "workflow_recording_view.h"

namespace fs = std::filesystem;
using vantiro::TWorkflow;
using vantiro::TWorkflowButton;
using vantiro::TWorkflowCommand;
using workflow_test::TRecordingView;

namespace {

// Runs TWorkflow in a temporary program folder against a view that records what it is told, then
// checks that record and the files on disk. A test prepares the folder, builds the workflow with
// Make or Start, and reads the boxes, messages, status, events and button states. The folder has
// to be filled before Start, because the creation handler reads sistema.ini and the update folder.
// View and workflow point at each other, so Make joins them again each time it builds a workflow.
const std::string SectionAtualizacao = "Atualiza\xE7\xE3o";
// Windows-1252 bytes, E7 for the cedilla and E3 for the a with tilde. The last escape ends before
// the o only because o is not a hexadecimal digit; a letter from a to f there would be read as
// part of it.
const std::string KeySituacao = "Situa\xE7\xE3o";

using test_support::ReadBytes;
using test_support::WriteBytes;

// The lookup answers each name with an empty optional, so no setting of the machine that runs the
// tests comes in through it.
vantiro::TDeploymentSettings NoSettings() {
    return vantiro::TDeploymentSettings::Load("", [](const std::string&) { return std::optional<std::string>(); });
}

// GoogleTest builds a new fixture for each test, so folder, view and workflow start fresh each
// time. Inside one test the view keeps collecting, even when Make is called again.
class WorkflowStartup : public ::testing::Test {
protected:
    // The trailing slash is needed: file names are appended to AppDir by plain concatenation, as
    // in Situacao.
    void SetUp() override { AppDir = dir_.string() + "/"; }

    // A second call destroys the previous workflow, so a reference returned earlier is no longer
    // valid after it.
    TWorkflow& Make() {
        workflow_ = std::make_unique<TWorkflow>(View, AppDir, NoSettings());
        workflow_->SetDiagnostics(&Engine);
        // Has to follow each new workflow; otherwise the view would keep a pointer to the one that
        // make_unique's assignment has just destroyed.
        View.Workflow = workflow_.get();
        return *workflow_;
    }
    // A window as the program builds it: initial state, then the creation handler.
    TWorkflow& Start() {
        TWorkflow& w = Make();
        w.InitialState();
        w.FormCreate();
        return w;
    }
    void WriteIni(const std::string& Text) { WriteBytes(dir_ / "sistema.ini", Text); }
    std::string Situacao() {
        vantiro::TIniFile ini(AppDir + "sistema.ini");
        return ini.ReadString(SectionAtualizacao, KeySituacao, "<none>");
    }

    // Declared before dir_, which is initialised from it. Members are destroyed in reverse order,
    // so the workflow goes first, while folder, view and sink still exist.
    test_support::TTempFolder folder_{"vantiro-workflow"};
    fs::path dir_ = folder_.Path();
    std::string AppDir;
    TRecordingView View;
    test_support::TRecordingSink Engine;  // what the engine reports; its unhandled texts were boxes
    std::unique_ptr<TWorkflow> workflow_;
};

TEST_F(WorkflowStartup, InitialStateOfTheWindow) {
    // Make without FormCreate: the state checked here is the one before the update folder and
    // sistema.ini are looked at.
    TWorkflow& w = Make();
    w.InitialState();
    EXPECT_EQ(View.Messages.back(), vantiro::texts::InitialMessage);
    EXPECT_EQ(w.Message(), vantiro::texts::InitialMessage);
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnVerificar));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnBaixar));
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnAtualizar));
    EXPECT_EQ(View.GaugeProgress, 0);
    EXPECT_FALSE(View.BackupChecked);
    EXPECT_FALSE(w.BackupDisabled);
}

TEST_F(WorkflowStartup, WithoutSistemaIniShowsTheBoxAndEndsAfterTheRemainingSteps) {
    TWorkflow& w = Start();
    // An ASSERT, because Boxes[0] is read next and below; with an empty list the test has to stop
    // here.
    ASSERT_EQ(View.Boxes.size(), 1u);
    EXPECT_EQ(View.Boxes[0], vantiro::texts::SistemaIniMissing);
    // The end is requested, not carried out: one request and no immediate termination, which is
    // why the later steps of the handler still leave their traces.
    EXPECT_EQ(View.TerminateRequests, 1);
    EXPECT_TRUE(w.TerminateRequested());
    EXPECT_EQ(View.TerminatedNow, 0);
    // The remaining steps ran: the connection failed and said so on the status bar.
    EXPECT_EQ(View.Status, vantiro::texts::StatusNoConnection);
    EXPECT_EQ(View.CredentialsShown, 0);
    EXPECT_TRUE(w.DatabasePath.empty());
    EXPECT_TRUE(fs::is_directory(dir_ / "update"));
    // The box comes before the status text: the order of the creation handler.
    const auto box = std::find(View.Events.begin(), View.Events.end(), "box:" + View.Boxes[0]);
    const auto status = std::find(View.Events.begin(), View.Events.end(), "status:" + View.Status);
    // If the box was never recorded, find gives end(), which is not less than any position, and
    // the check fails.
    EXPECT_LT(box, status);
    // Start-up only reads the settings; a missing file must not be created by looking for it.
    EXPECT_FALSE(fs::exists(dir_ / "sistema.ini"));
}

TEST_F(WorkflowStartup, NoDatabaseEntryForTheActiveCompanyCountsAsNoSistemaIni) {
    // Company 03 is active but only Dir01 has a path. The entry of another company must not be
    // taken in its place.
    WriteIni("[Empresas]\r\nAtiva=03\r\n[Dados]\r\nDir01=srv:C:\\DADOS\\LOJA.GDB\r\n");
    Start();
    ASSERT_EQ(View.Boxes.size(), 1u);
    EXPECT_EQ(View.Boxes[0], vantiro::texts::SistemaIniMissing);
    EXPECT_EQ(View.TerminateRequests, 1);
}

TEST_F(WorkflowStartup, StateDerivedFromTheProgramFolder) {
    TWorkflow& w = Start();
    EXPECT_EQ(w.AppDir, AppDir);
    EXPECT_EQ(w.UpdateDir, AppDir + "update/");
}

// The install button starts enabled exactly when the update folder lists a file.
struct TUpdateDirCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* Name;
    // False leaves the folder for start-up to create. A case with Files needs true, since the
    // files are written straight into it.
    bool MakeFolder;
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    bool Enabled;
};

// Takes WithParamInterface and not TestWithParam, because WorkflowStartup already derives from
// testing::Test.
class WorkflowUpdateDir : public WorkflowStartup, public ::testing::WithParamInterface<TUpdateDirCase> {};

TEST_P(WorkflowUpdateDir, InstallButtonFollowsTheFilesLeftInTheUpdateFolder) {
    const TUpdateDirCase& c = GetParam();
    if (c.MakeFolder) fs::create_directories(dir_ / "update");
    for (const std::string& f : c.Files) WriteBytes(dir_ / "update" / f, "x");
    for (const std::string& d : c.Folders) fs::create_directories(dir_ / "update" / d);
    TWorkflow& w = Start();
    EXPECT_EQ(View.IsEnabled(TWorkflowButton::btnAtualizar), c.Enabled);
    // The workflow's own record of the button has to agree with what the view was told.
    EXPECT_EQ(w.ButtonEnabled(TWorkflowButton::btnAtualizar), c.Enabled);
    std::vector<std::string> expected = c.Files;
    // UpdateFiles is expected in byte order: the SeveralFiles case, written as Vantiro, Ajuda,
    // Update, must come back as Ajuda.chm, Update.exe_novo, Vantiro.exe.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(w.UpdateFiles, expected);
    EXPECT_TRUE(fs::is_directory(dir_ / "update"));
}

// A subfolder alone does not enable the button, and a file counts whatever its extension, as
// Update.exe_novo shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkflowUpdateDir,
    ::testing::Values(TUpdateDirCase{"NewFolder", false, {}, {}, false},
                      TUpdateDirCase{"EmptyFolder", true, {}, {}, false},
                      TUpdateDirCase{"OnlyASubfolder", true, {}, {"old"}, false},
                      TUpdateDirCase{"OneFile", true, {"database.zip"}, {}, true},
                      TUpdateDirCase{"SeveralFiles", true, {"Vantiro.exe", "Ajuda.chm", "Update.exe_novo"}, {}, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WorkflowStartup, LeftoversOfAnInterruptedDownloadAreRemovedAndNeverCounted) {
    fs::create_directories(dir_ / "update");
    // A partial download carries the final name, a dot, twelve characters and ".part". Start-up
    // deletes such files before it decides on the install button.
    WriteBytes(dir_ / "update" / "Vendas.exe.0123456789ab.part", "half");
    WriteBytes(dir_ / "update" / "database.zip.aaaaaaaaaaaa.part", "half");
    TWorkflow& w = Start();
    EXPECT_TRUE(w.UpdateFiles.empty());
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnAtualizar)) << "nothing to install";
    EXPECT_TRUE(fs::is_empty(dir_ / "update"));
    // One written later is not an update file either.
    WriteBytes(dir_ / "update" / "x.exe.0123456789ab.part", "half");
    WriteBytes(dir_ / "update" / "Ajuda.chm", "whole");
    // Start-up's removal is over by now, so the listing itself has to skip the partial file.
    w.RefreshUpdateFiles();
    EXPECT_EQ(w.UpdateFiles, std::vector<std::string>{"Ajuda.chm"});
}

TEST_F(WorkflowStartup, ASecondCopyInTheSameFolderRefusesToStart) {
    TWorkflow& first = Start();
    EXPECT_FALSE(first.Halted());
    fs::create_directories(dir_ / "update");
    // Written only after the first copy has started, because its own start would have removed the
    // file as a leftover.
    WriteBytes(dir_ / "update" / "a.exe.0123456789ab.part", "the first copy is downloading");
    TRecordingView secondView;
    TWorkflow second(secondView, AppDir, NoSettings());
    second.InitialState();
    second.FormCreate();
    EXPECT_TRUE(second.Halted());
    // The only box: the second copy stops before the check for sistema.ini, which is missing here
    // too and would have added another.
    EXPECT_EQ(secondView.Boxes, std::vector<std::string>{vantiro::texts::AlreadyRunning});
    EXPECT_TRUE(fs::exists(dir_ / "update" / "a.exe.0123456789ab.part")) << "its download is left alone";
    second.FormClose();  // ended at once: the flag is the running copy's business
    EXPECT_EQ(Situacao(), "<none>");
}

TEST_F(WorkflowStartup, UpdateFolderThatCannotBeCreatedIsIgnored) {
    // A plain file occupies the name, so creating the folder fails whatever rights the test runs
    // with. The status text below shows that the handler still went on to the connection.
    WriteBytes(dir_ / "update", "a file where the folder should be");
    TWorkflow& w = Start();
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnAtualizar));
    EXPECT_EQ(View.Status, vantiro::texts::StatusNoConnection);
    EXPECT_TRUE(w.UpdateFiles.empty());
}

// Closing (by "Sair" or otherwise) and "Liberar Sistema para Utilização" write
// Situação=N into [Atualização] and leave every other byte of the file as it was.
struct TFlagCase {
    const char* Name;
    std::string Before;
    std::string After;
};

class WorkflowFlag : public WorkflowStartup, public ::testing::WithParamInterface<TFlagCase> {};

TEST_P(WorkflowFlag, CloseSairAndLiberarWriteN) {
    const TFlagCase& c = GetParam();
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // Rewritten for each way; otherwise the second and third would start from the N left by
        // the first and prove nothing.
        WriteIni(c.Before);
        TWorkflow& w = Make();
        w.InitialState();
        // InitialState has just put its own message there. Once that is cleared, an empty list
        // shows that writing the flag says nothing to the user.
        View.Messages.clear();
        if (way == 0) w.FormClose();
        if (way == 1) w.Execute(TWorkflowCommand::mnuSair);
        if (way == 2) w.Execute(TWorkflowCommand::mnuLiberarSistema);
        EXPECT_EQ(ReadBytes(dir_ / "sistema.ini"), c.After);
        EXPECT_EQ(Situacao(), "N");
        EXPECT_TRUE(View.Messages.empty());
        EXPECT_TRUE(View.Boxes.empty());
    }
}

// A missing section is appended at the end. In the last case C7 and C3 are the capitals of E7 and
// E3, so section and key must be matched without regard to case for accented letters too, while
// the file keeps its own spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkflowFlag,
    ::testing::Values(TFlagCase{"KeyMissing", "[Empresas]\r\nAtiva=01\r\n",
                                "[Empresas]\r\nAtiva=01\r\n[" + SectionAtualizacao + "]\r\n" + KeySituacao + "=N\r\n"},
                      TFlagCase{"FlagS",
                                "[Empresas]\r\nAtiva=01\r\n[" + SectionAtualizacao + "]\r\n" + KeySituacao + "=S\r\n",
                                "[Empresas]\r\nAtiva=01\r\n[" + SectionAtualizacao + "]\r\n" + KeySituacao + "=N\r\n"},
                      TFlagCase{"OtherCaseAndKeys",
                                "[ATUALIZA\xC7\xC3O]\r\nOutra=1\r\nSITUA\xC7\xC3O=S\r\n[Dados]\r\nDir01=x:y\r\n",
                                "[ATUALIZA\xC7\xC3O]\r\nOutra=1\r\nSITUA\xC7\xC3O=N\r\n[Dados]\r\nDir01=x:y\r\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WorkflowStartup, SairClosesTheWindowThroughItsCloseHandler) {
    TWorkflow& w = Make();
    w.Execute(TWorkflowCommand::mnuSair);
    EXPECT_EQ(View.CloseRequests, 1);
    // The command itself only asks the view to close; the N shows that the close handler ran as
    // well.
    EXPECT_EQ(Situacao(), "N");
    EXPECT_EQ(View.TerminatedNow, 0);
}

TEST_F(WorkflowStartup, FlagThatCannotBeWrittenRaises) {
    // Set before Make, which hands AppDir to the workflow.
    AppDir = (dir_ / "gone").string() + "/";  // a program folder that does not exist
    TWorkflow& w = Make();
    EXPECT_THROW(w.mnuLiberarSistemaClick(), vantiro::EIniFileException);
    EXPECT_THROW(w.FormClose(), vantiro::EIniFileException);
}

TEST_F(WorkflowStartup, DesativarBackupTogglesItsCheckMark) {
    TWorkflow& w = Make();
    w.InitialState();
    w.Execute(TWorkflowCommand::mnuDesativarBackup);
    EXPECT_TRUE(w.BackupDisabled);
    EXPECT_TRUE(View.BackupChecked);
    w.Execute(TWorkflowCommand::mnuDesativarBackup);
    EXPECT_FALSE(w.BackupDisabled);
    EXPECT_FALSE(View.BackupChecked);
}

TEST_F(WorkflowStartup, HelpMenuOpensTheNotesAndAboutWindows) {
    TWorkflow& w = Make();
    w.Execute(TWorkflowCommand::mnuNotas);
    w.Execute(TWorkflowCommand::mnuSobre);
    // Opened twice, so that the two counters differ and a mix-up of the commands would show.
    w.Execute(TWorkflowCommand::mnuSobre);
    EXPECT_EQ(View.NotesShown, 1);
    EXPECT_EQ(View.AboutShown, 2);
    EXPECT_FALSE(fs::exists(dir_ / "sistema.ini"));
}

// Without a probe host the check cannot reach the internet: the two message lines, the
// button stays disabled, no box, nothing else enabled.
TEST_F(WorkflowStartup, CheckWithoutConnectionStopsOnTheMessageLine) {
    WriteIni("[Empresas]\r\nAtiva=01\r\n");
    TWorkflow& w = Start();
    // Drops what start-up recorded, since the whole list is compared below and one extra event
    // fails the test.
    View.Events.clear();
    w.Execute(TWorkflowCommand::btnVerificar);
    // No "enable:btnVerificar=1" follows, which is how the list shows that the button stays
    // disabled.
    const std::vector<std::string> expected = {"enable:btnVerificar=0",
                                               std::string("message:") + vantiro::msg::Connecting,
                                               std::string("message:") + vantiro::msg::NoConnection};
    EXPECT_EQ(View.Events, expected);
    EXPECT_EQ(w.LastCheck.Outcome, vantiro::TUpdateCheckOutcome::coNoConnection);
    EXPECT_FALSE(w.UpdateServer().IsConnected());
    EXPECT_FALSE(View.IsEnabled(TWorkflowButton::btnBaixar));
}

}  // namespace
