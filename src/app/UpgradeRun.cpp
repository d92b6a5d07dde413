/*
 * Holds the working steps of a Firebird upgrade and the window's run that is built on the upgrade
 * sequence. The text helpers take the pre-script and version line out of a script and cut SQL into
 * statements; the database helpers run SQL, count attachments and stream a backup, each over a
 * connection or service object of its own. ExecuteAndVerify works on a prepared comparison
 * instead: it executes the list, closes the connection, then compares afresh. TUpgradeRun::Run
 * fills in the sequence's input and hooks, and turns its stop reason into messages for the window.
 */
#include "app/UpgradeRun.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>

#include "app/CheckedFile.h"
#include "app/UpgradeSequence.h"
#include "app/WorkflowTexts.h"
#include "engine/database/dbcConnectionFB.h"
#include "engine/database/dbcFBBackup.h"
#include "engine/model/dbcText.h"
#include "engine/model/dbcTextFile.h"

namespace vantiro {

namespace fs = std::filesystem;

namespace {

using dbc::Trim;

// Compares without regard to case and with each run of white space taken as one blank, so
// "commit\n  work" matches. A trailing blank would spoil the match; SplitSqlStatements has trimmed
// it by then. Other forms, such as COMMIT RETAIN, do not match and go to the server as ordinary
// statements.
bool IsCommit(const std::string& Statement) {
    std::string s = dbc::UpperCase(Statement);
    std::string words;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += c;
        }
    }
    return words == "COMMIT" || words == "COMMIT WORK";
}

// The steady clock keeps the measured time right when the system clock is set during a run.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Without a closing line, Text holds everything to the end of the script and Closed stays false,
// so Closed must be checked before Text is run.
TPreScript ExtractPreScript(const std::vector<std::string>& ScriptLines) {
    TPreScript p;
    if (ScriptLines.size() < 2 || ScriptLines[1] != "/*") return p;
    p.Present = true;
    std::string text;
    for (size_t i = 1; i < ScriptLines.size(); ++i) {
        if (ScriptLines[i] == "*/") {
            p.Closed = true;
            break;
        }
        const std::string& line = ScriptLines[i];
        text += (line.size() > 3 ? line.substr(3, 100) : std::string()) + "\r\n";
    }
    p.Text = text;
    return p;
}

// Searches from the end; a script with only blank lines, or none, gives an empty string.
std::string VersionStatement(const std::vector<std::string>& ScriptLines) {
    for (auto it = ScriptLines.rbegin(); it != ScriptLines.rend(); ++it)
        if (!Trim(*it).empty()) return Trim(*it);
    return {};
}

// One pass over the text, in which each branch leaves i on the last character it used, as the loop
// then steps past it. Comments are dropped and quoted parts are copied whole.
std::vector<std::string> SplitSqlStatements(const std::string& Text) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        std::string s = Trim(cur);
        if (!s.empty()) out.push_back(s);
        cur.clear();
    };
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            for (; j < Text.size(); ++j) {
                if (Text[j] == c) {
                    // A doubled quote is a quote inside the text, not its end: 'it''s; done' stays
                    // one piece and its semicolon does not split.
                    if (j + 1 < Text.size() && Text[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            // For an unclosed quote j has run to Text.size(), so min keeps the copied length
            // within the text and the rest becomes part of the last statement.
            cur.append(Text, i, std::min(j, Text.size() - 1) - i + 1);
            i = j;
        } else if (c == '-' && i + 1 < Text.size() && Text[i + 1] == '-') {
            while (i < Text.size() && Text[i] != '\n') ++i;
            // The comment leaves a line break, and a block comment a blank, so that the words on
            // either side do not grow together.
            cur += '\n';
        } else if (c == '/' && i + 1 < Text.size() && Text[i + 1] == '*') {
            size_t end = Text.find("*/", i + 2);
            // An unclosed block comment swallows the rest of the text.
            i = end == std::string::npos ? Text.size() : end + 1;
            cur += ' ';
        } else if (c == ';') {
            flush();
        } else {
            cur += c;
        }
    }
    // The last statement needs no semicolon.
    flush();
    return out;
}

std::string RunSqlScript(const dbc::TFBDatabase& Database, const std::string& Text) {
    dbc::TDBCConnectionFB conn;
    conn.Name = "ScriptConnection";
    conn.Database = Database;
    std::string error;
    // Keeps only the first message, which is returned when attaching fails without an exception.
    conn.OnErrorMessage = [&error](dbc::TObject*, const std::string& text) {
        if (error.empty()) error = text;
    };
    try {
        conn.SetConnected(true);
        if (!conn.GetConnected()) return error.empty() ? std::string("The database could not be attached.") : error;
        conn.StartTransaction();
        for (const std::string& statement : SplitSqlStatements(Text)) {
            // Handled through the connection rather than sent as SQL, so that the connection's own
            // transaction ends and the next statement finds a new one open.
            if (IsCommit(statement)) {
                conn.Commit();
                conn.StartTransaction();
                continue;
            }
            auto q = conn.CreateQuery(nullptr);
            q->SetParamCheck(false);
            q->GetSQL().SetText(statement);
            q->ExecSQL();
        }
        conn.Commit();
        conn.SetConnected(false);
        return {};
    } catch (const std::exception& e) {
        // Only the work since the last COMMIT of the script is undone; what was committed before
        // it stays. The inner try keeps a failing rollback or disconnect from replacing the error
        // that is returned.
        if (conn.GetConnected()) {
            try {
                if (conn.InTransaction()) conn.Rollback();
                conn.SetConnected(false);
            } catch (const std::exception&) {}
        }
        return e.what();
    }
}

// 0 means that nobody else is attached and -1 that it is not known, so a caller must test for a
// negative result before taking the database as free.
int CountOtherAttachments(const dbc::TFBDatabase& Database, std::string& Error) {
    dbc::TDBCConnectionFB conn;
    conn.Name = "InUseConnection";
    conn.Database = Database;
    Error.clear();
    conn.OnErrorMessage = [&Error](dbc::TObject*, const std::string& text) {
        if (Error.empty()) Error = text;
    };
    try {
        conn.SetConnected(true);
        if (!conn.GetConnected()) return -1;
        int count = 0;
        {
            // The braces end the query's life before the connection is closed.
            auto q = conn.CreateQuery(nullptr);
            q->GetSQL().SetText(
                "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                "AND MON$SYSTEM_FLAG = 0");
            q->Open();
            count = q->GetEof() ? 0 : q->GetFields()->Field(0).AsInteger();
        }
        conn.SetConnected(false);
        return count;
    } catch (const std::exception& e) {
        // A message already reported through the connection goes before the exception's text.
        if (Error.empty()) Error = e.what();
        return -1;
    }
}

// The name goes down to the minute: 2027-01-04 16:30:45 gives "update_20270104_1630", and so does
// any other second of that minute.
std::string RunFolderName(std::time_t When) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &When);
#else
    localtime_r(&When, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M", &tm);
    return std::string("update_") + buf;
}

// The order of the steps counts: the folder goes first, then the extension, then the dots and
// blanks which that may lay bare. "shop..fdb" becomes "shop.", then "shop", then "shop.gbk".
std::string BackupFileName(const std::string& DatabasePath) {
    std::string name = dbc::SplitDatabaseName(DatabasePath).Path;
    // The last part of the path, whichever system's separators it uses (a
    // drive's colon too): the backup stays in its folder.
    const size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 || std::string_view("<>\"|?*").find(c) != std::string_view::npos)
            c = '_';
    const size_t dot = name.find_last_of('.');
    // A dot in first place starts no extension: ".fdb" keeps its letters here, loses the dot below
    // and ends as "fdb.gbk".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    // Windows drops trailing dots and blanks; leading dots hide the file or
    // name a parent folder.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    name.erase(0, std::min(name.size(), name.find_first_not_of(". ")));
    if (name.empty()) name = "database";
    // Windows reserves device names in any case and even with an extension, so "con.fdb" must
    // become "_con.gbk". The length tests let longer names through: "COM1" gets the "_", "COM10"
    // does not.
    std::string device = name.substr(0, 4);
    for (char& c : device) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool numbered = device.size() == 4 && device[3] >= '1' && device[3] <= '9' &&
                          (device.compare(0, 3, "COM") == 0 || device.compare(0, 3, "LPT") == 0) && name.size() == 4;
    if (numbered || (name.size() == 3 && (device == "CON" || device == "PRN" || device == "AUX" || device == "NUL")))
        name = "_" + name;
    return name + ".gbk";
}

bool BackupDatabase(const std::string& DatabasePath, const std::string& User, const std::string& Password,
                    const std::string& BackupFile, const std::function<void()>& OnChunk, std::string& Error) {
    dbc::TFBBackupService svc;
    svc.Name = "BackupService";
    const dbc::TDatabaseLocation where = dbc::SplitDatabaseName(DatabasePath);
    svc.ServerName = where.Host;
    svc.DatabaseName = where.Path;
    svc.UserName = User;
    svc.Password = Password;
    // The data goes to a ".part" file, so a file under the final name is a complete backup, and an
    // earlier one stays untouched until the rename.
    const std::string part = BackupFile + ".part";
    TCheckedFile out;
    // Mode 0600 lets only the owner read the file, as it holds the whole database.
    if (!out.Open(part, TCheckedFile::fmTruncate, 0600)) {
        Error = out.Error();
        return false;
    }
    svc.OnData = [&](const char* data, size_t size) {
        if (!out.Write(data, size)) return false;
        if (OnChunk) OnChunk();
        return true;
    };
    bool ok = svc.Execute();
    // Closed before Failed is asked, so that an error while closing counts too, and before the
    // rename, which Windows may refuse for an open file.
    out.Close();
    // A local write error goes first: it can be what made the service fail, and it names the real
    // cause.
    if (out.Failed()) {
        ok = false;
        Error = out.Error();
    } else if (!ok) {
        Error = svc.ErrorText();
    }
    std::error_code ec;
    if (ok) {
        fs::rename(part, BackupFile, ec);
        if (ec) {
            Error = "Cannot rename " + part + ": " + ec.message();
            ok = false;
        }
    }
    // Also reached when the rename failed. The result of the removal is ignored, as Error already
    // holds the reason.
    if (!ok) fs::remove(part, ec);
    return ok;
}

TExecution ExecuteAndVerify(TSchemaComparison& Run, const TComparisonInput& Input, const TExecutionHooks& Hooks) {
    TExecution r;
    int changes = 0;
    for (int i = 0; i < Run.List.Count(); ++i) changes += ChangesDatabase(*Run.List.Statements(i));

    // A set, because one statement may report several errors and counts once. Two errors from one
    // statement and one with no current statement give Failed = 2.
    std::set<const dbc::TStatement*> failedStatements;
    int otherErrors = 0;
    Run.List.IBServerOptions.SQLServerVersion = Run.Version;
    Run.List.SetDBCConnection(&Run.Conn);
    auto connErrors = Run.Conn.OnErrorMessage;
    Run.Conn.OnErrorMessage = nullptr;  // reported through the executor
    Run.List.OnLogNextLine = [&](dbc::TObject*, const std::string& line) {
        if (Hooks.OnLog) Hooks.OnLog(line);
    };
    Run.List.OnErrorMessage = [&](dbc::TObject*, const std::string& error) {
        const dbc::TStatement* s = Run.List.CurrentStatement();
        if (s)
            failedStatements.insert(s);
        else
            ++otherErrors;
        if (Hooks.OnLog) Hooks.OnLog("Error: " + error);
        if (Hooks.OnStatementError) Hooks.OnStatementError(s ? dbc::SafeCaption(*s) : std::string(), error);
    };
    // Undo statements and those that leave the database as it is are not counted, so the number
    // passed on is not the index in the list.
    Run.List.OnBeforeStatementExecute = [&](dbc::TObject*, int index) {
        const dbc::TStatement* s = Run.List.Statements(index);
        if (ChangesDatabase(*s) && !s->Undo) {
            ++r.Attempted;
            if (Hooks.OnStatement) Hooks.OnStatement(r.Attempted, changes);
        }
    };
    if (Hooks.OnProgress)
        Run.List.OnProgressUpdate = [&](dbc::TObject*, int value, int maxValue) { Hooks.OnProgress(value, maxValue); };
    Run.List.Diagnostics = Run.Diagnostics;
    const auto start = std::chrono::steady_clock::now();
    Run.List.Execute();
    r.ExecSeconds = SecondsSince(start);
    r.Cancelled = Run.List.Cancelled();
    // The callbacks refer to local variables of this function while Run lives on, so they are
    // taken off before returning; the connection gets its saved handler back after it is closed.
    Run.List.Diagnostics = nullptr;
    Run.List.OnLogNextLine = nullptr;
    Run.List.OnErrorMessage = nullptr;
    Run.List.OnBeforeStatementExecute = nullptr;
    Run.List.OnProgressUpdate = nullptr;
    Run.List.SetDBCConnection(nullptr);
    if (Run.Conn.GetConnected()) Run.Conn.SetConnected(false);
    Run.Conn.OnErrorMessage = connErrors;
    r.Failed = static_cast<int>(failedStatements.size()) + otherErrors;
    r.Skipped = Run.List.SkippedCount;
    // The run ended at a lost connection: the next run recovers, and a
    // comparison now would only list what it left undone.
    r.ConnectionLost = Run.List.ConnectionLost();
    if (r.ConnectionLost) return r;

    // Verify: read and compare once more; what still differs is a failure.
    if (Hooks.OnVerifying) Hooks.OnVerifying();
    // A new object, so that the check rests on what the database holds now and not on what Run
    // read before executing. It also runs after failed statements or a cancelled execution, to
    // list what is left.
    TSchemaComparison again;
    again.OnReport = Run.OnReport;
    again.Diagnostics = Run.Diagnostics;
    again.Prepare(Input);
    r.Verified = again.Verify(r.StillDiffers);
    r.VerifyReadSeconds = again.ReadSeconds;
    r.VerifyCompareSeconds = again.CompareSeconds;
    return r;
}

// Messages go through a wrapper, so OnMessage may be unset. Errors come back in the result and the
// message line.
TUpgradeRunResult TUpgradeRun::Run(const TUpgradeRunInput& Input) {
    auto message = [this](const std::string& Text) {
        if (OnMessage) OnMessage(Text);
    };
    TUpgradeSequenceInput in;
    in.ScriptFile = Input.ScriptFile;
    in.DatabasePath = Input.DatabasePath;
    in.User = Input.User;
    in.Password = Input.Password;
    in.RunDir = Input.RunDir;
    // The names are simply appended, so RunDir must end with a separator.
    in.UpgradeScriptFile = Input.RunDir + "resultado.txt";
    in.ScriptLineMarking = true;
    in.LogFile = Input.RunDir + "log.txt";
    in.ReportFile = Input.RunDir + "relatorio.html";
    // An empty folder stands for a run without a backup.
    in.BackupDir = Input.Backup ? Input.RunDir : std::string();
    in.RecordVersion = true;

    TUpgradeSequenceHooks hooks;
    hooks.OnPhase = [&](TUpgradePhase Phase) {
        switch (Phase) {
            case TUpgradePhase::upReadingScript: message(texts::ExtractingScript); break;
            case TUpgradePhase::upReadingDatabase: message(texts::ExtractingDatabase); break;
            case TUpgradePhase::upBackup: message(texts::BackingUp); break;
            case TUpgradePhase::upExecuting: message(texts::UpdatingDatabase); break;
            // The other phases leave the last message standing.
            default: break;
        }
    };
    hooks.OnGauge = OnGauge;
    hooks.OnProcessMessages = OnProcessMessages;
    hooks.OnScriptError = OnMessageBox;
    hooks.Diagnostics = Diagnostics;
    hooks.LogLines = LogLines;
    hooks.ResultLines = ResultLines;
    const TUpgradeSequenceResult r = RunUpgradeSequence(in, hooks);

    // Filled before the stop reason is looked at, so a stopped run also hands back what it got to,
    // such as the backup's name.
    TUpgradeRunResult result;
    result.Outcome = r.Outcome;
    result.BackupFile = r.BackupFile;
    result.InstalledVersion = r.InstalledVersion;
    result.Execution = r.Execution;
    // Each stop shows one message and returns; only usNone goes on to the closing messages. There
    // is no default, so a compiler can warn when a new stop reason has no case.
    switch (r.Stop) {
        case TUpgradeStop::usNone: break;
        case TUpgradeStop::usScriptNotRead: message(texts::ScriptNotRead + Input.ScriptFile); return result;
        case TUpgradeStop::usPreScriptNotClosed: message(texts::PreScriptNotClosed); return result;
        case TUpgradeStop::usConnection: message(texts::ConnectionFailed); return result;
        case TUpgradeStop::usLocked: message(texts::UpgradeLocked + r.Detail); return result;
        case TUpgradeStop::usInUse: message(texts::DatabaseInUse); return result;
        case TUpgradeStop::usRead: message(texts::ReadFailed + r.Detail); return result;
        case TUpgradeStop::usOutput:
        case TUpgradeStop::usScriptWrite: message(texts::FileNotWritten + r.Detail); return result;
        case TUpgradeStop::usPreScript: message(texts::PreScriptFailed + r.Detail); return result;
        case TUpgradeStop::usBackup: message(texts::BackupFailed); return result;
        case TUpgradeStop::usCompare: message(texts::CompareFailed + r.Detail); return result;
        case TUpgradeStop::usBadOutput:
        case TUpgradeStop::usDataRefused: message(texts::CompareFailed + r.Detail); return result;
    }
    // A second message may follow this one. A log that could not be written is named before an
    // incomplete upgrade, so a caller must read Outcome to know how the run ended.
    message(texts::DatabaseUpdated);
    if (!r.LogError.empty())
        message(texts::FileNotWritten + r.LogError);
    else if (r.Outcome != TUpgradeOutcome::uoDone)
        message(texts::UpgradeIncomplete + Input.RunDir);
    return result;
}

}  // namespace vantiro
