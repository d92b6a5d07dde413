// vantiro-update check | download | install: steps 1, 2 and 3 of the main window,
// unattended.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace vantiro::cli {

struct UpdateArgs {
    std::string dir;  // the program folder; empty: the current folder
};

CLI::App* AddCheckCommand(CLI::App& app, UpdateArgs& args);
CLI::App* AddDownloadCommand(CLI::App& app, UpdateArgs& args);
CLI::App* AddInstallCommand(CLI::App& app, UpdateArgs& args);
// 0 all went well; 1 the step ended with a failure (no connection, maintenance, a
// server error, a failed or rejected download); 2 bad usage, an unusable program
// folder, or credentials that only the window can ask for.
int RunCheck(const UpdateArgs& args);
int RunDownload(const UpdateArgs& args);
// 0 installed (or nothing to install); 1 not installed: a module or the database in
// use, an archive that could not be or was refused to be unpacked, an upgrade run
// that stopped or ended with errors (the old version kept), a failed copy; 2 as above.
int RunInstall(const UpdateArgs& args);

}  // namespace vantiro::cli
