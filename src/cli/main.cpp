// vantiro-update: the command-line front end of the schema engine and the
// update workflow.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "cli/DiffCommand.h"
#include "cli/ExtractCommand.h"
#include "cli/SignCommand.h"
#include "cli/UpdateCommands.h"
#include "cli/UpgradeCommand.h"

#ifdef _WIN32
namespace {
// Scripts and logs carry their own CR LF: standard output passes bytes as they
// are. Texts are Windows-1252: a console shows them in that code page while
// the program runs, and gets its own back at the end.
UINT consoleCodePage = 0;
void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }
void PrepareWindowsOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0 && consoleCodePage != 1252 && SetConsoleOutputCP(1252))
        std::atexit(RestoreConsoleCodePage);
}
}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    PrepareWindowsOutput();
#endif
    CLI::App app{"vantiro-update: upgrades a Vantiro Firebird database to the schema of a DDL script"};
    app.set_version_flag("--version", std::string("vantiro-update ") + VANTIRO_VERSION);
    app.require_subcommand(0, 1);

    vantiro::cli::ExtractArgs extractArgs;
    auto* extract = vantiro::cli::AddExtractCommand(app, extractArgs);
    vantiro::cli::DiffArgs diffArgs;
    auto* diff = vantiro::cli::AddDiffCommand(app, diffArgs);
    vantiro::cli::UpgradeArgs upgradeArgs;
    auto* upgrade = vantiro::cli::AddUpgradeCommand(app, upgradeArgs);

    vantiro::cli::UpdateArgs updateArgs;
    auto* check = vantiro::cli::AddCheckCommand(app, updateArgs);
    auto* download = vantiro::cli::AddDownloadCommand(app, updateArgs);
    auto* install = vantiro::cli::AddInstallCommand(app, updateArgs);
    vantiro::cli::SignArgs signArgs;
    auto* sign = vantiro::cli::AddSignCommand(app, signArgs);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }

    if (extract->parsed()) return vantiro::cli::RunExtract(extractArgs);
    if (diff->parsed()) return vantiro::cli::RunDiff(diffArgs);
    if (upgrade->parsed()) return vantiro::cli::RunUpgrade(upgradeArgs);
    if (check->parsed()) return vantiro::cli::RunCheck(updateArgs);
    if (download->parsed()) return vantiro::cli::RunDownload(updateArgs);
    if (install->parsed()) return vantiro::cli::RunInstall(updateArgs);
    if (sign->parsed()) return vantiro::cli::RunSign(signArgs);
    std::fputs(app.help().c_str(), stdout);
    return 0;
}
