/*
 * Declares the options of the diff subcommand and carries it out. RunDiff resolves the password,
 * has one TSchemaComparison read and compare both schemas, counts the rows at risk, and then
 * writes the script, a JSON document or both. The data check and the script both work on the
 * result of Compare, so the order of the steps matters. Warnings and errors printed here go to
 * standard error, which keeps them out of a script or document sent to standard output.
 */
#include "cli/DiffCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

#include "app/DataCheck.h"
#include "cli/FormatOption.h"
#include "app/JsonOutput.h"
#include "app/SchemaComparison.h"

namespace vantiro::cli {

// The options are bound to the fields of args by reference and filled when the command line is
// parsed, so args must outlive the parsing.
CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args) {
    auto* sub =
        app.add_subcommand("diff", "Write the upgrade script from a live database to a schema script; changes nothing");
    sub->add_option("--script", args.script, "Schema script file (the schema wanted)")->required();
    sub->add_option("--database", args.database,
                    "Live database: host:/path, host/port:/path (server) or a plain path (embedded)")
        ->required();
    sub->add_option("-o,--output", args.output, "Write the script to this file instead of standard output");
    AddLoginOptions(sub, args.login);
    AddFormatOption(sub, args.format);
    sub->add_option("--server-version", args.serverVersion,
                    "Server version of the comparison (default: from the database's ODS)");
    sub->add_flag("--no-conversion", args.noConversion,
                  "Leave out type changes the server cannot make in place (no copy through a temporary column)");
    return sub;
}

int RunDiff(const DiffArgs& args) {
    // args is const, so the password is resolved in a copy of the login.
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
    // A failed Read skips Compare, and either failure ends the run before any output is written.
    if (!run.Read() || !run.Compare()) return 2;
    // As upgrade does: the rows at risk counted in the database, not guessed.
    run.PrintNotes(false);
    int checked = 0;
    const std::vector<TDataFinding> findings = CheckData(run, &checked);
    for (const TDataFinding& f : findings)
        std::fprintf(stderr, "vantiro-update: warning: Data check: %s\n", FindingText(f).c_str());
    std::fprintf(stderr, "vantiro-update: data check: %d changes checked, %zu with rows at risk\n", checked,
                 findings.size());

    // Tools that know no guarded groups stop at the first error.
    dbc::TStringList script{"SET BAIL ON;"};
    run.List.WriteScript(script, false);
    std::string text = dbc::JoinLines(script) + dbc::CRLF;
    // One compare error or one unsupported change is enough for 1, and the script is still
    // written. Rows at risk alone leave the status at 0.
    const int exit = run.CompareErrors() == 0 && run.Comparer.Unsupported().empty() ? 0 : 1;
    if (args.output.empty()) {
        if (args.format != "json") std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        // Binary mode keeps the CRLF line ends as they are; text mode on Windows would turn each
        // into CR CR LF.
        std::ofstream out(args.output, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // A file that could not be opened ends up here too, as it leaves the stream in a failed
        // state.
        if (!out) {
            std::fprintf(stderr, "vantiro-update: cannot write %s\n", args.output.c_str());
            return 2;
        }
    }
    // Reached only after the script file, if one was asked for, passed the check above; a run that
    // returned 2 prints no document.
    if (args.format == "json") {
        TJsonWriter json;
        json.BeginObject();
        json.Key("command").String("diff");
        json.Key("script").String(args.script);
        json.Key("database").String(args.database);
        WriteStatements(json, StatementRecords(run.List));
        std::vector<std::string> dataLoss, mayFail;
        SplitDataWarnings(run.Comparer.DataWarnings, dataLoss, mayFail);
        json.Key("findings").BeginObject();
        json.Key("changesChecked").Number(checked);
        WriteDataChecks(json, findings);
        json.Key("dataLoss").Strings(dataLoss);
        json.Key("notSupported").Strings(run.Comparer.Unsupported());
        json.EndObject();
        json.Key("files").BeginObject().Key("script").String(args.output).EndObject();
        json.Key("exitStatus").Number(exit);
        json.EndObject();
        const std::string doc = json.Text() + "\n";
        std::fwrite(doc.data(), 1, doc.size(), stdout);
    }
    return exit;
}

}  // namespace vantiro::cli
