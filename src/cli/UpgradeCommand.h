// vantiro-update upgrade: compares a live database with a schema script, runs
// the script's pre-script block and, with --backup, a backup first, then the
// upgrade script (written beside the log), then compares again to verify that
// nothing differs any more.
#pragma once

#include <string>

#include "cli/PasswordFile.h"

namespace CLI {
class App;
}

namespace vantiro::cli {

struct UpgradeArgs {
    std::string script;
    std::string database;
    std::string log;  // empty: upgrade.log in the current folder
    TLoginArgs login;
    bool check = false;
    bool dryRun = false;
    std::string backup;  // folder of the backup taken before anything runs; empty: none
    bool noConversion = false;
    bool allowAttached = false;   // run while other attachments are connected
    std::string format = "text";  // "json": one JSON document on standard output, the rest on standard error
};

CLI::App* AddUpgradeCommand(CLI::App& app, UpgradeArgs& args);
// 0 upgraded and verified (or, with --dry-run, the script written); 1 a
// statement failed or was skipped, rows refused by --check, or the database
// still differs afterwards, the log incomplete; 2 nothing compared or run (bad
// usage, a failed read, another upgrade or other attachments at work).
int RunUpgrade(const UpgradeArgs& args);

}  // namespace vantiro::cli
