// The cost of a column copy on the server: a table of ROWS rows whose text
// column V becomes INTEGER goes through the upgrade's copy (the comparer's
// statements, run by the executor), next to a plain UPDATE of the same column
// on an identical table of the same server. Prints the time of each.
//   bench_copy_column HOST[/PORT] FOLDER [ROWS]
// FOLDER is a folder the server writes its databases to; user and password
// come from ISC_USER / ISC_PASSWORD. scripts/bench-copy.sh runs it on a
// throwaway server.
#include <fmt/core.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/dbcConnectionFB.h"
#include "engine/compare/dbcDBComparer.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/database/dbcIBDatabaseExtract.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "engine/exec/dbcIBSQLExec.h"

using Clock = std::chrono::steady_clock;

namespace {

std::string Env(const char* n) {
    const char* v = std::getenv(n);
    return v ? v : "";
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct TDb {
    std::string Path, Name;
    std::vector<std::string> Errors;
    dbc::TDBCConnectionFB Conn;

    TDb(const std::string& server, const std::string& folder, const std::string& stem) {
        Path = folder + "/bench_copy_" + stem + "_" + std::to_string(::getpid()) + ".fdb";
        Name = server + ":" + Path;
        Conn.Database.DatabaseName = Name;
        Conn.Database.UserName = Env("ISC_USER");
        Conn.Database.Password = Env("ISC_PASSWORD");
        Conn.Database.CharSet = "WIN1252";
        Conn.OnErrorMessage = [this](dbc::TObject*, const std::string& e) { Errors.push_back(e); };
    }
    ~TDb() {
        if (Conn.GetConnected()) Conn.SetConnected(false);
        std::error_code ec;
        std::filesystem::remove(Path, ec);
    }
    void Exec(const std::string& sql) {
        auto q = Conn.CreateQuery(nullptr);
        q->SetParamCheck(false);
        q->GetSQL().SetText(sql);
        Conn.StartTransaction();
        q->ExecSQL();
        Conn.Commit();
    }
};

// The table of the benchmark with its rows.
bool Fill(TDb& db, long rows) {
    if (!db.Conn.CreateDatabaseFile(8192)) return false;
    db.Conn.SetConnected(true);
    if (!db.Conn.GetConnected()) return false;
    db.Exec("CREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(12), W INTEGER, CONSTRAINT PK_T PRIMARY KEY (ID))");
    db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
            ") DO BEGIN INSERT INTO T VALUES (:I, :I * 7 - 3000000, :I); I = I + 1; END END");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fmt::print(stderr, "usage: {} HOST[/PORT] FOLDER [ROWS]\n", argv[0]);
        return 2;
    }
    const std::string server = argv[1], folder = argv[2];
    const long rows = argc > 3 ? std::atol(argv[3]) : 1000000;

    fmt::print("copy of a column next to a plain UPDATE, {} rows\n", rows);
    // Two identical tables, filled before anything is timed, each then read
    // through an attachment of its own.
    TDb plainDb(server, folder, "plain"), db(server, folder, "copy");
    for (TDb* d : {&plainDb, &db}) {
        const auto t = Clock::now();
        if (!Fill(*d, rows)) {
            for (auto& e : d->Errors) fmt::print(stderr, "error: {}\n", e);
            return 1;
        }
        d->Conn.SetConnected(false);
        fmt::print("  fill:                          {:8.2f} s\n", Since(t));
    }
    // The plain UPDATE: every row gets a new version of V.
    plainDb.Conn.SetConnected(true);
    auto t = Clock::now();
    plainDb.Exec("UPDATE T SET V = V");
    const double plain = Since(t);
    fmt::print("  plain UPDATE T SET V = V:      {:8.2f} s\n", plain);
    plainDb.Conn.SetConnected(false);

    // The copy: VARCHAR(12) to INTEGER through the comparer and the executor.
    db.Conn.Database.NoDBTriggers = true;

    dbc::TDBStructure target, master;
    dbc::TIBDBExtract readTarget;
    readTarget.SetDBStructure(&target);
    readTarget.SetDBCConnection(&db.Conn);
    readTarget.ShowFullLog = false;
    const std::string script = folder + "/bench_copy_" + std::to_string(::getpid()) + ".sql";
    {
        FILE* f = std::fopen(script.c_str(), "wb");
        if (!f) return 1;
        std::fputs(
            "SET SQL DIALECT 3;\r\nCREATE TABLE T (ID INTEGER NOT NULL, V INTEGER, W INTEGER, CONSTRAINT PK_T "
            "PRIMARY KEY (ID));\r\n",
            f);
        std::fclose(f);
    }
    dbc::TIBScriptExtract readMaster;
    readMaster.SetDBStructure(&master);
    readMaster.FileNames = {script};
    t = Clock::now();
    const bool read = readTarget.ExtractDatabase() && readMaster.ExtractDatabase();
    std::filesystem::remove(script);
    if (!read) {
        fmt::print(stderr, "error: reading failed\n");
        return 1;
    }
    target.Objs->IBServerOptions.SQLServerVersion = dbc::st_FireBird_3x;
    master.Objs->IBServerOptions.SQLServerVersion = dbc::st_FireBird_3x;
    dbc::TIBSQLExec exec;
    dbc::TDBComparer comparer;
    comparer.DatabaseType = dbc::dbInterBase;
    comparer.IBServerOptions().SQLServerVersion = dbc::st_FireBird_3x;
    comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    comparer.SetSQLExec(&exec);
    comparer.SetDBStructureMaster(&master);
    comparer.SetDBStructureTarget(&target);
    comparer.Compare();
    const double compare = Since(t);

    exec.IBServerOptions.SQLServerVersion = dbc::st_FireBird_3x;
    exec.SetDBCConnection(&db.Conn);
    std::vector<std::string> errors;
    exec.OnErrorMessage = [&](dbc::TObject*, const std::string& e) { errors.push_back(e); };
    std::map<int, double> took;
    Clock::time_point begun;
    exec.OnBeforeStatementExecute = [&](dbc::TObject*, int) { begun = Clock::now(); };
    exec.OnAfterStatementExecute = [&](dbc::TObject*, int i) { took[i] = Since(begun); };
    t = Clock::now();
    const bool ok = exec.Execute();
    const double copy = Since(t);
    exec.SetDBCConnection(nullptr);
    for (auto& e : errors) fmt::print(stderr, "error: {}\n", e);
    if (!ok) return 1;

    fmt::print("  read and compare:              {:8.2f} s\n", compare);
    fmt::print("  copy through the upgrade:      {:8.2f} s  ({:.2f} x the plain UPDATE)\n", copy, copy / plain);
    for (const auto& [i, s] : took) {
        const dbc::TStatement* st = exec.Statements(i);
        if (st->Group == 0 || st->Undo || s < 0.005) continue;
        std::string text = st->Text();
        if (text.size() > 60) text = text.substr(0, 57) + "...";
        fmt::print("    {:8.2f} s  {}\n", s, text);
    }
    return 0;
}
