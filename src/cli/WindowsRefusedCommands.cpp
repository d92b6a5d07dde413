// check, download, install and sign in the Windows build: they need libcurl,
// OpenSSL, libzip and MariaDB Connector/C, which that build does not link yet
// (docs/windows.md). Each is listed and refuses with a message.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/SignCommand.h"
#include "cli/UpdateCommands.h"

namespace vantiro::cli {

namespace {

CLI::App* AddRefused(CLI::App& app, const char* name, const char* description) {
    auto* sub = app.add_subcommand(name, std::string(description) + " (not in the Windows build yet)");
    sub->allow_extras();
    return sub;
}

int Refuse(const char* name) {
    std::fprintf(stderr,
                 "vantiro-update: '%s' is not part of the Windows build yet; it needs the update server's "
                 "libraries (see docs/windows.md). Use the Linux program for it.\n",
                 name);
    return 2;
}

}  // namespace

CLI::App* AddCheckCommand(CLI::App& app, UpdateArgs&) { return AddRefused(app, "check", "Update check, unattended"); }
CLI::App* AddDownloadCommand(CLI::App& app, UpdateArgs&) {
    return AddRefused(app, "download", "Update check, then download of the newer files");
}
CLI::App* AddInstallCommand(CLI::App& app, UpdateArgs&) {
    return AddRefused(app, "install", "Install what the update folder holds");
}
CLI::App* AddSignCommand(CLI::App& app, SignArgs&) {
    return AddRefused(app, "sign", "Sign update files for publishing");
}
int RunCheck(const UpdateArgs&) { return Refuse("check"); }
int RunDownload(const UpdateArgs&) { return Refuse("download"); }
int RunInstall(const UpdateArgs&) { return Refuse("install"); }
int RunSign(const SignArgs&) { return Refuse("sign"); }

}  // namespace vantiro::cli
