/*
 * Writes the creation script of a schema taken from script files or from a live database.
 * RunExtract chooses the source: a database is passed on to RunExtractDatabase, while script files
 * are loaded into one TDBStructure by TIBScriptExtract. WriteCreationScript then turns the
 * structure into plain text or JSON, and LeaveObjectsToExit comes last because the structure must
 * still hold its objects while it is written.
 */
#include "cli/ExtractCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/DiagnosticLines.h"
#include "cli/FormatOption.h"
#include "app/JsonOutput.h"
#include "cli/PasswordFile.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/exec/dbcIBSQLExec.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "engine/model/dbcScriptWriter.h"

namespace vantiro::cli {

// Neither source is marked as required, since either one will do; RunExtract refuses both together
// and none at all.
CLI::App* AddExtractCommand(CLI::App& app, ExtractArgs& args) {
    auto* sub =
        app.add_subcommand("extract", "Write the creation script of the schema a script (or database) describes");
    sub->add_option("--script", args.scripts, "Schema script file(s), read in order into one structure")
        ->expected(1, -1);
    sub->add_option("--database", args.database,
                    "Live database: host:/path, host/port:/path (server) or a plain path (embedded)");
    AddLoginOptions(sub, args.login);
    sub->add_option("-o,--output", args.output, "Write the script to this file instead of standard output");
    sub->add_option("--server-version", args.serverVersion,
                    "Server version to read for (st_FireBird_3x, st_FireBird_2x, st_FireBird_15, ...); default: "
                    "st_FireBird_3x for a script, the database's own (from its ODS) for a database");
    AddFormatOption(sub, args.format);
    return sub;
}

// For script files, 0 means loaded without errors and written; 1 means written, though loading
// failed or reported errors; 2 means bad usage, an unreadable file or output that could not be
// written. For a database the result of RunExtractDatabase is returned.
int RunExtract(const ExtractArgs& args) {
    if (!args.database.empty()) {
        if (!args.scripts.empty()) {
            std::fprintf(stderr, "vantiro-update: extract takes either --script or --database\n");
            return 2;
        }
        ExtractArgs withPassword = args;
        if (!ResolvePassword(withPassword.login)) return 2;
        return RunExtractDatabase(withPassword);
    }
    if (args.scripts.empty()) {
        std::fprintf(stderr, "vantiro-update: extract needs --script FILE...\n");
        return 2;
    }
    // The default goes through the same lookup as a name given by the user. Only script files get
    // here; for a database the name is handed on unchecked.
    auto version = dbc::ServerVersionFromName(args.serverVersion.empty() ? "st_FireBird_3x" : args.serverVersion);
    if (!version) {
        std::fprintf(stderr, "vantiro-update: unknown server version '%s'\n", args.serverVersion.c_str());
        return 2;
    }

    // Declared before extract, which is given its address, so it is destroyed after it.
    dbc::TDBStructure structure;
    dbc::TIBScriptExtract extract;
    extract.Name = "extract";
    extract.SetDBStructure(&structure);
    // Every message is printed as it comes, with its position.
    TDiagnosticLines report;
    extract.Diagnostics = &report;

    bool unreadable = false;
    dbc::TStringList names;
    // All files are probed before the first is loaded, so a single run names every unreadable one.
    for (const auto& s : args.scripts) {
        std::error_code ec;
        std::ifstream probe(s, std::ios::binary);
        // The folder test comes first because opening a folder for reading can succeed on Linux.
        // With ec it does not throw: a missing path gives false and is caught by the probe.
        if (std::filesystem::is_directory(s, ec)) {
            std::fprintf(stderr, "%s: is a folder\n", s.c_str());
            unreadable = true;
        } else if (!probe) {
            std::fprintf(stderr, "%s: cannot read the file\n", s.c_str());
            unreadable = true;
        }
        names.push_back(s);
    }
    if (unreadable) return 2;

    extract.FileNames = names;
    structure.Objs->IBServerOptions.SQLServerVersion = *version;
    bool ok = extract.ExtractDatabase();

    // Runs even when ok is false, so whatever was loaded is still written. names.front() exists
    // because an empty list was turned away above; the JSON names only this first file as its
    // source.
    const bool written = WriteCreationScript(structure, args.output, args.format == "json", names.front());
    LeaveObjectsToExit(structure);
    if (!written) return 2;
    return ok && report.Errors == 0 ? 0 : 1;
}

// Call it only when the structure is no longer needed: outside address-sanitizer builds its
// objects are abandoned and their memory is left to the end of the process.
void LeaveObjectsToExit(dbc::TDBStructure& structure) {
#if defined(__SANITIZE_ADDRESS__)
    (void)structure;  // leak checks see every object freed
#else
    structure.AbandonObjects();
#endif
}

// Returns false, after printing a message, when the output could not be written. It switches on
// FldCharsetCompare in the structure passed in, and that setting stays on afterwards.
bool WriteCreationScript(dbc::TDBStructure& structure, const std::string& output, bool json,
                         const std::string& source) {
    // A creation script states every column's character set and collation.
    structure.Objs->IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
    if (json) {
        // The script's statements, typed as the script loader reads them.
        dbc::TStringList lines;
        dbc::TScriptLineSink sink(lines);
        dbc::BuildCreationScript(*structure.Objs, sink);
        // The finished lines are parsed again, so that the JSON lists the script's statements and
        // not its raw lines.
        dbc::TIBSQLExec list;
        list.LoadFromStrings(lines);
        TJsonWriter doc;
        doc.BeginObject();
        doc.Key("command").String("extract");
        doc.Key("source").String(source);
        WriteStatements(doc, StatementRecords(list));
        doc.Key("files").BeginObject().Key("script").String(output).EndObject();
        doc.EndObject();
        bool written = true;
        if (!output.empty()) {
            std::ofstream out(output, std::ios::binary);
            const std::string text = dbc::JoinLines(lines) + dbc::CRLF;
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            written = static_cast<bool>(out);
        }
        const std::string text = doc.Text() + "\n";
        // written stands last in the chain so that the document is printed even if the script file
        // failed, and that failure still counts. The flush brings out a write error now, while it
        // can still be reported.
        written =
            std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 && written;
        if (!written)
            std::fprintf(stderr, "vantiro-update: cannot write %s\n",
                         output.empty() ? "to standard output" : output.c_str());
        return written;
    }
    std::FILE* file = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "vantiro-update: cannot write %s\n", output.c_str());
        return false;
    }
    // The script goes out in chunks as it is built.
    dbc::TScriptFileSink sink(file);
    dbc::BuildCreationScript(*structure.Objs, sink);
    if (sink.LineCount() == 0) sink.Line({});  // an empty script is still one line break
    bool written = sink.Finish();
    // fclose writes out what is still buffered, so its failure counts as a failed write. It is
    // called even if Finish failed; stdout is not this function's to close.
    if (file != stdout && std::fclose(file) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "vantiro-update: cannot write %s\n",
                     output.empty() ? "to standard output" : output.c_str());
        return false;
    }
    return true;
}

}  // namespace vantiro::cli
