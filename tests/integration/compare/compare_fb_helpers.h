// Helpers of the comparer's integration tests: a database built from DDL on
// the test server, its schema read back, a script read as the master, one
// comparison, and the statement list run through the connection layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../unit/script/script_test_util.h"
#include "engine/compare/dbcDBComparer.h"
#include "engine/exec/dbcIBSQLExec.h"
#include "fb_ddl_db.h"
#include "fb_extract_helpers.h"

namespace cmpfb {

// A test database built from a script of statements (isql form).
using TDb = fb_test::TFbDdlDb;

// A statement that changes the database: DDL (procedure and trigger texts
// included) and descriptions; no comment, SET or CONNECT.
inline bool Runs(const dbc::TStatement* st) {
    switch (st->StatementType) {
        case dbc::TStatementType::Statement:
        case dbc::TStatementType::Procedure:
        case dbc::TStatementType::Trigger:
        case dbc::TStatementType::Description: return true;
        default: return false;
    }
}

// The database's schema as the target, a script as the master, compared.
struct TComparison {
    fb_extract::TRun Target;
    scripttest::Reader Master;
    dbc::TDBComparer Comparer;
    std::vector<std::string> Errors;
    std::string ReadError;

    explicit TComparison(dbc::TIBSQLServerVersionType version = fb_test::ServerVersion()) : Master(version) {
        Comparer.Name = "DBComparer";
        Comparer.DatabaseType = dbc::dbInterBase;
        Comparer.IBServerOptions().SQLServerVersion = version;
        Comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
        Comparer.OnErrorMessage = [this](dbc::TObject*, const std::string& e) { Errors.push_back(e); };
    }
    bool Run(TDb& db, const std::string& script) {
        fb_test::TFbConn conn(db.Env, db.Db->TcpName);
        if (!Target.Run(conn.Conn)) {
            ReadError = Target.AllErrors();
            return false;
        }
        Target.Objs().IBServerOptions.SQLServerVersion = Comparer.IBServerOptions().SQLServerVersion;
        if (!Master.Read(script)) {
            ReadError = Master.FirstError();
            return false;
        }
        Comparer.SetDBStructureMaster(&Master.structure);
        Comparer.SetDBStructureTarget(&Target.Structure);
        Comparer.Compare();
        return true;
    }
    dbc::TCustomSQLExec& List() { return *Comparer.SQLExec(); }
    // Statements that change the database.
    std::vector<std::string> Changes() {
        std::vector<std::string> r;
        for (int i = 0; i < List().Count(); ++i) {
            const dbc::TStatement* st = List().Statements(i);
            if (Runs(st)) r.push_back(st->Text());
        }
        return r;
    }
};

// What a run of the list did.
struct TRunResult {
    std::vector<std::string> Failed, Skipped, UndoRun;
    std::string Text() const {
        std::string r;
        for (auto& f : Failed) r += "failed: " + f + "\n";
        for (auto& s : Skipped) r += "skipped: " + s + "\n";
        for (auto& u : UndoRun) r += "undo: " + u + "\n";
        return r;
    }
};

// Runs the DDL and description statements, each in its own transaction, as
// the executor does: a failed statement of a guarded group skips the rest of
// its group and runs the group's undo statements.
inline TRunResult RunList(fb_test::TFbConn& conn, dbc::TCustomSQLExec& list) {
    TRunResult r;
    std::vector<int32_t> failedGroups;
    auto failed = [&](int32_t g) {
        return g != 0 && std::find(failedGroups.begin(), failedGroups.end(), g) != failedGroups.end();
    };
    for (int i = 0; i < list.Count(); ++i) {
        const dbc::TStatement* st = list.Statements(i);
        if (!Runs(st)) continue;
        if (st->Undo && !failed(st->Group)) continue;
        if (!st->Undo && failed(st->Group)) {
            r.Skipped.push_back(st->Text());
            continue;
        }
        try {
            conn.Exec(st->Text());
            if (st->Undo) r.UndoRun.push_back(st->Text());
        } catch (const std::exception& e) {
            r.Failed.push_back(st->Text() + " -> " + e.what());
            if (st->Group != 0 && !st->Undo) failedGroups.push_back(st->Group);
        }
    }
    return r;
}

}  // namespace cmpfb

inline std::string cmptest_join(const std::vector<std::string>& v) {
    std::string r;
    for (const auto& s : v) r += "[" + s + "]\n";
    return r;
}
