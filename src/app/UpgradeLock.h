// One upgrade at a time per database, held by the server itself: a dedicated,
// idle attachment names its run in a session context variable (RDB$SET_CONTEXT,
// USER_SESSION); a second attachment then reads the monitoring snapshot
// (MON$CONTEXT_VARIABLES) and the run holds the database while no other
// attachment's variable shows. Nothing is written
// to the database; the variable, and with it the lock, ends with the
// attachment, whichever machine it came from and however its program ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/database/dbcConnectionFB.h"

namespace vantiro {

// An attachment to the database as the monitoring tables describe it.
struct TAttachmentInfo {
    int64_t Id = 0;
    std::string User, RemoteAddress, RemoteProcess, RemotePid, Since;
    std::string RunName;     // the value of the lock variable, when it holds one
    std::string HeldFor;     // the looking attachment of a run that holds the lock: the holder's id
    bool Confirmed = false;  // a run that holds the lock (not one still looking)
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
    // time). A run that holds the database refuses every other at once; of two
    // runs still looking, the one attached later (the higher attachment id)
    // gives way at once, the earlier one looks again for up to TieWait before
    // it gives way itself.
    TResult Acquire(const dbc::TFBDatabase& Database, const std::string& RunName);
    // Looks once more before the first change: false (and released, Holder()
    // naming the other) when another run holds the database after all.
    bool Recheck();
    // Ends the attachment, and the lock with it.
    void Release();
    bool Held() const { return held_; }

    // The other attachments of users (not this lock's, not the server's own),
    // from a fresh monitoring snapshot, while the lock is held. False with Error() when they cannot be read.
    bool OtherAttachments(std::vector<TAttachmentInfo>& Attachments);

    const TAttachmentInfo& Holder() const { return holder_; }
    const std::string& Error() const { return error_; }

    std::chrono::milliseconds TieWait{3000};
    // The pause between two looks while waiting.
    std::chrono::milliseconds SnapshotPause{100};

private:
    // The attachments other than this one whose lock variable is set.
    bool OtherRuns(std::vector<TAttachmentInfo>& Runs);
    bool Query(std::vector<TAttachmentInfo>& Rows);
    bool Attach(dbc::TDBCConnectionFB& Conn, const char* Name, const dbc::TFBDatabase& Database);

    dbc::TDBCConnectionFB conn_;     // holds the variable; idle once it is set
    dbc::TDBCConnectionFB checker_;  // reads the monitoring snapshots
    int64_t ownId_ = 0;
    bool held_ = false;
    TAttachmentInfo holder_;
    std::string error_;
};

// "host NAME, process PID, started YYYY-MM-DD HH:MM:SS": how a run names itself.
std::string ThisRunName();

}  // namespace vantiro
