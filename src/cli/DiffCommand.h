// vantiro-update diff: the upgrade script from a live database to the schema
// of a script. Changes nothing in the database.
#pragma once

#include <string>

#include "cli/PasswordFile.h"

namespace CLI {
class App;
}

namespace vantiro::cli {

struct DiffArgs {
    std::string script;
    std::string database;
    std::string output;
    std::string serverVersion;  // empty: from the database's ODS
    TLoginArgs login;
    bool noConversion = false;
    std::string format = "text";  // "json": a JSON document on standard output (with -o the script goes there)
};

CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args);
// 0 the script was written; 1 written, but errors were reported or changes
// were left out; 2 nothing compared (bad usage, a failed read).
int RunDiff(const DiffArgs& args);

}  // namespace vantiro::cli
