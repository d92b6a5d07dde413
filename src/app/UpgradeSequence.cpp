/*
 * Runs one database upgrade from start to end and gathers what happened in a single result. Go
 * calls Steps, which works through the phases in a fixed order and returns at the first one that
 * stops it; Go then closes the phase times, collects statements and warnings and writes the HTML
 * report. Both fill the shared r_, so the result is usable however far the run came. Neither the
 * pre-script nor the upgrade statements run until the lock is held, database and script are read
 * and the outputs are open. Log lines go to memory from the beginning and to the log file once
 * OpenOutputs has opened it.
 */
#include "app/UpgradeSequence.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

#include "app/CheckedFile.h"
#include "app/JsonOutput.h"
#include "app/UpgradeReport.h"
#include "app/WorkflowTexts.h"
#include "engine/database/dbcConnectionFB.h"
#include "engine/model/dbcText.h"
#include "engine/model/dbcTextFile.h"

namespace vantiro {

namespace fs = std::filesystem;

namespace {

// A folder that already ends in either slash gets the name appended as it stands: "D:\bak\" and
// "a.gbk" give "D:\bak\a.gbk". Left to fs::path, a trailing backslash would not count as a
// separator off Windows and a slash would be added after it.
std::string FolderJoin(const std::string& Folder, const std::string& Name) {
    if (Folder.empty()) return Name;
    const char last = Folder.back();
    return (last == '/' || last == '\\') ? Folder + Name : (fs::path(Folder) / Name).string();
}

// One object serves one run. It keeps references to the caller's input and hooks, so both must
// outlive Go. It must not be copied: logLines_ and resultLines_ may point at its own vectors, and
// the callbacks given to run_ capture this.
class TSequence {
public:
    TSequence(const TUpgradeSequenceInput& Input, const TUpgradeSequenceHooks& Hooks) : in_(Input), h_(Hooks) {
        // Without vectors from the caller the run fills its own, so no later step has to test for
        // null.
        logLines_ = h_.LogLines ? h_.LogLines : &ownLog_;
        resultLines_ = h_.ResultLines ? h_.ResultLines : &ownResult_;
        // Lines already there belong to earlier runs; this index marks where the current run
        // begins.
        firstLine_ = logLines_->size();
    }

    TUpgradeSequenceResult Go();

private:
    TUpgradeSequenceResult Steps();
    // Also closes the time of the phase before; nullopt closes the last.
    void Phase(std::optional<TUpgradePhase> P) {
        const auto now = std::chrono::steady_clock::now();
        // The first call finds no open phase and records nothing; each later one books the time
        // since the call before. A phase entered twice, such as upReadingDatabase after a
        // pre-script, gets two entries, not one sum.
        if (phase_) r_.PhaseSeconds.push_back({*phase_, std::chrono::duration<double>(now - phaseStart_).count()});
        phase_ = P;
        phaseStart_ = now;
        if (P && h_.OnPhase) h_.OnPhase(*P);
    }
    void Gauge(int MaxValue, int Value) {
        if (h_.OnGauge) h_.OnGauge(MaxValue, Value);
        if (h_.OnProcessMessages) h_.OnProcessMessages();
    }
    // No password reaches the log, whatever a server message quotes.
    std::string Masked(std::string Line) const {
        if (password_.empty()) return Line;
        // The search goes on behind the five asterisks just put in. Starting again at the same
        // place would never end for a password that is itself made of asterisks.
        for (size_t at = Line.find(password_); at != std::string::npos; at = Line.find(password_, at + 5))
            Line.replace(at, password_.size(), "*****");
        return Line;
    }
    void Log(const std::string& Line) {
        // The masked copy is the one kept, and the file gets that same copy. While the file is not
        // open yet the line waits in memory, and OpenOutputs writes it later.
        logLines_->push_back(Masked(Line));
        WriteLogLine(logLines_->back());
    }
    void WriteLogLine(const std::string& Line) {
        if (!log_.IsOpen()) return;
        // The first error is the one kept. It does not interrupt the run, but it makes Clean()
        // false, so the run cannot end as uoDone.
        if (!log_.Write(Line + "\r\n") && r_.LogError.empty()) r_.LogError = log_.Error();
    }
    void Output(const std::string& Line) {
        Log(Line);
        if (h_.OnOutput) h_.OnOutput(Masked(Line));
    }
    // Returns r_ so that Steps can leave with a single return statement. The log is closed here,
    // so anything that belongs in the file must be logged before this call.
    TUpgradeSequenceResult& Stop(TUpgradeStop Why, const std::string& Detail = {}) {
        r_.Stop = Why;
        r_.Detail = Masked(Detail);
        r_.Outcome = TUpgradeOutcome::uoStopped;
        CloseLog();
        return r_;
    }
    void CloseLog() {
        // Closing can fail too, for instance when the last data cannot be written, so its result
        // counts as a log error like that of a write.
        if (log_.IsOpen() && !log_.Close() && r_.LogError.empty()) r_.LogError = log_.Error();
    }
    // "19 changes checked, 1 with rows at risk" for the summary line.
    std::string ChecksText() const {
        return fmt::format("{} changes checked, {} with rows at risk", r_.DataChecks, r_.Findings.size());
    }
    bool OpenOutputs();
    bool WriteScript(TSchemaComparison& Run);
    void Summary(const TSchemaComparison& Run);

    const TUpgradeSequenceInput& in_;
    const TUpgradeSequenceHooks& h_;
    TUpgradeSequenceResult r_;
    std::vector<std::string> ownLog_, ownResult_;
    std::vector<std::string>* logLines_;
    std::vector<std::string>* resultLines_;
    // Index into *logLines_, not a line number in the file.
    size_t firstLine_ = 0;
    TCheckedFile log_;
    // Empty until Steps has prepared the connection; up to then Masked returns lines unchanged.
    std::string password_;
    // A member rather than a local of Steps, because Go still reads its statement list and the
    // comparer's warnings after Steps has returned.
    TSchemaComparison run_;
    std::optional<TUpgradePhase> phase_;
    // Tells Go whether the run got far enough for a report; a run stopped earlier leaves no report
    // file.
    bool outputsOpened_ = false;
    std::chrono::steady_clock::time_point phaseStart_;
};

bool TSequence::OpenOutputs() {
    std::string error;
    // The folder comes first because the log and the script usually lie inside it.
    if (!in_.RunDir.empty() && !MakePrivateFolder(in_.RunDir, error)) {
        Stop(TUpgradeStop::usOutput, error);
        return false;
    }
    if (in_.LogFile.empty()) return true;
    if (!log_.Open(in_.LogFile, in_.LogAppend ? TCheckedFile::fmAppend : TCheckedFile::fmTruncate)) {
        Stop(TUpgradeStop::usOutput, log_.Error());
        return false;
    }
    // A new log holds the window's whole log so far; an appended one this run's lines.
    for (size_t i = in_.LogAppend ? firstLine_ : 0; i < logLines_->size(); ++i) WriteLogLine((*logLines_)[i]);
    // A log that fails this early stops the run, since nothing has been changed yet. The error
    // moves to Detail and LogError is emptied, as that field stands for a log that broke while the
    // run went on.
    if (!r_.LogError.empty()) {
        log_.Close();
        Stop(TUpgradeStop::usOutput, r_.LogError);
        r_.LogError.clear();
        return false;
    }
    return true;
}

// Fills the caller's result lines and, if a file is named, writes the same lines there. False
// means the file could not be written and Stop has been called, so the caller just returns r_.
bool TSequence::WriteScript(TSchemaComparison& Run) {
    dbc::TStringList lines;
    if (!in_.ScriptFirstLine.empty()) lines.push_back(in_.ScriptFirstLine);
    try {
        Run.List.WriteScript(lines, in_.ScriptLineMarking);
    } catch (const std::exception& e) {
        if (h_.OnScriptError) h_.OnScriptError(e.what());
        // The error also becomes the last line of the script text, so it shows in the result lines
        // and the file, behind whatever was produced before the exception.
        lines.push_back(std::string("Error: ") + e.what());
    }
    resultLines_->assign(lines.begin(), lines.end());
    Log(texts::EndOfComparison);
    if (in_.UpgradeScriptFile.empty()) return true;
    std::string error;
    if (!WriteLinesFile(in_.UpgradeScriptFile, std::vector<std::string>(lines.begin(), lines.end()), error)) {
        Log("Error: " + error);
        Stop(TUpgradeStop::usScriptWrite, error);
        return false;
    }
    return true;
}

void TSequence::Summary(const TSchemaComparison& Run) {
    // Attempted includes the skipped statements: 12 attempted with 2 skipped reads as "10
    // statements run". The read and compare times add those of the verification to those of the
    // comparison.
    const TExecution& ex = r_.Execution;
    const bool failed = r_.CompareNotes || !ex.Clean();
    r_.Summary = fmt::format(
        "Upgrade {}: {} statements run, {} failed, {} skipped, {}; {}; read {:.2f} s, compare {:.2f} s, execute "
        "{:.2f} s",
        failed ? "failed" : "done", ex.Attempted - ex.Skipped, ex.Failed, ex.Skipped,
        ex.Verified ? "verified" : "not verified", ChecksText(), Run.ReadSeconds + ex.VerifyReadSeconds,
        Run.CompareSeconds + ex.VerifyCompareSeconds, ex.ExecSeconds);
    Log(r_.Summary);
}

// Go ignores the returned copy, because each path has already stored its outcome in r_. The checks
// that need no database come first, so a bad path or an unclosed pre-script ends the run before
// any connection is made.
TUpgradeSequenceResult TSequence::Steps() {
    {
        std::error_code ec;
        // equivalent compares the files themselves, so another spelling of the path or a link is
        // recognised as well. With ec it returns false instead of throwing when the upgrade script
        // does not exist yet.
        if (!in_.UpgradeScriptFile.empty() && fs::equivalent(in_.UpgradeScriptFile, in_.ScriptFile, ec))
            return Stop(TUpgradeStop::usBadOutput, in_.UpgradeScriptFile);
    }
    std::vector<std::string> scriptLines;
    {
        dbc::TStringList lines;
        std::string error;
        if (!dbc::ReadScriptLines(in_.ScriptFile, lines, error)) return Stop(TUpgradeStop::usScriptNotRead, error);
        scriptLines.assign(lines.begin(), lines.end());
    }
    const TPreScript pre = ExtractPreScript(scriptLines);
    if (pre.Present && !pre.Closed) return Stop(TUpgradeStop::usPreScriptNotClosed);

    const TComparisonInput compareInput{in_.ScriptFile, in_.DatabasePath, in_.User,
                                        in_.Password,   std::nullopt,     in_.NoConversion};
    TSchemaComparison& run = run_;
    run.OnReport = [this](const std::string& line, bool positioned) {
        Log(line);
        if (h_.OnReport) h_.OnReport(Masked(line), positioned);
    };
    run.OnLogLine = [this](dbc::TObject*, const std::string& line) { Log(line); };
    run.OnProgress = [this](dbc::TObject*, int value, int maxValue) { Gauge(maxValue, value); };
    run.OnReadingScript = [this] { Phase(TUpgradePhase::upReadingScript); };
    run.Diagnostics = h_.Diagnostics;
    run.Prepare(compareInput);
    // Taken from the prepared connection and not from in_, whose password may be empty when it
    // comes from elsewhere. Masking works from here on.
    password_ = run.Conn.Database.Password;
    // A copy of the connection data, which the lock, the pre-script, the backup and the version
    // record use apart from run's own connection.
    const dbc::TFBDatabase database = run.Conn.Database;

    // One upgrade at a time: held by an attachment of its own until the end.
    Phase(TUpgradePhase::upLocking);
    TUpgradeLock lock;
    switch (lock.Acquire(database, ThisRunName())) {
        case TUpgradeLock::lkAttachFailed:
            Log(Masked(lock.Error()));
            return Stop(TUpgradeStop::usConnection, lock.Error());
        case TUpgradeLock::lkHeldByOther:
            r_.Holder = lock.Holder();
            return Stop(TUpgradeStop::usLocked, lock.Holder().RunName + " (" + lock.Holder().Text() + ")");
        case TUpgradeLock::lkHeld: break;
    }
    if (in_.RefuseWhileInUse && !in_.DryRun) {
        // Looked at for a moment: a run that just gave way to this one may
        // still be detaching.
        for (int look = 0; look < 10; ++look) {
            if (!lock.OtherAttachments(r_.Attachments)) return Stop(TUpgradeStop::usConnection, lock.Error());
            if (r_.Attachments.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!r_.Attachments.empty()) return Stop(TUpgradeStop::usInUse, AttachmentsText(r_.Attachments));
    }

    // Connection, then the database and the script; nothing is changed before
    // both were read without an error.
    {
        std::string connError;
        // This handler writes into a local of the block, so it must be replaced before the block
        // ends; the second Prepare does that on both the good and the failed path.
        run.Conn.OnErrorMessage = [&connError](dbc::TObject*, const std::string& text) { connError = text; };
        try {
            run.Conn.SetConnected(true);
        } catch (const std::exception& e) {
            connError = e.what();
        }
        const bool connected = run.Conn.GetConnected();
        run.Prepare(compareInput);  // the connection's error reporting back
        if (!connected) {
            Log(connError);
            return Stop(TUpgradeStop::usConnection, connError);
        }
    }
    Phase(TUpgradePhase::upReadingDatabase);
    // Reads both sides; OnReadingScript switches the phase in between, so the two times are booked
    // apart.
    if (!run.Read()) return Stop(TUpgradeStop::usRead, run.FirstError);
    // A database of a server newer than this program knows is never changed.
    if (const auto& d = run.Target.Objs->IBServerOptions.DatabaseOptions;
        dbc::IsNewerThanKnownODS(d.ODSMajorVersion, d.ODSMinorVersion)) {
        const std::string refusal = dbc::NewerODSRefusal(d.ODSMajorVersion, d.ODSMinorVersion);
        dbc::Report(h_.Diagnostics, {refusal, dbc::mlError, nullptr, nullptr, "", 0, 0, false});
        return Stop(TUpgradeStop::usRead, refusal);
    }
    r_.ReadSeconds = run.ReadSeconds;

    // Opened only after a good read, so a run that fails earlier leaves no run folder behind.
    if (!OpenOutputs()) return r_;
    outputsOpened_ = true;
    Log("Upgrade of " + in_.DatabasePath + " to " + in_.ScriptFile);

    // Nothing has changed so far: a run that met this one at the start and
    // still holds the database keeps it.
    if (!lock.Recheck()) {
        r_.Holder = lock.Holder();
        Log("Error: another upgrade is working on the database: " + lock.Holder().RunName);
        return Stop(TUpgradeStop::usLocked, lock.Holder().RunName + " (" + lock.Holder().Text() + ")");
    }
    // A check keeps the pre-script from running just as a dry run does.
    const bool changes = !in_.DryRun && !in_.Check;
    if (pre.Present && changes) {
        Phase(TUpgradePhase::upPreScript);
        // RunSqlScript gets the connection data and not this connection, so the comparison's own
        // attachment is dropped before the pre-script alters the schema.
        run.Conn.SetConnected(false);
        const std::string error = RunSqlScript(database, pre.Text);
        if (!error.empty()) {
            Log("Error: " + error);
            return Stop(TUpgradeStop::usPreScript, error);
        }
        r_.PreScriptRun = true;
        Log("Pre-script run");
    } else if (pre.Present) {
        Log("Pre-script not run (it changes the database): the comparison does not include it");
    }

    if (!in_.BackupDir.empty() && !in_.DryRun) {
        Phase(TUpgradePhase::upBackup);
        std::string error;
        if (!MakePrivateFolder(in_.BackupDir, error)) {
            Log("Error: " + error);
            return Stop(TUpgradeStop::usBackup, error);
        }
        const std::string file = FolderJoin(in_.BackupDir, BackupFileName(in_.DatabasePath));
        int progress = 0;
        Gauge(15000, 0);
        const bool ok = BackupDatabase(
            in_.DatabasePath, database.UserName, database.Password, file,
            [&] {
                // The number of progress calls is not known beforehand, so the gauge counts them
                // and stays at 15000 once it gets there; success then sets it to full.
                if (++progress > 15000) progress = 15000;
                Gauge(15000, progress);
            },
            error);
        if (!ok) {
            Log("Error: " + error);
            return Stop(TUpgradeStop::usBackup, error);
        }
        Gauge(15000, 15000);
        r_.BackupFile = file;
        Log("Backup: " + file);
    }

    if (r_.PreScriptRun) {
        // The pre-script may have changed the schema: read it again.
        Phase(TUpgradePhase::upReadingDatabase);
        if (!run.ReadTarget()) return Stop(TUpgradeStop::usRead, run.FirstError);
    }

    Phase(TUpgradePhase::upComparing);
    // Emptied only now: a run that stops before comparing leaves the script lines of the run
    // before it in place.
    resultLines_->clear();
    const bool compared = run.Compare();
    r_.CompareSeconds = run.CompareSeconds;
    if (!compared || run.CompareErrors() > 0) {
        Log(texts::EndOfComparison);
        return Stop(TUpgradeStop::usCompare, run.FirstError);
    }
    // The comparer's data warnings say what may fail; the counts below say what will.
    run.PrintNotes(false);
    // Changes the comparer could not express do not stop the run, but with this set it ends as
    // uoIncomplete and no version is recorded.
    r_.CompareNotes = !run.Comparer.Unsupported().empty();
    for (int i = 0; i < run.List.Count(); ++i) r_.Changes += ChangesDatabase(*run.List.Statements(i));
    for (const std::string& w : run.Comparer.DataWarnings) {
        const std::string head = "Data check: ";
        const size_t through = w.find(" through a copy");
        // "Data check: T.C changes from A to B through a copy" yields "T.C changes from A to B":
        // the 12 characters of the head are cut off and the text ends before " through". A warning
        // without " changes from " ahead of that point is left out.
        if (w.rfind(head, 0) == 0 && through != std::string::npos && w.find(" changes from ") < through)
            r_.Copies.push_back(w.substr(head.size(), through - head.size()));
    }
    for (const std::string& c : r_.Copies) Output("copy: " + c);

    Phase(TUpgradePhase::upCheckingData);
    r_.Findings = CheckData(run, &r_.DataChecks);
    for (const auto& f : r_.Findings) {
        if (in_.Check) {
            Output("check: " + FindingText(f));
        } else {
            const std::string line = "warning: Data check: " + FindingText(f);
            Log(line);
            if (h_.OnReport) h_.OnReport(Masked(line), false);
        }
    }
    Log(r_.Findings.empty() ? fmt::format("check: no rows would fail or lose data ({} changes checked)", r_.DataChecks)
                            : fmt::format("check: {} changes checked, {} with rows that would fail or lose data",
                                          r_.DataChecks, r_.Findings.size()));
    // Written before the refusal and the dry run return, so both leave the script behind to be
    // read.
    if (!WriteScript(run)) return r_;
    if (in_.Check && !r_.Findings.empty()) {
        Output(fmt::format("Upgrade refused: {} objects have rows that would fail or lose data; nothing run",
                           r_.Findings.size()));
        return Stop(TUpgradeStop::usDataRefused);
    }

    if (in_.DryRun) {
        r_.Summary = fmt::format("Dry run: {} statements written, none run; {}; read {:.2f} s, compare {:.2f} s",
                                 r_.Changes, ChecksText(), run.ReadSeconds, run.CompareSeconds);
        Log(r_.Summary);
        // Closed before Clean() is asked, because closing may still set LogError and turn the
        // outcome into uoIncomplete.
        CloseLog();
        r_.Outcome = r_.Clean() ? TUpgradeOutcome::uoDone : TUpgradeOutcome::uoIncomplete;
        return r_;
    }

    // The run, on the connection that read the database, then the verifying comparison.
    Phase(TUpgradePhase::upExecuting);
    TExecutionHooks hooks;
    hooks.OnLog = [this](const std::string& line) { Log(line); };
    hooks.OnStatementError = [this](const std::string& caption, const std::string& error) {
        if (h_.OnStatementError) h_.OnStatementError(Masked(caption), Masked(error));
    };
    hooks.OnStatement = h_.OnStatement;
    hooks.OnProgress = [this](int value, int maxValue) { Gauge(maxValue, value); };
    hooks.OnVerifying = [this] { Phase(TUpgradePhase::upVerifying); };
    // compareInput goes along so that the verification can compare again with the same settings.
    r_.Execution = ExecuteAndVerify(run, compareInput, hooks);
    r_.Executed = true;
    for (const std::string& d : r_.Execution.StillDiffers) Log("warning: still differs after the upgrade: " + d);
    if (!r_.Execution.Verified && r_.Execution.StillDiffers.empty())
        Log("warning: the database could not be read again to verify the upgrade");
    Summary(run);

    if (!r_.Clean()) {
        CloseLog();
        r_.Outcome = TUpgradeOutcome::uoIncomplete;
        return r_;
    }
    if (in_.RecordVersion) {
        // The version record, only after an error-free, verified run.
        Phase(TUpgradePhase::upRecording);
        // Delete, version statement and commit go out as one script; the middle one is built from
        // the lines of the schema script read at the start.
        const std::string error = RunSqlScript(database, std::string("delete from sis_versao;") + "\r" +
                                                             VersionStatement(scriptLines) + "\r" + "commit work;");
        if (!error.empty()) {
            Log("Error: " + error);
            CloseLog();
            r_.Outcome = TUpgradeOutcome::uoIncomplete;
            return r_;
        }
        // Reads the record back over a connection of its own. If that fails, the run still counts
        // as done: the error is logged and InstalledVersion stays empty.
        dbc::TDBCConnectionFB conn;
        conn.Name = "VersionConnection";
        conn.Database = database;
        conn.OnErrorMessage = [this](dbc::TObject*, const std::string& text) { Log(text); };
        try {
            conn.SetConnected(true);
            auto q = conn.CreateQuery(nullptr);
            q->GetSQL().SetText("SELECT CD_VERSAO FROM SIS_VERSAO");
            q->Open();
            if (!q->GetEof()) r_.InstalledVersion = dbc::Trim(q->GetFields()->Field(0).AsString());
            // The query must be gone before the connection it belongs to is closed.
            q.reset();
            conn.SetConnected(false);
        } catch (const std::exception& e) {
            Log(e.what());
        }
    }
    CloseLog();
    r_.Outcome = r_.LogError.empty() ? TUpgradeOutcome::uoDone : TUpgradeOutcome::uoIncomplete;
    return r_;
}

// The last phase is closed before the report is built, so that the page has the time of every
// phase. These steps follow a stop as well as a finished run.
TUpgradeSequenceResult TSequence::Go() {
    Steps();
    Phase(std::nullopt);
    r_.Statements = StatementRecords(run_.List);
    r_.DataWarnings = run_.Comparer.DataWarnings;
    r_.NotSupported = run_.Comparer.Unsupported();
    if (!in_.ReportFile.empty() && outputsOpened_) {
        std::ofstream out(in_.ReportFile, std::ios::binary | std::ios::trunc);
        const std::string page = UpgradeReportHtml(in_, r_);
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        // Closing flushes the buffer, so the test after it also catches a disk that filled up on
        // the last bytes.
        out.close();
        if (!out)
            r_.ReportError = "cannot write " + in_.ReportFile;
        else
            r_.ReportFile = in_.ReportFile;
    }
    return r_;
}

}  // namespace

// Joins the texts with "; " and no separator at either end; an empty list gives an empty string.
std::string AttachmentsText(const std::vector<TAttachmentInfo>& Attachments) {
    std::string t;
    for (const TAttachmentInfo& a : Attachments) t += (t.empty() ? "" : "; ") + a.Text();
    return t;
}

TUpgradeSequenceResult RunUpgradeSequence(const TUpgradeSequenceInput& Input, const TUpgradeSequenceHooks& Hooks) {
    return TSequence(Input, Hooks).Go();
}

}  // namespace vantiro
