// One database upgrade run and its parts, shared by the main window and the
// command line: the script's pre-script block and version line, the backup
// streamed from the server's backup service, the in-use count of a database,
// the execution of the statement list followed by a verifying comparison, and
// the whole run of the window (run folder, resultado.txt, log.txt, the version
// record written only after an error-free, verified run).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/SchemaComparison.h"

namespace vantiro {

// The pre-script of a script's lines: when the second line is exactly "/*",
// the lines from it up to the next line that is exactly "*/", each without its
// first three characters and at most 100 characters kept.
struct TPreScript {
    bool Present = false;
    bool Closed = false;  // the "*/" line was found
    std::string Text;     // lines joined with CR LF
};
TPreScript ExtractPreScript(const std::vector<std::string>& ScriptLines);

// The version statement: the script's last line that is not blank.
std::string VersionStatement(const std::vector<std::string>& ScriptLines);

// The statements of a multi-statement SQL text, split at ";" outside quotes
// and comments, trimmed, empty ones left out.
std::vector<std::string> SplitSqlStatements(const std::string& Text);

// Runs the statements of Text in one transaction on a connection of its own
// to Database (as the engine connection attaches); "COMMIT" and "COMMIT WORK"
// commit and start a new one; the end commits. On the first failure the open
// transaction is rolled back and the server's text returned; empty on success.
std::string RunSqlScript(const dbc::TFBDatabase& Database, const std::string& Text);

// The attachments to Database other than the caller's own and the server's
// system ones; -1 when the database could not be read (Error says why).
int CountOtherAttachments(const dbc::TFBDatabase& Database, std::string& Error);

// "update_yyyymmdd_hhnn" of a local time.
std::string RunFolderName(std::time_t When);

// The backup's file name of a database: the last part of its path ("/", "\\"
// and ":" all separate) without its extension, with ".gbk"; characters that
// Windows refuses in a file name become "_", leading and trailing dots and
// blanks go, a Windows device name gets a "_" before it, and an empty name
// becomes "database". It never leaves the folder it is put in.
std::string BackupFileName(const std::string& DatabasePath);

// The backup of DatabasePath (server name, colon, path; or a plain path for the
// embedded engine) streamed from the backup service into the local file
// BackupFile, which is written under a temporary name and renamed when complete.
// OnChunk is called for every chunk received. False with Error on failure (no
// backup file left behind).
bool BackupDatabase(const std::string& DatabasePath, const std::string& User, const std::string& Password,
                    const std::string& BackupFile, const std::function<void()>& OnChunk, std::string& Error);

// The outcome of ExecuteAndVerify.
struct TExecution {
    int Attempted = 0;  // statements that change the database, run or skipped
    int Failed = 0;     // failed statements and other execution errors
    int Skipped = 0;
    bool Cancelled = false;                 // the progress callback stopped the execution (counted in Failed)
    bool ConnectionLost = false;            // the execution ended at a lost connection; not verified
    bool Verified = false;                  // a new comparison found nothing left to change
    std::vector<std::string> StillDiffers;  // what that comparison still found
    double ExecSeconds = 0, VerifyReadSeconds = 0, VerifyCompareSeconds = 0;
    bool Clean() const { return Failed == 0 && Skipped == 0 && Verified; }
};

struct TExecutionHooks {
    std::function<void(const std::string& line)> OnLog;  // executor log lines and "Error: " lines
    // A failed statement's caption (empty when none was current) and the error.
    std::function<void(const std::string& caption, const std::string& error)> OnStatementError;
    // Before each statement that changes the database: its number and the total.
    std::function<void(int number, int total)> OnStatement;
    std::function<void(int value, int maxValue)> OnProgress;
    std::function<void()> OnVerifying;
};

// Runs Run's statement list on its connection, disconnects, then reads and
// compares once more (from Input) to verify that nothing differs any more.
TExecution ExecuteAndVerify(TSchemaComparison& Run, const TComparisonInput& Input, const TExecutionHooks& Hooks);

// The window's database upgrade run.
struct TUpgradeRunInput {
    std::string ScriptFile;
    std::string DatabasePath;  // server name, colon, path; or a plain path (embedded)
    std::string User, Password;
    std::string RunDir;  // the run folder, created by the run; ends with a separator
    bool Backup = true;
};

enum class TUpgradeOutcome {
    uoDone,        // executed without errors, verified, version record written
    uoIncomplete,  // executed, but statements failed or the database still differs: old version kept
    uoStopped,     // stopped before the schema was touched (read, pre-script, backup, connection)
};

struct TUpgradeRunResult {
    TUpgradeOutcome Outcome = TUpgradeOutcome::uoStopped;
    std::string BackupFile;        // empty without a backup
    std::string InstalledVersion;  // CD_VERSAO read after the version record
    TExecution Execution;
};

class TUpgradeRun {
public:
    // The message line, the run log (memLog, appended, never cleared here), the
    // gauge and the window's message processing.
    std::function<void(const std::string&)> OnMessage;
    std::function<void(int maxValue, int value)> OnGauge;
    std::function<void()> OnProcessMessages;
    // Shows an error in a message box (writing the result file failed).
    std::function<void(const std::string&)> OnMessageBox;
    // Handed to the reading, comparing and executing (not owned; may be unset).
    dbc::TDiagnosticSink* Diagnostics = nullptr;
    std::vector<std::string>* LogLines = nullptr;
    std::vector<std::string>* ResultLines = nullptr;

    // The upgrade sequence in the window's flavour: the run folder (private to
    // its owner) holds the backup, resultado.txt and log.txt; the version
    // record follows a clean run.
    TUpgradeRunResult Run(const TUpgradeRunInput& Input);
};

}  // namespace vantiro
