#include "app/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vantiro {

namespace {

std::string LockPath(const std::string& Dir) {
    std::string path = Dir;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + TInstanceLock::FileNameOnly;
}

}  // namespace

TInstanceLock::~TInstanceLock() { Release(); }

#ifdef _WIN32

bool TInstanceLock::Acquire(const std::string& Dir, std::string& Error) {
    Release();
    // No sharing: a second copy cannot open the file while the first holds it.
    HANDLE h = CreateFileA(LockPath(Dir).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        Error = e == ERROR_SHARING_VIOLATION ? "in use by another copy" : std::system_category().message(e);
        return false;
    }
    Handle_ = h;
    return true;
}

bool TInstanceLock::Held() const { return Handle_ != nullptr; }

void TInstanceLock::Release() {
    if (Handle_) CloseHandle(static_cast<HANDLE>(Handle_));
    Handle_ = nullptr;
}

#else

bool TInstanceLock::Acquire(const std::string& Dir, std::string& Error) {
    Release();
    int fd = ::open(LockPath(Dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Error = std::strerror(errno);
        return false;
    }
    // flock locks belong to the open file description: a second open of the
    // file, in this process or another, cannot take it meanwhile.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        Error = e == EWOULDBLOCK ? "in use by another copy" : std::strerror(e);
        return false;
    }
    Fd_ = fd;
    return true;
}

bool TInstanceLock::Held() const { return Fd_ >= 0; }

void TInstanceLock::Release() {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
}

#endif

}  // namespace vantiro
