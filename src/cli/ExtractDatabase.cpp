// vantiro-update extract --database: the creation script of a live database.
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/DeploymentSettings.h"
#include "app/DiagnosticLines.h"
#include "cli/ExtractCommand.h"
#include "engine/database/dbcConnectionFB.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/database/dbcIBDatabaseExtract.h"
#include "app/SchemaComparison.h"

namespace vantiro::cli {

// Ends with 2 when the version name is unknown, the settings are refused, the read fails or the
// output cannot be written. A script that was written although errors were reported ends with 1,
// so the file can exist after a non-zero exit.
int RunExtractDatabase(const ExtractArgs& args) {
    std::optional<dbc::TIBSQLServerVersionType> version;
    if (!args.serverVersion.empty()) {
        // Resolved before the settings are loaded or a connection is set up, so a mistyped name
        // ends the command without touching the database. Left unset, the version comes from the
        // database's ODS.
        version = dbc::ServerVersionFromName(args.serverVersion);
        if (!version) {
            std::fprintf(stderr, "vantiro-update: unknown server version '%s'\n", args.serverVersion.c_str());
            return 2;
        }
    }
    TDeploymentSettings settings = TDeploymentSettings::Load();
    if (!settings.Refusal().empty()) {
        std::fprintf(stderr, "vantiro-update: %s\n", settings.Refusal().c_str());
        return 2;
    }
    dbc::TDBCConnectionFB conn;
    conn.Name = "connection";
    conn.Database.DatabaseName = args.database;
    // An empty user or password counts as not given, and the one from the settings takes its
    // place. The two are chosen separately, so --user can be combined with the password of the
    // settings.
    conn.Database.UserName = !args.login.user.empty() ? args.login.user : settings.DbaUser();
    conn.Database.Password = !args.login.password.empty() ? args.login.password : settings.DbaPassword();
    conn.Database.Protocol = NamesServer(args.database) ? dbc::ptTCP : dbc::ptLocal;
    // Reading fires none of the database's connection or transaction triggers
    // (where the server allows it to this user).
    conn.Database.NoDBTriggers = true;
    conn.OnErrorMessage = [](dbc::TObject*, const std::string& text) {
        std::fprintf(stderr, "vantiro-update: %s\n", text.c_str());
    };

    dbc::TDBStructure structure;
    dbc::TIBDBExtract extract;
    extract.Name = "extract";
    extract.SetDBStructure(&structure);
    extract.SetDBCConnection(&conn);
    extract.ShowFullLog = false;
    if (version) {
        // The two assignments belong together: the first sets the requested version, the second
        // turns off taking it from the ODS.
        structure.Objs->IBServerOptions.SQLServerVersion = *version;
        extract.ServerVersionFromODS = false;
    }
    // Every message is printed as it comes.
    TDiagnosticLines report;
    // The extractor gets a pointer to this local object, whose error count decides the exit code
    // after the script is written.
    extract.Diagnostics = &report;
    if (isatty(STDERR_FILENO))
        extract.SetOnLogNextLine(
            [](dbc::TObject*, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });

    const bool ok = extract.ExtractDatabase();
    if (!ok) return 2;

    const bool written = WriteCreationScript(structure, args.output, args.format == "json", args.database);
    // Comes after the script is written, because writing still needs the structure's objects.
    LeaveObjectsToExit(structure);
    if (!written) return 2;
    return report.Errors == 0 ? 0 : 1;
}

}  // namespace vantiro::cli
