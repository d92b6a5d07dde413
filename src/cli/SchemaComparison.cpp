/*
 * Compares a live database (Target) with a schema script (Master) and leaves the upgrade
 * statements in List. Prepare stores the input and sets up Conn, Read fills both structures,
 * Compare lets Comparer write into List, and PrintNotes reports what was left out. They must be
 * called in that order on one object, because they pass their results on through its members.
 * Version, settled in Read, applies to both structures and to the comparison.
 */
#include "SchemaComparison.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "DeploymentSettings.h"
#include "dbcIBDatabaseExtract.h"
#include "dbcIBScriptExtract.h"

namespace vantiro::cli {

namespace {

// The server version of a database by its on-disk structure.
dbc::TIBSQLServerVersionType VersionOfODS(int odsMajor) {
    // ODS 13 also counts as st_FireBird_3x, and anything below 11 as st_FireBird_15.
    if (odsMajor >= 12) return dbc::st_FireBird_3x;
    if (odsMajor == 11) return dbc::st_FireBird_2x;
    return dbc::st_FireBird_15;
}

std::string Position(const dbc::TMsgData& m) {
    if (m.FileName.empty()) return "";
    return m.FileName + ":" + std::to_string(m.Line) + ":" + std::to_string(m.Column) + ": ";
}

// Adds to errors without resetting it, so several lists can be counted into one total. Warnings
// are printed but not counted.
void Print(const dbc::TMsgManager& msgs, int& errors) {
    for (size_t i = 0; i < msgs.Count(); ++i) {
        const auto& m = msgs[i];
        if (m.Level == dbc::mlError) ++errors;
        std::fprintf(stderr, "%s%s%s\n", Position(m).empty() ? "vantiro-update: " : Position(m).c_str(),
                     m.Level == dbc::mlWarning ? "warning: " : "", m.Text.c_str());
    }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool NamesServer(const std::string& db) {
    size_t colon = db.find(':');
    // A colon at index 1 is taken for a drive letter: C:\data.fdb is local, while srv:/data.fdb,
    // with its colon at index 3, names a server.
    return colon != std::string::npos && colon > 1;
}

TSchemaComparison::TSchemaComparison() = default;

// Takes the connection away from List before the members are destroyed, so List holds no pointer
// to it by then.
TSchemaComparison::~TSchemaComparison() { List.SetDBCConnection(nullptr); }

void TSchemaComparison::Prepare(const TComparisonInput& input) {
    input_ = input;
    TDeploymentSettings settings = TDeploymentSettings::Load();
    Conn.Name = "connection";
    Conn.Database.DatabaseName = input.Database;
    Conn.Database.UserName = !input.User.empty() ? input.User : settings.DbaUser();
    Conn.Database.Password = !input.Password.empty() ? input.Password : settings.DbaPassword();
    Conn.Database.Protocol = NamesServer(input.Database) ? dbc::ptTCP : dbc::ptLocal;
    Conn.OnErrorMessage = [](dbc::TObject*, const std::string& text) {
        std::fprintf(stderr, "vantiro-update: %s\n", text.c_str());
    };
}

bool TSchemaComparison::Read() {
    const auto start = std::chrono::steady_clock::now();
    {
        // Tried first, so a mistyped script path is reported without reading the whole database.
        std::ifstream probe(input_.Script, std::ios::binary);
        if (!probe) {
            std::fprintf(stderr, "%s: cannot read the file\n", input_.Script.c_str());
            return false;
        }
    }
    // The database first: its version is the comparison's.
    dbc::TIBDBExtract targetExtract;
    targetExtract.Name = "IBDBExtractBanco";
    targetExtract.SetDBStructure(&Target);
    targetExtract.SetDBCConnection(&Conn);
    targetExtract.ShowFullLog = false;
    // Silenced because Print writes the collected Messages afterwards; a handler that printed too
    // would show them twice.
    targetExtract.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});
    const bool targetRead = targetExtract.ExtractDatabase();
    int errors = 0;
    Print(targetExtract.Messages, errors);
    if (!targetRead || errors > 0) return false;
    // The ODS is known only after the database has been read, so the version cannot be settled
    // earlier. One given by the user wins.
    Version = input_.ServerVersion ? *input_.ServerVersion
                                   : VersionOfODS(Target.Objs->IBServerOptions.DatabaseOptions.ODSMajorVersion);
    Target.Objs->IBServerOptions.SQLServerVersion = Version;

    dbc::TIBScriptExtract masterExtract;
    masterExtract.Name = "IBScriptExtract";
    masterExtract.SetDBStructure(&Master);
    masterExtract.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});
    masterExtract.OnLoadScript = [](dbc::TObject*, const std::string& fileName, dbc::TStringList& lines,
                                    bool& loaded) {
        std::ifstream in(fileName, std::ios::binary);
        // Returning without touching loaded tells the extractor that the file was not read here.
        if (!in) return;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        lines = dbc::SplitLines(text);
        loaded = true;
    };
    masterExtract.FileNames = {input_.Script};
    Master.Objs->IBServerOptions.SQLServerVersion = Version;
    const bool masterRead = masterExtract.ExtractDatabase();
    int masterErrors = 0;
    Print(masterExtract.Messages, masterErrors);
    // GetMessages may return the very list just printed; comparing the addresses avoids printing
    // and counting its errors twice.
    if (&masterExtract.GetMessages() != &masterExtract.Messages) Print(masterExtract.GetMessages(), masterErrors);
    ReadSeconds = SecondsSince(start);
    return masterRead && masterErrors == 0;
}

bool TSchemaComparison::Compare() {
    const auto start = std::chrono::steady_clock::now();
    Comparer.Name = "DBComparer";
    Comparer.DatabaseType = dbc::dbInterBase;
    Comparer.IBServerOptions().SQLServerVersion = Version;
    Comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = !input_.NoConversion;
    // From here on the comparer puts its statements into List.
    Comparer.SetSQLExec(&List);
    compareErrors_ = 0;
    Comparer.OnErrorMessage = [this](dbc::TObject*, const std::string& text) {
        ++compareErrors_;
        std::fprintf(stderr, "vantiro-update: %s\n", text.c_str());
    };
    // Copies the handler, so it has to come after the assignment above; errors from both objects
    // then add to compareErrors_.
    List.OnErrorMessage = Comparer.OnErrorMessage;
    Comparer.SetDBStructureMaster(&Master);
    Comparer.SetDBStructureTarget(&Target);
    Comparer.Compare();
    CompareSeconds = SecondsSince(start);
    // The handler is taken off List once the comparison is over, so later errors there do not add
    // to compareErrors_.
    List.OnErrorMessage = nullptr;
    // An empty List gives false as well, and RunDiff then writes no script.
    return !Comparer.Messages.HasErrors() && List.Count() > 0;
}

// Relies on what Compare left in Comparer. The notes go to stderr and so do not end up in a script
// written to standard output.
void TSchemaComparison::PrintNotes() const {
    if (!Comparer.NotComparedKinds().empty()) {
        std::string kinds;
        for (const auto& k : Comparer.NotComparedKinds()) kinds += (kinds.empty() ? "" : ", ") + k;
        std::fprintf(stderr, "vantiro-update: not compared yet: %s\n", kinds.c_str());
    }
    for (const auto& u : Comparer.Unsupported()) std::fprintf(stderr, "vantiro-update: %s\n", u.c_str());
    for (const auto& w : Comparer.DataWarnings) std::fprintf(stderr, "vantiro-update: warning: %s\n", w.c_str());
}

}  // namespace vantiro::cli
