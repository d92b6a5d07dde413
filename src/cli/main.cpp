// vantiro-update: the command-line front end of the schema engine and the
// update workflow.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "DiffCommand.h"
#include "ExtractCommand.h"
#include "SignCommand.h"
#include "UpdateCommands.h"

namespace {

struct PendingCommand {
    const char* name;
    const char* description;
};

// Commands whose engine parts are still being built: listed in the help,
// refused with exit status 2 when called.
const PendingCommand kPending[] = {
    {"upgrade", "Upgrade a live database to a schema script, logging every statement (not yet available)"},
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vantiro-update: upgrades a Vantiro Firebird database to the schema of a DDL script"};
    app.set_version_flag("--version", std::string("vantiro-update ") + VANTIRO_VERSION);
    app.require_subcommand(0, 1);

    vantiro::cli::ExtractArgs extractArgs;
    auto* extract = vantiro::cli::AddExtractCommand(app, extractArgs);
    vantiro::cli::DiffArgs diffArgs;
    auto* diff = vantiro::cli::AddDiffCommand(app, diffArgs);

    vantiro::cli::UpdateArgs updateArgs;
    auto* check = vantiro::cli::AddCheckCommand(app, updateArgs);
    auto* download = vantiro::cli::AddDownloadCommand(app, updateArgs);
    vantiro::cli::SignArgs signArgs;
    auto* sign = vantiro::cli::AddSignCommand(app, signArgs);

    std::vector<CLI::App*> pending;
    for (const auto& c : kPending) {
        auto* sub = app.add_subcommand(c.name, c.description);
        sub->allow_extras();
        pending.push_back(sub);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }

    if (extract->parsed()) return vantiro::cli::RunExtract(extractArgs);
    if (diff->parsed()) return vantiro::cli::RunDiff(diffArgs);
    if (check->parsed()) return vantiro::cli::RunCheck(updateArgs);
    if (download->parsed()) return vantiro::cli::RunDownload(updateArgs);
    if (sign->parsed()) return vantiro::cli::RunSign(signArgs);
    for (auto* sub : pending) {
        if (sub->parsed()) {
            std::fprintf(stderr, "vantiro-update: the command '%s' is not yet available\n", sub->get_name().c_str());
            return 2;
        }
    }
    std::fputs(app.help().c_str(), stdout);
    return 0;
}
