// A file written with every write checked: a short or failed write (a full
// disk, a folder that went away) is an error naming the file and the system's
// message, and the file remembers it. Files made here are private to their
// owner unless told otherwise.
#pragma once

#include <string>
#include <vector>

namespace vantiro {

class TCheckedFile {
public:
    enum TMode { fmTruncate, fmAppend };

    TCheckedFile() = default;
    ~TCheckedFile();
    TCheckedFile(const TCheckedFile&) = delete;
    TCheckedFile& operator=(const TCheckedFile&) = delete;

    // Opens (creating with Permissions, then narrowed by the umask) File. False
    // with Error() on failure.
    bool Open(const std::string& File, TMode Mode, unsigned Permissions = 0600);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes all of Bytes; false (and the file stays failed) on the first write
    // that fails or stops short.
    bool Write(const char* Bytes, size_t Size);
    bool Write(const std::string& Bytes) { return Write(Bytes.data(), Bytes.size()); }
    // Flushes to disk and closes; false when that or any earlier write failed.
    bool Close();

    bool Failed() const { return !error_.empty(); }
    // "FILE: the system's message" of the first failure; empty while none.
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; }

private:
    bool Fail(int Errno);

    int fd_ = -1;
    std::string name_;
    std::string error_;
};

// Writes Lines, each ended with CR LF, as the whole of File (private to its
// owner). False with Error ("FILE: message") on any failure.
bool WriteLinesFile(const std::string& File, const std::vector<std::string>& Lines, std::string& Error);

// Creates Folder (and its parents) when missing, readable by its owner alone
// (a folder that was there keeps its permissions). False with Error
// ("FOLDER: message").
bool MakePrivateFolder(const std::string& Folder, std::string& Error);

}  // namespace vantiro
