// The machine-readable output of diff, upgrade and extract: one JSON document
// (UTF-8) built by a small writer; texts arrive in Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/DataCheck.h"
#include "engine/model/dbcStatements.h"

namespace vantiro {

// Writes JSON with the commas and nesting kept for the caller.
class TJsonWriter {
public:
    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    TJsonWriter& Key(std::string_view name);
    TJsonWriter& String(std::string_view win1252);
    TJsonWriter& Number(int64_t value);
    TJsonWriter& Seconds(double value);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();
    TJsonWriter& Strings(const std::vector<std::string>& values);
    const std::string& Text() const { return out_; }

private:
    void Value();
    std::string out_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

// One statement of an upgrade or creation script, as the JSON shows it.
struct TStatementRecord {
    std::string Text;
    std::string Type;    // StatementTypeName: "Statement", "Comment", "Commit", ...
    std::string Kind;    // "table", "column", ...; empty for none
    std::string Action;  // "create", "alter", "drop", ...; empty for none
    std::string Object, Parent;
    int32_t Group = 0;  // the guarded group; 0: none
    bool Undo = false;  // runs only when its group fails
    std::string Error;  // the server's message when it failed
};

std::vector<TStatementRecord> StatementRecords(const dbc::TCustomSQLExec& list);
const char* ObjectKindName(dbc::TStatementObjectKind kind);
const char* ActionName(dbc::TStatementAction action);

// "statements": [...] into an open object.
void WriteStatements(TJsonWriter& json, const std::vector<TStatementRecord>& statements);

// "dataChecks": [...] (the objects with rows at risk) into an open object.
void WriteDataChecks(TJsonWriter& json, const std::vector<TDataFinding>& findings);

// The comparer's data warnings split into data-loss marks ("Data loss: ...")
// and the rest (what a change may fail on, not counted).
void SplitDataWarnings(const std::vector<std::string>& warnings, std::vector<std::string>& dataLoss,
                       std::vector<std::string>& mayFail);

}  // namespace vantiro
