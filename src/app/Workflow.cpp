/*
 * Drives the update window: it checks for new versions, downloads them, and installs the database
 * package and program files, showing its progress through view_. Execute maps each command to its
 * handler, and the handlers work through shared state: LastCheck feeds the download and the
 * signature check, UpdateFiles lists what waits in the update folder, and the installation flag
 * marks an install in progress. FormCreate must come first, because it takes the instance lock and
 * sets the paths the others build on. After Halt, Execute and FormClose do nothing.
 */
#include "app/Workflow.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/AppVerInfo.h"
#include "app/SchemaComparison.h"
#include "app/Signature.h"
#include "app/Unzip.h"
#include "app/uFuncoes.h"
#include "app/SistemaIni.h"
#include "app/WorkflowTexts.h"

namespace vantiro {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* PathSeparator = "\\";
#else
constexpr const char* PathSeparator = "/";
#endif

// The enum value is the position in enabled_, so the array needs an entry for each button.
std::size_t ButtonIndex(TWorkflowButton Button) { return static_cast<std::size_t>(Button); }

// File names of the update folder match as on the product's platform: in any letter case.
std::string LowerName(std::string Name) {
    // tolower is undefined for negative values, which a plain char holds for bytes above 127;
    // hence the cast to unsigned char first.
    for (char& c : Name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Name;
}

TDownloadSettings DownloadSettingsOf(const TDeploymentSettings& Settings) { return Settings.Download(); }

}  // namespace

// localDb_ and downloader_ read settings_ and not the parameter, which has been moved from by
// then. Members are initialised in the order the class declares them, so settings_ must stay
// declared before these two.
TWorkflow::TWorkflow(TWorkflowView& View, std::string AppDirectory, TDeploymentSettings Settings)
    : AppDir(std::move(AppDirectory)),
      view_(View),
      settings_(std::move(Settings)),
      localDb_(settings_.DbaUser(), settings_.DbaPassword()),
      downloader_(DownloadSettingsOf(settings_)) {
    OwnFileVersion = TAppVerInfo().FileVersion();
}

// Only the check is offered at first; btnBaixar and btnAtualizar are enabled once there is
// something for them to work on. The backup is switched on again too.
void TWorkflow::InitialState() {
    SetMessage(texts::InitialMessage);
    view_.SetGauge(100, 0);
    SetButtonEnabled(TWorkflowButton::btnVerificar, true);
    SetButtonEnabled(TWorkflowButton::btnBaixar, false);
    SetButtonEnabled(TWorkflowButton::btnAtualizar, false);
    BackupDisabled = false;
    view_.SetBackupDisabledChecked(false);
    view_.SetStatusText("");
}

void TWorkflow::FormCreate() {
    std::string lockError;
    // The lock comes before any work on the update folder, so a second copy cannot delete the
    // partial download of the first.
    if (!instanceLock_.Acquire(AppDir, lockError)) {
        view_.ShowMessageBox(texts::AlreadyRunning);
        Halt();
        return;
    }
    DownloadBaseUrl = settings_.DownloadBaseUrl();

    // UpdateDir ends in a separator, and AppDir is expected to as well: file names are appended to
    // both directly.
    UpdateDir = AppDir + "update" + PathSeparator;
    std::error_code ec;
    fs::create_directories(fs::path(UpdateDir), ec);  // an existing folder or a failure is ignored
    RemovePartialDownloads(UpdateDir);                // left by a copy that ended during a download

    RefreshUpdateFiles();
    // Files downloaded by an earlier run can be installed without a new check.
    SetButtonEnabled(TWorkflowButton::btnAtualizar, !UpdateFiles.empty());

    DatabasePath = TSistemaIni(AppDir).ReadDatabasePath();
    if (DatabasePath.empty()) {
        view_.ShowMessageBox(texts::SistemaIniMissing);
        terminateRequested_ = true;
        view_.RequestTerminate();
        // The remaining steps still run: the connection attempt fails below.
    }

    try {
        localDb_.Connect(DatabasePath);
        InstalledVersion = localDb_.ReadInstalledVersion();
        std::optional<TRegistroRow> row = localDb_.ReadRegistro();
        // Without a customer row the credentials are asked for and stored as a new one. Cancelling
        // ends the program with the table untouched.
        if (!row) {
            TCustomerCredentials edited;
            if (!view_.EditCredentials(edited)) {
                localDb_.Disconnect();  // nothing was posted
                Halt();
                return;
            }
            row = TRegistroRow{1, edited.User, edited.Password};
            localDb_.AppendRegistro(*row);
            view_.Repaint();
        }
        CustomerUser = row->User;
        CustomerPassword = row->Password;
        view_.SetStatusText(DatabasePath + texts::StatusVersion + InstalledVersion);
        localDb_.Disconnect();
    } catch (...) {  // swallowed: the window opens with what was read so far
        localDb_.Disconnect();
        view_.SetStatusText(texts::StatusNoConnection + DatabasePath);
    }
}

void TWorkflow::FormClose() {
    // A second copy that did not get the instance lock ends here. Otherwise its closing would set
    // the flag to Idle while the first copy may be installing.
    if (halted_) return;
    downloader_.Abort();
    WriteInstallationFlag(TSistemaIni::Idle);
}

void TWorkflow::Execute(TWorkflowCommand Command) {
    if (halted_) return;
    switch (Command) {
        case TWorkflowCommand::btnVerificar: btnVerificarClick(); break;
        case TWorkflowCommand::btnBaixar: btnBaixarClick(); break;
        case TWorkflowCommand::btnAtualizar: btnAtualizarClick(); break;
        case TWorkflowCommand::mnuDesativarBackup: mnuDesativarBackupClick(); break;
        case TWorkflowCommand::mnuLiberarSistema: mnuLiberarSistemaClick(); break;
        case TWorkflowCommand::mnuAtualizarBanco: mnuAtualizarBancoClick(); break;
        case TWorkflowCommand::mnuSair: mnuSairClick(); break;
        case TWorkflowCommand::mnuNotas: mnuNotasClick(); break;
        case TWorkflowCommand::mnuSobre: mnuSobreClick(); break;
    }
}

TUpdateServer& TWorkflow::UpdateServer() {
    // Created on first use and then kept, so the check and the access log share one object.
    if (!updateServer_) updateServer_ = std::make_unique<vantiro::TUpdateServer>(settings_.UpdateServer());
    return *updateServer_;
}

// btnVerificar stays disabled after the check, except when the server is under maintenance, where
// trying again makes sense. A newer version enables btnBaixar.
void TWorkflow::btnVerificarClick() {
    SetButtonEnabled(TWorkflowButton::btnVerificar, false);
    TUpdateCheckSettings checkSettings;
    checkSettings.ProbeHost = settings_.ProbeHost();
    checkSettings.ProbePort = settings_.ProbePort();
    checkSettings.ProbeTimeout = std::chrono::milliseconds(settings_.ProbeTimeoutMs());
    checkSettings.OwnFileVersion = OwnFileVersion;

    TUpdateCheck check(UpdateServer(), checkSettings);
    check.OnMessage = [this](const std::string& Text) { SetMessage(Text); };
    check.OnAskCredentials = [this](std::string& User, std::string& Password) {
        // EditCustomerCredentials has already stored the new values in the members; they are
        // copied out so that the running check goes on with them.
        if (!EditCustomerCredentials()) return false;  // "Cancelar": the program has ended
        User = CustomerUser;
        Password = CustomerPassword;
        return true;
    };
    // Emptied first, so that an exception in Run does not leave the rows of an earlier check for
    // the download and the signature check.
    LastCheck = TUpdateCheckResult{};
    LastCheck = check.Run(AppDir, InstalledVersion, CustomerUser, CustomerPassword);

    switch (LastCheck.Outcome) {
        case TUpdateCheckOutcome::coMaintenance:
            SetButtonEnabled(TWorkflowButton::btnVerificar, true);
            view_.BringToFront();
            break;
        case TUpdateCheckOutcome::coNewer: SetButtonEnabled(TWorkflowButton::btnBaixar, true); break;
        case TUpdateCheckOutcome::coError: view_.ShowMessageBox(LastCheck.ErrorText); break;
        case TUpdateCheckOutcome::coCancelled:     // Halt() has run
        case TUpdateCheckOutcome::coNoConnection:  // the message line says it all
        case TUpdateCheckOutcome::coUpToDate: break;
    }
}

// Downloads the rows of LastCheck into the update folder. The list of waiting files is refreshed
// before the outcome is looked at, so it is right after an abort or an error too.
void TWorkflow::btnBaixarClick() {
    SetButtonEnabled(TWorkflowButton::btnBaixar, false);
    TDownloadStep step(downloader_);
    step.OnMessage = [this](const std::string& Text) { SetMessage(Text); };
    step.OnGauge = [this](int Percent) { view_.SetGauge(100, Percent); };
    step.OnLogAccess = [this](const std::string& Description) {
        LogAccess(UpdateServer(), CustomerUser, OwnFileVersion, Description);
    };
    step.AllowMissingHash = settings_.AllowMissingHash();
    LastDownload = step.Run(LastCheck.Rows, AppDir, UpdateDir, DownloadBaseUrl, InstalledVersion);
    RefreshUpdateFiles();
    if (LastDownload.Aborted) return;  // the window is closing
    if (!LastDownload.ErrorText.empty()) {
        view_.ShowMessageBox(LastDownload.ErrorText);
        return;
    }
    // The final message invites a new attempt after a failure.
    if (LastDownload.Failed() > 0) SetButtonEnabled(TWorkflowButton::btnBaixar, true);
    // Enabled even after a partial failure, since files that did arrive can be installed. With one
    // of three failed, both btnBaixar and btnAtualizar are on.
    SetButtonEnabled(TWorkflowButton::btnAtualizar, true);
}

// Installs what waits in the update folder in a fixed order: signatures, files in use, database in
// use, database package, program files, clean-up. The tests come before the installation flag is
// written, so a refusal leaves it alone. A return after that point leaves it at Installing until
// mnuLiberarSistemaClick, a later complete install or FormClose resets it.
void TWorkflow::btnAtualizarClick() {
    SetButtonEnabled(TWorkflowButton::btnAtualizar, false);
    SetButtonEnabled(TWorkflowButton::btnVerificar, false);
    SetButtonEnabled(TWorkflowButton::btnBaixar, false);
    LastInstall = TInstallOutcome::ioNotRun;
    RefreshUpdateFiles();
    if (!CheckUpdateFiles()) {
        // CheckUpdateFiles deletes refused files but leaves the list as it was, so the list is
        // read again.
        RefreshUpdateFiles();
        LastInstall = TInstallOutcome::ioRefused;
        return;
    }

    // Modules in use: every file waiting in the update folder, tested in the program folder.
    std::string inUse;
    // Collects all names instead of stopping at the first, so the message can show everything that
    // has to be closed, one name per line.
    for (const std::string& name : UpdateFiles)
        if (IsFileInUse(AppDir + name)) inUse += name + "\r";
    if (!inUse.empty()) {
        view_.ShowMessageBox(texts::ModulesInUse + inUse + "\r\r");
        SetButtonEnabled(TWorkflowButton::btnAtualizar, true);
        LastInstall = TInstallOutcome::ioInUse;
        return;
    }
    // Any archive waiting means a database package: the modules are never installed
    // over a database the package did not upgrade. The package is "database.zip".
    std::string packageName;
    bool package = false;
    for (const std::string& name : UpdateFiles) {
        const std::string lower = LowerName(name);
        if (!lower.ends_with(".zip")) continue;
        package = true;
        // The name is kept in its own letter case, because the path built from it must match on
        // file systems that distinguish case.
        if (lower == "database.zip") packageName = name;
    }
    // With only "tools.zip" waiting, package is true and this name points at a file that is not
    // there. The extraction then yields nothing and the install stops before any program file is
    // copied.
    if (package && packageName.empty()) packageName = "database.zip";  // missing: the unzip failure below
    // The database in use: the server's own count of the other attachments (a file
    // test says nothing about a database a server holds).
    {
        std::string error;
        dbc::TFBDatabase db;
        db.DatabaseName = DatabasePath;
        db.UserName = settings_.DbaUser();
        db.Password = settings_.DbaPassword();
        // A path that names a server is reached over TCP, a plain path locally.
        db.Protocol = NamesServer(DatabasePath) ? dbc::ptTCP : dbc::ptLocal;
        // Above zero means others are attached and always stops. Below zero means the count
        // failed, which stops only when a package is waiting; program files alone do not need the
        // database.
        const int others = CountOtherAttachments(db, error);
        if (others > 0) {
            view_.ShowMessageBox(texts::DatabaseInUse);
            SetButtonEnabled(TWorkflowButton::btnAtualizar, true);
            LastInstall = TInstallOutcome::ioInUse;
            return;
        }
        if (others < 0 && package) {
            LogLines.push_back(error);
            SetMessage(texts::ConnectionFailed);
            SetButtonEnabled(TWorkflowButton::btnAtualizar, true);
            LastInstall = TInstallOutcome::ioStopped;
            return;
        }
    }

    WriteInstallationFlag(TSistemaIni::Installing);
    // Set in advance, so each early return below reports a stopped install; only the last line
    // turns it into ioInstalled.
    LastInstall = TInstallOutcome::ioStopped;

    // The package step runs once, whatever the number of archives.
    if (package) {
        const TUnzipResult unzip = ExtractZip(UpdateDir + packageName, UpdateDir);
        if (unzip.Refused) {
            LogLines.push_back(unzip.Error);
            SetMessage(texts::ArchiveRefused + unzip.Error);
            return;
        }
        // An archive that gives no file is treated as a failure, since there would be no script to
        // upgrade with.
        if (unzip.Extracted == 0) {
            LogLines.push_back(unzip.Error);
            SetMessage(texts::UnzipFailed);
            return;
        }
        const TUpgradeRunResult upgrade = UpgradeDatabase(UpdateDir + "database.sql");
        if (upgrade.Outcome != TUpgradeOutcome::uoDone) return;  // the package stays for another try
        std::error_code ec;
        // Removed only after a complete upgrade, so that the next click does not run the same
        // package again. Errors in deleting are ignored.
        fs::remove(fs::path(UpdateDir + packageName), ec);
        fs::remove(fs::path(UpdateDir + "database.sql"), ec);
    }

    // Program files, each written beside its target under a temporary name and
    // moved over it only when complete.
    std::vector<std::string> files;
    // The list dates from before the unzip, so a program file that came out of the archive is not
    // in it. Each name picked here has passed CheckUpdateFiles.
    for (const std::string& name : UpdateFiles) {
        const std::string lower = LowerName(name);
        if (lower.size() > 4 && (lower.ends_with(".exe") || lower.ends_with(".chm"))) files.push_back(name);
    }
    view_.SetGauge(static_cast<int>(files.size()), 0);
    int count = 0;
    for (const std::string& name : files) {
        ++count;
        view_.SetGauge(static_cast<int>(files.size()), count);
        SetMessage(texts::Updating + name + "...");
        // "update.exe" is written as "update.exe_novo" and the existing file is left alone; each
        // other file replaces the one of the same name.
        const std::string target = AppDir + name + (LowerName(name) == "update.exe" ? "_novo" : "");
        const std::string temporary = target + ".tmp";
        try {
            CopyFileTo(UpdateDir + name, temporary);
            std::error_code ec;
            // The temporary file lies in the same folder as its target, so the rename needs no
            // copying. A copy that breaks off leaves the old program file as it was.
            fs::rename(fs::path(temporary), fs::path(target), ec);
            if (ec) throw std::system_error(ec, "Cannot replace file " + target);
            // A file without a version of its own keeps its signature beside it:
            // the version it was installed as.
            if (EmbeddedVersion(target, name).empty())
                CopyFileTo(UpdateDir + name + VersionedSignatureSuffix, target + VersionedSignatureSuffix);
        } catch (const std::exception& e) {
            // Files already done stay installed. If the third of five fails, the first two are in
            // place and gone from the update folder, and the other three still wait there for the
            // next try.
            std::error_code ec;
            fs::remove(fs::path(temporary), ec);
            view_.ShowMessageBox(texts::CopyFailed + name + "\r\r" + e.what());
            RefreshUpdateFiles();
            return;
        }
        std::error_code ec;
        // Deleted one by one as each is installed, so the update folder holds just what is left to
        // do.
        fs::remove(fs::path(UpdateDir + name), ec);
        fs::remove(fs::path(UpdateDir + name + VersionedSignatureSuffix), ec);
    }
    // The signatures of what was installed (the package's among them).
    {
        std::error_code ec;
        for (fs::directory_iterator it(fs::path(UpdateDir), ec), end; !ec && it != end; it.increment(ec)) {
            fs::path signed_ = it->path();
            if (signed_.extension() != VersionedSignatureSuffix) continue;
            std::error_code rmEc;
            // The extension is taken off signed_, a copy, to get the name of the signed file;
            // it->path() still names the signature. A signature whose file is still waiting is
            // kept.
            if (!fs::exists(signed_.replace_extension(), rmEc)) fs::remove(it->path(), rmEc);
        }
    }
    view_.SetGauge(100, 100);
    SetMessage(texts::InstallationDone);
    view_.ProcessMessages();
    // Reached only when the package and each file went through; the steps that return earlier do
    // not come here.
    WriteInstallationFlag(TSistemaIni::Idle);
    RefreshUpdateFiles();
    LastInstall = TInstallOutcome::ioInstalled;
}

// Checks the package and the program files against their signatures and deletes those that fail,
// signature included. It goes through the whole list, so each refused file gets its log line; one
// refusal is enough to return false and stop the install.
bool TWorkflow::CheckUpdateFiles() {
    bool allKept = true;
    for (const std::string& name : UpdateFiles) {
        const std::string lower = LowerName(name);
        const bool packageFile = lower == "database.zip";
        // Other files are neither checked nor deleted, and the install does not copy them either.
        if (!packageFile && !(lower.size() > 4 && (lower.ends_with(".exe") || lower.ends_with(".chm")))) continue;
        TSignedFileExpectation expect;
        expect.FileName = name;
        // A row counts only if its type fits: "D" for the package, anything else for a program
        // file. The last matching row wins. If no check has run since the start, there are no rows
        // and CatalogueVersion keeps its default.
        for (const TVersionRow& row : LastCheck.Rows)
            if (row.FileName == name && (row.FileType == "D") == packageFile) expect.CatalogueVersion = row.Version;
        // The package is measured against the version of the database, a program file against the
        // one in the program folder.
        expect.InstalledVersion =
            packageFile ? InstalledVersion : InstalledFileVersion(downloader_.TrustedKeys(), AppDir, name);

        const std::string path = UpdateDir + name;
        const std::string sigPath = path + VersionedSignatureSuffix;
        std::string signature, sha, error;
        bool hasSignature = false;
        if (std::FILE* f = std::fopen(sigPath.c_str(), "rb")) {
            // At most 4096 bytes are read, and the string is then cut to what was there. A missing
            // or unreadable signature goes on as a null pointer, not as an empty text.
            signature.resize(4096);
            signature.resize(std::fread(signature.data(), 1, signature.size(), f));
            hasSignature = !std::ferror(f);
            std::fclose(f);
        }
        TSignedFileCheck check;
        if (!FileSha512(path, sha, error))
            check.Detail = error;  // unreadable: refused as not verified
        else
            check = CheckSignedFile(downloader_.TrustedKeys(), path, sha, hasSignature ? &signature : nullptr, expect);
        if (check.Verdict == TSignedFileVerdict::sfOk) continue;

        allKept = false;
        std::error_code ec;
        fs::remove(fs::path(path), ec);
        fs::remove(fs::path(sigPath), ec);
        LogLines.push_back(name + ": " + check.Detail);
        SetMessage(SignedFileMessage(check, expect, true));
    }
    return allKept;
}

// Upgrades from a script the user picks, with "database.sql" in the program folder as the
// suggestion. Unlike btnAtualizarClick it neither checks signatures nor writes the installation
// flag.
void TWorkflow::mnuAtualizarBancoClick() {
    std::string file = AppDir + "database.sql";
    if (!view_.ChooseScriptFile(file)) return;
    UpgradeDatabase(file);
}

// Shared by the menu command and the package install. The callbacks lead back to this window, and
// LogLines and ResultLines are passed as pointers, so the run writes straight into the window's
// own lists.
TUpgradeRunResult TWorkflow::UpgradeDatabase(const std::string& ScriptFile) {
    // A fresh run folder: one of an earlier run in the same minute keeps its files.
    const std::string stem = AppDir + RunFolderName(Clock());
    std::string runDir = stem;
    std::error_code ec;
    // If the stem is taken, the names tried are stem_2, stem_3 and so on. An error in the test
    // counts as not existing and ends the loop.
    for (int n = 2; fs::exists(fs::path(runDir), ec); ++n) runDir = stem + "_" + std::to_string(n);
    runDir += PathSeparator;

    TUpgradeRun run;
    run.OnMessage = [this](const std::string& Text) { SetMessage(Text); };
    run.OnGauge = [this](int MaxValue, int Value) { view_.SetGauge(MaxValue, Value); };
    run.OnProcessMessages = [this] { view_.ProcessMessages(); };
    run.OnMessageBox = [this](const std::string& Text) { view_.ShowMessageBox(Text); };
    run.Diagnostics = &Diagnostics();
    run.LogLines = &LogLines;
    run.ResultLines = &ResultLines;
    TUpgradeRunInput input;
    input.ScriptFile = ScriptFile;
    input.DatabasePath = DatabasePath;
    input.User = settings_.DbaUser();
    input.Password = settings_.DbaPassword();
    input.RunDir = runDir;
    input.Backup = !BackupDisabled;
    LastUpgrade = run.Run(input);
    if (LastUpgrade.Outcome == TUpgradeOutcome::uoDone) {
        // Taken over only after a complete run. After a failed one the old version stays, and
        // later checks still compare with it.
        InstalledVersion = LastUpgrade.InstalledVersion;
        view_.SetStatusText(texts::StatusInstalledVersion + InstalledVersion);
    }
    return LastUpgrade;
}

void TWorkflow::mnuDesativarBackupClick() {
    BackupDisabled = !BackupDisabled;
    view_.SetBackupDisabledChecked(BackupDisabled);
}

// Resets the flag by hand, for instance after an install that stopped halfway and left it at
// Installing.
void TWorkflow::mnuLiberarSistemaClick() { WriteInstallationFlag(TSistemaIni::Idle); }

void TWorkflow::mnuSairClick() { view_.CloseWindow(); }

void TWorkflow::mnuNotasClick() { view_.ShowNotes(); }

void TWorkflow::mnuSobreClick() { view_.ShowAbout(); }

bool TWorkflow::EditCustomerCredentials() {
    // Outside the try block: if connecting fails, the exception goes straight to the caller. Later
    // errors disconnect first and are then passed on, unlike in FormCreate, which swallows them.
    localDb_.Connect(DatabasePath);
    try {
        std::optional<TRegistroRow> row = localDb_.ReadRegistro();
        const bool append = !row;
        if (append) row = TRegistroRow{1, "", ""};
        TCustomerCredentials edited{row->User, row->Password};
        if (!view_.EditCredentials(edited)) {
            localDb_.Disconnect();
            Halt();
            return false;
        }
        view_.Repaint();
        row->User = edited.User;
        row->Password = edited.Password;
        // Cancelling returns before this point, so the row is written only with confirmed values.
        // A missing row is added, an existing one updated.
        if (append)
            localDb_.AppendRegistro(*row);
        else
            localDb_.PostRegistro(*row);
        // Set after the row is stored, so the members do not run ahead of the database when the
        // write throws.
        CustomerUser = row->User;
        CustomerPassword = row->Password;
    } catch (...) {
        localDb_.Disconnect();
        throw;
    }
    localDb_.Disconnect();
    return true;
}

void TWorkflow::WriteInstallationFlag(const std::string& Value) { TSistemaIni(AppDir).WriteSituacao(Value); }

// Lists the plain files that wait for installation. A folder that cannot be opened gives an empty
// list, not an error.
void TWorkflow::RefreshUpdateFiles() {
    UpdateFiles.clear();
    std::error_code ec;
    fs::directory_iterator it(fs::path(UpdateDir), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // An error code of its own: an entry whose type cannot be read is skipped, while an error
        // in ec would end the loop.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden files, as the file list skips them
        if (IsPartialDownloadName(name)) continue;
        if (IsSignatureFileName(name)) continue;  // checked with its file, never installed itself
        UpdateFiles.push_back(std::move(name));
    }
    // Directory order is unspecified; sorting makes messages and installation follow the same
    // order each time.
    std::sort(UpdateFiles.begin(), UpdateFiles.end());
}

void TWorkflow::SetMessage(const std::string& Text) {
    message_ = Text;
    view_.SetMessage(Text);
}

void TWorkflow::SetButtonEnabled(TWorkflowButton Button, bool Enabled) {
    // The state is kept here as well as in the view, so ButtonEnabled can answer without asking
    // the window.
    enabled_[ButtonIndex(Button)] = Enabled;
    view_.SetButtonEnabled(Button, Enabled);
}

bool TWorkflow::ButtonEnabled(TWorkflowButton Button) const { return enabled_[ButtonIndex(Button)]; }

void TWorkflow::Halt() {
    // Set before the view is told, so that a FormClose or Execute reached through TerminateNow
    // already returns at once.
    halted_ = true;
    view_.TerminateNow();
}

std::string SplashVersionLine(const std::string& FileVersion) { return texts::SplashVersionPrefix + FileVersion; }

}  // namespace vantiro
