// What the update workflow needs from the screen. The Qt main window implements it; the
// tests implement it with a recorder. Every text is Windows-1252 bytes; the view
// converts at its own boundary.
#pragma once

#include <string>

#include "engine/model/dbcDiagnostics.h"

namespace vantiro {

// The three numbered buttons of the main window.
enum class TWorkflowButton { btnVerificar, btnBaixar, btnAtualizar };

// The current row of SIS_REGISTRO as the credentials dialog edits it.
struct TCustomerCredentials {
    std::string User;      // TX_USUARIO
    std::string Password;  // TX_SENHA
};

class TWorkflowView {
public:
    virtual ~TWorkflowView() = default;

    // Replaces the text of the message line and repaints it at once.
    virtual void SetMessage(const std::string& Text) = 0;
    // The one simple panel of the status bar.
    virtual void SetStatusText(const std::string& Text) = 0;
    virtual void SetButtonEnabled(TWorkflowButton Button, bool Enabled) = 0;
    // The progress gauge.
    virtual void SetGauge(int MaxValue, int Progress) = 0;
    // Check mark of "Desativar o Backup do Banco de Dados".
    virtual void SetBackupDisabledChecked(bool Checked) = 0;

    // A modal message box; lines are separated by single CR characters.
    virtual void ShowMessageBox(const std::string& Text) = 0;
    // The credentials dialog, modal, editing Row in place. False when the operator
    // chose "Cancelar".
    virtual bool EditCredentials(TCustomerCredentials& Row) = 0;
    // The file dialog of "Atualizar Banco de Dados com SQL" (filter "sql (*.sql)|*.sql",
    // initial file name "database.sql"); FileName is the chosen file. False when the
    // operator cancelled.
    virtual bool ChooseScriptFile(std::string& FileName) = 0;
    // The about window, modal; it closes by itself after its timer.
    virtual void ShowAbout() = 0;
    // The notes window, modal.
    virtual void ShowNotes() = 0;

    // Repaints the whole main window now.
    virtual void Repaint() = 0;
    // Brings the main window to the front.
    virtual void BringToFront() = 0;
    // Lets the window process pending messages.
    virtual void ProcessMessages() = 0;

    // Closes the main window normally; the close handler runs.
    virtual void CloseWindow() = 0;
    // Asks the application to end once control returns to its message loop.
    virtual void RequestTerminate() = 0;
    // Ends the program at once: no close handler runs and nothing more is done.
    virtual void TerminateNow() = 0;
};

// The window's diagnostics sink for the engine: a message that no event of its
// component took is shown in a message box; progress lets the window repaint.
class TViewDiagnostics : public dbc::TDiagnosticSink {
public:
    explicit TViewDiagnostics(TWorkflowView& View) : view_(View) {}
    void Message(const dbc::TDiagnostic& diagnostic) override {
        if (diagnostic.Unhandled) view_.ShowMessageBox(diagnostic.Text);
    }
    bool Progress(dbc::TObject*, int, int) override {
        view_.ProcessMessages();
        return true;
    }

private:
    TWorkflowView& view_;
};

}  // namespace vantiro
