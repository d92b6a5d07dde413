// Database backup through the Firebird services manager (what gbak -b does,
// run by the server): verbose output read line by line until its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <ibase.h>

#include "engine/model/dbcTypes.h"

namespace dbc {

class TFBBackupService : public TComponent {
public:
    std::string ClassName() const override { return "TFBBackupService"; }

    // "host" or "host/port" of the server; empty: the local services manager
    // (the embedded engine, or the server on this machine).
    std::string ServerName;
    std::string DatabaseName;  // the database path as the server sees it
    std::string BackupFile;    // the backup path as the server sees it (it writes the file)
    std::string UserName;
    std::string Password;
    bool Verbose = true;
    bool NoGarbageCollection = true;

    // Each output line of the service as it arrives (the caller may advance a
    // gauge and let the window repaint).
    std::function<void(const std::string& line)> OnOutputLine;
    // When set, the backup is streamed to this program instead (the service's
    // standard output): every chunk of the backup file in order, BackupFile and
    // Verbose ignored. Answers false to abandon the backup (a write failed).
    std::function<bool(const char* data, size_t size)> OnData;
    // The failure text, when a backup fails (also in ErrorText).
    TErrorMessageEvent OnErrorMessage;

    // Runs the backup to its end. True on success; on failure ErrorText holds
    // the server's message. Never throws for a failure of the service.
    bool Execute();

    const std::string& ErrorText() const { return errorText_; }
    int LineCount() const { return lineCount_; }
    // Bytes received through OnData.
    uint64_t StreamedBytes() const { return streamed_; }

private:
    bool fail(const std::string& text);
    bool receive(isc_svc_handle& svc);
    std::string errorText_;
    int lineCount_ = 0;
    uint64_t streamed_ = 0;
};

}  // namespace dbc
