// vantiro-update sign (the publisher's signatures, verified as the updater verifies
// them, with the version each file is signed as) and --password-file (a password
// that never shows in the process list).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/Signature.h"
#include "cli_runner.h"
#include "fb_test_env.h"
#include "net_test_env.h"
#include "pe_builder.h"
#include "zip_archive.h"

namespace {

namespace fs = std::filesystem;

using TRun = cli_runner::TCli;

// Runs the command-line program as a separate process and judges it by its exit status, its two
// output streams and the files it leaves. The signing tests write sample files, sign them with the
// test key and then verify the results with the application's own functions: Verifies handles the
// .sig format, which covers name and contents, and SignedVersion the .sig2 format, which also
// carries a version. The password test runs the database commands against a real Firebird server,
// changing only where the password comes from and who may read its file.
bool Verifies(const fs::path& File, const std::string& Name, const vantiro::TPublicKey& Key) {
    std::string sha, error;
    if (!vantiro::FileSha512(File.string(), sha, error)) return false;
    return vantiro::VerifyFileSignature({Key}, Name, sha, net_test::ReadFile(File.string() + ".sig"));
}

// The version FILE.sig2 signs File as, when it verifies for File's name and
// contents under Key; empty otherwise.
std::string SignedVersion(const fs::path& File, const vantiro::TPublicKey& Key) {
    std::string sha, error;
    vantiro::TVersionedSignature sig;
    // The order matters: sig is filled by the parse, so its fields are read only after that
    // succeeds. The name and hash are compared with the file itself, because a signature can be
    // valid under Key and still belong to another file.
    if (!vantiro::FileSha512(File.string(), sha, error) ||
        !vantiro::ParseSignatureFile(net_test::ReadFile(File.string() + ".sig2"), sig, error) ||
        sig.FileName != File.filename().string() || sig.Sha512 != sha || !vantiro::VerifyVersionedSignature({Key}, sig))
        return {};
    return sig.Version;
}

std::string ModuleOf(uint16_t A, uint16_t B, uint16_t C, uint16_t D) { return petest::ModuleText(A, B, C, D); }

// What each kind of file is signed as: its version resource, the version line of
// the package's script, or --file-version for a file without a version of its own.
TEST(SignCli, EachFileIsSignedAsItsOwnVersion) {
    net_test::TScratchDir dir("signver");
    const auto& key = net_test::TestSigningKey();
    struct TCase {
        std::string Label;
        std::string Name;
        std::function<void(const fs::path&)> Write;
        std::string Option;  // --file-version, when given
        // 1 when a file cannot be signed, such as one with no version to be found; 2 when the
        // command line itself is wrong, such as a malformed version.
        int Exit;
        std::string Signed;  // the version signed; empty: nothing written
        std::string Error;   // a part of standard error
    } cases[] = {
        {"a module", "Vendas.exe", [](const fs::path& p) { net_test::WriteFile(p, ModuleOf(2, 80, 10, 0)); }, "", 0,
         "2.80.10.0", ""},
        {"a module and its own version", "Vendas.exe",
         [](const fs::path& p) { net_test::WriteFile(p, ModuleOf(2, 80, 10, 0)); }, "2.80.10", 0, "2.80.10.0", ""},
        {"a module and another version", "Vendas.exe",
         [](const fs::path& p) { net_test::WriteFile(p, ModuleOf(2, 80, 10, 0)); }, "2.80.9.0", 1, "",
         "its own version is 2.80.10.0, not 2.80.9.0"},
        {"the database package", "database.zip",
         [](const fs::path& p) {
             // The script ends in an empty line after the version INSERT, and the version must
             // still be found.
             test_support::WriteZip(p, {{"database.sql",
                                         "CREATE TABLE T (A INTEGER);\r\n"
                                         "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.81.0.0');\r\n\r\n"}});
         },
         "", 0, "2.81.0.0", ""},
        {"a package whose script records no version", "database.zip",
         [](const fs::path& p) {
             test_support::WriteZip(p, {{"database.sql", "CREATE TABLE T (A INTEGER);\r\n"}});
         },
         "", 1, "", "no version of its own"},
        {"a help file and --file-version", "Ajuda.chm", [](const fs::path& p) { net_test::WriteFile(p, "ajuda"); },
         "1.2", 0, "1.2", ""},
        {"a help file alone", "Ajuda.chm", [](const fs::path& p) { net_test::WriteFile(p, "ajuda"); }, "", 1, "",
         "give the catalogue's with --file-version"},
        {"a version with a blank", "Ajuda.chm", [](const fs::path& p) { net_test::WriteFile(p, "ajuda"); },
         "'1.2 beta'", 2, "", "is not 1 to 20 letters, digits and dots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const fs::path file = dir.Path() / c.Name;
        std::error_code ec;
        // Cases share names in one folder. A .sig2 left by an earlier case would fail those that
        // expect nothing written, or hide a run that wrote none. The empty extension removes the
        // file itself, and a missing file is no error.
        for (const char* ext : {"", ".sig", ".sig2"}) fs::remove(file.string() + ext, ec);
        c.Write(file);
        TRun r =
            cli_runner::Run("sign --key '" + key.PrivatePem + "' " +
                            (c.Option.empty() ? "" : "--file-version " + c.Option + " ") + "'" + file.string() + "'");
        EXPECT_EQ(r.Exit, c.Exit) << r.Err;
        // An empty Error is found at position 0 of any text, so successful cases pass here
        // whatever standard error holds.
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
        // On failure neither format may be left behind, not even the older one without a version.
        if (c.Signed.empty()) {
            EXPECT_FALSE(fs::exists(file.string() + ".sig2"));
            EXPECT_FALSE(fs::exists(file.string() + ".sig"));
            continue;
        }
        EXPECT_EQ(SignedVersion(file, key.Public), c.Signed);
        EXPECT_NE(r.Out.find(c.Name + ".sig2 " + c.Signed), std::string::npos) << r.Out;
        // The first format beside it, for the programs before the versioned one.
        EXPECT_TRUE(Verifies(file, c.Name, key.Public));
    }
}

TEST(SignCli, WritesASignatureBesideEachFile) {
    net_test::TScratchDir dir("sign");
    const auto& key = net_test::TestSigningKey();
    // Random bytes and the text "zip" carry no version that could be read, so --file-version
    // supplies 3.1 for these files despite their .exe and .zip names.
    net_test::WriteFile(dir.Path() / "Vendas.exe", net_test::RandomBytes(70000, 1));
    net_test::WriteFile(dir.Path() / "database.zip", "zip");
    net_test::WriteFile(dir.Path() / "vazio.chm", "");
    TRun r = cli_runner::Run("sign --key '" + key.PrivatePem + "' --file-version 3.1 '" + dir.Dir() + "Vendas.exe' '" +
                             dir.Dir() + "database.zip' '" + dir.Dir() + "vazio.chm'");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    for (const char* name : {"Vendas.exe", "database.zip", "vazio.chm"}) {
        // The size does not depend on the contents: files of 70000, 3 and 0 bytes each get a
        // signature of 64.
        EXPECT_EQ(fs::file_size(dir.Path() / (std::string(name) + ".sig")), 64u) << name;
        EXPECT_TRUE(Verifies(dir.Path() / name, name, key.Public)) << name;
        EXPECT_EQ(SignedVersion(dir.Path() / name, key.Public), "3.1") << name;
        // The line break is part of the search, so the line for the .sig2 file cannot satisfy it.
        EXPECT_NE(r.Out.find(std::string(name) + ".sig\n"), std::string::npos) << r.Out;
    }
    // Bound to the name and the contents, and to the key.
    EXPECT_FALSE(Verifies(dir.Path() / "Vendas.exe", "Estoque.exe", key.Public));
    // The same length with one letter changed, and the signatures of "zip" still beside it: only
    // the hash can tell the difference.
    net_test::WriteFile(dir.Path() / "database.zip", "zap");
    EXPECT_FALSE(Verifies(dir.Path() / "database.zip", "database.zip", key.Public));
    EXPECT_EQ(SignedVersion(dir.Path() / "database.zip", key.Public), "");
    // Name and contents are unchanged here; only the key differs from the one that signed.
    EXPECT_FALSE(Verifies(dir.Path() / "vazio.chm", "vazio.chm", vantiro::BuiltInPublicKey()));
    EXPECT_EQ(SignedVersion(dir.Path() / "vazio.chm", vantiro::BuiltInPublicKey()), "");
    // The heading of a PEM private key contains this word, so printing the key would be noticed.
    EXPECT_EQ(r.Out.find("PRIVATE"), std::string::npos);
}

TEST(SignCli, FailuresAndTheirExitStatus) {
    net_test::TScratchDir dir("signfail");
    const auto& key = net_test::TestSigningKey();
    net_test::WriteFile(dir.Path() / "a.exe", "a");
    // The public key is no private key; a file that is not there is skipped.
    TRun r = cli_runner::Run("sign --key '" + key.PublicPem + "' --file-version 1.0 '" + dir.Dir() + "a.exe'");
    EXPECT_EQ(r.Exit, 2) << r.Err;
    EXPECT_FALSE(fs::exists(dir.Path() / "a.exe.sig"));
    // The missing file comes first, so the signature of a.exe checked below shows that the run
    // went on after the failure. The exit status still reports it.
    r = cli_runner::Run("sign --key '" + key.PrivatePem + "' --file-version 1.0 '" + dir.Dir() + "missing.exe' '" +
                        dir.Dir() + "a.exe'");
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
    // The line break at the end must not count as part of the password, or the attachments below
    // would fail.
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
    // The runs of one command share their arguments, so the file's permissions or the extra
    // password option alone decide the outcome.
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const std::string args = command + " --password-file '" + file.string() + "'";
        // Read access for the group is enough to be refused, and the message has to name the
        // remedy.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        TRun refused = cli_runner::Run(args);
        EXPECT_EQ(refused.Exit, 2) << refused.Err;
        EXPECT_NE(refused.Err.find("chmod 600"), std::string::npos) << refused.Err;

        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        TRun ok = cli_runner::Run(args);
        EXPECT_EQ(ok.Exit, 0) << ok.Err;
        // The warning belongs to --password alone and must not appear when the file is used.
        EXPECT_EQ(ok.Err.find("process list"), std::string::npos) << ok.Err;
        for (const auto& text : {ok.Out, ok.Err, refused.Err}) EXPECT_EQ(text.find(env.Password), std::string::npos);

        // The file is readable by its owner only at this point, so the refusal comes from giving
        // two sources.
        TRun both = cli_runner::Run(args + " --password x");
        EXPECT_EQ(both.Exit, 2) << "one source of the password at a time";
        // A password on the command line works, and says where it shows.
        TRun shown = cli_runner::Run(command + " --password '" + env.Password + "'");
        EXPECT_EQ(shown.Exit, 0) << shown.Err;
        EXPECT_NE(shown.Err.find("--password shows in the process list"), std::string::npos) << shown.Err;
        // The text up to the first blank is the command's name, for example "extract", so each
        // command's own help is examined.
        TRun help = cli_runner::Run(command.substr(0, command.find(' ')) + " --help");
        EXPECT_NE(help.Out.find("--password-file"), std::string::npos);
        EXPECT_NE(help.Out.find("process list"), std::string::npos) << help.Out;
    }
    ::unsetenv("VANTIRO_DB_USER");
}

}  // namespace
