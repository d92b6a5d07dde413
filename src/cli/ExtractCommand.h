// vantiro-update extract: the creation script of the schema a script describes.
#pragma once

#include <string>
#include <vector>

#include "cli/PasswordFile.h"

namespace CLI {
class App;
}

namespace dbc {
class TDBStructure;
}

namespace vantiro::cli {

struct ExtractArgs {
    std::vector<std::string> scripts;
    std::string database;
    std::string output;
    std::string serverVersion;    // empty: the script is read as Firebird 3, a database as its ODS says
    TLoginArgs login;             // with --database
    std::string format = "text";  // "json": a JSON document of the statements on standard output
};

// Adds the subcommand to the application; its options fill args.
CLI::App* AddExtractCommand(CLI::App& app, ExtractArgs& args);
// Runs it: 0 done, 1 errors reported, 2 bad usage or unreadable input.
int RunExtract(const ExtractArgs& args);
// Writes the structure's creation script to output, or to standard output
// when output is empty; false (after saying why) when the file cannot be written.
// With json, standard output gets the JSON document of the script's
// statements instead (and output, when named, still the script).
bool WriteCreationScript(dbc::TDBStructure& structure, const std::string& output, bool json = false,
                         const std::string& source = {});
// The command's last step: the structure's objects are left to the process's
// end instead of being freed one by one (freed as usual under leak checks).
void LeaveObjectsToExit(dbc::TDBStructure& structure);
// The --database branch (ExtractDatabase.cpp): the creation script of a live database.
int RunExtractDatabase(const ExtractArgs& args);

}  // namespace vantiro::cli
