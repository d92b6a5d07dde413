// The Firebird implementation of the connection layer over the client
// library's C API (fbclient).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/dbcDBEngine.h"

namespace dbc {

// The client library's handle type (FB_API_HANDLE of ibase.h).
#if defined(_LP64) || defined(__LP64__) || defined(__arch64__) || defined(_WIN64)
using TFBApiHandle = unsigned int;
#else
using TFBApiHandle = void*;
#endif

// The attachment settings (what a database component holds). They are the
// source of truth: connecting copies them into the connection's option objects.
struct TFBDatabase {
    // "host:/path/db.fdb" or "host/port:/path/db.fdb" attaches over TCP; a plain
    // path attaches locally (the embedded engine, or the server on this machine).
    std::string DatabaseName;
    std::string UserName;  // empty: the client library's ISC_USER
    std::string Password;  // empty: the client library's ISC_PASSWORD
    std::string SQLRole;
    int SQLDialect = 3;
    std::string CharSet = "WIN1252";  // empty: NONE
    // ptLocal asks for the embedded engine only (no server involved even when
    // one has the file open); anything else leaves the provider choice to the
    // client library.
    TDBCProtocol Protocol = ptTCP;
    // Attach without firing the database's connection, transaction and DDL
    // triggers (isc_dpb_no_db_triggers; the administrator or owner only).
    bool NoDBTriggers = false;

    // Applies parameter lines: "SQL DIALECT=3", "CHARACTER SET=WIN1252",
    // "PROTOCOL=TCP/IP" (or "PROTOCOL=LOCAL"), "USER NAME=...", "PASSWORD=...",
    // "SQL ROLE NAME=...". Returns false when a line is not understood.
    bool SetParams(const TStringList& params);
};

class TDBCConnectionFB;

// A query on a TDBCConnectionFB, run in the connection's transaction. A
// result is read forward only. Operations throw EDBCError on failure.
class TDBCFBQuery : public TDBCQuery {
public:
    TDBCFBQuery(TDBCConnectionFB* connection, TComponent* owner);
    ~TDBCFBQuery() override;
    std::string ClassName() const override { return "TDBCFBQuery"; }

    TDBCConnectionFB* Connection() const;

    bool GetEof() override;
    void SetParamCheck(bool value) override;
    bool GetParamCheck() override;
    TDBCParams* GetParams() override;
    TDBCFields* GetFields() override;
    // Re-runs the statement when the cursor has already moved.
    void First() override;
    // Reads to the last row; it stays current and GetEof answers true.
    void Last() override;
    void Next() override;
    TDBCField* FieldByName(const std::string& name) override;  // throws when missing
    void Open() override;
    void Close() override;
    void ExecSQL() override;
    TDBCParam* FindParam(const std::string& name) override;
    void Prepare() override;
    bool GetPrepared() override;
    bool GetActive() override;
    void Unprepare() override;

    // Rows changed by the last ExecSQL of an INSERT, UPDATE or DELETE; -1 otherwise.
    int64_t RowsAffected() const;

    struct Impl;

private:
    friend class TDBCConnectionFB;
    void connectionGone();    // the connection is being destroyed
    void transactionEnded();  // commit or rollback closed every cursor
    std::unique_ptr<Impl> impl_;
};

// The engine connection to a Firebird database: one attachment and one
// snapshot transaction without lock wait. The transaction starts when the
// attachment is made and again whenever a query needs one; InTransaction is
// true only between StartTransaction and Commit or Rollback.
// The characteristics record (IBServerOptions.DatabaseOptions) is filled on
// every connect; its Flag1 is the "no space reserve" setting
// (isc_info_no_reserve) and Flag2 the encryption state (fb_info_crypt_state).
class TDBCConnectionFB : public TDBCCustomConnection {
public:
    TDBCConnectionFB();
    // Commits an explicitly started transaction, then detaches.
    ~TDBCConnectionFB() override;
    std::string ClassName() const override { return "TDBCConnectionFB"; }

    TFBDatabase Database;

    bool GetConnected() override;
    // True: attach (reporting a failure through the error event, never
    // throwing), read the database characteristics and default character set,
    // and attach again with the database's own character set and dialect when
    // they differ from the settings. False: commit an explicit transaction and
    // detach. Nothing happens when the state is already reached.
    void SetConnected(bool value) override;
    // Fires OnBeforeConnect, then copies Database into the option objects.
    void DoBeforeConnect() override;
    std::unique_ptr<TDBCQuery> CreateQuery(TComponent* owner) override;
    // Throws EDBCError when one is already started or when not connected.
    // Ending the transaction (Commit, Rollback) closes the cursors of every
    // query on this connection; reading on past the current row then throws.
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;

    // Creates the database file named by Database (its user, password, dialect
    // and character set as the default one), then leaves it detached. Reports a
    // failure through the error event and answers false. Not the virtual
    // CreateDatabase, which the engine's scripts reach and which stays refused.
    bool CreateDatabaseFile(int pageSize = 0);

    // How many attachments the last connect made (2 after a reconnect with the
    // database's own character set or dialect); for diagnostics.
    int LastAttachCount() const { return lastAttachCount_; }
    // Whether the current attachment was made with NoDBTriggers.
    bool DBTriggersOff() const { return db_ != 0 && attachedNoTriggers_; }
    // Whether the server refused NoDBTriggers to this user (neither the
    // administrator nor the owner): the current attachment fires the triggers.
    bool DBTriggersRefused() const { return db_ != 0 && noTriggersRefused_; }

private:
    friend class TDBCFBQuery;
    friend struct TDBCFBQuery::Impl;

    bool attach(std::string& error);
    void detach();
    void readDatabaseInfo();
    void bindNewTypesAsLegacy();
    std::string readDefaultCharSet();
    // Starts the physical transaction when none is active.
    void ensureTransaction();
    void endTransaction(bool commit);
    // Called by queries when the client library reports a lost attachment.
    void connectionLost();
    void transactionEndedByStatement();
    std::string attachString() const;
    std::vector<char> buildDpb(bool forCreate, int pageSize, bool noTriggers = false) const;

    TFBApiHandle db_ = 0;
    TFBApiHandle tr_ = 0;
    bool explicit_ = false;  // StartTransaction was called and not yet ended
    int lastAttachCount_ = 0;
    bool attachedNoTriggers_ = false;
    bool noTriggersRefused_ = false;
    std::vector<TDBCFBQuery*> queries_;
};

}  // namespace dbc
