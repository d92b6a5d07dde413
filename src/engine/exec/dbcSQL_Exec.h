// The statement list's writer and executor. WriteScript turns the list into
// script text (SET TERM runs around procedure and trigger bodies, COMMIT WORK
// lines, the CONNECT password masked); Execute runs the statements one by one
// through the connection layer, each DDL statement committed on its own, and
// reports every failure through the error event without throwing.
//
// Guarded groups: statements sharing a non-zero TStatement::Group stand or
// fall together. When one of them fails, the statements of the group after it
// are skipped (logged with the reason and counted in SkippedCount) and the
// group's Undo statements run. Undo statements are expected after the group's
// own statements; one placed before the failing statement runs at the
// failure. Undo statements of a group that succeeded are not run; the
// written script shows them as comments.
//
// A lost connection (the attachment cut, the server gone) ends the run at
// once: the failing statement reports ConnectionLostText with the server's
// message, nothing after it is tried and no undo runs (the comparer of the
// next run finishes or undoes an interrupted copy).
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/database/dbcDBEngine.h"
#include "engine/model/dbcDBOptions.h"
#include "engine/model/dbcStatements.h"

namespace dbc {

class TCustomSQLParser;
class TObjs;

// The start of the one error a lost connection reports.
extern const char* const ConnectionLostText;

// The text of a CONNECT (or CREATE DATABASE) statement with the literal after
// PASSWORD replaced by asterisks; other texts unchanged.
std::string MaskConnectPassword(const std::string& text);
// Whether a statement carries a password: CONNECT, CREATE DATABASE, and the
// statements that create or alter a user.
bool CarriesPassword(const TStatement& statement);
// The statement's caption for a log line, its password masked.
std::string SafeCaption(const TStatement& statement);

class TSQLExec : public TCustomSQLExec {
public:
    TSQLExec();
    ~TSQLExec() override;
    std::string ClassName() const override { return "TSQLExec"; }

    TConnectionOptions ConnectionOptions;
    TIBSQLExecOptions IBServerOptions;
    TMSSQLServerOptions MSSQLServerOptions;
    TMySQLServerOptions MySQLServerOptions;
    TSybaseServerOptions SybaseServerOptions;

    // Statements of failed groups that the last Execute skipped.
    int32_t SkippedCount = 0;
    // The last Execute ended because the connection was lost.
    bool ConnectionLost() const { return lost_; }

    TDBCCustomConnection* DBCConnection() const { return connection_; }
    // Not owned; the caller keeps it alive while the executor uses it.
    virtual void SetDBCConnection(TDBCCustomConnection* connection);
    // The statement being executed, or nil.
    TStatement* CurrentStatement() const { return current_; }

    // Stores the text as the current statement's ErrorText, then reports it.
    void DoErrorMessage(const std::string& text) override;
    // Connects if needed, runs the statement, disconnects when it had to connect.
    void ExecuteStatement(TStatement* statement) override;
    TStatement* AddComment(const std::string& text) override;
    void AddConnect() override;
    // Resets the option objects, then empties the list.
    void Clear() override;
    void AddCommit() override;
    void WriteScript(TStringList& target, bool lineMarking) override;
    bool Execute() override;

    // The name in double quotes where the server version needs it (SQL dialect 3).
    virtual std::string QuoteName(const std::string& name) const;
    // Runs the current Description statement; here its text as a DDL statement.
    virtual bool UpdateDescription(TStatement* statement);
    // The per-type steps of ExecuteItem.
    virtual bool FillBlobParams();
    virtual bool ExecConnect(TStatement* statement);
    virtual bool ExecReconnect(TStatement* statement);
    virtual bool ExecCreateDatabase(TStatement* statement);
    virtual bool ExecDescription(TStatement* statement);
    virtual bool OpenBlobFile(TStatement* statement);
    virtual bool ExecData(TStatement* statement);
    virtual bool ExecDDL(TStatement* statement);
    // A plain SQL tokenizer on the collection.
    virtual std::unique_ptr<TCustomSQLParser> CreateParser(TObjs* objs);
    // Runs one statement by its type; false when it failed.
    virtual bool ExecuteItem(TStatement* statement);

protected:
    // Runs the query that prepare sets up in a transaction of its own (data
    // statements still open are committed first); a failure is reported and
    // rolled back. The query is left empty with parameter checking on.
    bool RunInOwnTransaction(const std::function<void()>& prepare);
    // Hands ConnectionOptions and the server options to the connection before
    // it connects. A Firebird connection gets them as its attachment settings
    // (an empty database name keeps the connection's own) and attaches without
    // database and DDL triggers.
    void GiveOptions();
    // Connects; a failure reported by the connection is reported here too.
    bool Connect();
    void Disconnect();
    // Before SQL runs on an attachment made with database triggers: attach
    // again without them. False when the connection is closed afterwards.
    bool EnsureTriggersOff();
    void CloseBlobFile();
    // Runs fn with the connection's error event sent to this executor.
    template <class F>
    void ForwardConnectionErrors(F&& fn);
    // "Disconnected from database..." when not connected.
    bool RequireConnected();
    // Reports the failure of the current statement; when it cut the
    // connection, reports the loss instead and ends the run.
    void ReportFailure(const std::string& message, bool wasConnected);

    TDBCCustomConnection* connection_ = nullptr;
    std::unique_ptr<TDBCQuery> query_;
    TStatement* current_ = nullptr;
    std::string blobFileName_;
    std::unique_ptr<std::ifstream> blobFile_;
    uint64_t blobFileSize_ = 0;
    std::string blobBuffer_;
    bool lost_ = false;

private:
    bool runGroupStatement(int index, std::string& failedAt);
};

}  // namespace dbc
