// The update workflow over a database of the Firebird test server: a program
// folder whose sistema.ini names that database, the database login the
// deployment settings read, what the engine reports recorded, and queries on
// the database through connections of their own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DeploymentSettings.h"
#include "app/Workflow.h"
#include "fb_test_env.h"
#include "recording_sink.h"
#include "signing_test_key.h"
#include "temp_folder.h"
#include "workflow_recording_view.h"

namespace workflow_test {

class TWorkflowFbTest : public ::testing::Test {
public:
    // stem names the test database and the program folder.
    explicit TWorkflowFbTest(std::string Stem) : stem_(std::move(Stem)) {}

    void SetUp() override {
        FB_NEED_SERVER(Env);
        Db = std::make_unique<fb_test::TFbTestDb>(Env, stem_);
        ASSERT_TRUE(Db->Created) << Db->CreateError;
        folder_ = std::make_unique<test_support::TTempFolder>("vantiro-" + stem_);
        dir_ = folder_->Path();
        AppDir = dir_.string() + "/";
        IniText = "[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=" + Db->TcpName + "\r\n";
        test_support::WriteBytes(dir_ / "sistema.ini", IniText);
        DbUser = Env.User;
        DbPassword = Env.Password;
    }
    void TearDown() override {
        workflow_.reset();
        folder_.reset();
    }

    // A statement or a query on the test database, or on the database named.
    void Exec(const std::string& Sql) {
        fb_test::TFbConn c(Env, Db->TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        c.Exec(Sql);
    }
    std::string Scalar(const std::string& Sql, const std::string& Name = "") {
        fb_test::TFbConn c(Env, Name.empty() ? Db->TcpName : Name);
        c.Conn.SetConnected(true);
        EXPECT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        return c.Scalar(Sql);
    }

    // The workflow as the window makes it, before and after its start-up.
    vantiro::TWorkflow& Make() {
        auto env = [this](const std::string& Name) -> std::optional<std::string> {
            if (Name == "VANTIRO_DB_USER") return DbUser;
            if (Name == "VANTIRO_DB_PASSWORD") return DbPassword;
            // The publisher's key of the tests signs the files of the update folder.
            if (Name == "VANTIRO_DOWNLOAD_PUBLIC_KEY_FILE") return net_test::TestSigningKey().PublicPem;
            return std::nullopt;
        };
        workflow_ = std::make_unique<vantiro::TWorkflow>(View, AppDir, vantiro::TDeploymentSettings::Load("", env));
        workflow_->SetDiagnostics(&Engine);
        View.Workflow = workflow_.get();
        return *workflow_;
    }
    vantiro::TWorkflow& Start() {
        vantiro::TWorkflow& w = Make();
        w.InitialState();
        w.FormCreate();
        return w;
    }
    // A new window: the screen forgotten, the workflow gone.
    void Restart() {
        View = TRecordingView();
        workflow_.reset();
    }

    fb_test::TFbEnv Env;
    std::unique_ptr<fb_test::TFbTestDb> Db;
    std::filesystem::path dir_;
    std::string AppDir, IniText, DbUser, DbPassword;
    TRecordingView View;
    test_support::TRecordingSink Engine;  // what the engine reports; its unhandled texts were boxes
    std::unique_ptr<vantiro::TWorkflow> workflow_;

private:
    std::string stem_;
    std::unique_ptr<test_support::TTempFolder> folder_;
};

}  // namespace workflow_test
