// File and version helpers of the update workflow: splitting a Firebird database name,
// copying and testing files, reading the file version of a Windows module, and
// comparing dotted version strings. Text is Windows-1252 bytes; file names are passed
// to the operating system as they are.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace vantiro {

// A file could not be opened, created, read or written. what() carries the file name
// and the operating system's own message.
class EFileError : public std::system_error {
public:
    EFileError(int Errno, const std::string& What);
};

// Text before the first ":" of a database name; empty when there is no ":".
std::string ExtractServerName(const std::string& DatabaseName);
// Text after the first ":" of a database name; the whole name when there is no ":".
std::string ExtractServerPath(const std::string& DatabaseName);

// Copies the bytes of Source into Dest, creating Dest or truncating it. Raises a
// std::system_error carrying the system's own message (EFileError on POSIX) when a file
// cannot be opened ("Cannot open file ..."), created ("Cannot create file ..."), read
// ("Cannot read file ..."), written or flushed ("Cannot write file ...") or closed
// ("Cannot close file ..."); a destination that is a running executable cannot be
// created.
void CopyFileTo(const std::string& Source, const std::string& Dest);

// The last N characters of N zeros followed by Text: "80",4 -> "0080";
// "12345",4 -> "2345". Empty for N <= 0.
std::string PadZeros(const std::string& Text, int N);

// Text with every A replaced by B.
std::string ReplaceChar(const std::string& Text, char A, char B);

// File version of a Windows module from its fixed file information: Major and Minor
// are the high and low words of the version's most significant 32 bits, Release and
// Build those of its least significant 32 bits. False (outputs set to 0) when the file
// cannot be read or has no version information. Windows: through the system's version
// functions; elsewhere the PE reader of PEVersionReader.h, which agrees with them.
bool GetFileVersionNumbers(const std::string& FileName, uint16_t& Major, uint16_t& Minor, uint16_t& Release,
                           uint16_t& Build);

// The computer's name. On Windows the NetBIOS name (at most 15 characters; empty when
// the call fails). Elsewhere the host name up to its first ".", upper-cased and cut to
// 15 characters, which is how Windows derives the NetBIOS name from a host name.
std::string GetComputerNameText();

// Whether FileName is in use, so that replacing it now is unsafe. False when the file
// does not exist.
//
// Windows: the file cannot be opened for reading and writing with no sharing allowed.
//
// Linux and other POSIX systems: the file counts as in use when any of these holds,
// checked in this order:
//  1. a lock on it is listed in /proc/locks: an fcntl record lock, an open file
//     description lock or a flock, held by any process, this one included;
//  2. a process holds it open for writing (O_WRONLY or O_RDWR in
//     /proc/<pid>/fdinfo/<fd>), this process included; processes whose /proc entries
//     cannot be read (other users' processes when not root) are not seen here;
//  3. it has no write permission bit at all (the read-only attribute of Windows; also
//     for root, who could open it anyway);
//  4. it cannot be opened for reading and writing: no permission, a read-only file
//     system, a running executable (ETXTBSY), a folder;
//  5. on the descriptor just opened, flock(LOCK_EX | LOCK_NB) fails, or F_OFD_GETLK
//     (F_GETLK where there are no OFD locks) reports a conflicting lock; this catches
//     locks held by processes of other users where /proc/locks is missing.
// A process that only reads the file, without a lock, does not make it in use: on
// Linux it keeps its own copy of a replaced file's contents, and the product's
// database server locks its database files.
bool IsFileInUse(const std::string& FileName);

// The four version numbers joined by ".", major first (e.g. 2.80.8.0); empty when
// GetFileVersionNumbers fails.
std::string GetFileVersionText(const std::string& FileName);

// "S" when LocalVersion is older than ServerVersion, else "N"; "N" when either is
// empty. Each version is split at "." into at most four parts (a fifth and later
// parts are ignored); each part is PadZeros(part, 4) and the concatenated keys are
// compared as bytes.
std::string IsNewerVersion(const std::string& LocalVersion, const std::string& ServerVersion);

// Full file name of the running executable; empty when it cannot be found.
std::string GetExecutableFileName();
// Folder of the running executable with a trailing separator ("/" on POSIX, "\" on
// Windows); empty when it cannot be found.
std::string GetExecutableDir();

}  // namespace vantiro
