// Reading both sides of an upgrade and comparing them: the shared first half of
// `diff` and `upgrade`. The live database is read first (its on-disk structure
// gives the comparison's server version), then the schema script; the comparer
// fills the statement list with the upgrade run's options.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dbcConnectionFB.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcIBSQLExec.h"

namespace vantiro::cli {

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
    // Reads the database, then the script; errors go to standard error. False
    // when either read failed (nothing compared).
    bool Read();
    // Compares into List; false when the comparer reported an error or wrote nothing.
    bool Compare();
    // "not compared yet", the changes left out and the data warnings, on standard error.
    void PrintNotes() const;
    // Errors reported while comparing.
    int CompareErrors() const { return compareErrors_; }

    double ReadSeconds = 0, CompareSeconds = 0;
    dbc::TIBSQLServerVersionType Version = dbc::st_FireBird_3x;
    dbc::TDBCConnectionFB Conn;
    dbc::TDBStructure Master, Target;
    dbc::TIBSQLExec List;
    dbc::TDBComparer Comparer;

private:
    TComparisonInput input_;
    int compareErrors_ = 0;
};

// Whether DB names a server (host:/path) rather than a file of the embedded engine.
bool NamesServer(const std::string& db);

}  // namespace vantiro::cli
