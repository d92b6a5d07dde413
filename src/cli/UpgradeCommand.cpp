/*
 * Brings a live database to the schema of a script. RunUpgrade reads both sides, handles the
 * script's pre-script block and the backup, compares, writes the upgrade script and the log, and
 * then either stops for a dry run or refused rows, or executes the statements and verifies the
 * result. After a pre-script has run, the target is read again so that the comparison sees its
 * changes. TProgress owns one rewritten terminal line and is cleared before other text is printed;
 * TLog appends the record of the run.
 */
#include "UpgradeCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "DataCheck.h"
#include "SchemaComparison.h"
#include "UpgradeRun.h"
#include "dbcTextFile.h"

namespace vantiro::cli {

namespace {

namespace fs = std::filesystem;

// The run log: every line also written to the file as it comes, CR LF ended.
class TLog {
public:
    // Append mode keeps the lines of earlier runs, unlike the upgrade script, which is written
    // anew each time. Binary mode keeps the CR LF endings as given.
    explicit TLog(const std::string& path) : out_(path, std::ios::binary | std::ios::app) {}
    bool Ok() const { return static_cast<bool>(out_); }
    void Line(const std::string& text) {
        out_ << text << "\r\n";
        // Flushed after each line, so a run that ends abruptly leaves its lines up to that point
        // in the file.
        out_.flush();
    }

private:
    std::ofstream out_;
};

// "phase" or "phase: statement n of m" on one rewritten line of a terminal;
// as the run's diagnostics sink, the phase's percentage while it reads and
// compares. Messages are printed by the run itself; nothing stops the run.
class TProgress : public dbc::TDiagnosticSink {
public:
    TProgress() : on_(::isatty(STDERR_FILENO) == 1) {}
    void Show(const std::string& text) {
        if (!on_) return;
        phase_ = text;
        // Forgets the last percentage, so that the first one of the new phase is drawn even when
        // the number is the same.
        percent_ = -1;
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    void Message(const dbc::TDiagnostic&) override {}
    bool Progress(dbc::TObject*, int value, int maxValue) override {
        // A phase text with a colon, such as "executing: statement 3 of 40", already carries its
        // own count and is left alone. The result is true on every path, so the work goes on.
        if (!on_ || !shown_ || maxValue <= 0 || phase_.find(':') != std::string::npos) return true;
        // Widened to 64 bits before the multiplication, so a large value does not overflow; 1 of 3
        // gives 33. The line is redrawn only when the whole percentage changes.
        const int percent = static_cast<int>(100LL * value / maxValue);
        if (percent == percent_) return true;
        percent_ = percent;
        std::fprintf(stderr, "\r\033[K%s %d%%", phase_.c_str(), percent);
        std::fflush(stderr);
        return true;
    }
    void Clear() {
        if (!on_ || !shown_) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        // With this flag down, later Progress calls draw nothing until Show starts another phase.
        shown_ = false;
    }

private:
    bool on_;
    bool shown_ = false;
    std::string phase_;
    int percent_ = -1;
};

}  // namespace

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
    sub->add_option("--user", args.user, "Database user (else VANTIRO_DB_USER, else the deployment settings)");
    sub->add_option("--password", args.password,
                    "Database password (else VANTIRO_DB_PASSWORD, else the deployment settings)");
    return sub;
}

int RunUpgrade(const UpgradeArgs& args) {
    const fs::path logPath = args.log.empty() ? fs::path("upgrade.log") : fs::path(args.log);
    fs::path scriptPath = logPath;
    scriptPath.replace_extension(".sql");
    // upgrade.log gives upgrade.sql, but a log named run.sql would give its own name again; the
    // script then becomes run.sql.sql.
    if (scriptPath == logPath) scriptPath += ".sql";
    {
        std::error_code ec;
        // Compares the files themselves and not their spelling, so a link or a relative path to
        // the schema script is caught as well. When the upgrade script does not exist yet, the
        // call reports an error and gives false, and the run goes on.
        if (fs::equivalent(scriptPath, args.script, ec)) {
            std::fprintf(
                stderr, "vantiro-update: the upgrade script %s would overwrite the schema script; name another --log\n",
                scriptPath.string().c_str());
            return 2;
        }
    }
    const TComparisonInput input{args.script, args.database, args.user, args.password, std::nullopt, args.noConversion};
    TProgress progress;

    progress.Show("reading");
    TSchemaComparison run;
    run.Diagnostics = &progress;
    run.Prepare(input);
    if (!run.Read()) {
        progress.Clear();
        return 2;
    }
    // The script was read above; its lines give the pre-script block.
    std::vector<std::string> scriptLines;
    dbc::ReadTextLines(args.script, scriptLines);
    const TPreScript pre = ExtractPreScript(scriptLines);
    // Refused while the database has only been read: without the closing line there is no telling
    // where the block to run ends.
    if (pre.Present && !pre.Closed) {
        progress.Clear();
        std::fprintf(stderr, "%s:2:1: the block that starts with \"/*\" has no line \"*/\"\n", args.script.c_str());
        return 2;
    }
    // Decides both whether the pre-script runs and whether the target is read a second time, so
    // the two steps stay in agreement.
    const bool changesDatabase = !args.dryRun && !args.check;
    std::string preScriptNote, backupFile;
    if (pre.Present && changesDatabase) {
        progress.Show("pre-script");
        // The connection used for reading is closed first; RunSqlScript gets the database settings
        // and not this connection.
        run.Conn.SetConnected(false);
        const std::string error = RunSqlScript(run.Conn.Database, pre.Text);
        if (!error.empty()) {
            progress.Clear();
            std::fprintf(stderr, "vantiro-update: the pre-script failed, nothing else run: %s\n", error.c_str());
            return 2;
        }
        preScriptNote = "Pre-script run";
    } else if (pre.Present) {
        preScriptNote = "Pre-script not run (it changes the database): the comparison does not include it";
    }
    if (!args.backup.empty() && !args.dryRun) {
        progress.Show("backup");
        std::error_code ec;
        fs::create_directories(args.backup, ec);
        backupFile = (fs::path(args.backup) / BackupFileName(args.database)).string();
        std::string error;
        if (!BackupDatabase(args.database, run.Conn.Database.UserName, run.Conn.Database.Password, backupFile, {},
                            error)) {
            progress.Clear();
            std::fprintf(stderr, "vantiro-update: the backup failed, nothing run: %s\n", error.c_str());
            return 2;
        }
    }
    if (pre.Present && changesDatabase) {
        progress.Show("reading");
        // The first read took place before the pre-script ran; comparing with it could generate
        // changes that the pre-script has already made.
        if (!run.ReadTarget()) {
            progress.Clear();
            return 2;
        }
    }
    progress.Show("comparing");
    if (!run.Compare()) {
        progress.Clear();
        return 2;
    }
    progress.Clear();
    run.PrintNotes();
    // Neither comparison errors nor unsupported changes stop the run here; they make the exit code
    // 1 at the end.
    bool failed = run.CompareErrors() > 0 || !run.Comparer.Unsupported().empty();

    // Makes isql stop at the first error when the written script is run by hand.
    dbc::TStringList lines{"SET BAIL ON;"};
    run.List.WriteScript(lines, false);
    const std::string text = dbc::JoinLines(lines) + dbc::CRLF;
    {
        std::ofstream out(scriptPath, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) {
            std::fprintf(stderr, "vantiro-update: cannot write %s\n", scriptPath.string().c_str());
            return 2;
        }
    }
    // Opened only after the comparison and the script file have succeeded, so a run that ends
    // earlier adds nothing to the log.
    TLog log(logPath.string());
    if (!log.Ok()) {
        std::fprintf(stderr, "vantiro-update: cannot write %s\n", logPath.string().c_str());
        return 2;
    }
    log.Line("Upgrade of " + args.database + " to " + args.script);
    if (!preScriptNote.empty()) log.Line(preScriptNote);
    if (!backupFile.empty()) log.Line("Backup: " + backupFile);
    for (const auto& u : run.Comparer.Unsupported()) log.Line(u);
    for (const auto& w : run.Comparer.DataWarnings) log.Line(w);

    int changes = 0;
    for (int i = 0; i < run.List.Count(); ++i) changes += ChangesDatabase(*run.List.Statements(i));

    if (args.check) {
        progress.Show("checking data");
        const auto findings = CheckData(run);
        progress.Clear();
        for (const auto& f : findings) {
            // A negative count means that rows are known to exist but not how many: -1 prints "at
            // least 1 row", 12 prints "12 rows". For a negative count the error text is left out
            // as well.
            const std::string count = f.Rows < 0 ? std::string("at least 1 row") : fmt::format("{} rows", f.Rows);
            const std::string line =
                f.Error.empty() || f.Rows < 0
                    ? fmt::format("check: {}: {} ({}): {}", f.Object, count, f.What, f.Query)
                    : fmt::format("check: {}: the count failed ({}): {}: {}", f.Object, f.What, f.Query, f.Error);
            std::printf("%s\n", line.c_str());
            log.Line(line);
        }
        // A count that failed is a finding too and refuses the upgrade. Without findings the run
        // does not end here but goes on to the dry-run test and the execution.
        if (!findings.empty()) {
            const std::string line = fmt::format(
                "Upgrade refused: {} objects have rows that would fail or lose data; nothing run", findings.size());
            std::printf("%s\nScript: %s\nLog: %s\n", line.c_str(), scriptPath.string().c_str(),
                        logPath.string().c_str());
            log.Line(line);
            return 1;
        }
        log.Line("check: no rows would fail or lose data");
    }

    if (args.dryRun) {
        const std::string line =
            fmt::format("Dry run: {} statements written, none run; read {:.2f} s, compare {:.2f} s", changes,
                        run.ReadSeconds, run.CompareSeconds);
        log.Line(line);
        std::printf("%s\nScript: %s\nLog: %s\n", line.c_str(), scriptPath.string().c_str(), logPath.string().c_str());
        return failed ? 1 : 0;
    }

    // The run, on the connection that read the database, then the verifying comparison.
    TExecutionHooks hooks;
    // The hooks hold references to log and progress, which both outlive the call that uses them.
    hooks.OnLog = [&log](const std::string& line) { log.Line(line); };
    hooks.OnStatementError = [](const std::string& caption, const std::string& error) {
        std::fprintf(stderr, "vantiro-update: %s%s\n", caption.empty() ? "" : (caption + ": ").c_str(), error.c_str());
    };
    hooks.OnStatement = [&](int number, int total) {
        progress.Show(fmt::format("executing: statement {} of {}", number, total));
    };
    hooks.OnVerifying = [&] { progress.Show("verifying"); };
    const TExecution ex = ExecuteAndVerify(run, input, hooks);
    progress.Clear();
    const int failedCount = ex.Failed;
    const int skipped = ex.Skipped;
    const int attempted = ex.Attempted;
    const bool verified = ex.Verified;
    const double execSeconds = ex.ExecSeconds;
    if (failedCount > 0 || skipped > 0) failed = true;
    for (const std::string& d : ex.StillDiffers) {
        const std::string line = "warning: still differs after the upgrade: " + d;
        std::fprintf(stderr, "vantiro-update: %s\n", line.c_str());
        log.Line(line);
    }
    if (!verified && ex.StillDiffers.empty()) {
        log.Line("warning: the database could not be read again to verify the upgrade");
        std::fprintf(stderr, "vantiro-update: warning: the database could not be read again to verify the upgrade\n");
    }
    if (!verified) failed = true;

    // Skipped statements are included in the attempted ones and failed ones stay counted as run:
    // 10 attempted with 2 skipped gives 8 run.
    const int ran = attempted - skipped;
    const std::string summary = fmt::format(
        "Upgrade {}: {} statements run, {} failed, {} skipped, {}; read {:.2f} s, compare {:.2f} s, execute {:.2f} s",
        failed ? "failed" : "done", ran, failedCount, skipped, verified ? "verified" : "not verified",
        run.ReadSeconds + ex.VerifyReadSeconds, run.CompareSeconds + ex.VerifyCompareSeconds, execSeconds);
    log.Line(summary);
    std::printf("%s\nScript: %s\nLog: %s\n", summary.c_str(), scriptPath.string().c_str(), logPath.string().c_str());
    return failed ? 1 : 0;
}

}  // namespace vantiro::cli
