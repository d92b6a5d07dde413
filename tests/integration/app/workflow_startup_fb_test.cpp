// Start-up of the update workflow against the real Firebird test server: the installed
// version, the stored credentials, the credentials dialog on an empty SIS_REGISTRO and
// its "Cancelar", the re-prompt after a rejected login, and the failures that only
// change the status bar.

#include <string>

#include <gtest/gtest.h>

#include "app/Workflow.h"
#include "app/WorkflowTexts.h"
#include "workflow_fb_fixture.h"

using vantiro::TCustomerCredentials;
using vantiro::TWorkflow;
using vantiro::TWorkflowCommand;
using workflow_test::TRecordingView;

namespace {

using test_support::ReadBytes;

class WorkflowStartupFb : public workflow_test::TWorkflowFbTest {
protected:
    WorkflowStartupFb() : TWorkflowFbTest("workflow") {}

    // The product's tables as the installation has them.
    void CreateTables(const char* VersionType = "VARCHAR(10)", bool WithRegistro = true) {
        fb_test::TFbConn c(Env, Db->TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        c.Exec(std::string("CREATE TABLE SIS_VERSAO (CD_VERSAO ") + VersionType + " NOT NULL)");
        if (WithRegistro)
            c.Exec(
                "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO VARCHAR(20), "
                "TX_SENHA VARCHAR(20))");
    }
    // Attachments to the test database other than the one asking.
    int OtherAttachments() {
        return std::stoi(
            Scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                   "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
    }
};

// CD_VERSAO as VARCHAR and as blank-padded CHAR reads as the same version.
class WorkflowStartupFbVersion : public WorkflowStartupFb, public ::testing::WithParamInterface<const char*> {};

TEST_P(WorkflowStartupFbVersion, ReadsTheInstalledVersionAndStoredCredentials) {
    CreateTables(GetParam());
    Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");
    Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('1.0.0.0')");
    Exec("INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (7, 'LOJA', 'SEGREDO')");
    TWorkflow& w = Start();
    EXPECT_EQ(w.DatabasePath, Db->TcpName);
    EXPECT_EQ(w.InstalledVersion, "2.80.8.0");
    EXPECT_EQ(w.CustomerUser, "LOJA");
    EXPECT_EQ(w.CustomerPassword, "SEGREDO");
    EXPECT_EQ(View.Status, Db->TcpName + vantiro::texts::StatusVersion + "2.80.8.0");
    EXPECT_EQ(View.CredentialsShown, 0);
    EXPECT_TRUE(View.Boxes.empty());
    EXPECT_TRUE(Engine.Unhandled().empty());
    EXPECT_EQ(View.TerminateRequests + View.TerminatedNow, 0);
    // The database is not kept in use between operations.
    EXPECT_FALSE(w.LocalDatabase().Connected());
    EXPECT_EQ(OtherAttachments(), 0);
    EXPECT_EQ(w.Message(), vantiro::texts::InitialMessage);
}

INSTANTIATE_TEST_SUITE_P(Types, WorkflowStartupFbVersion, ::testing::Values("VARCHAR(10)", "CHAR(10)"),
                         [](const auto& Info) { return std::string(Info.index == 0 ? "Varchar" : "Char"); });

TEST_F(WorkflowStartupFb, EmptyRegistroAsksOnceAndStoresExactlyOneRow) {
    CreateTables();
    Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");
    // What the dialog hands back (its edits upper-case what is typed); a Windows-1252
    // letter included.
    View.CredentialReplies.push_back(TCustomerCredentials{"JO\xC3O", "SENHA1"});
    TWorkflow& w = Start();
    ASSERT_EQ(View.CredentialsShown, 1);
    EXPECT_EQ(View.CredentialsSeen[0].User, "");
    EXPECT_EQ(View.CredentialsSeen[0].Password, "");
    EXPECT_EQ(w.CustomerUser, "JO\xC3O");
    EXPECT_EQ(w.CustomerPassword, "SENHA1");
    EXPECT_EQ(View.Status, Db->TcpName + vantiro::texts::StatusVersion + "2.80.8.0");
    // The main window is repainted after the dialog, before the status text.
    const auto dialog = std::find(View.Events.begin(), View.Events.end(), "credentials");
    const auto repaint = std::find(View.Events.begin(), View.Events.end(), "repaint");
    const auto status = std::find(View.Events.begin(), View.Events.end(), "status:" + View.Status);
    EXPECT_LT(dialog, repaint);
    EXPECT_LT(repaint, status);

    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SIS_REGISTRO"), "1");
    EXPECT_EQ(Scalar("SELECT ID_REGISTRO FROM SIS_REGISTRO"), "1");
    EXPECT_EQ(Scalar("SELECT TX_USUARIO FROM SIS_REGISTRO"), "JO\xC3O");
    EXPECT_EQ(Scalar("SELECT TX_SENHA FROM SIS_REGISTRO"), "SENHA1");
    EXPECT_EQ(OtherAttachments(), 0);

    // The next start finds the row and asks nothing.
    Restart();
    TWorkflow& again = Start();
    EXPECT_EQ(View.CredentialsShown, 0);
    EXPECT_EQ(again.CustomerUser, "JO\xC3O");
    EXPECT_EQ(again.CustomerPassword, "SENHA1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SIS_REGISTRO"), "1");
}

TEST_F(WorkflowStartupFb, OkWithEmptyValuesStoresThem) {
    CreateTables();
    Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('3.0.0.0')");
    View.CredentialReplies.push_back(TCustomerCredentials{"", ""});
    TWorkflow& w = Start();
    EXPECT_EQ(View.CredentialsShown, 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SIS_REGISTRO"), "1");
    EXPECT_EQ(Scalar("SELECT ID_REGISTRO FROM SIS_REGISTRO"), "1");
    EXPECT_TRUE(w.CustomerUser.empty());
    EXPECT_EQ(View.Status, Db->TcpName + vantiro::texts::StatusVersion + "3.0.0.0");
}

TEST_F(WorkflowStartupFb, CancelarEndsAtOnceWithoutPostingOrClosing) {
    CreateTables();
    Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");
    View.CredentialReplies.push_back(std::nullopt);
    TWorkflow& w = Start();
    EXPECT_EQ(View.CredentialsShown, 1);
    EXPECT_EQ(View.TerminatedNow, 1);
    EXPECT_TRUE(w.Halted());
    // Nothing after the dialog ran.
    EXPECT_EQ(View.Events.back(), "terminate-now");
    EXPECT_TRUE(View.Status.empty());
    EXPECT_EQ(View.Repaints, 0);
    EXPECT_TRUE(w.CustomerUser.empty());
    // The close handler does not run: sistema.ini keeps its bytes.
    w.FormClose();
    w.Execute(TWorkflowCommand::mnuSair);
    EXPECT_EQ(ReadBytes(dir_ / "sistema.ini"), IniText);
    EXPECT_EQ(View.CloseRequests, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SIS_REGISTRO"), "0");
    EXPECT_EQ(OtherAttachments(), 0);
}

// A database that cannot be read only changes the status bar; what was read before the
// failure is kept.
struct TFailureCase {
    const char* Name;
    bool VersionTable;
    bool RegistroTable;
    bool WrongPassword;
    const char* Version;  // InstalledVersion afterwards
};

class WorkflowStartupFbFailure : public WorkflowStartupFb, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(WorkflowStartupFbFailure, StatusBarSaysNoConnectionAndNoBoxIsShown) {
    const TFailureCase& c = GetParam();
    if (c.VersionTable) {
        CreateTables("VARCHAR(10)", c.RegistroTable);
        Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");
        if (c.RegistroTable)
            Exec("INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (1, 'LOJA', 'X')");
    }
    if (c.WrongPassword) DbPassword = "not-the-password";
    TWorkflow& w = Start();
    EXPECT_EQ(View.Status, vantiro::texts::StatusNoConnection + Db->TcpName);
    EXPECT_TRUE(View.Boxes.empty());
    EXPECT_TRUE(Engine.Unhandled().empty()) << Engine.Unhandled().front();
    EXPECT_EQ(View.CredentialsShown, 0);
    EXPECT_EQ(View.TerminateRequests + View.TerminatedNow, 0);
    EXPECT_EQ(w.InstalledVersion, c.Version);
    EXPECT_TRUE(w.CustomerUser.empty());
    EXPECT_TRUE(w.CustomerPassword.empty());
    EXPECT_FALSE(w.LocalDatabase().Connected());
    EXPECT_EQ(OtherAttachments(), 0);
    // The window stays usable: closing writes the flag.
    w.Execute(TWorkflowCommand::mnuSair);
    EXPECT_NE(ReadBytes(dir_ / "sistema.ini").find("Situa\xE7\xE3o=N"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkflowStartupFbFailure,
                         ::testing::Values(TFailureCase{"NoTables", false, false, false, ""},
                                           TFailureCase{"NoRegistroTable", true, false, false, "2.80.8.0"},
                                           TFailureCase{"WrongPassword", true, true, true, ""}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// After a rejected login the dialog edits the stored row; "Cancelar" ends the program
// and leaves the row as it was.
TEST_F(WorkflowStartupFb, RepromptEditsTheCurrentRow) {
    CreateTables();
    Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");
    Exec("INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (5, 'ANTIGO', 'VELHA')");
    TWorkflow& w = Start();
    ASSERT_EQ(w.CustomerUser, "ANTIGO");

    View.CredentialReplies.push_back(TCustomerCredentials{"NOVO", "SENHA2"});
    ASSERT_TRUE(w.EditCustomerCredentials());
    ASSERT_EQ(View.CredentialsShown, 1);
    EXPECT_EQ(View.CredentialsSeen[0].User, "ANTIGO");
    EXPECT_EQ(View.CredentialsSeen[0].Password, "VELHA");
    EXPECT_EQ(w.CustomerUser, "NOVO");
    EXPECT_EQ(w.CustomerPassword, "SENHA2");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SIS_REGISTRO"), "1");
    EXPECT_EQ(Scalar("SELECT ID_REGISTRO || ':' || TX_USUARIO || ':' || TX_SENHA FROM SIS_REGISTRO"), "5:NOVO:SENHA2");
    EXPECT_FALSE(w.LocalDatabase().Connected());
    EXPECT_EQ(OtherAttachments(), 0);

    View.CredentialReplies.push_back(std::nullopt);
    EXPECT_FALSE(w.EditCustomerCredentials());
    EXPECT_TRUE(w.Halted());
    EXPECT_EQ(View.TerminatedNow, 1);
    EXPECT_EQ(Scalar("SELECT ID_REGISTRO || ':' || TX_USUARIO || ':' || TX_SENHA FROM SIS_REGISTRO"), "5:NOVO:SENHA2");
    EXPECT_EQ(w.CustomerUser, "NOVO");
    EXPECT_EQ(OtherAttachments(), 0);
}

TEST_F(WorkflowStartupFb, RepromptOnUnreachableDatabaseRaises) {
    CreateTables();
    Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");
    Exec("INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (1, 'LOJA', 'X')");
    TWorkflow& w = Start();
    w.DatabasePath = fb_test::TcpName(Env, Env.Dir + "/missing.fdb");
    EXPECT_THROW(w.EditCustomerCredentials(), vantiro::ELocalDatabaseError);
    EXPECT_EQ(View.CredentialsShown, 0);
    EXPECT_EQ(w.CustomerUser, "LOJA");
    EXPECT_TRUE(Engine.Unhandled().empty());
}

}  // namespace
