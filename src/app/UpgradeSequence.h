// The one database upgrade sequence that the window's run, `install` and the
// command line's `upgrade` share: lock, read, pre-script, backup, compare, data
// check, write the script, execute, verify, record. The front ends only fill
// the input, show the phases and report the result.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/DataCheck.h"
#include "app/JsonOutput.h"
#include "app/UpgradeLock.h"
#include "app/UpgradeRun.h"

namespace vantiro {

enum class TUpgradePhase {
    upLocking,
    upReadingDatabase,
    upReadingScript,
    upPreScript,
    upBackup,
    upComparing,
    upCheckingData,
    upExecuting,
    upVerifying,
    upRecording,
};

// Why a sequence stopped before it changed the schema (or, for usScriptWrite,
// before it executed anything).
enum class TUpgradeStop {
    usNone,
    usBadOutput,           // the upgrade script would overwrite the schema script
    usScriptNotRead,       // the schema script cannot be read
    usPreScriptNotClosed,  // the "/*" block has no "*/" line
    usConnection,          // the database cannot be attached
    usLocked,              // another upgrade is working on the database: Holder
    usInUse,               // other attachments: Attachments
    usRead,                // reading the database or the script failed
    usOutput,              // the run folder, the log or the upgrade script cannot be created
    usPreScript,           // the pre-script failed
    usBackup,              // the backup failed
    usCompare,             // the comparison failed
    usScriptWrite,         // the upgrade script could not be written whole
    usDataRefused,         // --check found rows that would fail or lose data: Findings
};

struct TUpgradeSequenceInput {
    std::string ScriptFile;      // the schema script (the schema wanted)
    std::string DatabasePath;    // server name, colon, path; or a plain path (embedded)
    std::string User, Password;  // empty: VANTIRO_DB_USER / _PASSWORD, else the deployment settings
    bool NoConversion = false;

    // Outputs. RunDir, when set, is created (private to its owner) after the
    // read; UpgradeScriptFile and LogFile are then usually inside it.
    std::string RunDir;
    std::string UpgradeScriptFile;
    bool ScriptLineMarking = false;  // the window's result file: line marking, no header line
    std::string ScriptFirstLine;     // e.g. "SET BAIL ON;" for tools that know no guarded groups
    std::string LogFile;
    // The technician's HTML report, written at the end of every run that got
    // as far as its outputs (empty: none).
    std::string ReportFile;
    // Append to LogFile; otherwise it is written new, starting with the lines
    // LogLines held before the run (the window's log of every run so far).
    bool LogAppend = false;

    std::string BackupDir;  // empty: no backup; the .gbk lands here (private to its owner)
    // The rows that would fail or lose data are always counted before anything
    // runs (warnings name them); with Check, nothing runs when there are any.
    bool Check = false;
    bool DryRun = false;            // write the script, run nothing (no pre-script, no backup)
    bool RefuseWhileInUse = false;  // stop while other attachments are there
    bool RecordVersion = false;     // the window's version record after a clean run
};

struct TUpgradeSequenceResult {
    TUpgradeOutcome Outcome = TUpgradeOutcome::uoStopped;
    TUpgradeStop Stop = TUpgradeStop::usNone;
    std::string Detail;                        // the error behind a stop
    TAttachmentInfo Holder;                    // usLocked
    std::vector<TAttachmentInfo> Attachments;  // usInUse
    std::vector<TDataFinding> Findings;        // what the data check found
    int DataChecks = 0;                        // the counts it made
    std::vector<std::string> Copies;           // "T.C changes from A to B": type changes made through a copy
    std::string BackupFile;
    std::string InstalledVersion;  // CD_VERSAO after the version record
    bool PreScriptRun = false;
    bool Executed = false;
    bool CompareNotes = false;  // changes left out (or comparison errors): not a clean result
    int Changes = 0;            // statements of the script that change the database
    double ReadSeconds = 0, CompareSeconds = 0;
    TExecution Execution;
    std::string LogError;     // the log could not be written whole (the run went on)
    std::string ReportFile;   // the report written; empty when none was
    std::string ReportError;  // the report could not be written
    std::string Summary;      // the run's last line, as the log has it
    // The upgrade script's statements (with the errors of those that failed),
    // the comparer's data warnings and the changes it left out.
    std::vector<TStatementRecord> Statements;
    std::vector<std::string> DataWarnings, NotSupported;
    // How long each phase took, in the order they ran.
    std::vector<std::pair<TUpgradePhase, double>> PhaseSeconds;
    // Done without an error: executed clean and verified, or a dry run that left nothing out.
    bool Clean() const {
        return Stop == TUpgradeStop::usNone && LogError.empty() && !CompareNotes &&
               (Executed ? Execution.Clean() : true);
    }
};

struct TUpgradeSequenceHooks {
    std::function<void(TUpgradePhase)> OnPhase;
    // Errors and notes of reading and comparing ("file:line:column: text"
    // where positioned), besides the log.
    std::function<void(const std::string& line, bool positioned)> OnReport;
    // Lines for the operator's screen besides the log (data-check findings).
    std::function<void(const std::string& line)> OnOutput;
    std::function<void(int maxValue, int value)> OnGauge;
    std::function<void()> OnProcessMessages;
    // Writing the statement list raised: shown in a message box.
    std::function<void(const std::string& message)> OnScriptError;
    std::function<void(const std::string& caption, const std::string& error)> OnStatementError;
    std::function<void(int number, int total)> OnStatement;
    dbc::TDiagnosticSink* Diagnostics = nullptr;
    // The run log (memLog): this run's lines are appended; never cleared here.
    std::vector<std::string>* LogLines = nullptr;
    // The upgrade script's lines (memResultado), replaced by this run's.
    std::vector<std::string>* ResultLines = nullptr;
};

TUpgradeSequenceResult RunUpgradeSequence(const TUpgradeSequenceInput& Input, const TUpgradeSequenceHooks& Hooks);

// "attachment user SYSDBA, ...; attachment ..." of Attachments.
std::string AttachmentsText(const std::vector<TAttachmentInfo>& Attachments);

}  // namespace vantiro
