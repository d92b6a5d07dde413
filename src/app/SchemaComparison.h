// Reading both sides of an upgrade and comparing them: the shared first half of
// `diff`, `upgrade` and the window's database upgrade run. The live database is read first (its on-disk structure
// gives the comparison's server version), then the schema script; the comparer
// fills the statement list with the upgrade run's options.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DiagnosticLines.h"
#include "engine/database/dbcConnectionFB.h"
#include "engine/compare/dbcDBComparer.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/exec/dbcIBSQLExec.h"

namespace vantiro {

struct TComparisonInput {
    std::string Script;
    std::string Database;
    std::string User;      // empty: VANTIRO_DB_USER, else the deployment settings
    std::string Password;  // empty: VANTIRO_DB_PASSWORD, else the deployment settings
    std::optional<dbc::TIBSQLServerVersionType> ServerVersion;  // empty: from the database's ODS
    bool NoConversion = false;
};

class TSchemaComparison {
public:
    TSchemaComparison();
    ~TSchemaComparison();
    TSchemaComparison(const TSchemaComparison&) = delete;
    TSchemaComparison& operator=(const TSchemaComparison&) = delete;

    // Fills the connection from the input and the deployment settings.
    void Prepare(const TComparisonInput& input);
    // Reads the database, then the script; errors go to OnReport. False when
    // either read failed (nothing compared); FirstError then names the first.
    bool Read();
    // Reads the database again into an emptied target structure (after a
    // pre-script changed it). False when the read failed.
    bool ReadTarget();
    // Compares into List with the upgrade run's options (UpgradeOptions);
    // false when the comparer reported an error or wrote nothing.
    bool Compare();
    bool Compare(const dbc::TIBCompareOptions& options);
    // The check after an upgrade: reads both sides again and compares them with
    // VerificationOptions; every statement that would still change the
    // database, every change left out and every attribute that still differs
    // goes to Differences, each naming the object and what differs. True when
    // both were read and nothing differs.
    bool Verify(std::vector<std::string>& Differences);
    // The changes left out and (unless dataWarnings is false) the comparer's
    // data warnings, to OnReport.
    void PrintNotes(bool dataWarnings = true) const;
    // Errors reported while comparing.
    int CompareErrors() const { return compareErrors_; }

    // Where errors and notes go: "file:line:column: text" where a position
    // exists, else the bare text. Unset: standard error, "vantiro-update: "
    // before a bare text.
    std::function<void(const std::string& line, bool positioned)> OnReport;
    // Called by Read between the database and the script (unset: nothing).
    std::function<void()> OnReadingScript;
    // Given to both extractors (unset: nothing).
    dbc::TProgressUpdateEvent OnProgress;
    // The caller's sink: progress of reading, comparing and executing (where
    // it may stop the work), and every message, after OnReport had it.
    dbc::TDiagnosticSink* Diagnostics = nullptr;
    dbc::TLogNextLineEvent OnLogLine;
    // The first error of the last Read or Compare, with its position.
    std::string FirstError;

    // The script set no SQL dialect and was read in the database's (Read).
    bool DialectAssumed = false;
    // The script named its database's default character set (Read).
    bool DefaultCharSetStated = false;
    double ReadSeconds = 0, CompareSeconds = 0;
    dbc::TIBSQLServerVersionType Version = dbc::st_FireBird_3x;
    dbc::TDBCConnectionFB Conn;
    dbc::TDBStructure Master, Target;
    dbc::TIBSQLExec List;
    dbc::TDBComparer Comparer;

private:
    void Report(const std::string& line, bool positioned) const;
    // The reading's sink: messages to Report, progress on to Diagnostics.
    void PrepareLines();
    bool ReadTargetInto();

    TDiagnosticLines lines_;

    TComparisonInput input_;
    int compareErrors_ = 0;
};

// The comparison options of an upgrade run: type conversions through a copy
// (unless NoConversion), character sets and collations compared and made.
dbc::TIBCompareOptions UpgradeOptions(const TComparisonInput& input);

// A statement of the list that changes the database (not the header's
// comments, SET and CONNECT statements).
bool ChangesDatabase(const dbc::TStatement& Statement);

// Whether DB names a server (host:/path) rather than a file of the embedded engine.
bool NamesServer(const std::string& db);

}  // namespace vantiro
