#include "DiffCommand.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "DeploymentSettings.h"
#include "dbcConnectionFB.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcIBDatabaseExtract.h"
#include "dbcIBScriptExtract.h"
#include "dbcIBSQLExec.h"

namespace vantiro::cli {

namespace {

bool NamesServer(const std::string& db) {
    size_t colon = db.find(':');
    return colon != std::string::npos && colon > 1;
}

// The server version of a database by its on-disk structure.
dbc::TIBSQLServerVersionType VersionOfODS(int odsMajor) {
    if (odsMajor >= 12) return dbc::st_FireBird_3x;
    if (odsMajor == 11) return dbc::st_FireBird_2x;
    return dbc::st_FireBird_15;
}

std::string Position(const dbc::TMsgData& m) {
    if (m.FileName.empty()) return "";
    return m.FileName + ":" + std::to_string(m.Line) + ":" + std::to_string(m.Column) + ": ";
}

void Print(const dbc::TMsgManager& msgs, int& errors) {
    for (size_t i = 0; i < msgs.Count(); ++i) {
        const auto& m = msgs[i];
        if (m.Level == dbc::mlError) ++errors;
        std::fprintf(stderr, "%s%s%s\n", Position(m).empty() ? "vantiro-update: " : Position(m).c_str(),
                     m.Level == dbc::mlWarning ? "warning: " : "", m.Text.c_str());
    }
}

}  // namespace

CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args) {
    auto* sub = app.add_subcommand("diff", "Write the upgrade script from a live database to a schema script; changes nothing");
    sub->add_option("--script", args.script, "Schema script file (the schema wanted)")->required();
    sub->add_option("--database", args.database,
                    "Live database: host:/path, host/port:/path (server) or a plain path (embedded)")
        ->required();
    sub->add_option("-o,--output", args.output, "Write the script to this file instead of standard output");
    sub->add_option("--user", args.user, "Database user (else VANTIRO_DB_USER, else the deployment settings)");
    sub->add_option("--password", args.password,
                    "Database password (else VANTIRO_DB_PASSWORD, else the deployment settings)");
    sub->add_option("--server-version", args.serverVersion,
                    "Server version of the comparison (default: from the database's ODS)");
    sub->add_flag("--no-conversion", args.noConversion,
                  "Leave out type changes the server cannot make in place (no copy through a temporary column)");
    return sub;
}

int RunDiff(const DiffArgs& args) {
    std::optional<dbc::TIBSQLServerVersionType> forced;
    if (!args.serverVersion.empty()) {
        forced = dbc::ServerVersionFromName(args.serverVersion);
        if (!forced) {
            std::fprintf(stderr, "vantiro-update: unknown server version '%s'\n", args.serverVersion.c_str());
            return 2;
        }
    }
    {
        std::ifstream probe(args.script, std::ios::binary);
        if (!probe) {
            std::fprintf(stderr, "%s: cannot read the file\n", args.script.c_str());
            return 2;
        }
    }

    // The database first: its version is the comparison's.
    TDeploymentSettings settings = TDeploymentSettings::Load();
    dbc::TDBCConnectionFB conn;
    conn.Name = "connection";
    conn.Database.DatabaseName = args.database;
    conn.Database.UserName = !args.user.empty() ? args.user : settings.DbaUser();
    conn.Database.Password = !args.password.empty() ? args.password : settings.DbaPassword();
    conn.Database.Protocol = NamesServer(args.database) ? dbc::ptTCP : dbc::ptLocal;
    conn.OnErrorMessage = [](dbc::TObject*, const std::string& text) {
        std::fprintf(stderr, "vantiro-update: %s\n", text.c_str());
    };
    dbc::TDBStructure target;
    dbc::TIBDBExtract targetExtract;
    targetExtract.Name = "IBDBExtractBanco";
    targetExtract.SetDBStructure(&target);
    targetExtract.SetDBCConnection(&conn);
    targetExtract.ShowFullLog = false;
    targetExtract.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});
    const bool targetRead = targetExtract.ExtractDatabase();
    int errors = 0;
    Print(targetExtract.Messages, errors);
    if (!targetRead || errors > 0) return 2;
    const dbc::TIBSQLServerVersionType version =
        forced ? *forced : VersionOfODS(target.Objs->IBServerOptions.DatabaseOptions.ODSMajorVersion);
    target.Objs->IBServerOptions.SQLServerVersion = version;

    dbc::TDBStructure master;
    dbc::TIBScriptExtract masterExtract;
    masterExtract.Name = "IBScriptExtract";
    masterExtract.SetDBStructure(&master);
    masterExtract.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});
    masterExtract.OnLoadScript = [](dbc::TObject*, const std::string& fileName, dbc::TStringList& lines,
                                    bool& loaded) {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) return;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        lines = dbc::SplitLines(text);
        loaded = true;
    };
    masterExtract.FileNames = {args.script};
    master.Objs->IBServerOptions.SQLServerVersion = version;
    const bool masterRead = masterExtract.ExtractDatabase();
    int masterErrors = 0;
    Print(masterExtract.Messages, masterErrors);
    if (&masterExtract.GetMessages() != &masterExtract.Messages) Print(masterExtract.GetMessages(), masterErrors);
    if (!masterRead || masterErrors > 0) return 2;

    dbc::TIBSQLExec list;
    dbc::TDBComparer comparer;
    comparer.Name = "DBComparer";
    comparer.DatabaseType = dbc::dbInterBase;
    comparer.IBServerOptions().SQLServerVersion = version;
    comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = !args.noConversion;
    comparer.SetSQLExec(&list);
    int compareErrors = 0;
    comparer.OnErrorMessage = [&compareErrors](dbc::TObject*, const std::string& text) {
        ++compareErrors;
        std::fprintf(stderr, "vantiro-update: %s\n", text.c_str());
    };
    list.OnErrorMessage = comparer.OnErrorMessage;
    comparer.SetDBStructureMaster(&master);
    comparer.SetDBStructureTarget(&target);
    comparer.Compare();
    if (comparer.Messages.HasErrors() || list.Count() == 0) return 2;

    if (!comparer.NotComparedKinds().empty()) {
        std::string kinds;
        for (const auto& k : comparer.NotComparedKinds()) kinds += (kinds.empty() ? "" : ", ") + k;
        std::fprintf(stderr, "vantiro-update: not compared yet: %s\n", kinds.c_str());
    }
    for (const auto& u : comparer.Unsupported()) std::fprintf(stderr, "vantiro-update: %s\n", u.c_str());
    for (const auto& w : comparer.DataWarnings) std::fprintf(stderr, "vantiro-update: warning: %s\n", w.c_str());

    // Tools that know no guarded groups stop at the first error.
    dbc::TStringList script{"SET BAIL ON;"};
    list.WriteScript(script, false);
    std::string text = dbc::JoinLines(script) + dbc::CRLF;
    if (args.output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        std::ofstream out(args.output, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) {
            std::fprintf(stderr, "vantiro-update: cannot write %s\n", args.output.c_str());
            return 2;
        }
    }
    return compareErrors == 0 && comparer.Unsupported().empty() && errors == 0 ? 0 : 1;
}

}  // namespace vantiro::cli
