// The main window "Update": a thin Qt layer over TWorkflow. It builds the widgets,
// forwards clicks to the workflow, and implements the workflow's view.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

#include "app/Workflow.h"
#include "engine/model/dbcPlatform.h"

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace vantiro::ui {

class TfrmAtualizacao : public QMainWindow, public TWorkflowView {
    Q_OBJECT
public:
    // AppDir: the program folder, with its trailing separator. Installs the engine's
    // message-box handler and message hook for the window's lifetime.
    TfrmAtualizacao(std::string AppDir, TDeploymentSettings Settings, QWidget* Parent = nullptr);
    ~TfrmAtualizacao() override;

    // The creation handler; run once before the window is shown.
    void FormCreate();

    TWorkflow& Workflow() { return workflow_; }
    // Set once the program must end: at once (credentials dialog cancelled) or when
    // control returns to the message loop (no sistema.ini).
    bool EndRequested() const { return workflow_.Halted() || workflow_.TerminateRequested(); }

    // What ending the program at once does; by default it hides the window and leaves
    // the message loop without running the close handler.
    std::function<void()> OnTerminateNow;
    // What asking the application to end does; by default the message loop ends once
    // control returns to it (the close handler does not run). The creation handler's
    // caller checks EndRequested instead, as no loop runs yet.
    std::function<void()> OnRequestTerminate;

    // Answers the script file dialog in place of the modal dialog (tests); unset:
    // the file dialog.
    std::function<bool(std::string& FileName)> OnChooseScriptFile;

    QLabel* txtMensagem() const { return txtMensagem_; }
    QProgressBar* Gauge() const { return gauge_; }
    QPushButton* btnVerificar() const { return btnVerificar_; }
    QPushButton* btnBaixar() const { return btnBaixar_; }
    QPushButton* btnAtualizar() const { return btnAtualizar_; }
    QStatusBar* stbStatus() const { return stbStatus_; }
    QLabel* StatusPanel() const { return lblStatus_; }
    QAction* mnuDesativarBackup() const { return mnuDesativarBackup_; }
    QAction* mnuLiberarSistema() const { return mnuLiberarSistema_; }
    QAction* mnuAtualizarBanco() const { return mnuAtualizarBanco_; }
    QAction* mnuSair() const { return mnuSair_; }
    QAction* mnuNotas() const { return mnuNotas_; }
    QAction* mnuSobre() const { return mnuSobre_; }
    QListWidget* FileListBox() const { return fileListBox_; }
    QPlainTextEdit* memResultado() const { return memResultado_; }
    QPlainTextEdit* memLog() const { return memLog_; }

    // TWorkflowView
    void SetMessage(const std::string& Text) override;
    void SetStatusText(const std::string& Text) override;
    void SetButtonEnabled(TWorkflowButton Button, bool Enabled) override;
    void SetGauge(int MaxValue, int Progress) override;
    void SetBackupDisabledChecked(bool Checked) override;
    void ShowMessageBox(const std::string& Text) override;
    bool EditCredentials(TCustomerCredentials& Row) override;
    bool ChooseScriptFile(std::string& FileName) override;
    void ShowAbout() override;
    void ShowNotes() override;
    void Repaint() override;
    void BringToFront() override;
    void ProcessMessages() override;
    void CloseWindow() override;
    void RequestTerminate() override;
    void TerminateNow() override;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void BuildWidgets();
    void BuildMenu();
    // Runs a command; an unexpected error is shown in a message box.
    void Run(TWorkflowCommand Command);
    void SyncFileList();
    // memLog and memResultado from the workflow's run log and result lines.
    void SyncRunTexts();
    QWidget* DialogParent();

    TWorkflow workflow_;
    dbc::TProcessMessagesHook oldProcessMessages_;
    bool centred_ = false;

    QLabel* txtMensagem_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QPushButton* btnVerificar_ = nullptr;
    QPushButton* btnBaixar_ = nullptr;
    QPushButton* btnAtualizar_ = nullptr;
    QStatusBar* stbStatus_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QAction* mnuDesativarBackup_ = nullptr;
    QAction* mnuLiberarSistema_ = nullptr;
    QAction* mnuAtualizarBanco_ = nullptr;
    QAction* mnuSair_ = nullptr;
    QAction* mnuNotas_ = nullptr;
    QAction* mnuSobre_ = nullptr;
    QListWidget* fileListBox_ = nullptr;
    QPlainTextEdit* memResultado_ = nullptr;
    QPlainTextEdit* memLog_ = nullptr;
};

}  // namespace vantiro::ui
