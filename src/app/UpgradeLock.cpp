#include "app/UpgradeLock.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <ctime>
#include <thread>

#include "engine/model/dbcText.h"
#include "engine/model/dbcTypes.h"
#include "app/uFuncoes.h"

namespace vantiro {

namespace {

// The attachments the monitoring tables show, with the lock variable's value.
// Every row of the select is one attachment; the caller adds the condition.
const char* const AttachmentSelect =
    "SELECT A.MON$ATTACHMENT_ID, TRIM(A.MON$USER), A.MON$REMOTE_ADDRESS, A.MON$REMOTE_PROCESS, "
    "A.MON$REMOTE_PID, CAST(CAST(A.MON$TIMESTAMP AS TIMESTAMP) AS VARCHAR(24)), "
    "(SELECT FIRST 1 V.MON$VARIABLE_VALUE FROM MON$CONTEXT_VARIABLES V "
    "WHERE V.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID AND V.MON$VARIABLE_NAME = 'VANTIRO_UPGRADE'), "
    "(SELECT FIRST 1 V.MON$VARIABLE_VALUE FROM MON$CONTEXT_VARIABLES V "
    "WHERE V.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID AND V.MON$VARIABLE_NAME = 'VANTIRO_UPGRADE_HELD') "
    "FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND A.MON$SYSTEM_FLAG = 0 AND "
    "A.MON$ATTACHMENT_ID <> ";

std::string Field(dbc::TDBCQuery& q, int i) {
    auto& f = q.GetFields()->Field(i);
    return f.IsNull() ? std::string() : dbc::Trim(f.AsString());
}

}  // namespace

std::string TAttachmentInfo::Text() const {
    std::string t = "user " + (User.empty() ? std::string("?") : User);
    if (!RemoteAddress.empty()) t += ", address " + RemoteAddress;
    if (!RemoteProcess.empty() || !RemotePid.empty()) {
        t += ", process " + (RemoteProcess.empty() ? std::string("?") : RemoteProcess);
        if (!RemotePid.empty()) t += " (pid " + RemotePid + ")";
    }
    if (!Since.empty()) t += ", attached " + Since.substr(0, 19);
    return t;
}

std::string ThisRunName() {
    const std::string host = GetComputerNameText();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    return "host " + (host.empty() ? std::string("?") : host) + ", process " + std::to_string(::getpid()) +
           ", started " + when;
}

bool TUpgradeLock::Query(std::vector<TAttachmentInfo>& Rows) {
    Rows.clear();
    try {
        // A transaction of its own: each one reads a fresh monitoring snapshot.
        checker_.StartTransaction();
        auto q = checker_.CreateQuery(nullptr);
        q->GetSQL().SetText(AttachmentSelect + std::to_string(ownId_));
        for (q->Open(); !q->GetEof(); q->Next()) {
            TAttachmentInfo a;
            a.Id = q->GetFields()->Field(0).AsInt64();
            a.User = Field(*q, 1);
            a.RemoteAddress = Field(*q, 2);
            a.RemoteProcess = Field(*q, 3);
            a.RemotePid = Field(*q, 4);
            a.Since = Field(*q, 5);
            a.RunName = Field(*q, 6);
            a.HeldFor = Field(*q, 7);
            Rows.push_back(std::move(a));
        }
        q.reset();
        checker_.Commit();
        return true;
    } catch (const std::exception& e) {
        error_ = e.what();
        try {
            if (checker_.InTransaction()) checker_.Rollback();
        } catch (const std::exception&) {}
        return false;
    }
}

bool TUpgradeLock::OtherRuns(std::vector<TAttachmentInfo>& Runs) {
    std::vector<TAttachmentInfo> all;
    if (!Query(all)) return false;
    Runs.clear();
    for (auto& a : all)
        if (!a.RunName.empty()) Runs.push_back(a);
    for (auto& r : Runs)
        for (const auto& a : all)
            if (a.HeldFor == std::to_string(r.Id)) r.Confirmed = true;
    return true;
}

bool TUpgradeLock::OtherAttachments(std::vector<TAttachmentInfo>& Attachments) { return held_ && Query(Attachments); }

bool TUpgradeLock::Attach(dbc::TDBCConnectionFB& Conn, const char* Name, const dbc::TFBDatabase& Database) {
    Conn.Name = Name;
    Conn.Database = Database;
    Conn.OnErrorMessage = [this](dbc::TObject*, const std::string& text) {
        if (error_.empty()) error_ = text;
    };
    try {
        Conn.SetConnected(true);
    } catch (const std::exception& e) {
        if (error_.empty()) error_ = e.what();
    }
    if (Conn.GetConnected()) return true;
    if (error_.empty()) error_ = "the database could not be attached";
    return false;
}

TUpgradeLock::TResult TUpgradeLock::Acquire(const dbc::TFBDatabase& Database, const std::string& RunName) {
    Release();
    error_.clear();
    holder_ = {};
    if (!Attach(conn_, "UpgradeLock", Database)) return lkAttachFailed;
    auto fail = [this] {
        Release();
        return lkAttachFailed;
    };
    try {
        conn_.StartTransaction();
        auto q = conn_.CreateQuery(nullptr);
        q->GetSQL().SetText(std::string("SELECT CURRENT_CONNECTION, RDB$SET_CONTEXT('USER_SESSION', '") + VariableName +
                            "', " + dbc::QuoteString(RunName.substr(0, 250), dbc::dbInterBase) + ") FROM RDB$DATABASE");
        q->Open();
        ownId_ = q->GetFields()->Field(0).AsInt64();
        q.reset();
        conn_.Commit();
    } catch (const std::exception& e) {
        error_ = e.what();
        return fail();
    }
    // The holding attachment stays idle from here on, so that it answers every
    // monitoring snapshot at once: a busy attachment's fresh state can be
    // missing from another's snapshot. The looking is done by a second one.
    if (!Attach(checker_, "UpgradeLockCheck", Database)) return fail();
    const auto deadline = std::chrono::steady_clock::now() + TieWait;
    for (;;) {
        std::vector<TAttachmentInfo> runs;
        if (!OtherRuns(runs)) return fail();
        if (runs.empty()) {
            // Held: the looking attachment says so, for a run that meets this
            // one later and would otherwise wait for it to give way.
            try {
                checker_.StartTransaction();
                auto q = checker_.CreateQuery(nullptr);
                q->GetSQL().SetText("SELECT RDB$SET_CONTEXT('USER_SESSION', 'VANTIRO_UPGRADE_HELD', '" +
                                    std::to_string(ownId_) + "') FROM RDB$DATABASE");
                q->Open();
                q.reset();
                checker_.Commit();
            } catch (const std::exception& e) {
                error_ = e.what();
                return fail();
            }
            held_ = true;
            return lkHeld;
        }
        auto first = std::min_element(runs.begin(), runs.end(), [](const TAttachmentInfo& a, const TAttachmentInfo& b) {
            return a.Confirmed != b.Confirmed ? a.Confirmed : a.Id < b.Id;
        });
        // A run that holds it, or an earlier attachment that wins the tie; a
        // later one gives way to this one, unless it still holds it after the wait.
        if (first->Confirmed || first->Id < ownId_ || std::chrono::steady_clock::now() >= deadline) {
            holder_ = *first;
            Release();
            return lkHeldByOther;
        }
        std::this_thread::sleep_for(SnapshotPause);
    }
}

bool TUpgradeLock::Recheck() {
    if (!held_) return false;
    const auto deadline = std::chrono::steady_clock::now() + TieWait;
    for (;;) {
        std::vector<TAttachmentInfo> runs;
        if (!OtherRuns(runs)) {
            Release();
            return false;
        }
        if (runs.empty()) return true;
        auto first = std::min_element(runs.begin(), runs.end(),
                                      [](const TAttachmentInfo& a, const TAttachmentInfo& b) { return a.Id < b.Id; });
        // A second look before the first change. Another run that holds the
        // database too: the earlier attachment goes on; a later one must give
        // way within the wait.
        if ((first->Id < ownId_ && first->Confirmed) || std::chrono::steady_clock::now() >= deadline) {
            holder_ = *first;
            Release();
            return false;
        }
        std::this_thread::sleep_for(SnapshotPause);
    }
}

void TUpgradeLock::Release() {
    held_ = false;
    for (dbc::TDBCConnectionFB* c : {&checker_, &conn_}) {
        if (!c->GetConnected()) continue;
        try {
            if (c->InTransaction()) c->Rollback();
            c->SetConnected(false);
        } catch (const std::exception&) {}
    }
}

}  // namespace vantiro
