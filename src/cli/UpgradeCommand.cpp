/*
 * Registers the upgrade subcommand and runs it. The parsed options land in an UpgradeArgs,
 * RunUpgrade turns them into the input of RunUpgradeSequence, and the result passes through
 * UpgradeExit for the closing messages and the exit status. With the json format UpgradeJson then
 * writes the document, which holds that status and so has to come second. While the sequence runs,
 * its hooks print lines and a TProgress keeps one rewritten status line on standard error; hooks
 * that print a line clear the status line first, because both may end up on the same terminal.
 */
#include "cli/UpgradeCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/FormatOption.h"
#include "app/JsonOutput.h"
#include "app/UpgradeSequence.h"

namespace vantiro::cli {

namespace {

namespace fs = std::filesystem;

// "phase" or "phase: statement n of m" on one rewritten line of a terminal;
// as the run's diagnostics sink, the phase's percentage while it reads and
// compares. Messages are printed by the run itself; nothing stops the run.
class TProgress : public dbc::TDiagnosticSink {
public:
    // Decided once: when standard error is a file or a pipe, Show, Progress and Clear return at
    // once, and no escape sequences get into the captured text.
    TProgress() : on_(::isatty(STDERR_FILENO) == 1) {}
    // The carriage return goes back to the first column and ESC [ K erases the rest, so a short
    // text leaves no tail of a longer one; the flush makes it appear without a line feed. Setting
    // percent_ back to -1 lets the first 0% of a new phase be drawn.
    void Show(const std::string& text) {
        if (!on_) return;
        phase_ = text;
        percent_ = -1;
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    void Message(const dbc::TDiagnostic&) override {}
    // Adds a percentage to the text of the last Show. A text with a colon, such as "executing:
    // statement 3 of 12", has a count of its own and gets none. A maxValue of zero or less leaves
    // here, before the division.
    bool Progress(dbc::TObject*, int value, int maxValue) override {
        if (!on_ || !shown_ || maxValue <= 0 || phase_.find(':') != std::string::npos) return true;
        // The product is taken in 64 bits: 100 times 30000000 would not fit an int. The division
        // truncates, so 2 of 3 gives 66.
        const int percent = static_cast<int>(100LL * value / maxValue);
        // Many calls fall on one figure (1000 to 1999 of 100000 all give 1), and only the first of
        // them writes to the terminal.
        if (percent == percent_) return true;
        percent_ = percent;
        std::fprintf(stderr, "\r\033[K%s %d%%", phase_.c_str(), percent);
        std::fflush(stderr);
        return true;
    }
    // Leaves an empty line for ordinary output. As shown_ turns false, Progress draws nothing
    // until the next Show, and a second Clear in a row writes nothing.
    void Clear() {
        if (!on_ || !shown_) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }

private:
    bool on_;
    // True while a status line stands on the terminal.
    bool shown_ = false;
    // Text of the last Show; Progress writes it again in front of the percentage.
    std::string phase_;
    // Last percentage drawn for phase_, or -1 when none was drawn since Show.
    int percent_ = -1;
};

// Says why the run stopped, or how it ended; the exit status.
int UpgradeExit(const TUpgradeSequenceResult& r, const UpgradeArgs& a, const std::string& scriptPath,
                const std::string& logPath, std::FILE* human) {
    // Prints one line with the program's prefix and gives status 2, so that a case can return
    // message and status in one step.
    auto fail = [](const std::string& text) {
        std::fprintf(stderr, "vantiro-update: %s\n", text.c_str());
        return 2;
    };
    // Each listed stop but usNone returns from within the switch; the code after it sees only runs
    // that went to their end, dry runs included.
    switch (r.Stop) {
        case TUpgradeStop::usNone: break;
        case TUpgradeStop::usBadOutput:
            return fail("the upgrade script " + r.Detail + " would overwrite the schema script; name another --log");
        case TUpgradeStop::usScriptNotRead: std::fprintf(stderr, "%s\n", r.Detail.c_str()); return 2;
        case TUpgradeStop::usPreScriptNotClosed:
            std::fprintf(stderr, "%s:2:1: the block that starts with \"/*\" has no line \"*/\"\n", a.script.c_str());
            return 2;
        case TUpgradeStop::usConnection: return fail("cannot attach " + a.database + ": " + r.Detail);
        case TUpgradeStop::usLocked:
            return fail("another upgrade is working on " + a.database + ": " + r.Detail + "; nothing run");
        case TUpgradeStop::usInUse:
            return fail("the database " + a.database + " is in use by " + std::to_string(r.Attachments.size()) +
                        " other attachment(s): " + r.Detail +
                        "; close them, or run with --allow-attached; nothing run");
        case TUpgradeStop::usRead: return 2;  // the reading's own messages said why
        case TUpgradeStop::usOutput: return fail("cannot write " + r.Detail + "; nothing run");
        case TUpgradeStop::usPreScript: return fail("the pre-script failed, nothing else run: " + r.Detail);
        case TUpgradeStop::usBackup: return fail("the backup failed, nothing run: " + r.Detail);
        case TUpgradeStop::usCompare: return 2;
        case TUpgradeStop::usScriptWrite: return fail("cannot write " + r.Detail + "; nothing run");
        // Like a run that went to its end, this stop has an upgrade script to point at
        // (UpgradeJson names the file in the same two cases), so both paths are printed and the
        // status is 1 instead of 2.
        case TUpgradeStop::usDataRefused:
            std::fprintf(human, "Script: %s\nLog: %s\n", scriptPath.c_str(), logPath.c_str());
            return 1;
    }
    for (const std::string& d : r.Execution.StillDiffers)
        std::fprintf(stderr, "vantiro-update: warning: still differs after the upgrade: %s\n", d.c_str());
    // An unverified run without any listed difference means that the second comparison gave no
    // result. Differences that were found have been listed by the loop above, and a dry run, never
    // executed, gets no warning.
    if (r.Executed && !r.Execution.Verified && r.Execution.StillDiffers.empty())
        std::fprintf(stderr, "vantiro-update: warning: the database could not be read again to verify the upgrade\n");
    std::fprintf(human, "%s\nScript: %s\nLog: %s\n", r.Summary.c_str(), scriptPath.c_str(), logPath.c_str());
    if (!r.LogError.empty()) std::fprintf(stderr, "vantiro-update: the log is incomplete: %s\n", r.LogError.c_str());
    // The warnings and the log error above only inform; the status comes from Clean() alone.
    return r.Clean() ? 0 : 1;
}

// Text of the JSON field "stop"; it is empty for a run that nothing stopped. The switch has no
// default label, so a compiler that warns about unhandled enumerators points here when a stop is
// added.
const char* StopName(TUpgradeStop stop) {
    switch (stop) {
        case TUpgradeStop::usNone: return "";
        case TUpgradeStop::usBadOutput: return "bad output";
        case TUpgradeStop::usScriptNotRead: return "script not read";
        case TUpgradeStop::usPreScriptNotClosed: return "pre-script not closed";
        case TUpgradeStop::usConnection: return "connection";
        case TUpgradeStop::usLocked: return "locked";
        case TUpgradeStop::usInUse: return "in use";
        case TUpgradeStop::usRead: return "read";
        case TUpgradeStop::usOutput: return "output";
        case TUpgradeStop::usPreScript: return "pre-script";
        case TUpgradeStop::usBackup: return "backup";
        case TUpgradeStop::usCompare: return "compare";
        case TUpgradeStop::usScriptWrite: return "script write";
        case TUpgradeStop::usDataRefused: return "data refused";
    }
    return "";
}

// Names for the JSON array "phases". They differ from the texts on the terminal, where for example
// upLocking shows as "reading".
const char* PhaseName(TUpgradePhase phase) {
    switch (phase) {
        case TUpgradePhase::upLocking: return "locking";
        case TUpgradePhase::upReadingDatabase: return "reading database";
        case TUpgradePhase::upReadingScript: return "reading script";
        case TUpgradePhase::upPreScript: return "pre-script";
        case TUpgradePhase::upBackup: return "backup";
        case TUpgradePhase::upComparing: return "comparing";
        case TUpgradePhase::upCheckingData: return "checking data";
        case TUpgradePhase::upExecuting: return "executing";
        case TUpgradePhase::upVerifying: return "verifying";
        case TUpgradePhase::upRecording: return "recording";
    }
    return "";
}

std::string UpgradeJson(const TUpgradeSequenceResult& r, const UpgradeArgs& a, const std::string& scriptPath,
                        const std::string& logPath, int exit) {
    TJsonWriter json;
    json.BeginObject();
    json.Key("command").String("upgrade");
    json.Key("script").String(a.script);
    json.Key("database").String(a.database);
    json.Key("check").Bool(a.check);
    json.Key("dryRun").Bool(a.dryRun);
    WriteStatements(json, r.Statements);
    std::vector<std::string> dataLoss, mayFail;
    SplitDataWarnings(r.DataWarnings, dataLoss, mayFail);
    json.Key("findings").BeginObject();
    json.Key("changesChecked").Number(r.DataChecks);
    WriteDataChecks(json, r.Findings);
    json.Key("dataLoss").Strings(dataLoss);
    json.Key("copies").Strings(r.Copies);
    json.Key("notSupported").Strings(r.NotSupported);
    json.Key("stillDiffers").Strings(r.Execution.StillDiffers);
    json.EndObject();
    const TExecution& ex = r.Execution;
    json.Key("outcome").BeginObject();
    // The order of the tests counts. A refusal is a stop too and has to be asked for first; a run
    // that was not executed is a dry run whatever its status; only an executed run is judged by
    // exit, so status 1 then gives "failed".
    json.Key("result").String(r.Stop == TUpgradeStop::usDataRefused ? "refused"
                              : r.Stop != TUpgradeStop::usNone      ? "stopped"
                              : !r.Executed                         ? "dry run"
                              : exit == 0                           ? "done"
                                                                    : "failed");
    json.Key("stop").String(StopName(r.Stop));
    json.Key("detail").String(r.Detail);
    json.Key("executed").Bool(r.Executed);
    // Skipped statements are taken off the attempted ones: 12 attempted with 2 skipped gives 10
    // run.
    json.Key("run").Number(ex.Attempted - ex.Skipped);
    json.Key("failed").Number(ex.Failed);
    json.Key("skipped").Number(ex.Skipped);
    json.Key("verified").Bool(ex.Verified);
    json.Key("times").BeginObject();
    // Reading and comparing happen once before the upgrade and once more to verify it; each figure
    // is the sum, so 1.5 s and 1.2 s of reading give 2.7 s.
    json.Key("read").Seconds(r.ReadSeconds + ex.VerifyReadSeconds);
    json.Key("compare").Seconds(r.CompareSeconds + ex.VerifyCompareSeconds);
    json.Key("execute").Seconds(ex.ExecSeconds);
    json.Key("phases").BeginArray();
    for (const auto& [phase, seconds] : r.PhaseSeconds) {
        json.BeginObject();
        json.Key("phase").String(PhaseName(phase));
        json.Key("seconds").Seconds(seconds);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
    json.Key("files").BeginObject();
    // After the other stops the name stays empty, so that a caller does not look for a script that
    // this run may not have written.
    json.Key("script").String(r.Stop == TUpgradeStop::usNone || r.Stop == TUpgradeStop::usDataRefused ? scriptPath
                                                                                                      : "");
    json.Key("log").String(logPath);
    json.Key("backup").String(r.BackupFile);
    json.Key("report").String(r.ReportFile);
    json.EndObject();
    json.Key("exitStatus").Number(exit);
    json.EndObject();
    return json.Text() + "\n";
}

}  // namespace

// The options are bound to the members of args by reference and filled when app parses, so args
// has to outlive the parse. A missing --script or --database already fails there, before
// RunUpgrade.
CLI::App* AddUpgradeCommand(CLI::App& app, UpgradeArgs& args) {
    auto* sub = app.add_subcommand(
        "upgrade", "Upgrade a live database to a schema script, logging every statement, then verify it");
    sub->add_option("--script", args.script, "Schema script file (the schema wanted)")->required();
    sub->add_option("--database", args.database,
                    "Live database: host:/path, host/port:/path (server) or a plain path (embedded)")
        ->required();
    sub->add_option("--log", args.log, "Run log (default upgrade.log); the upgrade script is written beside it");
    sub->add_flag("--check", args.check,
                  "Count the rows that would make a statement fail or lose data; run nothing when there are any");
    sub->add_flag("--dry-run", args.dryRun, "Write the upgrade script and run nothing");
    sub->add_option("--backup", args.backup,
                    "Back the database up into this folder first (streamed from the server's backup service)")
        ->option_text("DIR");
    sub->add_flag("--no-conversion", args.noConversion,
                  "Leave out type changes the server cannot make in place (no copy through a temporary column)");
    sub->add_flag("--allow-attached", args.allowAttached,
                  "Run even while other attachments (users, programs) are connected to the database");
    AddLoginOptions(sub, args.login);
    AddFormatOption(sub, args.format);
    return sub;
}

int RunUpgrade(const UpgradeArgs& args) {
    // args is const, so the login is resolved in a copy; the user and password handed to the
    // sequence below are read from that copy afterwards.
    UpgradeArgs a = args;
    if (!ResolvePassword(a.login)) return 2;
    const fs::path logPath = a.log.empty() ? fs::path("upgrade.log") : fs::path(a.log);
    // The script takes the log's path with another extension: runs/today.log gives runs/today.sql.
    // A log that is itself called today.sql would be its own script, so the extension is then
    // added a second time: today.sql.sql.
    fs::path scriptPath = logPath;
    scriptPath.replace_extension(".sql");
    if (scriptPath == logPath) scriptPath += ".sql";

    TUpgradeSequenceInput in;
    in.ScriptFile = a.script;
    in.DatabasePath = a.database;
    in.User = a.login.user;
    in.Password = a.login.password;
    in.NoConversion = a.noConversion;
    in.UpgradeScriptFile = scriptPath.string();
    in.ScriptFirstLine = "SET BAIL ON;";  // tools that know no guarded groups stop at the first error
    in.LogFile = logPath.string();
    // The report is named after the log in the same way, with .html. When the log already has that
    // extension the two paths are equal, and ReportFile is left unset so that the report does not
    // replace the log.
    fs::path reportPath = logPath;
    reportPath.replace_extension(".html");
    if (reportPath != logPath) in.ReportFile = reportPath.string();
    in.LogAppend = true;
    in.BackupDir = a.backup;
    in.Check = a.check;
    in.DryRun = a.dryRun;
    // The option permits and the input refuses, hence the negation: without --allow-attached a
    // database in use is refused.
    in.RefuseWhileInUse = !a.allowAttached;

    TProgress progress;
    TUpgradeSequenceHooks hooks;
    hooks.Diagnostics = &progress;
    // The hooks capture local variables by reference, which is sound because they are called while
    // RunUpgradeSequence runs. Phases without a case keep the text shown before them; the text for
    // executing comes from OnStatement, with its count.
    hooks.OnPhase = [&](TUpgradePhase Phase) {
        switch (Phase) {
            case TUpgradePhase::upLocking:
            case TUpgradePhase::upReadingDatabase: progress.Show("reading"); break;
            case TUpgradePhase::upPreScript: progress.Show("pre-script"); break;
            case TUpgradePhase::upBackup: progress.Show("backup"); break;
            case TUpgradePhase::upComparing: progress.Show("comparing"); break;
            case TUpgradePhase::upCheckingData: progress.Show("checking data"); break;
            case TUpgradePhase::upVerifying: progress.Show("verifying"); break;
            default: break;
        }
    };
    // A positioned line goes out without the program's prefix, so that it starts with its own
    // position.
    hooks.OnReport = [&](const std::string& line, bool positioned) {
        progress.Clear();
        std::fprintf(stderr, "%s%s\n", positioned ? "" : "vantiro-update: ", line.c_str());
    };
    const bool json = a.format == "json";
    // With JSON, standard output holds the document alone.
    std::FILE* const human = json ? stderr : stdout;
    hooks.OnOutput = [&](const std::string& line) {
        progress.Clear();
        std::fprintf(human, "%s\n", line.c_str());
    };
    hooks.OnStatementError = [&](const std::string& caption, const std::string& error) {
        progress.Clear();
        // The temporary made by caption + ": " lives until the whole call has ended, so the
        // pointer taken from it is still valid while fprintf reads it.
        std::fprintf(stderr, "vantiro-update: %s%s\n", caption.empty() ? "" : (caption + ": ").c_str(), error.c_str());
    };
    hooks.OnStatement = [&](int number, int total) {
        progress.Show(fmt::format("executing: statement {} of {}", number, total));
    };
    const TUpgradeSequenceResult r = RunUpgradeSequence(in, hooks);
    // Takes away the last status line, which would otherwise stand in front of the first closing
    // message.
    progress.Clear();

    const int exit = UpgradeExit(r, a, scriptPath.string(), logPath.string(), human);
    if (json) {
        const std::string doc = UpgradeJson(r, a, scriptPath.string(), logPath.string(), exit);
        std::fwrite(doc.data(), 1, doc.size(), stdout);
    }
    return exit;
}

}  // namespace vantiro::cli
