#include "DiffCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

#include "SchemaComparison.h"

namespace vantiro::cli {

CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args) {
    auto* sub =
        app.add_subcommand("diff", "Write the upgrade script from a live database to a schema script; changes nothing");
    sub->add_option("--script", args.script, "Schema script file (the schema wanted)")->required();
    sub->add_option("--database", args.database,
                    "Live database: host:/path, host/port:/path (server) or a plain path (embedded)")
        ->required();
    sub->add_option("-o,--output", args.output, "Write the script to this file instead of standard output");
    AddLoginOptions(sub, args.login);
    sub->add_option("--server-version", args.serverVersion,
                    "Server version of the comparison (default: from the database's ODS)");
    sub->add_flag("--no-conversion", args.noConversion,
                  "Leave out type changes the server cannot make in place (no copy through a temporary column)");
    return sub;
}

int RunDiff(const DiffArgs& args) {
    TLoginArgs login = args.login;
    if (!ResolvePassword(login)) return 2;
    TComparisonInput input{args.script, args.database, login.user, login.password, std::nullopt, args.noConversion};
    if (!args.serverVersion.empty()) {
        input.ServerVersion = dbc::ServerVersionFromName(args.serverVersion);
        if (!input.ServerVersion) {
            std::fprintf(stderr, "vantiro-update: unknown server version '%s'\n", args.serverVersion.c_str());
            return 2;
        }
    }
    TSchemaComparison run;
    run.Prepare(input);
    if (!run.Read() || !run.Compare()) return 2;
    run.PrintNotes();

    // Tools that know no guarded groups stop at the first error.
    dbc::TStringList script{"SET BAIL ON;"};
    run.List.WriteScript(script, false);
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
    return run.CompareErrors() == 0 && run.Comparer.Unsupported().empty() ? 0 : 1;
}

}  // namespace vantiro::cli
