#include "Workflow.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "AppVerInfo.h"
#include "SistemaIni.h"
#include "WorkflowTexts.h"

namespace vantiro {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* PathSeparator = "\\";
#else
constexpr const char* PathSeparator = "/";
#endif

std::size_t ButtonIndex(TWorkflowButton Button) { return static_cast<std::size_t>(Button); }

TDownloadSettings DownloadSettingsOf(const TDeploymentSettings& Settings) {
    return Settings.Download();
}

}  // namespace

TWorkflow::TWorkflow(TWorkflowView& View, std::string AppDirectory, TDeploymentSettings Settings)
    : AppDir(std::move(AppDirectory)),
      view_(View),
      settings_(std::move(Settings)),
      localDb_(settings_.DbaUser(), settings_.DbaPassword()),
      downloader_(DownloadSettingsOf(settings_)) {
    OwnFileVersion = TAppVerInfo().FileVersion();
}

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
    if (!instanceLock_.Acquire(AppDir, lockError)) {
        view_.ShowMessageBox(texts::AlreadyRunning);
        Halt();
        return;
    }
    DownloadBaseUrl = settings_.DownloadBaseUrl();

    UpdateDir = AppDir + "update" + PathSeparator;
    std::error_code ec;
    fs::create_directories(fs::path(UpdateDir), ec);  // an existing folder or a failure is ignored
    RemovePartialDownloads(UpdateDir);  // left by a copy that ended during a download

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
    if (!updateServer_) updateServer_ = std::make_unique<vantiro::TUpdateServer>(settings_.UpdateServer());
    return *updateServer_;
}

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
        if (!EditCustomerCredentials()) return false;  // "Cancelar": the program has ended
        User = CustomerUser;
        Password = CustomerPassword;
        return true;
    };
    LastCheck = TUpdateCheckResult{};
    LastCheck = check.Run(AppDir, InstalledVersion, CustomerUser, CustomerPassword);

    switch (LastCheck.Outcome) {
        case TUpdateCheckOutcome::coMaintenance:
            SetButtonEnabled(TWorkflowButton::btnVerificar, true);
            view_.BringToFront();
            break;
        case TUpdateCheckOutcome::coNewer:
            SetButtonEnabled(TWorkflowButton::btnBaixar, true);
            break;
        case TUpdateCheckOutcome::coError:
            view_.ShowMessageBox(LastCheck.ErrorText);
            break;
        case TUpdateCheckOutcome::coCancelled:     // Halt() has run
        case TUpdateCheckOutcome::coNoConnection:  // the message line says it all
        case TUpdateCheckOutcome::coUpToDate:
            break;
    }
}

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
    SetButtonEnabled(TWorkflowButton::btnAtualizar, true);
}
void TWorkflow::btnAtualizarClick() { NotYetAvailable(); }
void TWorkflow::mnuAtualizarBancoClick() { NotYetAvailable(); }

void TWorkflow::mnuDesativarBackupClick() {
    BackupDisabled = !BackupDisabled;
    view_.SetBackupDisabledChecked(BackupDisabled);
}

void TWorkflow::mnuLiberarSistemaClick() { WriteInstallationFlag(TSistemaIni::Idle); }

void TWorkflow::mnuSairClick() { view_.CloseWindow(); }

void TWorkflow::mnuNotasClick() { view_.ShowNotes(); }

void TWorkflow::mnuSobreClick() { view_.ShowAbout(); }

bool TWorkflow::EditCustomerCredentials() {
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
        if (append)
            localDb_.AppendRegistro(*row);
        else
            localDb_.PostRegistro(*row);
        CustomerUser = row->User;
        CustomerPassword = row->Password;
    } catch (...) {
        localDb_.Disconnect();
        throw;
    }
    localDb_.Disconnect();
    return true;
}

void TWorkflow::WriteInstallationFlag(const std::string& Value) {
    TSistemaIni(AppDir).WriteSituacao(Value);
}

void TWorkflow::RefreshUpdateFiles() {
    UpdateFiles.clear();
    std::error_code ec;
    fs::directory_iterator it(fs::path(UpdateDir), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden files, as the file list skips them
        if (IsPartialDownloadName(name)) continue;
        UpdateFiles.push_back(std::move(name));
    }
    std::sort(UpdateFiles.begin(), UpdateFiles.end());
}

void TWorkflow::SetMessage(const std::string& Text) {
    message_ = Text;
    view_.SetMessage(Text);
}

void TWorkflow::SetButtonEnabled(TWorkflowButton Button, bool Enabled) {
    enabled_[ButtonIndex(Button)] = Enabled;
    view_.SetButtonEnabled(Button, Enabled);
}

bool TWorkflow::ButtonEnabled(TWorkflowButton Button) const {
    return enabled_[ButtonIndex(Button)];
}

void TWorkflow::NotYetAvailable() { SetMessage(texts::NotYetAvailable); }

void TWorkflow::Halt() {
    halted_ = true;
    view_.TerminateNow();
}

std::string SplashVersionLine(const std::string& FileVersion) {
    return texts::SplashVersionPrefix + FileVersion;
}

}  // namespace vantiro
