// vantiro-update sign (the publisher's signatures, verified as the updater verifies
// them) and --password-file (a password that never shows in the process list).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Signature.h"
#include "cli_runner.h"
#include "fb_test_env.h"
#include "net_test_env.h"

namespace {

namespace fs = std::filesystem;

using TRun = cli_runner::TCli;

bool Verifies(const fs::path& File, const std::string& Name, const vantiro::TPublicKey& Key) {
    std::string sha, error;
    if (!vantiro::FileSha512(File.string(), sha, error)) return false;
    return vantiro::VerifyFileSignature({Key}, Name, sha, net_test::ReadFile(File.string() + ".sig"));
}

TEST(SignCli, WritesASignatureBesideEachFile) {
    net_test::TScratchDir dir("sign");
    const auto& key = net_test::TestSigningKey();
    net_test::WriteFile(dir.Path() / "Vendas.exe", net_test::RandomBytes(70000, 1));
    net_test::WriteFile(dir.Path() / "database.zip", "zip");
    net_test::WriteFile(dir.Path() / "vazio.chm", "");
    TRun r = cli_runner::Run("sign --key '" + key.PrivatePem + "' '" + dir.Dir() + "Vendas.exe' '" + dir.Dir() +
                             "database.zip' '" + dir.Dir() + "vazio.chm'");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    for (const char* name : {"Vendas.exe", "database.zip", "vazio.chm"}) {
        EXPECT_EQ(fs::file_size(dir.Path() / (std::string(name) + ".sig")), 64u) << name;
        EXPECT_TRUE(Verifies(dir.Path() / name, name, key.Public)) << name;
        EXPECT_NE(r.Out.find(std::string(name) + ".sig"), std::string::npos) << r.Out;
    }
    // Bound to the name and the contents, and to the key.
    EXPECT_FALSE(Verifies(dir.Path() / "Vendas.exe", "Estoque.exe", key.Public));
    net_test::WriteFile(dir.Path() / "database.zip", "zap");
    EXPECT_FALSE(Verifies(dir.Path() / "database.zip", "database.zip", key.Public));
    EXPECT_FALSE(Verifies(dir.Path() / "vazio.chm", "vazio.chm", vantiro::BuiltInPublicKey()));
    EXPECT_EQ(r.Out.find("PRIVATE"), std::string::npos);
}

TEST(SignCli, FailuresAndTheirExitStatus) {
    net_test::TScratchDir dir("signfail");
    const auto& key = net_test::TestSigningKey();
    net_test::WriteFile(dir.Path() / "a.exe", "a");
    // The public key is no private key; a file that is not there is skipped.
    TRun r = cli_runner::Run("sign --key '" + key.PublicPem + "' '" + dir.Dir() + "a.exe'");
    EXPECT_EQ(r.Exit, 2) << r.Err;
    EXPECT_FALSE(fs::exists(dir.Path() / "a.exe.sig"));
    r = cli_runner::Run("sign --key '" + key.PrivatePem + "' '" + dir.Dir() + "missing.exe' '" + dir.Dir() + "a.exe'");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Err.find("missing.exe"), std::string::npos) << r.Err;
    EXPECT_TRUE(Verifies(dir.Path() / "a.exe", "a.exe", key.Public));
    r = cli_runner::Run("sign '" + dir.Dir() + "a.exe'");
    EXPECT_EQ(r.Exit, 2) << "--key is required";
}

TEST(PasswordFileCli, TheDatabasePasswordFromAFileOnlyItsOwnerReads) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "cli_pwfile");
    ASSERT_TRUE(db.Created) << db.CreateError;
    net_test::TScratchDir dir("pwfile");
    const auto file = dir.Path() / "senha";
    net_test::WriteFile(file, env.Password + "\n");
    const auto schema = dir.Path() / "schema.sql";
    net_test::WriteFile(schema, "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER);\n");
    ::setenv("VANTIRO_DB_USER", env.User.c_str(), 1);
    ::unsetenv("VANTIRO_DB_PASSWORD");
    // Every command that attaches to a database takes the password from a file.
    const std::string commands[] = {
        "extract --database '" + db.TcpName + "'",
        "diff --script '" + schema.string() + "' --database '" + db.TcpName + "'",
        "upgrade --dry-run --script '" + schema.string() + "' --database '" + db.TcpName + "' --log '" +
            (dir.Path() / "up.log").string() + "'",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const std::string args = command + " --password-file '" + file.string() + "'";
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        TRun refused = cli_runner::Run(args);
        EXPECT_EQ(refused.Exit, 2) << refused.Err;
        EXPECT_NE(refused.Err.find("chmod 600"), std::string::npos) << refused.Err;

        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        TRun ok = cli_runner::Run(args);
        EXPECT_EQ(ok.Exit, 0) << ok.Err;
        EXPECT_EQ(ok.Err.find("process list"), std::string::npos) << ok.Err;
        for (const auto& text : {ok.Out, ok.Err, refused.Err}) EXPECT_EQ(text.find(env.Password), std::string::npos);

        TRun both = cli_runner::Run(args + " --password x");
        EXPECT_EQ(both.Exit, 2) << "one source of the password at a time";
        // A password on the command line works, and says where it shows.
        TRun shown = cli_runner::Run(command + " --password '" + env.Password + "'");
        EXPECT_EQ(shown.Exit, 0) << shown.Err;
        EXPECT_NE(shown.Err.find("--password shows in the process list"), std::string::npos) << shown.Err;
        TRun help = cli_runner::Run(command.substr(0, command.find(' ')) + " --help");
        EXPECT_NE(help.Out.find("--password-file"), std::string::npos);
        EXPECT_NE(help.Out.find("process list"), std::string::npos) << help.Out;
    }
    ::unsetenv("VANTIRO_DB_USER");
}

}  // namespace
