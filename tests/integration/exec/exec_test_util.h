// Helpers of the executor tests: a database with rows on the test server, an
// executor wired to its own connection, and readings of the database through
// fresh attachments (which see what the executor committed).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/exec/dbcIBSQLExec.h"
#include "fb_test_env.h"

namespace exec_test {

// Every row of a query, columns separated by "|", rows by "\n".
inline std::string Rows(const fb_test::TFbEnv& env, const std::string& db, const std::string& sql) {
    fb_test::TFbConn c(env, db);
    c.Conn.Database.NoDBTriggers = true;  // reading fires nothing
    c.Conn.SetConnected(true);
    if (!c.Conn.GetConnected()) return "<no connection: " + c.AllErrors() + ">";
    auto q = c.Conn.CreateQuery(nullptr);
    q->GetSQL().SetText(sql);
    std::string r;
    for (q->Open(); !q->GetEof(); q->Next()) {
        for (int i = 0; i < q->GetFields()->Count(); ++i) {
            if (i) r += "|";
            auto& f = q->GetFields()->Field(i);
            r += f.IsNull() ? "<null>" : f.AsString();
        }
        r += "\n";
    }
    return r;
}

// Runs setup statements, each committed, through a connection of its own.
inline void Setup(const fb_test::TFbEnv& env, const std::string& db, const std::vector<std::string>& sql) {
    fb_test::TFbConn c(env, db);
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    for (const auto& s : sql) ASSERT_NO_THROW(c.Exec(s)) << s;
}

// An executor on its own connection to the database, recording its log and errors.
struct TRun {
    std::vector<std::string> Log, Errors;
    dbc::TDBCConnectionFB Conn;
    dbc::TIBSQLExec Exec;

    TRun(const fb_test::TFbEnv& env, const std::string& db) {
        Conn.Name = "EngineConnection";
        Conn.Database.DatabaseName = db;
        Conn.Database.UserName = env.User;
        Conn.Database.Password = env.Password;
        Conn.OnErrorMessage = [this](dbc::TObject*, const std::string& e) { Errors.push_back("connection: " + e); };
        Exec.Name = "SQLExec";
        Exec.IBServerOptions.SQLServerVersion = fb_test::ServerVersion();
        Exec.SetDBCConnection(&Conn);
        Exec.OnLogNextLine = [this](dbc::TObject*, const std::string& l) { Log.push_back(l); };
        Exec.OnErrorMessage = [this](dbc::TObject*, const std::string& e) { Errors.push_back(e); };
    }
    ~TRun() { Exec.SetDBCConnection(nullptr); }

    dbc::TStatement* Add(const std::string& sql, dbc::TStatementType type = dbc::TStatementType::Statement,
                         const std::string& name = "", dbc::TStatementObjectKind kind = dbc::okNone,
                         dbc::TStatementAction action = dbc::saNone, const std::string& parent = "") {
        return Exec.AddStatement(sql, type, name, kind, action, parent);
    }
    int CountLog(const std::string& line) const {
        int n = 0;
        for (const auto& l : Log) n += l == line;
        return n;
    }
    int CountLogPrefix(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : Log) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    std::string AllLog() const {
        std::string r;
        for (const auto& l : Log) r += l + "\n";
        return r;
    }
    std::string AllErrors() const {
        std::string r;
        for (const auto& e : Errors) r += e + "\n";
        return r;
    }
};

}  // namespace exec_test
