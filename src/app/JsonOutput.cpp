/*
 * Builds JSON text in memory and turns statement lists and data findings into it. Each value
 * passes through Value() first, which works out from first_ and afterKey_ whether a comma is due,
 * so callers supply only structure and content. first_ is a stack with one flag per open object or
 * array, so Begin and End calls have to pair up. StatementRecords copies a statement list into
 * plain records, and WriteStatements writes such records as an array under a key of an object the
 * caller has already opened.
 */
#include "app/JsonOutput.h"

#include <fmt/format.h>

#include "engine/model/dbcTextFile.h"

namespace vantiro {

// Runs before each key and value. A value that follows a key takes no comma, and at the top level
// first_ is empty, so nothing is separated there. For {"a":1,"b":2}, key a finds its flag true and
// clears it, 1 only clears afterKey_, and key b finds the flag false and writes the comma.
void TJsonWriter::Value() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

TJsonWriter& TJsonWriter::BeginObject() {
    Value();
    out_ += '{';
    // Pushed after Value(), so that the comma before the brace goes by the enclosing level's flag
    // and not by the new one.
    first_.push_back(true);
    return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
    out_ += '}';
    // Needs a matching BeginObject, as pop_back on an empty vector is undefined. The enclosing
    // level's flag was cleared when this object began, so a following sibling gets its comma.
    first_.pop_back();
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray() {
    Value();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
    out_ += ']';
    first_.pop_back();
    return *this;
}

TJsonWriter& TJsonWriter::Key(std::string_view name) {
    String(name);
    out_ += ':';
    // Set only after String(), which calls Value() itself and would otherwise use the flag up on
    // the key instead of on the value.
    afterKey_ = true;
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view win1252) {
    Value();
    out_ += '"';
    for (const char c : dbc::Win1252ToUtf8(win1252)) {
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out_ += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                else
                    out_ += c;
        }
    }
    out_ += '"';
    return *this;
}

TJsonWriter& TJsonWriter::Number(int64_t value) {
    Value();
    out_ += std::to_string(value);
    return *this;
}

TJsonWriter& TJsonWriter::Seconds(double value) {
    Value();
    // fmt writes a point as decimal separator whatever the locale, as JSON requires: 1.5 gives
    // 1.500.
    out_ += fmt::format("{:.3f}", value);
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    Value();
    out_ += value ? "true" : "false";
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    Value();
    out_ += "null";
    return *this;
}

TJsonWriter& TJsonWriter::Strings(const std::vector<std::string>& values) {
    BeginArray();
    for (const auto& v : values) String(v);
    return EndArray();
}

const char* ObjectKindName(dbc::TStatementObjectKind kind) {
    using enum dbc::TStatementObjectKind;
    // There is no default label, so a compiler that checks enum switches can report an enumerator
    // without a case. A value outside the enumeration falls through to the empty string.
    switch (kind) {
        case okNone: return "";
        case okTable: return "table";
        case okProcedure: return "procedure";
        case okTrigger: return "trigger";
        case okFunction: return "function";
        case okException: return "exception";
        case okIndex: return "index";
        case okDomain: return "domain";
        case okView: return "view";
        case okGenerator: return "generator";
        case okColumn: return "column";
        case okParameter: return "parameter";
        case okDatabase: return "database";
        case okConstraint: return "constraint";
        case okPrimaryKey: return "primary key";
        case okForeignKey: return "foreign key";
        case okUnique: return "unique";
        case okCheck: return "check";
        case okDefaultConstraint: return "default constraint";
        case okRole: return "role";
        case okGrant: return "grant";
        case okRule: return "rule";
        case okDefault: return "default";
        case okPackage: return "package";
    }
    return "";
}

const char* ActionName(dbc::TStatementAction action) {
    using enum dbc::TStatementAction;
    switch (action) {
        case saNone: return "";
        case saCreate: return "create";
        case saAlter: return "alter";
        case saDrop: return "drop";
        case saEmptyBody: return "empty body";
        case saRestoreBody: return "restore body";
        case saCreateEmpty: return "create empty";
        case saEmptyBeforeDrop: return "empty before drop";
        case saScript: return "script";
        case saCommit: return "commit";
        case saComment: return "comment";
        case saDescription: return "description";
        case saInsert: return "insert";
        case saUpdate: return "update";
        case saDelete: return "delete";
    }
    return "";
}

std::vector<TStatementRecord> StatementRecords(const dbc::TCustomSQLExec& list) {
    std::vector<TStatementRecord> records;
    records.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const dbc::TStatement& st = *list.Statements(i);
        // The braces fill TStatementRecord by position, so this order must follow the order of its
        // fields; several neighbours are strings, and a swap among them would still compile.
        records.push_back({st.Text(), dbc::StatementTypeName(st.StatementType), ObjectKindName(st.ObjectKind),
                           ActionName(st.Action), st.ObjectName, st.ParentName, st.Group, st.Undo, st.ErrorText});
    }
    return records;
}

void WriteStatements(TJsonWriter& json, const std::vector<TStatementRecord>& statements) {
    json.Key("statements").BeginArray();
    for (const auto& s : statements) {
        json.BeginObject();
        json.Key("text").String(s.Text);
        json.Key("type").String(s.Type);
        json.Key("kind").String(s.Kind);
        json.Key("action").String(s.Action);
        json.Key("object").String(s.Object);
        json.Key("parent").String(s.Parent);
        json.Key("group").Number(s.Group);
        json.Key("undo").Bool(s.Undo);
        // The error key is left out when there is no error, while the other keys are written even
        // when their text is empty.
        if (!s.Error.empty()) json.Key("error").String(s.Error);
        json.EndObject();
    }
    json.EndArray();
}

void WriteDataChecks(TJsonWriter& json, const std::vector<TDataFinding>& findings) {
    json.Key("dataChecks").BeginArray();
    for (const TDataFinding& f : findings) {
        json.BeginObject();
        json.Key("object").String(f.Object);
        json.Key("what").String(f.What);
        json.Key("rows").Number(f.Rows);
        json.Key("query").String(f.Query);
        if (!f.Error.empty()) json.Key("error").String(f.Error);
        json.EndObject();
    }
    json.EndArray();
}

void SplitDataWarnings(const std::vector<std::string>& warnings, std::vector<std::string>& dataLoss,
                       std::vector<std::string>& mayFail) {
    // rfind with start position 0 can match only at the very beginning, so the words further
    // inside a warning do not count. The prefix stays in the text, order is kept, and both lists
    // are appended to without being cleared.
    for (const auto& w : warnings) (w.rfind("Data loss: ", 0) == 0 ? dataLoss : mayFail).push_back(w);
}

}  // namespace vantiro
