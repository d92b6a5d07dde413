// The services-manager backup against the real test server: a backup that
// succeeds (and restores), and the failures it must report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/dbcFBBackup.h"
#include "fb_test_env.h"

using namespace dbc;
using fb_test::TFbConn;
using fb_test::TFbTestDb;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The fixture gives each test a fresh database with a CLIENTES table of fifty rows and a backup
// service pointed at it. Service fills in the settings and registers the target file for removal;
// a test then hooks the callbacks, runs Execute and checks the lines, the error text and the files
// on disk. The failure tests reuse the same setup, pick a case by name, spoil one setting and
// expect exactly one reported error. Service dereferences db, so it may only be called once SetUp
// has created the database.
class FbBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        FB_NEED_SERVER(env);
        db = std::make_unique<TFbTestDb>(env, "backup");
        ASSERT_TRUE(db->Created) << db->CreateError;
        TFbConn c(env, db->TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        c.Exec("create table CLIENTES (ID integer not null primary key, NOME varchar(40))");
        // The loop runs inside the server, so one statement inserts all fifty rows. \xE3 is the
        // single WIN1252 byte for a tilde a; the escape stops at the following o, which is no hex
        // digit. Row 7 therefore holds "Jo\xE3o 7", which the restore check reads back.
        c.Exec(
            "execute block as declare i integer = 1; begin\r\n"
            "  while (i <= 50) do begin insert into CLIENTES values (:i, 'Jo\xE3o ' || :i); i = i + 1; end\r\n"
            "end");
    }
    void TearDown() override {
        // With an error_code remove_all does not throw, so a file that was never written does not
        // disturb the teardown. It also removes a folder with its content.
        std::error_code ec;
        for (auto& f : cleanup) std::filesystem::remove_all(f, ec);
    }
    TFBBackupService Service(const std::string& backupFile) {
        TFBBackupService b;
        b.Name = "Backup";
        b.ServerName = fb_test::Server(env);
        // The plain path is used here, because the server is named separately in ServerName.
        b.DatabaseName = db->Path;
        b.BackupFile = backupFile;
        b.UserName = env.User;
        b.Password = env.Password;
        // Registered before the backup runs, so the file is removed even when a failed ASSERT
        // leaves the test early.
        cleanup.push_back(backupFile);
        return b;
    }

    fb_test::TFbEnv env;
    std::unique_ptr<TFbTestDb> db;
    std::vector<std::string> cleanup;
};

TEST_F(FbBackupTest, ASuccessfulBackupReportsEveryLineAndRestores) {
    std::string file = db->Path + ".fbk";
    TFBBackupService b = Service(file);
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    b.OnOutputLine = [&](const std::string& l) { lines.push_back(l); };
    b.OnErrorMessage = [&](TObject*, const std::string& e) { errors.push_back(e); };

    ASSERT_TRUE(b.Execute()) << b.ErrorText();
    EXPECT_TRUE(b.ErrorText().empty());
    EXPECT_TRUE(errors.empty());
    // The service's own count must agree with the number of callback calls.
    EXPECT_EQ(b.LineCount(), static_cast<int>(lines.size()));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_THAT(lines, Contains(HasSubstr("CLIENTES")));
    EXPECT_THAT(lines.back(), HasSubstr("closing file"));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);

    // The file is a real backup: restored, it holds the rows.
    std::string restored = db->Path + ".restored.fdb";
    // Registered before the restore, so a half-written database is removed as well.
    cleanup.push_back(restored);
    ASSERT_EQ(fb_test::RestoreBackup(env, file, restored), 0);
    TFbConn r(env, fb_test::TcpName(env, restored));
    r.Conn.SetConnected(true);
    ASSERT_TRUE(r.Conn.GetConnected()) << r.AllErrors();
    EXPECT_EQ(r.Scalar("select count(*) from CLIENTES"), "50");
    // Beyond the row count, this shows that the non-ASCII byte survived both backup and restore.
    EXPECT_EQ(r.Scalar("select NOME from CLIENTES where ID = 7"), "Jo\xE3o 7");
}

TEST_F(FbBackupTest, QuietBackupStillSucceeds) {
    TFBBackupService b = Service(db->Path + ".quiet.fbk");
    // Without verbose output the line callback must stay silent, so the return value and the file
    // are the only signs of success.
    b.Verbose = false;
    int lines = 0;
    b.OnOutputLine = [&](const std::string&) { ++lines; };
    ASSERT_TRUE(b.Execute()) << b.ErrorText();
    EXPECT_EQ(lines, 0);
    EXPECT_TRUE(std::filesystem::exists(db->Path + ".quiet.fbk"));
}

// Name does double duty: it selects the branch in the test body and becomes the suffix of the
// test's name, so it must be unique and made of letters and digits. A name without a branch would
// run an unspoiled backup and fail at EXPECT_FALSE.
struct FailureCase {
    const char* Name;
    const char* Expected;  // part of the error text
};

class FbBackupFailureTest : public FbBackupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FbBackupFailureTest, IsReportedWithTheServerMessage) {
    const std::string which = GetParam().Name;
    std::string file = db->Path + "." + which + ".fbk";
    TFBBackupService b = Service(file);
    if (which == "NoFolder") {
        b.BackupFile = env.Dir + "/no/such/folder/x.fbk";
    } else if (which == "Unwritable") {
        // A folder the server (user firebird) may not write into.
        std::string locked = env.Dir + "/locked_" + std::to_string(::getpid());
        // Mode 0700 shuts out every user but the owner. The process id in the name keeps parallel
        // runs apart.
        std::filesystem::create_directories(locked);
        ::chmod(locked.c_str(), 0700);
        // Service registered only the original file name, so the folder has to be added here.
        cleanup.push_back(locked);
        b.BackupFile = locked + "/x.fbk";
    } else if (which == "WrongPassword") {
        b.Password = "Not-The-Password-9";
    } else if (which == "MissingDatabase") {
        b.DatabaseName = env.Dir + "/no_such_database.fdb";
    } else if (which == "ServerDown") {
        b.ServerName = env.Host + "/3059";
    } else if (which == "NoBackupFile") {
        b.BackupFile.clear();
    }
    std::vector<std::string> errors;
    // The sender must be the service object itself. The handler is set on the final object, after
    // Service has returned it, so &b is the right address.
    b.OnErrorMessage = [&](TObject* s, const std::string& e) {
        EXPECT_EQ(s, &b);
        errors.push_back(e);
    };
    EXPECT_FALSE(b.Execute());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], b.ErrorText());
    EXPECT_THAT(b.ErrorText(), HasSubstr(GetParam().Expected));
    EXPECT_THAT(b.ErrorText(), Not(HasSubstr(env.Password)));
    // In the WrongPassword case the two passwords differ, and neither the real one nor the one
    // sent may appear in the message.
    EXPECT_THAT(b.ErrorText(), Not(HasSubstr(b.Password)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FbBackupFailureTest,
    ::testing::Values(FailureCase{"NoFolder", "no/such/folder/x.fbk"}, FailureCase{"Unwritable", "x.fbk"},
                      FailureCase{"WrongPassword", "user name and password are not defined"},
                      FailureCase{"MissingDatabase", "no_such_database.fdb"},
                      FailureCase{"ServerDown", "Unable to complete network request"},
                      FailureCase{"NoBackupFile", "TFBBackupService(Backup): property BackupFile not assigned."}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
