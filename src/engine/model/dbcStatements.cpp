/*
 * Base behaviour of a statement list. Scripts come from a file, a stream or a handler and reach
 * LoadFromStrings as lines, while AddStatement builds an entry, lets a handler reject it and
 * otherwise takes ownership. The event methods call their handler when one is set, and progress
 * and errors also go to Diagnostics. Parsing and running are left to derived classes: here
 * LoadFromStrings does nothing and Execute just resets the error count.
 */
#include "engine/model/dbcStatements.h"

#include <fstream>
#include <istream>

namespace dbc {

const char* ActionCaptionSuffix(TStatementAction action) {
    switch (action) {
        case saCreate: return ": create";
        case saAlter: return ": alter";
        case saDrop: return ": drop";
        case saEmptyBody: return ": empty body";
        case saRestoreBody: return ": restore body";
        case saCreateEmpty: return ": create empty";
        case saEmptyBeforeDrop: return ": empty before drop";
        case saDescription: return ": description";
        case saInsert: return ": insert";
        case saUpdate: return ": update";
        case saDelete: return ": delete";
        default: return "";
    }
}

std::string TStatement::Caption() const {
    std::string c;
    // A column reads as "T (C): alter" whatever its Action. Another named object gets its action's
    // suffix, and a statement without a name falls back to its first line.
    if (ObjectKind == okColumn)
        c = ParentName + " (" + ObjectName + "): alter";
    else if (!ObjectName.empty())
        c = ObjectName + ActionCaptionSuffix(Action);
    if (c.empty() && !Lines.empty()) c = Lines.front();
    return c;
}

TCustomSQLExec::TCustomSQLExec() = default;

// Clearing here destroys the statements while the other members, such as messages_, still exist;
// member destruction alone would take messages_ first.
TCustomSQLExec::~TCustomSQLExec() { statements_.clear(); }

void TCustomSQLExec::DoLogNextLine(const std::string& text) {
    if (OnLogNextLine) OnLogNextLine(this, text);
}

void TCustomSQLExec::DoProgressUpdate(int value, int maxValue) {
    if (OnProgressUpdate) OnProgressUpdate(this, value, maxValue);
    if (!KeepGoing(Diagnostics, this, value, maxValue)) cancelled_ = true;
}

void TCustomSQLExec::DoErrorMessage(const std::string& text) {
    if (OnErrorMessage) OnErrorMessage(this, text);
    Report(Diagnostics, {text, mlError, this, nullptr, "", 0, 0, !OnErrorMessage});
    ++ErrorCount;
}

void TCustomSQLExec::DoBeforeStatementExecute(int index) {
    if (OnBeforeStatementExecute) OnBeforeStatementExecute(this, index);
}

void TCustomSQLExec::DoAfterStatementExecute(int index) {
    if (OnAfterStatementExecute) OnAfterStatementExecute(this, index);
}

TStatement* TCustomSQLExec::CreateStatement() {
    TStatement* st = nullptr;
    if (OnStatementCreate) OnStatementCreate(this, st);
    // Without a handler, or when the handler leaves st nil, a plain TStatement is made.
    if (!st) st = new TStatement(this);
    return st;
}

void TCustomSQLExec::LoadFromFile(const std::string& fileName) {
    if (OnLoadScript) {
        ScriptFileName = fileName;
        TStringList lines;
        bool loaded = false;
        OnLoadScript(this, fileName, lines, loaded);
        LoadFromStrings(lines);
        return;
    }
    // Cleared first, so that a file that cannot be opened leaves no name from an earlier load.
    ScriptFileName.clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        DoErrorMessage("File not found: " + fileName);
        return;
    }
    ScriptFileName = fileName;
    LoadFromStream(&in);
}

void TCustomSQLExec::LoadFromStream(std::istream* stream) {
    TStringList lines;
    if (stream) {
        std::string all((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
        lines = SplitLines(all);
    }
    LoadFromStrings(lines);
}

TStatement* TCustomSQLExec::AddStatement(const std::string& sql, TStatementType statementType,
                                         const std::string& objectName, TStatementObjectKind objectKind,
                                         TStatementAction action, const std::string& parentName,
                                         const std::string& terminator) {
    // The unique_ptr owns the statement until the list takes it, so a rejected one is destroyed on
    // return.
    std::unique_ptr<TStatement> st(CreateStatement());
    st->Lines = SplitLines(sql);
    st->StatementType = statementType;
    st->ObjectName = objectName;
    st->ParentName = parentName;
    st->ObjectKind = objectKind;
    st->Action = action;
    st->LineCount = static_cast<int32_t>(st->Lines.size());
    // An explicit terminator wins. Otherwise the database type decides, except for a comment,
    // which keeps whatever CreateStatement gave it.
    if (!terminator.empty())
        st->Terminator = terminator;
    else if (statementType != TStatementType::Comment)
        st->Terminator = StatementTerminator(databaseType_);
    if (OnStatementAdd) {
        bool accept = true;
        OnStatementAdd(st.get(), accept);
        if (!accept) return nullptr;
    }
    statements_.push_back(std::move(st));
    return statements_.back().get();
}

void TCustomSQLExec::Clear() {
    statements_.clear();
    // Group numbers start again at 1, which is unambiguous because no statement of an earlier
    // group is left in the list.
    lastGroup_ = 0;
}

void TCustomSQLExec::DeleteStatement(int index) {
    if (index < 0 || index >= Count()) return;
    // Later statements move down by one, so indexes kept by a caller shift, and pointers to the
    // erased statement dangle.
    statements_.erase(statements_.begin() + index);
}

bool TCustomSQLExec::Execute() {
    ErrorCount = 0;
    return true;
}

}  // namespace dbc
