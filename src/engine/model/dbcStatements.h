// The ordered list of generated or parsed statements and its entries.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/dbcDiagnostics.h"
#include "engine/model/dbcMsgMngr.h"
#include "engine/model/dbcTypes.h"

namespace dbc {

class TCustomSQLExec;
class TDbObj;

// Statement object kinds (their own numbering, shown in logs).
enum class TStatementObjectKind : uint8_t {
    okNone = 0,
    okTable = 1,
    okProcedure = 2,
    okTrigger = 3,
    okFunction = 4,
    okException = 5,
    okIndex = 6,
    okDomain = 7,
    okView = 8,
    okGenerator = 9,
    okColumn = 10,
    okParameter = 11,
    okDatabase = 12,
    okConstraint = 13,
    okPrimaryKey = 14,
    okForeignKey = 15,
    okUnique = 16,
    okCheck = 17,
    okDefaultConstraint = 19,
    okRole = 20,
    okGrant = 21,
    okRule = 22,
    okDefault = 23,
    okPackage = 24,
};
using enum TStatementObjectKind;
constexpr int StatementKindCode(TStatementObjectKind k) { return static_cast<int>(k); }

enum class TStatementAction : uint8_t {
    saNone = 0,
    saCreate = 1,
    saAlter = 2,
    saDrop = 3,
    saEmptyBody = 4,
    saRestoreBody = 5,
    saCreateEmpty = 6,
    saEmptyBeforeDrop = 7,
    saScript = 8,  // SET, CONNECT or CREATE DATABASE from the script parser
    saCommit = 9,
    saComment = 10,
    saDescription = 11,
    saInsert = 12,
    saUpdate = 13,
    saDelete = 14,
};
using enum TStatementAction;
constexpr int StatementActionCode(TStatementAction a) { return static_cast<int>(a); }

// ": create" and so on; empty for actions without a suffix.
const char* ActionCaptionSuffix(TStatementAction action);

class TStatement {
public:
    explicit TStatement(TCustomSQLExec* owner = nullptr) : Owner(owner) {}
    virtual ~TStatement() = default;

    TCustomSQLExec* Owner;
    TStringList Lines;
    TStatementType StatementType = TStatementType::Statement;
    int32_t ScriptLine = 0;
    int32_t LineCount = 0;
    bool Executed = false;
    TStatementObjectKind ObjectKind = okNone;
    TStatementAction Action = saNone;
    std::string ObjectName;
    std::string ParentName;
    std::string Description;
    std::string ErrorText;
    std::string Terminator;
    // Guarded group: statements that share a non-zero Group stand or fall
    // together. When one of them fails, the rest of the group is skipped and
    // the group's Undo statements (same Group, Undo set) run instead; they are
    // skipped when the whole group succeeds.
    int32_t Group = 0;
    bool Undo = false;

    // The statement's text, lines joined with CR LF.
    std::string Text() const { return JoinLines(Lines); }
    // The name shown in log lines.
    std::string Caption() const;
};

using TStatementExecuteEvent = std::function<void(TObject* Sender, int index)>;
// A handler may allocate the statement itself (with new); the list owns it then.
using TStatementCreateEvent = std::function<void(TObject* Sender, TStatement*& Statement)>;
using TStatementAddEvent = std::function<void(TStatement* st, bool& Accept)>;

class TCustomSQLExec : public TComponent {
public:
    TCustomSQLExec();
    ~TCustomSQLExec() override;
    TCustomSQLExec(const TCustomSQLExec&) = delete;
    TCustomSQLExec& operator=(const TCustomSQLExec&) = delete;
    std::string ClassName() const override { return "TCustomSQLExec"; }

    std::string ScriptFileName;
    bool BreakOnError = false;
    int32_t ErrorCount = 0;

    TLogNextLineEvent OnLogNextLine;
    TProgressUpdateEvent OnProgressUpdate;
    TErrorMessageEvent OnErrorMessage;
    TDiagnosticSink* Diagnostics = nullptr;  // not owned
    TStatementExecuteEvent OnBeforeStatementExecute;
    TStatementExecuteEvent OnAfterStatementExecute;
    TStatementCreateEvent OnStatementCreate;
    TStatementAddEvent OnStatementAdd;
    TLoadScriptEvent OnLoadScript;

    TMsgManager& Messages() { return messages_; }
    TDatabaseType DatabaseType() const { return databaseType_; }
    // The progress callback asked the last Execute to stop.
    bool Cancelled() const { return cancelled_; }

    virtual void DoLogNextLine(const std::string& text);
    virtual void DoProgressUpdate(int value, int maxValue);
    virtual void DoErrorMessage(const std::string& text);
    virtual void DoBeforeStatementExecute(int index);
    virtual void DoAfterStatementExecute(int index);
    virtual TStatement* CreateStatement();
    virtual void OpenConnection() {}
    virtual void CloseConnection() {}
    virtual void ExecuteStatement(TStatement* statement) {}
    virtual void LoadFromFile(const std::string& fileName);
    virtual void LoadFromStream(std::istream* stream);
    virtual void LoadFromStrings(const TStringList& lines) {}
    // Returns nil when OnStatementAdd rejected the statement.
    virtual TStatement* AddStatement(const std::string& sql, TStatementType statementType,
                                     const std::string& objectName = "", TStatementObjectKind objectKind = okNone,
                                     TStatementAction action = saNone, const std::string& parentName = "",
                                     const std::string& terminator = "");
    virtual TStatement* AddComment(const std::string& text) { return nullptr; }
    virtual void AddConnect() {}
    virtual void ParseConnect(const std::string& text) {}
    virtual void Clear();
    virtual void DeleteStatement(int index);
    virtual void AddCommit() {}
    // One description statement for obj (action description, empty terminator).
    virtual TStatement* AddDescription(TDbObj* obj);
    virtual void WriteScript(TStringList& target, bool lineMarking) {}
    virtual bool Execute();

    // A fresh guarded-group number for TStatement::Group.
    int32_t NewGroup() { return ++lastGroup_; }

    int Count() const { return static_cast<int>(statements_.size()); }
    TStatement* Statements(int index) const { return statements_.at(static_cast<size_t>(index)).get(); }

protected:
    TDatabaseType databaseType_ = dbAbstract;
    bool cancelled_ = false;

private:
    std::vector<std::unique_ptr<TStatement>> statements_;
    TMsgManager messages_;
    int32_t lastGroup_ = 0;
};

}  // namespace dbc
