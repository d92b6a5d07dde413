// vantiro-update upgrade writing its log and script on a full disk (a small
// tmpfs filled to a given number of free blocks) or into a folder that is not
// there: a log or script that cannot be written stops the upgrade before it
// runs anything, with the system's message; a log that fills up midway is
// said so, and the run ends with exit status 1.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A tmpfs of its own, mounted while it lives.
class TSmallDisk {
public:
    TSmallDisk() : folder_("vantiro_disk") {
        Mounted = ::mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, "size=512k,mode=0700") == 0;
    }
    ~TSmallDisk() {
        if (Mounted) ::umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    // Fills the disk until Blocks blocks are left free.
    bool LeaveFree(unsigned long Blocks) {
        struct statvfs s {};
        if (::statvfs(folder_.Path().c_str(), &s) != 0 || s.f_bavail < Blocks) return false;
        const int fd = ::open((folder_.Path() + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const bool filled =
            fd >= 0 && ::posix_fallocate(fd, 0, static_cast<off_t>((s.f_bavail - Blocks) * s.f_bsize)) == 0;
        if (fd >= 0) ::close(fd);
        return filled && ::statvfs(folder_.Path().c_str(), &s) == 0 && s.f_bavail == Blocks;
    }
    std::string File(const std::string& Name) const { return folder_.File(Name); }
    bool Mounted = false;

private:
    test_support::TTempFolder folder_;
};

unsigned long BlocksOf(const std::string& File) {
    std::error_code ec;
    const auto size = fs::file_size(File, ec);
    return ec ? 0 : static_cast<unsigned long>((size + 4095) / 4096);
}

// A schema of many new tables: its script fills several blocks, and every
// statement adds a line to the log while it runs.
std::string NewerSchema() {
    std::string s = "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\n";
    for (int i = 0; i < 150; ++i)
        s += "CREATE TABLE TABELA_NOVA_" + std::to_string(i) + " (ID INTEGER NOT NULL, NOME VARCHAR(40));\n";
    return s;
}

TEST(UpgradeFullDisk, ALogOrScriptThatCannotBeWrittenIsAnError) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string newer = convergence::WriteTemp("upg_disk", NewerSchema());
    const char* const older =
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\n"
        "INSERT INTO A VALUES (1, 'um');\nCOMMIT;\n";

    // The blocks the script and the log take up to the execution, from a dry run.
    unsigned long scriptBlocks = 0, logBlocks = 0;
    {
        fb_script_db::TScriptDb db(env, "upg_disk", older);
        ASSERT_TRUE(db.Created) << db.Output;
        const std::string log = convergence::TempFile("upg_disk", ".log");
        const auto dry = convergence::RunCli(
            env, "upgrade --dry-run --script '" + newer + "' --database '" + db.TcpName + "' --log '" + log + "'");
        ASSERT_EQ(dry.Exit, 0) << dry.Err;
        scriptBlocks = BlocksOf(log.substr(0, log.size() - 4) + ".sql");
        logBlocks = BlocksOf(log);
        ASSERT_GT(scriptBlocks, 1u);
        ASSERT_GT(logBlocks, 0u);
    }

    struct {
        const char* what;
        long freeBlocks;  // -1: the log's folder is not there
        int exit;
        const char* shown;  // in standard error
        bool upgraded;
    } cases[] = {
        {"folder not there", -1, 2, "up.log: No such file or directory; nothing run", false},
        {"disk full", 0, 2, "up.log: No space left on device; nothing run", false},
        {"room for the log only", static_cast<long>(logBlocks), 2, "up.sql: No space left on device; nothing run",
         false},
        {"log fills while running", static_cast<long>(scriptBlocks + logBlocks), 1, "the log is incomplete: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fb_script_db::TScriptDb db(env, "upg_disk", older);
        ASSERT_TRUE(db.Created) << db.Output;
        TSmallDisk disk;
        if (!disk.Mounted) {
            GTEST_SKIP() << "no tmpfs can be mounted here (not root?)";
        }
        if (c.freeBlocks >= 0) {
            ASSERT_TRUE(disk.LeaveFree(static_cast<unsigned long>(c.freeBlocks)));
        }
        const std::string log = c.freeBlocks < 0 ? disk.File("gone/up.log") : disk.File("up.log");
        const auto r = convergence::RunCli(
            env, "upgrade --script '" + newer + "' --database '" + db.TcpName + "' --log '" + log + "'");
        EXPECT_EQ(r.Exit, c.exit) << r.Out << r.Err;
        EXPECT_NE(r.Err.find(c.shown), std::string::npos) << r.Err;
        fb_test::TFbConn conn(env, db.TcpName);
        conn.Conn.SetConnected(true);
        EXPECT_EQ(
            conn.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'TABELA_NOVA_'"),
            c.upgraded ? "150" : "0");
        EXPECT_EQ(conn.Scalar("SELECT N FROM A"), "um");
        if (c.upgraded) {
            EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << r.Err;
        }
    }
}

}  // namespace
