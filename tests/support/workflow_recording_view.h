// A stand-in for the operator's screen: records what the workflow shows (message lines,
// boxes, status text, enabled states, dialogs) and answers the credentials dialog from
// a script of replies.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Workflow.h"
#include "app/WorkflowView.h"

namespace workflow_test {

inline const char* ButtonName(vantiro::TWorkflowButton B) {
    switch (B) {
        case vantiro::TWorkflowButton::btnVerificar: return "btnVerificar";
        case vantiro::TWorkflowButton::btnBaixar: return "btnBaixar";
        case vantiro::TWorkflowButton::btnAtualizar: return "btnAtualizar";
    }
    return "?";
}

class TRecordingView : public vantiro::TWorkflowView {
public:
    // Every call in order, e.g. "message:...", "box:...", "enable:btnBaixar=0".
    std::vector<std::string> Events;
    std::vector<std::string> Messages;
    std::vector<std::string> Boxes;
    std::string Status;
    std::map<vantiro::TWorkflowButton, bool> Enabled;
    int GaugeMax = -1, GaugeProgress = -1;
    bool BackupChecked = false;
    int CredentialsShown = 0;
    // What the dialog showed each time, before editing.
    std::vector<vantiro::TCustomerCredentials> CredentialsSeen;
    // Replies of the credentials dialog: values typed and "OK", or nullopt for "Cancelar".
    std::deque<std::optional<vantiro::TCustomerCredentials>> CredentialReplies;
    int AboutShown = 0, NotesShown = 0, Repaints = 0, BroughtToFront = 0;
    // Every gauge position, in order.
    std::vector<int> GaugeSteps;
    int CloseRequests = 0, TerminateRequests = 0, TerminatedNow = 0;
    // When set, CloseWindow runs its close handler as the window would.
    vantiro::TWorkflow* Workflow = nullptr;

    void SetMessage(const std::string& Text) override {
        Messages.push_back(Text);
        Events.push_back("message:" + Text);
    }
    void SetStatusText(const std::string& Text) override {
        Status = Text;
        Events.push_back("status:" + Text);
    }
    void SetButtonEnabled(vantiro::TWorkflowButton Button, bool On) override {
        Enabled[Button] = On;
        Events.push_back(std::string("enable:") + ButtonName(Button) + (On ? "=1" : "=0"));
    }
    void SetGauge(int MaxValue, int Progress) override {
        GaugeMax = MaxValue;
        GaugeProgress = Progress;
        GaugeSteps.push_back(Progress);
        Events.push_back("gauge:" + std::to_string(Progress) + "/" + std::to_string(MaxValue));
    }
    void SetBackupDisabledChecked(bool Checked) override {
        BackupChecked = Checked;
        Events.push_back(std::string("backup-checked:") + (Checked ? "1" : "0"));
    }
    void ShowMessageBox(const std::string& Text) override {
        Boxes.push_back(Text);
        Events.push_back("box:" + Text);
    }
    bool EditCredentials(vantiro::TCustomerCredentials& Row) override {
        ++CredentialsShown;
        CredentialsSeen.push_back(Row);
        Events.push_back("credentials");
        if (CredentialReplies.empty()) {
            ADD_FAILURE() << "credentials dialog shown without a scripted reply";
            return false;
        }
        std::optional<vantiro::TCustomerCredentials> reply = CredentialReplies.front();
        CredentialReplies.pop_front();
        if (!reply) return false;
        Row = *reply;
        return true;
    }
    // Replies of the script file dialog: a file name, or nullopt for "Cancelar".
    std::deque<std::optional<std::string>> ScriptFileReplies;
    bool ChooseScriptFile(std::string& FileName) override {
        Events.push_back("choose-script:" + FileName);
        if (ScriptFileReplies.empty()) {
            ADD_FAILURE() << "script file dialog shown without a scripted reply";
            return false;
        }
        std::optional<std::string> reply = ScriptFileReplies.front();
        ScriptFileReplies.pop_front();
        if (!reply) return false;
        FileName = *reply;
        return true;
    }
    void ShowAbout() override {
        ++AboutShown;
        Events.push_back("about");
    }
    void ShowNotes() override {
        ++NotesShown;
        Events.push_back("notes");
    }
    void Repaint() override {
        ++Repaints;
        Events.push_back("repaint");
    }
    void BringToFront() override {
        ++BroughtToFront;
        Events.push_back("bring-to-front");
    }
    void ProcessMessages() override { Events.push_back("process-messages"); }
    void CloseWindow() override {
        ++CloseRequests;
        Events.push_back("close");
        if (Workflow) Workflow->FormClose();
    }
    void RequestTerminate() override {
        ++TerminateRequests;
        Events.push_back("terminate-request");
    }
    void TerminateNow() override {
        ++TerminatedNow;
        Events.push_back("terminate-now");
    }

    bool IsEnabled(vantiro::TWorkflowButton B) const {
        auto it = Enabled.find(B);
        return it != Enabled.end() && it->second;
    }
};

}  // namespace workflow_test
