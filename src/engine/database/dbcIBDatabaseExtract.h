// The metadata reader of a live Firebird database: fills a structure (the
// target of a comparison) from the system tables, through the engine
// connection.
//
// Every kind is read with one statement for the whole database; the rows of
// the per-object parts (columns, parameters, arguments, index segments, array
// bounds) are grouped in memory by their owner, so the number of statements
// does not grow with the number of objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/dbcClasses.h"
#include "engine/database/dbcDBEngine.h"

namespace dbc {

class TFldData;
class TTblData;
class TCtrData;
class TIBRowSet;

class TIBDBExtract : public TCustomExtract {
public:
    TIBDBExtract();
    ~TIBDBExtract() override;
    std::string ClassName() const override { return "TIBDBExtract"; }

    // The connection to read through; not owned.
    TDBCCustomConnection* DBCConnection() const { return connection_; }
    void SetDBCConnection(TDBCCustomConnection* value) { connection_ = value; }

    void SetDBStructure(TCustomDBStructure* value) override;
    // Reads the database into DBStructure. True on success; the connection is
    // closed on return whatever the outcome.
    bool ExtractDatabase() override;

    // When set (the default), the structure's server version is taken from
    // the database's on-disk structure; when cleared, the version already set
    // in the structure stands (an explicit choice of the caller).
    bool ServerVersionFromODS = true;

    // Created from the connection at the start of a run, freed at its end.
    std::unique_ptr<TDBCQuery> MainQuery;

    // What the server's system tables offer (set by the capability probe).
    bool HasRoles = false;
    bool HasFieldPrecision = false;
    bool HasArgumentPrecision = false;
    bool HasGeneratorDescription = false;
    bool HasRoleDescription = false;
    bool HasRoleSystemFlag = false;
    bool HasRelationType = false;
    bool HasUpdateRule = false;
    bool HasDeleteRule = false;
    // Firebird 3: PSQL and packaged routines share the tables of external
    // functions and procedures (RDB$FUNCTIONS.RDB$LEGACY_FLAG,
    // RDB$PROCEDURES.RDB$PACKAGE_NAME); parameters keep their own default
    // (RDB$PROCEDURE_PARAMETERS.RDB$DEFAULT_SOURCE).
    bool HasLegacyFlag = false;
    bool HasPackages = false;
    bool HasParamDefault = false;
    // Firebird 3: identity columns (RDB$RELATION_FIELDS.RDB$IDENTITY_TYPE).
    bool HasIdentity = false;
    // Firebird 4: replication publications (RDB$PUBLICATIONS, RDB$PUBLICATION_TABLES).
    bool HasPublications = false;

    // The value of a stored default source ("DEFAULT 0", "= 0" -> "0").
    static std::string CleanDefault(const std::string& source);
    // NUMERIC and DECIMAL over their storage types; precisionNull when the
    // database has no precision or it is NULL.
    void SetNumericType(TFldData* fld, int32_t subType, bool precisionNull, int32_t precision, int32_t scale,
                        bool argument) const;

protected:
    void ReadObjects();
    void ProbeCapabilities();
    void ReadFunctions();
    void ReadDomains();
    void ReadTables();
    void ReadViews();
    void ReadGenerators();
    void ReadProcedures();
    void ReadStoredFunctions();
    void ReadTriggers();
    void ReadIndices();
    void ReadExceptions();
    void ReadPackages();
    void ReadCollations();
    void ReadDatabaseSettings();
    void ReadPublishedTables();
    void ReadUniques();
    void ReadPrimaryKeys();
    void ReadForeignKeys();
    void ReadChecks();
    void ReadRoles();
    void ReadGrants();
    static std::string Fb3GrantMembers(const std::string& head, const std::string& ibe, int ddlShift);
    void ParseBodies();

private:
    TCustomObjs* objs() const;
    void log(const std::string& text);
    void logObject(const std::string& text);
    // Runs text on MainQuery and reads every row.
    void runMain(const std::string& text, TIBRowSet& rows);
    // Runs text on a query of its own and reads every row.
    void runOwn(const std::string& text, TIBRowSet& rows);
    // The field names of every index, in position order (read once per run).
    const std::vector<std::string>& segments(const std::string& indexName);
    void indexRule(TCtrData* ctr, const std::string& indexName, int32_t indexType);
    std::string ignoreIBE(const std::string& clause) const;
    // Firebird 4 (ODS 13): the column SQL_SECURITY_CODE of the SQL SECURITY
    // of the relation alias (1 DEFINER, 2 INVOKER, 0 not stated), with its
    // leading comma; empty before it.
    std::string sqlSecurityColumn(const std::string& alias) const;
    bool hasSqlSecurity() const;
    std::string hidePassword(std::string text) const;
    void reportError(const std::string& text);
    void reportWarning(const std::string& text);
    // The sink's progress callback; leaves the run when it asked to stop.
    void poll();
    struct TReadCancelled {};

    TDBCCustomConnection* connection_ = nullptr;
    bool segmentsRead_ = false;
    std::unordered_map<std::string, std::vector<std::string>> segments_;
    std::string password_;
};

}  // namespace dbc
