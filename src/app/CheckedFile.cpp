/*
 * Writes files through a raw descriptor and keeps the first error as text. That error is sticky:
 * after a failure Write does nothing more and Close still reports it, so a caller may write many
 * times and check once at the end. Open clears it for the next file. The two free functions build
 * on this and on std::filesystem to save lines and make private folders.
 */
#include "app/CheckedFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vantiro {

namespace fs = std::filesystem;

// Closes without flushing to disk or reporting errors; call Close to learn whether the data
// arrived.
TCheckedFile::~TCheckedFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Keeps only the first error, since later ones tend to follow from it. It returns false so that
// callers can return its result directly.
bool TCheckedFile::Fail(int Errno) {
    if (error_.empty()) error_ = name_ + ": " + std::strerror(Errno);
    return false;
}

bool TCheckedFile::Open(const std::string& File, TMode Mode, unsigned Permissions) {
    if (fd_ >= 0) Close();
    name_ = File;
    error_.clear();
    int flags = O_WRONLY | O_CREAT | (Mode == fmAppend ? O_APPEND : O_TRUNC);
#ifdef _WIN32
    // Without this the Windows runtime would turn each LF into CR LF.
    flags |= O_BINARY;
#else
    flags |= O_CLOEXEC;
#endif
    fd_ = ::open(File.c_str(), flags, Permissions);
    if (fd_ < 0) return Fail(errno);
    return true;
}

bool TCheckedFile::Write(const char* Bytes, size_t Size) {
    if (fd_ < 0 || Failed()) return false;
    while (Size > 0) {
        const auto n = ::write(fd_, Bytes, static_cast<unsigned>(Size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        // No progress and no error would loop forever, so it is reported as a full disk.
        if (n == 0) return Fail(ENOSPC);
        Bytes += n;
        Size -= static_cast<size_t>(n);
    }
    return true;
}

bool TCheckedFile::Close() {
    if (fd_ < 0) return !Failed();
#ifdef _WIN32
    if (!Failed() && ::_commit(fd_) != 0) Fail(errno);
#else
    // EINVAL means the target, such as a pipe, does not support syncing, which is no write
    // failure.
    if (!Failed() && ::fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
#endif
    if (::close(fd_) != 0 && !Failed()) Fail(errno);
    fd_ = -1;
    return !Failed();
}

bool WriteLinesFile(const std::string& File, const std::vector<std::string>& Lines, std::string& Error) {
    std::string text;
    for (const std::string& l : Lines) text += l + "\r\n";
    TCheckedFile f;
    if (f.Open(File, TCheckedFile::fmTruncate)) {
        // The results can be ignored because the error is kept and read below.
        f.Write(text);
        f.Close();
    }
    Error = f.Error();
    return Error.empty();
}

bool MakePrivateFolder(const std::string& Folder, std::string& Error) {
    std::error_code ec;
    // Must be asked before the folder is created, or every folder would seem to have existed.
    const bool existed = fs::exists(fs::path(Folder), ec);
    fs::create_directories(fs::path(Folder), ec);
    if (ec || !fs::is_directory(fs::path(Folder), ec)) {
        Error = Folder + ": " + (ec ? ec.message() : std::string(std::strerror(ENOTDIR)));
        return false;
    }
    if (existed) return true;  // a folder of the operator's keeps its own permissions
    fs::permissions(fs::path(Folder), fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        Error = Folder + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace vantiro
