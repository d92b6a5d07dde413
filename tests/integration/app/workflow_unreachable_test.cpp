// Start-up with a database that no server answers: the attachment goes through the
// Firebird client library and fails, which only changes the status bar. Needs no
// server (nothing listens on port 1 of the loopback address).

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/DeploymentSettings.h"
#include "app/Workflow.h"
#include "app/WorkflowTexts.h"
#include "recording_sink.h"
#include "temp_folder.h"
#include "workflow_recording_view.h"

namespace fs = std::filesystem;
using vantiro::TWorkflow;
using vantiro::TWorkflowButton;
using workflow_test::TRecordingView;

namespace {

// Starts the workflow on a database address where nothing answers and checks what start-up leaves
// behind: the status line, the path picked from sistema.ini, and no box, dialog or termination.
// Start writes the ini text into a temporary folder, builds the workflow there and runs its
// start-up calls. View records what the workflow shows and Engine what the engine reports, and the
// tests read both.
const std::string UnreachableDb = "127.0.0.1/1:/dados/vantiro.fdb";

class WorkflowUnreachable : public ::testing::Test {
protected:
    // The workflow was given View and a pointer to Engine, so it ends while both still exist.
    void TearDown() override { workflow_.reset(); }
    TWorkflow& Start(const std::string& Ini) {
        test_support::WriteBytes(dir_ / "sistema.ini", Ini);
        auto noEnv = [](const std::string&) { return std::optional<std::string>(); };
        // The lookup answers nothing for every name, so variables set on the test machine cannot
        // change the settings.
        workflow_ =
            std::make_unique<TWorkflow>(View, dir_.string() + "/", vantiro::TDeploymentSettings::Load("", noEnv));
        // Attached before start-up, or reports made during it would not reach Engine.
        workflow_->SetDiagnostics(&Engine);
        workflow_->InitialState();
        workflow_->FormCreate();
        return *workflow_;
    }

    test_support::TTempFolder folder_{"vantiro-workflow-unreachable"};
    fs::path dir_ = folder_.Path();
    TRecordingView View;
    test_support::TRecordingSink Engine;  // what the engine reports; its unhandled texts were boxes
    std::unique_ptr<TWorkflow> workflow_;
};

TEST_F(WorkflowUnreachable, ActiveCompanySelectsItsDatabaseKey) {
    // Ativa=02 must lead to Dir02; Dir01 holds another path, so taking the first entry would fail
    // here.
    TWorkflow& w = Start(
        "[Empresas]\r\nAtiva=02\r\n[Dados]\r\nDir01=127.0.0.1/1:/dados/empresa01.fdb\r\n"
        "Dir02=" +
        UnreachableDb + "\r\n");
    EXPECT_EQ(w.DatabasePath, UnreachableDb);
    EXPECT_EQ(View.Status, vantiro::texts::StatusNoConnection + UnreachableDb);
    EXPECT_TRUE(View.Boxes.empty());
    EXPECT_EQ(View.TerminateRequests, 0);
}

TEST_F(WorkflowUnreachable, WindowStaysUsableWithoutAnyBox) {
    // Section and key names are written in another case than in the test above, and must still be
    // found.
    TWorkflow& w = Start("[empresas]\r\nativa=01\r\n[DADOS]\r\nDIR01=" + UnreachableDb + "\r\n");
    EXPECT_EQ(View.Status, vantiro::texts::StatusNoConnection + UnreachableDb);
    EXPECT_TRUE(View.Boxes.empty());
    EXPECT_TRUE(Engine.Unhandled().empty()) << Engine.Unhandled().front();
    EXPECT_EQ(View.CredentialsShown, 0);
    EXPECT_EQ(View.TerminateRequests + View.TerminatedNow, 0);
    EXPECT_TRUE(w.InstalledVersion.empty());
    EXPECT_TRUE(w.CustomerUser.empty());
    EXPECT_TRUE(w.CustomerPassword.empty());
    EXPECT_FALSE(w.LocalDatabase().Connected());
    EXPECT_TRUE(View.IsEnabled(TWorkflowButton::btnVerificar));
    EXPECT_EQ(w.Message(), vantiro::texts::InitialMessage);
}

}  // namespace
