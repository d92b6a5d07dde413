// File helpers of uFuncoes: IsFileInUse against files other processes hold, CopyFileTo,
// GetComputerNameText.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/uFuncoes.h"
#include "temp_folder.h"

using namespace vantiro;
namespace fs = std::filesystem;

namespace {

// The folder of one test.
class TempFolder : public test_support::TTempFolder {
public:
    TempFolder() : TTempFolder("util_files") {}
};

// The stream is a temporary that closes at the end of the statement. That matters here, because a
// writer still open in this process would make IsFileInUse answer true.
void WriteText(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Binary mode keeps each byte as it is. A file that cannot be opened gives the same empty string
// as an empty file.
std::string ReadText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a child process does with the file while the test looks at it.
enum class Hold { OpenForWriting, OpenForReadWrite, OpenForReading, Flock, SharedFlock, FcntlWriteLock, FcntlReadLock };

// A child process that holds a file in one way until the object is destroyed.
class Holder {
public:
    // Two pipes keep parent and child in step. The child sends one byte through ready once its
    // hold is in place, and the constructor waits for it, so a test never looks too early. Nothing
    // is ever written to release: closing its write end in the destructor ends the child's read
    // and so the hold.
    Holder(const std::string& Path, Hold How) {
        int ready[2], release[2];
        // After a failed pipe the members keep their initial values: Ok() is false, and the
        // destructor has nothing to close or wait for.
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // The child never closes this descriptor itself. The open file and its locks last
            // until the process exits, when the kernel drops them.
            int fd = -1;
            bool ok = false;
            switch (How) {
                case Hold::OpenForWriting: ok = (fd = ::open(Path.c_str(), O_WRONLY)) >= 0; break;
                case Hold::OpenForReadWrite: ok = (fd = ::open(Path.c_str(), O_RDWR)) >= 0; break;
                case Hold::OpenForReading: ok = (fd = ::open(Path.c_str(), O_RDONLY)) >= 0; break;
                // flock needs no write access, so the file is opened for reading only. The lock
                // alone must then make the file count as in use, since a plain reader does not.
                case Hold::Flock: ok = (fd = ::open(Path.c_str(), O_RDONLY)) >= 0 && ::flock(fd, LOCK_EX) == 0; break;
                case Hold::SharedFlock:
                    ok = (fd = ::open(Path.c_str(), O_RDONLY)) >= 0 && ::flock(fd, LOCK_SH) == 0;
                    break;
                case Hold::FcntlWriteLock:
                case Hold::FcntlReadLock: {
                    bool write = How == Hold::FcntlWriteLock;
                    // A write lock needs a descriptor open for writing, a read lock one open for
                    // reading. The write lock case is therefore also an open writer, while the
                    // read lock case tests the lock by itself.
                    fd = ::open(Path.c_str(), write ? O_RDWR : O_RDONLY);
                    struct flock fl {};
                    fl.l_type = write ? F_WRLCK : F_RDLCK;
                    fl.l_whence = SEEK_SET;
                    fl.l_start = 0;
                    fl.l_len = 1;  // a record lock on the first byte only
                    // F_SETLK returns at once when the lock cannot be had, so a conflict is
                    // reported as '0' and the child does not hang.
                    ok = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
                    break;
                }
            }
            char c = ok ? '1' : '0';
            // _exit leaves the child without running the exit handlers or flushing the stream
            // buffers it inherited from the test program.
            if (::write(ready[1], &c, 1) != 1) ::_exit(2);
            ::read(release[0], &c, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The parent has closed its copies of the child's ends by now. With its own copy of
        // ready[1] still open, the read below would never see the end of the pipe if the child
        // died before writing.
        release_ = release[1];
        char c = 0;
        // True only if the fork worked, the byte arrived and the child reported success. A child
        // that ended early gives a read of 0 and so false.
        ok_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
    }
    // The order matters: the child waits for the end of the release pipe, so waiting for the child
    // before closing it would block forever. After waitpid the process is gone and its locks with
    // it, so the file can be checked at once.
    ~Holder() {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool Ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ok_ = false;
};

struct InUseCase {
    const char* What;
    Hold How;
    bool InUse;
};

class IsFileInUseTest : public ::testing::TestWithParam<InUseCase> {
protected:
    TempFolder dir;
};

// The file is checked before, during and after the hold, so a true answer can only come from the
// child process.
TEST_P(IsFileInUseTest, FileHeldByAnotherProcess) {
    const auto& c = GetParam();
    std::string f = dir.File("VENDAS.GDB");
    WriteText(f, "database");
    ASSERT_FALSE(IsFileInUse(f));
    {
        // The inner block ends the hold: the destructor has reaped the child before the last check
        // runs.
        Holder h(f, c.How);
        ASSERT_TRUE(h.Ok()) << c.What;
        EXPECT_EQ(IsFileInUse(f), c.InUse) << c.What;
        // Asking twice gives the same answer: the test itself leaves nothing behind.
        EXPECT_EQ(IsFileInUse(f), c.InUse) << c.What;
    }
    EXPECT_FALSE(IsFileInUse(f)) << c.What << ": free again once the process let go";
}

// The one case that expects false is a plain reader; a reader that also takes a lock, even a
// shared one, counts. The tests are named by index, 0 to 6, because the labels contain blanks,
// which are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(Holders, IsFileInUseTest,
                         ::testing::Values(InUseCase{"open for writing", Hold::OpenForWriting, true},
                                           InUseCase{"open for reading and writing", Hold::OpenForReadWrite, true},
                                           InUseCase{"exclusive flock", Hold::Flock, true},
                                           InUseCase{"shared flock", Hold::SharedFlock, true},
                                           InUseCase{"fcntl write lock on one byte", Hold::FcntlWriteLock, true},
                                           InUseCase{"fcntl read lock on one byte", Hold::FcntlReadLock, true},
                                           InUseCase{"open for reading only", Hold::OpenForReading, false}),
                         [](const auto& Info) { return std::to_string(Info.index); });

class IsFileInUseLocalTest : public ::testing::Test {
protected:
    TempFolder dir;
};

// A path that leads to no file gives false and raises no error, and so does an empty path.
TEST_F(IsFileInUseLocalTest, MissingFileIsNotInUse) {
    EXPECT_FALSE(IsFileInUse(dir.File("missing.exe")));
    EXPECT_FALSE(IsFileInUse(""));
}

TEST_F(IsFileInUseLocalTest, OpenForWritingInThisProcessCountsToo) {
    std::string f = dir.File("a.exe");
    WriteText(f, "x");
    {
        // Append mode opens for writing without emptying the file. The stream closes at the end of
        // the block, before the second check.
        std::ofstream w(f, std::ios::app);
        EXPECT_TRUE(IsFileInUse(f));
    }
    EXPECT_FALSE(IsFileInUse(f));
}

// No process holds the file or the folder, yet the answer is true. It therefore covers targets
// that cannot be opened for writing, not just files that someone has open. Restoring mode 0644
// shows that the permission alone made the difference.
TEST_F(IsFileInUseLocalTest, ReadOnlyFileAndFolderAreInUse) {
    std::string f = dir.File("ro.exe");
    WriteText(f, "x");
    ::chmod(f.c_str(), 0444);
    EXPECT_TRUE(IsFileInUse(f));
    ::chmod(f.c_str(), 0644);
    EXPECT_FALSE(IsFileInUse(f));
    std::string d = dir.File("folder");
    fs::create_directory(d);
    EXPECT_TRUE(IsFileInUse(d));
}

TEST_F(IsFileInUseLocalTest, RunningExecutableIsInUseAndCannotBeOverwritten) {
    std::string exe = dir.File("Vendas.exe");
    // A real program is needed, because the system must be able to execute the copy. It would
    // sleep for 30 seconds, but the test kills it long before that.
    CopyFileTo("/bin/sleep", exe);
    ::chmod(exe.c_str(), 0755);
    ASSERT_FALSE(IsFileInUse(exe));

    // Both ends are marked close-on-exec. A successful exec closes the child's write end and the
    // parent reads 0 bytes; after a failed exec the child is still there to write 'x', and the
    // parent reads 1.
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
        char c = 'x';
        ::write(started[1], &c, 1);
        ::_exit(127);
    }
    ::close(started[1]);
    char c;
    // This read blocks until the exec has succeeded or failed, so the checks below do not race
    // with the start of the program.
    ASSERT_EQ(::read(started[0], &c, 1), 0) << "exec failed";  // closed by a successful exec
    ::close(started[0]);

    EXPECT_TRUE(IsFileInUse(exe));
    std::string source = dir.File("new.exe");
    WriteText(source, "new module");
    // Linux refuses to open a running program's file for writing, and the copy has to raise that
    // as an error.
    EXPECT_THROW(CopyFileTo(source, exe), EFileError);

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The waitpid above is needed first: kill only sends the signal, and the file stays busy until
    // the process has really ended.
    EXPECT_FALSE(IsFileInUse(exe));
    CopyFileTo(source, exe);
    EXPECT_EQ(ReadText(exe), "new module");
}

class CopyFileToTest : public ::testing::Test {
protected:
    TempFolder dir;
};

TEST_F(CopyFileToTest, CopiesEveryByteAndTruncatesTheDestination) {
    std::string bytes;
    // 7919 leaves 239 when divided by 256, an odd number, so all 256 byte values occur in every
    // run of 256 bytes, zero and line ends included. The largest product is about 1.58 billion and
    // still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
    std::string src = dir.File("src.bin"), dst = dir.File("dst.bin");
    WriteText(src, bytes);
    // The old destination is 100000 bytes longer than the source. Without truncation its tail of
    // 'z' would remain after the copy.
    WriteText(dst, std::string(300000, 'z'));
    CopyFileTo(src, dst);
    EXPECT_EQ(ReadText(dst), bytes);

    WriteText(src, "");
    // An empty source must still empty the destination, although there is no byte to write.
    CopyFileTo(src, dst);
    EXPECT_EQ(fs::file_size(dst), 0u);
}

TEST_F(CopyFileToTest, FailuresRaiseWithTheFileNameAndTheSystemMessage) {
    std::string src = dir.File("src.bin");
    WriteText(src, "x");
    try {
        CopyFileTo(dir.File("missing.bin"), dir.File("out.bin"));
        // Reached only if the copy did not throw, so a missing exception fails the test too.
        ADD_FAILURE() << "no error for a missing source";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + dir.File("missing.bin") + "\""), std::string::npos)
            << e.what();
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    // A missing source leaves no empty destination behind, so the source must be opened before the
    // destination is created.
    EXPECT_FALSE(fs::exists(dir.File("out.bin")));
    try {
        // Missing parent folders are not created on the way; the copy fails.
        CopyFileTo(src, dir.File("no/such/folder/out.bin"));
        ADD_FAILURE() << "no error for a destination that cannot be created";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
}

TEST_F(CopyFileToTest, ReadAndWriteFailuresAreErrorsNotShortCopies) {
    std::string src = dir.File("src.bin");
    WriteText(src, std::string(100000, 'x'));
    // Both sources open without trouble, so these errors come up only while data is being moved.
    // Each must surface as an exception with the system's error number, not as a copy that ends
    // early.
    struct {
        const char* Label;
        std::string Source, Dest;
        const char* Text;
        int Errno;
    } cases[] = {
        // A folder opens for reading, but reading it fails.
        {"source cannot be read", dir.File(""), dir.File("out.bin"), "Cannot read file", EISDIR},
        // Every write to /dev/full fails with "No space left on device".
        {"destination cannot be written", src, "/dev/full", "Cannot write file", ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        try {
            CopyFileTo(c.Source, c.Dest);
            ADD_FAILURE() << "no error";
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Text), std::string::npos) << e.what();
            EXPECT_EQ(e.code().value(), c.Errno) << e.what();
            // The number alone is not enough: the text must also contain the system's description
            // of that error.
            EXPECT_NE(std::string(e.what()).find(std::strerror(c.Errno)), std::string::npos)
                << "the system's own message: " << e.what();
        }
    }
}

TEST(ComputerNameTest, HostNameAsWindowsWouldGiveIt) {
    std::string name = GetComputerNameText();
    // The buffer starts as zeros and gethostname is given one byte less than its size, so the text
    // is terminated even if a long name was cut.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Without a dot, find gives npos and the whole name is kept. The name is cut at the dot first
    // and then at 15 characters: "build-server-0001.example" becomes "BUILD-SERVER-00" after the
    // upper-casing below.
    expected = expected.substr(0, expected.find('.')).substr(0, 15);
    for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(name, expected);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
}

TEST(ExecutableTest, FolderOfTheRunningProgram) {
    std::string exe = GetExecutableFileName();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::exists(exe));
    std::string dir = GetExecutableDir();
    ASSERT_FALSE(dir.empty());
    // The folder ends in a slash, so callers can append a file name directly, as the next check
    // does.
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir + fs::path(exe).filename().string(), exe);
}

}  // namespace
