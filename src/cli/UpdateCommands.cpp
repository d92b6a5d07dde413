// vantiro-update check | download | install: the update workflow of the main window driven by a
// terminal in place of the window. Message lines go to standard output, boxes and
// diagnostics to standard error, download progress to standard error when it is a
// terminal; Windows-1252 text is turned into UTF-8 on the way out.
#include "cli/UpdateCommands.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/DeploymentSettings.h"
#include "app/IniFile.h"
#include "app/Workflow.h"
#include "app/WorkflowView.h"

namespace vantiro::cli {

namespace {

namespace fs = std::filesystem;

// Windows-1252 bytes as UTF-8; the five unassigned bytes become U+FFFD.
std::string Utf8(const std::string& Ansi) {
    // Indexed by the byte minus 0x80, for bytes 0x80 to 0x9F. The 0xFFFD entries stand at the
    // unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
    static const char16_t High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    out.reserve(Ansi.size() + Ansi.size() / 8);
    // The bytes are read as unsigned char because a signed char would make those from 0x80 up
    // negative, and they would pass as ASCII.
    for (unsigned char c : Ansi) {
        // From 0xA0 up the byte equals its Unicode code point. So 0xE9 stays U+00E9 and is written
        // as C3 A9, while 0x80 is looked up as U+20AC and is written as E2 82 AC. No value exceeds
        // 0xFFFF, so three bytes are enough.
        char32_t u = c < 0x80 ? c : c < 0xA0 ? High[c - 0x80] : c;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Message-box text: its single CR line breaks as new lines.
std::string BoxText(const std::string& Ansi) {
    std::string t;
    for (size_t i = 0; i < Ansi.size(); ++i) {
        if (Ansi[i] == '\r') {
            t += '\n';
            // A CR LF pair counts as one break: the LF is skipped, or the text would show an empty
            // line between the two.
            if (i + 1 < Ansi.size() && Ansi[i + 1] == '\n') ++i;
        } else {
            t += Ansi[i];
        }
    }
    return Utf8(t);
}

// The screen of the workflow on a terminal.
class TTerminalView : public TWorkflowView {
public:
    TTerminalView() : progressOnTerminal_(::isatty(STDERR_FILENO) == 1) {}

    bool CredentialsNeeded = false;
    bool TerminateRequested = false;
    bool Halted = false;
    int Boxes = 0;

    void SetMessage(const std::string& Text) override {
        // Progress repeats the same line for every step of a file: print it once.
        if (Text == lastMessage_) return;
        // Status texts do not change this, so a message repeated after a status text is still left
        // out.
        lastMessage_ = Text;
        // Progress on standard error may have left the cursor in the middle of a line; it is ended
        // first so that the text starts on a line of its own.
        EndProgressLine();
        std::fputs((Utf8(Text) + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    void SetStatusText(const std::string& Text) override {
        if (Text.empty()) return;
        EndProgressLine();
        std::fputs((Utf8(Text) + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    void SetButtonEnabled(TWorkflowButton, bool) override {}
    void SetGauge(int MaxValue, int Progress) override {
        // A maximum of zero or less is dropped here, before the division below.
        if (!progressOnTerminal_ || MaxValue <= 0) return;
        // The carriage return moves back to the start of the line, so each percentage overwrites
        // the last. The division rounds down: 3 of 8 shows 37%.
        std::fprintf(stderr, "\r%3d%%", Progress * 100 / MaxValue);
        std::fflush(stderr);
        progressOpen_ = true;
    }
    void SetBackupDisabledChecked(bool) override {}
    void ShowMessageBox(const std::string& Text) override {
        ++Boxes;
        EndProgressLine();
        std::fprintf(stderr, "vantiro-update: %s\n", BoxText(Text).c_str());
    }
    bool EditCredentials(TCustomerCredentials&) override {
        CredentialsNeeded = true;
        EndProgressLine();
        std::fputs(
            "vantiro-update: the update service needs the customer's user name and password "
            "(SIS_REGISTRO is empty or was rejected); run Update and enter them in its "
            "credentials dialog\n",
            stderr);
        // Nobody is there to fill in a dialog, so the answer to the workflow is that no
        // credentials were entered.
        return false;
    }
    bool ChooseScriptFile(std::string&) override { return false; }
    void ShowAbout() override {}
    void ShowNotes() override {}
    void Repaint() override {}
    void BringToFront() override {}
    void ProcessMessages() override {}
    void CloseWindow() override {}
    // This and TerminateNow merely record the request and return to the workflow. Run reads both
    // flags once FormCreate is back and turns them into exit code 2.
    void RequestTerminate() override { TerminateRequested = true; }
    void TerminateNow() override { Halted = true; }

private:
    void EndProgressLine() {
        if (!progressOpen_) return;
        std::fputc('\n', stderr);
        progressOpen_ = false;
    }

    bool progressOnTerminal_;
    bool progressOpen_ = false;
    std::string lastMessage_;
};

// The program folder with its trailing separator; empty (after a message) when it is
// not a folder.
std::string ProgramFolder(const std::string& Dir) {
    // The error_code overloads keep a missing or unreadable folder from throwing, which matters
    // because Run calls this outside its try block.
    std::error_code ec;
    fs::path p = Dir.empty() ? fs::current_path(ec) : fs::path(Dir);
    if (ec || !fs::is_directory(p, ec)) {
        std::fprintf(stderr, "vantiro-update: %s: not a folder\n", p.string().c_str());
        return {};
    }
    std::string s = p.string();
    // Callers get a path that ends in a separator: "/srv/app" becomes "/srv/app/", and one that
    // already ends in a slash or backslash is left alone.
    if (s.back() != '/' && s.back() != '\\') s += fs::path::preferred_separator;
    return s;
}

// VANTIRO_SETTINGS_FILE, else update.ini in the program folder, else beside the
// executable.
TDeploymentSettings LoadSettings(const std::string& AppDir) {
    TEnvLookup env = TDeploymentSettings::ProcessEnvironment();
    std::string file;
    // A variable that is set but empty counts as not set, and the search goes on in the program
    // folder.
    if (auto f = env(TDeploymentSettings::FileEnvVar); f && !f->empty()) {
        file = *f;
    } else {
        file = IniFileInFolder(AppDir, TDeploymentSettings::DefaultFileName);
        std::error_code ec;
        if (!fs::exists(file, ec)) file = TDeploymentSettings::DefaultFilePath(env);
    }
    TDeploymentSettings s = TDeploymentSettings::Load(file, env);
    for (const std::string& p : s.Problems()) std::fprintf(stderr, "vantiro-update: %s\n", p.c_str());
    std::vector<std::string> keyProblems;
    // Called for the problems it collects; the returned value is not used here. They are printed
    // now, before the workflow starts.
    s.Download(&keyProblems);
    for (const std::string& p : keyProblems) std::fprintf(stderr, "vantiro-update: %s\n", p.c_str());
    return s;
}

enum class TStep { Check, Download, Install };

// The three commands share this run. Install works on what the update folder already holds and
// skips the server check; check and download both start with the check, and download goes on from
// its result.
int Run(const UpdateArgs& args, TStep Step) {
    const std::string appDir = ProgramFolder(args.dir);
    if (appDir.empty()) return 2;
    try {
        TTerminalView view;
        TDeploymentSettings settings = LoadSettings(appDir);
        if (!settings.Refusal().empty()) {
            std::fprintf(stderr, "vantiro-update: %s\n", Utf8(settings.Refusal()).c_str());
            return 2;
        }
        // The view is declared before the workflow that refers to it and so outlives it. The
        // settings are moved away here and must not be read afterwards.
        TWorkflow w(view, appDir, std::move(settings));
        // Has to come before any button click: the tests below rely on what it reports through the
        // view and on the update files known after it.
        w.FormCreate();
        // No sistema.ini, another copy running, or no credentials.
        if (view.TerminateRequested || view.Halted) return 2;

        if (Step == TStep::Install) {
            if (w.UpdateFiles.empty()) {
                std::fputs("vantiro-update: nothing to install: the update folder is empty\n", stdout);
                return 0;
            }
            w.btnAtualizarClick();
            // The log is printed after the click has returned, whatever its outcome, so a failed
            // installation shows its log too.
            for (const std::string& line : w.LogLines) std::fprintf(stderr, "%s\n", Utf8(line).c_str());
            if (!w.LastUpgrade.BackupFile.empty())
                std::fprintf(stdout, "Backup: %s\n", Utf8(w.LastUpgrade.BackupFile).c_str());
            return w.LastInstall == TInstallOutcome::ioInstalled ? 0 : 1;
        }

        w.btnVerificarClick();
        const TUpdateCheckResult& check = w.LastCheck;
        // Only coNewer goes on. An up-to-date result ends the download command here with 0, before
        // anything is fetched.
        switch (check.Outcome) {
            case TUpdateCheckOutcome::coCancelled: return 2;
            case TUpdateCheckOutcome::coNoConnection:
            case TUpdateCheckOutcome::coMaintenance:
            case TUpdateCheckOutcome::coError: return 1;
            case TUpdateCheckOutcome::coUpToDate: return 0;
            case TUpdateCheckOutcome::coNewer: break;
        }
        if (Step == TStep::Check) {
            // Rows and Decisions are matched by index, and the loop stops at the shorter of the
            // two. Finding newer files is not a failure: check lists them and returns 0.
            for (size_t i = 0; i < check.Rows.size() && i < check.Decisions.size(); ++i) {
                if (!NeedsDownload(check.Decisions[i])) continue;
                const TVersionRow& r = check.Rows[i];
                std::fputs(("  " + Utf8(r.FileName) + " " + Utf8(r.Version) + "\n").c_str(), stdout);
            }
            return 0;
        }

        // Must follow the check in the same workflow object, as the click handlers take no
        // arguments and pass their results through its members.
        w.btnBaixarClick();
        const TDownloadStepResult& d = w.LastDownload;
        for (const TFileDownload& f : d.Files) {
            // Names just the files that were tried, failed and have a detail to show. A failure
            // without a detail prints nothing here but still counts in the exit code through
            // Failed().
            if (f.Attempted && f.Outcome.Status != TDownloadStatus::dsOk && !f.Outcome.Detail.empty())
                std::fprintf(stderr, "vantiro-update: %s: %s\n", Utf8(f.Row.FileName).c_str(),
                             Utf8(f.Outcome.Detail).c_str());
        }
        return d.ErrorText.empty() && d.Failed() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantiro-update: %s\n", Utf8(e.what()).c_str());
        return 1;
    }
}

void AddDirOption(CLI::App* sub, UpdateArgs& args) {
    // The option is bound to args.dir by reference and filled during parsing, so args has to
    // outlive the parse.
    sub->add_option("--dir", args.dir, "The program folder (default: the current folder)")
        ->option_text("PROGRAM_FOLDER");
}

}  // namespace

CLI::App* AddCheckCommand(CLI::App& app, UpdateArgs& args) {
    auto* sub = app.add_subcommand("check", "Check the update server for newer files, unattended");
    AddDirOption(sub, args);
    return sub;
}

CLI::App* AddDownloadCommand(CLI::App& app, UpdateArgs& args) {
    auto* sub =
        app.add_subcommand("download", "Check, then download the newer files into the update folder, unattended");
    AddDirOption(sub, args);
    return sub;
}

CLI::App* AddInstallCommand(CLI::App& app, UpdateArgs& args) {
    auto* sub = app.add_subcommand(
        "install", "Install what the update folder holds (database upgrade, program files), unattended");
    AddDirOption(sub, args);
    return sub;
}

int RunCheck(const UpdateArgs& args) { return Run(args, TStep::Check); }
int RunInstall(const UpdateArgs& args) { return Run(args, TStep::Install); }
int RunDownload(const UpdateArgs& args) { return Run(args, TStep::Download); }

}  // namespace vantiro::cli
