// One running copy of the program per program folder: a lock on the file
// "Update.lock" in that folder, held while the copy runs and released by the
// system when it ends, however it ends.
#pragma once

#include <string>

namespace vantiro {

class TInstanceLock {
public:
    static constexpr const char* FileNameOnly = "Update.lock";

    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock of the folder Dir (with or without a trailing separator).
    // False when another copy holds it or the file cannot be opened; Error then
    // says which.
    bool Acquire(const std::string& Dir, std::string& Error);
    bool Held() const;
    void Release();

private:
#ifdef _WIN32
    void* Handle_ = nullptr;
#else
    int Fd_ = -1;
#endif
};

}  // namespace vantiro
