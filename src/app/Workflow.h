// The update workflow behind the main window, without any widget: start-up, the
// installation flag, the credentials prompt, and the handlers of the buttons and menu
// commands. It talks to the operator only through a TWorkflowView.
//
// Text is Windows-1252 bytes. Paths are the platform's: AppDir ends with the platform's
// separator, and UpdateDir is AppDir + "update" + that separator.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DeploymentSettings.h"
#include "app/Download.h"
#include "app/InstanceLock.h"
#include "app/UpdateServer.h"
#include "app/UpgradeRun.h"
#include "app/WorkflowLocalDatabase.h"
#include "app/WorkflowView.h"

namespace vantiro {

// The commands of the main window: its three buttons and its menu items.
enum class TWorkflowCommand {
    btnVerificar,
    btnBaixar,
    btnAtualizar,
    mnuDesativarBackup,
    mnuLiberarSistema,
    mnuAtualizarBanco,
    mnuSair,
    mnuNotas,
    mnuSobre,
};

// How the last "3 - Atualizar o Sistema" ended.
enum class TInstallOutcome {
    ioNotRun,     // not started
    ioInstalled,  // database upgraded (when a package was there) and every file copied
    ioInUse,      // a module or the database in use: nothing changed
    ioRefused,    // a file of the update folder failed its signature or version check:
                  // it was deleted, nothing else changed
    ioStopped,    // stopped: the database unreachable (before the flag), or after the
                  // installation flag was set (unzip, upgrade run, copy)
};

class TWorkflow {
public:
    // AppDir: the program folder, with its trailing separator. Settings: the
    // deployment's settings (local database account, download address, ...).
    TWorkflow(TWorkflowView& View, std::string AppDir, TDeploymentSettings Settings);
    TWorkflow(const TWorkflow&) = delete;
    TWorkflow& operator=(const TWorkflow&) = delete;

    // Puts the window into its initial state (message line, gauge, buttons, check
    // mark); call before FormCreate.
    void InitialState();
    // The main window's creation handler. It first takes the program folder's
    // instance lock: while another copy runs it shows a message box and ends the
    // program at once (Halted()). Then it removes the "*.part" files an interrupted
    // download left in UpdateDir.
    void FormCreate();
    // The main window's close handler: stops a running download (its temporary file
    // is removed) and writes the installation flag "N". Does nothing after
    // TerminateNow.
    void FormClose();

    void Execute(TWorkflowCommand Command);

    void btnVerificarClick();
    void btnBaixarClick();
    void btnAtualizarClick();
    // Toggles the check mark; checked means the database upgrade skips its backup.
    void mnuDesativarBackupClick();
    // Writes the installation flag "N" and nothing else.
    void mnuLiberarSistemaClick();
    void mnuAtualizarBancoClick();
    // Closes the main window (its close handler runs).
    void mnuSairClick();
    void mnuNotasClick();
    void mnuSobreClick();

    // The credentials re-prompt after a rejected login: connects to the local
    // database, shows the credentials dialog on the current SIS_REGISTRO row, posts
    // the row, takes CustomerUser and CustomerPassword from it and disconnects. False
    // when the operator chose "Cancelar" (the program has then been ended). Database
    // errors raise ELocalDatabaseError.
    bool EditCustomerCredentials();

    // The database upgrade run of ScriptFile: run folder AppDir + "update_yyyymmdd_hhnn",
    // backup unless BackupDisabled, result and log files, the executor's run and,
    // after an error-free verified run, the version record and the status bar.
    TUpgradeRunResult UpgradeDatabase(const std::string& ScriptFile);

    // Writes Value ("S" or "N") as the installation flag into AppDir + "sistema.ini".
    // Raises EIniFileException when the file cannot be written.
    void WriteInstallationFlag(const std::string& Value);
    // Reads the file names in UpdateDir (all files, mask "*.*") into UpdateFiles;
    // temporary files of unfinished downloads ("*.part") and the signatures beside
    // the files ("*.sig2") are not update files.
    void RefreshUpdateFiles();

    // Sets the message line (repainted at once by the view).
    void SetMessage(const std::string& Text);
    void SetButtonEnabled(TWorkflowButton Button, bool Enabled);
    bool ButtonEnabled(TWorkflowButton Button) const;

    TWorkflowView& View() { return view_; }
    // The sink the workflow hands to the engine components it runs: the view's
    // (boxes, repainting) unless another was set (nullptr: the view's again).
    dbc::TDiagnosticSink& Diagnostics() { return diagnostics_ ? *diagnostics_ : viewDiagnostics_; }
    void SetDiagnostics(dbc::TDiagnosticSink* Sink) { diagnostics_ = Sink; }
    const TDeploymentSettings& Settings() const { return settings_; }
    TWorkflowLocalDatabase& LocalDatabase() { return localDb_; }
    // The update server, opened on first use and kept for the life of the window.
    TUpdateServer& UpdateServer();
    THttpDownloader& Downloader() { return downloader_; }
    // The message line's current text.
    const std::string& Message() const { return message_; }
    // True once the program was ended at once (credentials dialog cancelled).
    bool Halted() const { return halted_; }
    // True once start-up asked the application to terminate.
    bool TerminateRequested() const { return terminateRequested_; }

    // Run-time state shared by every step of the workflow.
    std::string AppDir;
    std::string UpdateDir;
    std::string DownloadBaseUrl;
    std::string DatabasePath;
    std::string InstalledVersion;
    std::string CustomerUser;
    std::string CustomerPassword;
    bool BackupDisabled = false;
    // This program's FileVersion, written to the access log as "Update " + it.
    std::string OwnFileVersion;
    // The outcome of the last update check; its rows are what "2 - Baixar Arquivos"
    // walks.
    TUpdateCheckResult LastCheck;
    // The outcome of the last download.
    TDownloadStepResult LastDownload;
    // The local time that names the run folder.
    std::function<std::time_t()> Clock = [] { return std::time(nullptr); };
    // The outcome of the last installation and of the last upgrade run.
    TInstallOutcome LastInstall = TInstallOutcome::ioNotRun;
    TUpgradeRunResult LastUpgrade;
    // File names in UpdateDir, sorted (the update-folder file list).
    std::vector<std::string> UpdateFiles;
    // The run log (memLog) and the comparison result (memResultado).
    std::vector<std::string> LogLines;
    std::vector<std::string> ResultLines;

private:
    void Halt();
    // The checks of the download again, on the files the installation would
    // install (modules, help files, the database package): each must carry its
    // NAME.sig2, signed by a trusted key as a version newer than the installed
    // one, equal to its own version and, when this session's check listed it,
    // to the catalogue's. A refused file and its signature are deleted and the
    // message line says why. False when any was refused.
    bool CheckUpdateFiles();

    TWorkflowView& view_;
    TViewDiagnostics viewDiagnostics_{view_};
    dbc::TDiagnosticSink* diagnostics_ = nullptr;
    TDeploymentSettings settings_;
    TWorkflowLocalDatabase localDb_;
    std::unique_ptr<vantiro::TUpdateServer> updateServer_;
    TInstanceLock instanceLock_;
    THttpDownloader downloader_;
    std::string message_;
    std::array<bool, 3> enabled_{};
    bool halted_ = false;
    bool terminateRequested_ = false;
};

// "Versão " + the version of the about window's own TAppVerInfo.
std::string SplashVersionLine(const std::string& FileVersion);

}  // namespace vantiro
