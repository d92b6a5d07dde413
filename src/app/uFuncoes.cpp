#include "app/uFuncoes.h"

#include "app/PEVersionReader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace vantiro {

// The error number is passed in rather than read here, and the generic category turns it into the
// system's message, which std::system_error adds to What.
EFileError::EFileError(int Errno, const std::string& What) : std::system_error(Errno, std::generic_category(), What) {}

// Only the first colon separates, so "srv:C:\data\x.fdb" gives "srv" here and "C:\data\x.fdb" from
// ExtractServerPath, drive letter intact.
std::string ExtractServerName(const std::string& DatabaseName) {
    auto p = DatabaseName.find(':');
    return p == std::string::npos ? std::string() : DatabaseName.substr(0, p);
}

std::string ExtractServerPath(const std::string& DatabaseName) {
    auto p = DatabaseName.find(':');
    return p == std::string::npos ? DatabaseName : DatabaseName.substr(p + 1);
}

std::string PadZeros(const std::string& Text, int N) {
    if (N <= 0) return std::string();
    // Putting N zeros in front guarantees at least N characters, so the substr start below cannot
    // underflow, even for an empty Text, which gives all zeros.
    std::string s(static_cast<size_t>(N), '0');
    s += Text;
    return s.substr(s.size() - static_cast<size_t>(N));
}

std::string ReplaceChar(const std::string& Text, char A, char B) {
    std::string s = Text;
    for (char& c : s)
        if (c == A) c = B;
    return s;
}

bool GetFileVersionNumbers(const std::string& FileName, uint16_t& Major, uint16_t& Minor, uint16_t& Release,
                           uint16_t& Build) {
    Major = Minor = Release = Build = 0;
#ifdef _WIN32
    // The system's own reading of the version resource.
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &handle);
    if (size == 0) return false;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(FileName.c_str(), 0, size, block.data())) return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len) || !fixed ||
        len < sizeof(VS_FIXEDFILEINFO))
        return false;
    Major = HIWORD(fixed->dwFileVersionMS);
    Minor = LOWORD(fixed->dwFileVersionMS);
    Release = HIWORD(fixed->dwFileVersionLS);
    Build = LOWORD(fixed->dwFileVersionLS);
    return true;
#else
    auto info = ReadPEVersionInfo(FileName);
    if (!info || !info->HasFixedInfo) return false;
    Major = static_cast<uint16_t>(info->FixedInfo.FileVersionMS >> 16);
    Minor = static_cast<uint16_t>(info->FixedInfo.FileVersionMS & 0xFFFF);
    Release = static_cast<uint16_t>(info->FixedInfo.FileVersionLS >> 16);
    Build = static_cast<uint16_t>(info->FixedInfo.FileVersionLS & 0xFFFF);
    return true;
#endif
}

std::string GetFileVersionText(const std::string& FileName) {
    uint16_t a, b, c, d;
    if (!GetFileVersionNumbers(FileName, a, b, c, d)) return std::string();
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

namespace {

// Key of a version: its first four "."-separated parts, each PadZeros(part, 4).
std::string VersionKey(const std::string& Version) {
    // The key is 16 characters long whatever the input, because missing parts are padded too:
    // "2.80.8" becomes "0002008000080000".
    std::string key;
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        std::string text;
        if (start <= Version.size()) {
            size_t dot = Version.find('.', start);
            if (dot == std::string::npos) {
                text = Version.substr(start);
                // One past the end marks the text as used up, so later parts stay empty. A start
                // equal to the size is still valid and stands for the empty part after a trailing
                // dot.
                start = Version.size() + 1;
            } else {
                text = Version.substr(start, dot - start);
                start = dot + 1;
            }
        }
        key += PadZeros(text, 4);
    }
    return key;
}

}  // namespace

std::string IsNewerVersion(const std::string& LocalVersion, const std::string& ServerVersion) {
    if (LocalVersion.empty() || ServerVersion.empty()) return "N";
    // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp).
    return VersionKey(LocalVersion).compare(VersionKey(ServerVersion)) < 0 ? "S" : "N";
}

#ifdef _WIN32

namespace {

// The failure of the last Windows call, with the system's own message.
[[noreturn]] void RaiseLastError(const std::string& What) {
    DWORD e = GetLastError();
    throw std::system_error(static_cast<int>(e), std::system_category(), What);
}

}  // namespace

void CopyFileTo(const std::string& Source, const std::string& Dest) {
    // Sharing for writing lets the copy read a source that another program currently has open for
    // writing.
    HANDLE in = CreateFileA(Source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) RaiseLastError("Cannot open file \"" + Source + "\"");
    // No sharing is granted, so nobody else can open Dest while it is half written. CREATE_ALWAYS
    // discards the old contents at once, and a later failure leaves a partial file behind.
    HANDLE out = CreateFileA(Dest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        // CloseHandle may overwrite the thread's last error, so the code is saved and put back
        // before RaiseLastError reads it.
        DWORD e = GetLastError();
        CloseHandle(in);
        SetLastError(e);
        RaiseLastError("Cannot create file \"" + Dest + "\"");
    }
    // Every failure closes both handles and reports the first error.
    auto fail = [&](const std::string& What) {
        DWORD e = GetLastError();
        CloseHandle(in);
        CloseHandle(out);
        SetLastError(e);
        RaiseLastError(What);
    };
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buf, sizeof buf, &got, nullptr)) fail("Cannot read file \"" + Source + "\"");
        // A successful read of zero bytes is how ReadFile signals the end of the file.
        if (got == 0) break;
        DWORD put = 0;
        if (!WriteFile(out, buf, got, &put, nullptr)) fail("Cannot write file \"" + Dest + "\"");
        // A short write that reports success sets no error code, so one is supplied for the
        // exception to carry.
        if (put != got) {
            SetLastError(ERROR_WRITE_FAULT);
            fail("Cannot write file \"" + Dest + "\"");
        }
    }
    if (!FlushFileBuffers(out)) fail("Cannot write file \"" + Dest + "\"");
    CloseHandle(in);
    if (!CloseHandle(out)) RaiseLastError("Cannot close file \"" + Dest + "\"");
}

std::string GetComputerNameText() {
    // Room for the 15 characters of a NetBIOS name and its terminator; on success size holds the
    // length without the terminator.
    char buf[16];
    DWORD size = sizeof buf;
    if (!GetComputerNameA(buf, &size)) return std::string();
    return std::string(buf, size);
}

bool IsFileInUse(const std::string& FileName) {
    const DWORD attributes = GetFileAttributesA(FileName.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // The read-only attribute refuses writing to everyone, administrators too
    // (Wine run as root would open the file anyway).
    if (attributes & FILE_ATTRIBUTE_READONLY) return true;
    HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    CloseHandle(h);
    return false;
}

std::string GetExecutableFileName() {
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    // A result that fills the buffer means the path was cut off, so an empty string is returned
    // instead of a truncated name.
    if (n == 0 || n >= sizeof buf) return std::string();
    return std::string(buf, n);
}

std::string GetExecutableDir() {
    std::string f = GetExecutableFileName();
    auto p = f.find_last_of("\\/");
    return p == std::string::npos ? std::string() : f.substr(0, p + 1);
}

#else

namespace {

// Owns one descriptor and closes it on scope exit, also when an exception passes through. Copying
// is disabled because two owners would close the same number twice.
class TFd {
public:
    explicit TFd(int Fd) : fd_(Fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    // Closes now; the result of close().
    int Close() {
        int fd = fd_;
        // Cleared before closing so that the destructor does not close the number again, by when
        // it could belong to another file.
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

bool WriteAll(int Fd, const char* Data, size_t Count) {
    while (Count > 0) {
        // write may accept fewer bytes than asked, so the loop advances by what was taken. On
        // failure errno is left for the caller to report.
        ssize_t n = ::write(Fd, Data, Count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Data += n;
        Count -= static_cast<size_t>(n);
    }
    return true;
}

bool IsNumber(const char* S) {
    if (!*S) return false;
    for (; *S; ++S)
        if (*S < '0' || *S > '9') return false;
    return true;
}

// A lock on the file (device and inode) listed in /proc/locks. Lines read like
// "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF", or with "->" for a waiter.
bool LockedInProcLocks(const struct stat& St) {
    std::ifstream locks("/proc/locks");
    if (!locks) return false;
    char want[64];
    // Same form as the kernel's field: device 8:1 with inode 5678 gives "08:01:5678", the device
    // numbers in hex and the inode in decimal.
    std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(St.st_dev), minor(St.st_dev),
                  static_cast<unsigned long long>(St.st_ino));
    std::string line;
    while (std::getline(locks, line)) {
        size_t pos = 0;
        // Whole words are compared, not columns, since the "->" of a waiter shifts the fields; it
        // also keeps inode 5678 from matching 56789.
        while (pos < line.size()) {
            size_t b = line.find_first_not_of(" \t", pos);
            if (b == std::string::npos) break;
            size_t e = line.find_first_of(" \t", b);
            if (e == std::string::npos) e = line.size();
            if (std::string_view(line).substr(b, e - b) == want) return true;
            pos = e;
        }
    }
    return false;
}

// The fdinfo "flags:" field (octal) of one descriptor.
bool FdFlags(const std::string& FdInfo, long& Flags) {
    std::ifstream in(FdInfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags:", 0) == 0) {
            // Skips the six characters of "flags:"; strtol passes over the blanks itself. An octal
            // 0100002 has access mode 2, which is O_RDWR on Linux.
            Flags = std::strtol(line.c_str() + 6, nullptr, 8);
            return true;
        }
    }
    return false;
}

// Some process (this one included) holds the file open for writing.
bool OpenForWritingByAnyProcess(const struct stat& St) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (!found) {
        dirent* p = ::readdir(proc);
        if (!p) break;
        if (!IsNumber(p->d_name)) continue;
        std::string base = std::string("/proc/") + p->d_name;
        DIR* fds = ::opendir((base + "/fd").c_str());
        // Processes that ended meanwhile or whose descriptors may not be listed are passed over
        // rather than failing the scan.
        if (!fds) continue;
        while (dirent* f = ::readdir(fds)) {
            if (!IsNumber(f->d_name)) continue;
            struct stat fst;
            if (::stat((base + "/fd/" + f->d_name).c_str(), &fst) != 0) continue;
            // Device and inode identify the file, so another path or a hard link to it is
            // recognised too.
            if (fst.st_dev != St.st_dev || fst.st_ino != St.st_ino) continue;
            long flags = 0;
            if (FdFlags(base + "/fdinfo/" + f->d_name, flags) && (flags & O_ACCMODE) != O_RDONLY) {
                found = true;
                // Leaves only the inner loop, so both directories are still closed; found then
                // ends the outer one.
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

// A lock held through another open file description, seen from our own descriptor.
bool LockedThroughDescriptor(int Fd) {
    // Zeroed because F_OFD_GETLK requires l_pid to be 0. A write lock conflicts with read and
    // write locks alike, and l_len 0 extends the range to the end of the file.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
#ifdef F_OFD_GETLK
    if (::fcntl(Fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return true;
#else
    if (::fcntl(Fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return true;
#endif
    // flock locks are separate from fcntl locks on local Linux files, so they need their own
    // trial. Only EWOULDBLOCK means somebody holds one; a lock gained here is released straight
    // away.
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(Fd, LOCK_UN);
    return false;
}

}  // namespace

void CopyFileTo(const std::string& Source, const std::string& Dest) {
    TFd in(::open(Source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw EFileError(errno, "Cannot open file \"" + Source + "\"");
    struct stat st;
    mode_t mode = 0666;
    // A newly created Dest takes the source's permission bits, less the umask, so an executable
    // stays executable; an existing Dest keeps its own.
    if (::fstat(in.get(), &st) == 0) mode = st.st_mode & 0777;
    TFd out(::open(Dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (out.get() < 0) throw EFileError(errno, "Cannot create file \"" + Dest + "\"");
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError(errno, "Cannot read file \"" + Source + "\"");
        }
        if (n == 0) break;
        if (!WriteAll(out.get(), buf, static_cast<size_t>(n)))
            throw EFileError(errno, "Cannot write file \"" + Dest + "\"");
    }
    // Delayed write errors (a full disk, a network share) surface here.
    if (::fsync(out.get()) != 0 && errno != EINVAL && errno != EROFS)
        throw EFileError(errno, "Cannot write file \"" + Dest + "\"");
    // Closed explicitly because the destructor ignores the result of close, which can still report
    // a failed write.
    if (out.Close() != 0) throw EFileError(errno, "Cannot close file \"" + Dest + "\"");
}

std::string GetComputerNameText() {
    char buf[256];
    if (::gethostname(buf, sizeof buf) != 0) return std::string();
    // gethostname need not terminate a name it had to truncate.
    buf[sizeof buf - 1] = 0;
    std::string name(buf);
    // Without a dot, find gives npos and the whole name stays. "vendas-servidor01.local" becomes
    // "vendas-servidor01", then "VENDAS-SERVIDOR" after the cut to 15.
    name = name.substr(0, name.find('.'));
    if (name.size() > 15) name.resize(15);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

bool IsFileInUse(const std::string& FileName) {
    struct stat st;
    if (::stat(FileName.c_str(), &st) != 0) return false;
    // The lock list is consulted before the file is opened: closing any descriptor of a file drops
    // the fcntl record locks this process holds on it, so a lock listed here returns before that
    // can happen.
    if (LockedInProcLocks(st)) return true;
    if (OpenForWritingByAnyProcess(st)) return true;
    if ((st.st_mode & 0222) == 0) return true;
    // O_NONBLOCK keeps the probe from waiting on special files, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    TFd fd(::open(FileName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return true;
    return LockedThroughDescriptor(fd.get());
}

std::string GetExecutableFileName() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // readlink adds no terminator and cuts silently, so a completely filled buffer is treated as a
    // failure.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string GetExecutableDir() {
    std::string f = GetExecutableFileName();
    auto p = f.rfind('/');
    return p == std::string::npos ? std::string() : f.substr(0, p + 1);
}

#endif

}  // namespace vantiro
