// One upgrade at a time per database, held by the server itself: a dedicated
// attachment names its run in a session context variable (RDB$SET_CONTEXT,
// USER_SESSION) and holds the database while no other attachment's variable
// shows in a monitoring snapshot (MON$CONTEXT_VARIABLES). Nothing is written
// to the database; the variable, and with it the lock, ends with the
// attachment, whichever machine it came from and however its program ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dbcConnectionFB.h"

namespace vantiro {

// An attachment to the database as the monitoring tables describe it.
struct TAttachmentInfo {
    int64_t Id = 0;
    std::string User, RemoteAddress, RemoteProcess, RemotePid, Since;
    std::string RunName;  // the value of the lock variable, when it holds one
    // "user SYSDBA, address 127.0.0.1/4711, process /usr/bin/isql-fb (pid 99), attached 2027-01-04 16:30:45"
    std::string Text() const;
};

class TUpgradeLock {
public:
    static constexpr const char* VariableName = "VANTIRO_UPGRADE";

    enum TResult {
        lkHeld,          // this run holds the database
        lkHeldByOther,   // another run does: Holder() names it
        lkAttachFailed,  // the database could not be attached: Error() says why
    };

    TUpgradeLock() = default;
    ~TUpgradeLock() { Release(); }
    TUpgradeLock(const TUpgradeLock&) = delete;
    TUpgradeLock& operator=(const TUpgradeLock&) = delete;

    // Attaches to Database and names this run (RunName: host, process, start
    // time). When another attachment names a run too, the one attached later
    // (the higher attachment id) gives way at once; the earlier one looks again
    // for up to TieWait before it gives way itself.
    TResult Acquire(const dbc::TFBDatabase& Database, const std::string& RunName);
    // Ends the attachment, and the lock with it.
    void Release();
    bool Held() const { return held_; }

    // The other attachments of users (not this one, not the server's own), from
    // a fresh monitoring snapshot. False with Error() when they cannot be read.
    bool OtherAttachments(std::vector<TAttachmentInfo>& Attachments);

    const TAttachmentInfo& Holder() const { return holder_; }
    const std::string& Error() const { return error_; }

    std::chrono::milliseconds TieWait{3000};

private:
    // The attachments other than this one whose lock variable is set.
    bool OtherRuns(std::vector<TAttachmentInfo>& Runs);
    bool Query(const std::string& Sql, std::vector<TAttachmentInfo>& Rows);

    dbc::TDBCConnectionFB conn_;
    int64_t ownId_ = 0;
    bool held_ = false;
    TAttachmentInfo holder_;
    std::string error_;
};

// "host NAME, process PID, started YYYY-MM-DD HH:MM:SS": how a run names itself.
std::string ThisRunName();

}  // namespace vantiro
