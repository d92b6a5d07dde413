// Option objects shared by the engine's components. Owners hold their own
// copies and hand values on by assignment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/model/dbcTypes.h"

namespace dbc {

enum TIBSQLServerVersionType : uint8_t {
    st_InterBase_4x = 0,
    st_InterBase_5x,
    st_InterBase_6x,
    st_FireBird_1x,
    st_Yaffil_1x,
    st_FireBird_15,
    st_InterBase_7x,
    st_FireBird_2x,
    st_InterBase_75,
    st_FireBird_3x,  // appended: every earlier ordinal stays as it is
    st_FireBird_4x,
};
constexpr int IBSQLServerVersionCount = 11;

// The newest on-disk structure this program knows (Firebird 4's).
constexpr int32_t NewestKnownODSMajor = 13;
constexpr int32_t NewestKnownODSMinor = 0;

// The server version a database's on-disk structure names: ODS 13 and later
// Firebird 4, 12 Firebird 3, 11 Firebird 2.x, older Firebird 1.5.
TIBSQLServerVersionType ServerVersionOfODS(int32_t odsMajor);
// True for an on-disk structure newer than the newest known.
bool IsNewerThanKnownODS(int32_t odsMajor, int32_t odsMinor);
// "13.0": an on-disk structure's version as the server numbers it.
std::string ODSText(int32_t odsMajor, int32_t odsMinor);
// What a reading of such a database says, and what an upgrade of it says
// when it refuses to change anything.
std::string NewerODSWarning(int32_t odsMajor, int32_t odsMinor);
std::string NewerODSRefusal(int32_t odsMajor, int32_t odsMinor);

// "st_FireBird_2x" and so on; empty for a value out of range.
std::string ServerVersionName(TIBSQLServerVersionType v);
// The member of that name (exact, or without regard to case); nothing when unknown.
std::optional<TIBSQLServerVersionType> ServerVersionFromName(const std::string& name);
bool IsValidServerVersion(int ordinal);

using TIBSQLDialectType = int;  // 1 to 3
bool IsValidSQLDialect(int dialect);

// Base of the option objects. Assign copies every value from a source of a
// compatible class and throws std::invalid_argument for any other.
class TPersistent : public TObject {
public:
    virtual void Assign(const TPersistent& source);
    virtual std::string ClassName() const { return "TPersistent"; }
};

class TIBCompareOptions : public TPersistent {
public:
    bool DbCharsetCompare = false;
    bool FldCharsetCompare = false;
    TUpdateDescriptionType UpdateDescriptionMode = udSysTables;
    bool GenerateCOMMIT = false;
    bool UseRECONNECT = true;
    bool AllowDataTypeConversion = false;
    bool UpdateFieldPosition = true;
    bool ExtractOnlyComparedObjects = true;
    bool IgnoreIBEObjects = true;

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TIBCompareOptions"; }
};

// Firebird 4's SQL SECURITY of an object or of the database's default.
enum class TSqlSecurity : uint8_t { None, Definer, Invoker };

// Characteristics of the database read, filled by the connection.
class TIBDatabaseOptions : public TPersistent {
public:
    std::string ServerVersion;
    int32_t ODSMajorVersion = 0;
    int32_t ODSMinorVersion = 0;
    int32_t PageSize = 0;
    bool ForcedWrites = false;
    int32_t SweepInterval = 0;
    bool ReadOnly = false;
    int32_t CachePages = 0;
    int32_t Flag1 = 0;  // copied and kept, interpreted by the connection
    int32_t Flag2 = 0;
    int32_t SQLDialect = 0;
    // Seconds the server keeps the database open after the last detach
    // (Firebird 3, ALTER DATABASE SET LINGER TO n); -1: not read. A script
    // that states none asks for 0.
    int32_t Linger = -1;
    // Firebird 4: ALTER DATABASE SET DEFAULT SQL SECURITY; None (not stated,
    // or not set) is INVOKER to the server.
    TSqlSecurity DefaultSqlSecurity = TSqlSecurity::None;
    // Firebird 4 replication, the publication RDB$DEFAULT: ALTER DATABASE
    // {ENABLE | DISABLE} PUBLICATION (RDB$ACTIVE_FLAG) and INCLUDE ALL /
    // EXCLUDE ALL (RDB$AUTO_ENABLE: new tables join it). -1: not read; a
    // script that states nothing asks for 0.
    int32_t PublicationActive = -1;
    int32_t PublicationAutoEnable = -1;

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TIBDatabaseOptions"; }
};

std::string DatabaseInfoText(const TIBDatabaseOptions& db);

class TIBServerOptions : public TPersistent {
public:
    TIBSQLServerVersionType SQLServerVersion = st_FireBird_15;
    TIBCompareOptions IBCompareOptions;
    TIBDatabaseOptions DatabaseOptions;

    TIBSQLDialectType SQLDialect() const { return sqlDialect_; }
    // Refuses a value outside 1 to 3: the dialect keeps its value and the
    // answer is false, for the owning component to report.
    bool SetSQLDialect(int dialect);
    const std::string& DBCharSet() const { return dbCharSet_; }
    void SetDBCharSet(const std::string& charset) { dbCharSet_ = UpperCase(charset); }

    void ResetServerOptions();
    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TIBServerOptions"; }

private:
    TIBSQLDialectType sqlDialect_ = 3;
    std::string dbCharSet_;
};

// Same values; they differ only in what the owning component publishes.
class TIBEngineOptions : public TIBServerOptions {
public:
    std::string ClassName() const override { return "TIBEngineOptions"; }
};
class TIBComparerOptions : public TIBServerOptions {
public:
    std::string ClassName() const override { return "TIBComparerOptions"; }
};
class TIBSQLExecOptions : public TIBServerOptions {
public:
    std::string ClassName() const override { return "TIBSQLExecOptions"; }
};

std::string SetNamesText(const TIBServerOptions& o);
std::string SetDialectText(const TIBServerOptions& o);

class TConnectionOptions : public TPersistent {
public:
    std::string DatabaseName;
    std::string UserName;
    std::string Password;
    std::string RoleName;
    int32_t Port = 0;
    std::string HostName;
    TDBCProtocol Protocol = ptTCP;
    bool UseWindowsAuthentication = false;
    std::string ConnectionString;
    std::string ClientLibrary;

    void ResetConnectionOptions();
    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TConnectionOptions"; }
};

// The CONNECT statement; it carries the password, so it is never logged.
std::string ConnectText(const TConnectionOptions& o);

// Other dialects' server options: compiled in and carried by connections and
// executors, not used on the InterBase/Firebird path.
enum TMSSQLServerVersionType : uint8_t { st_MSSQL2000 = 0, st_MSSQL2005 };

class TMSSQLCompareOptions : public TPersistent {
public:
    bool IgnoreFileGroup = false;
    bool IgnoreSysName = true;
    bool CaseSensitiveIdentifiers = false;

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TMSSQLCompareOptions"; }
};

class TMSSQLServerOptions : public TPersistent {
public:
    TMSSQLServerVersionType SQLServerVersion = st_MSSQL2000;
    std::string Collation;
    std::string DBCharSet;
    TMSSQLCompareOptions MSSQLCompareOptions;

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TMSSQLServerOptions"; }
};

class TMySQLServerOptions : public TPersistent {
public:
    std::string CharSet;  // sent as SET CHARACTER SET after connecting
    std::string Names;    // sent as SET NAMES after connecting

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TMySQLServerOptions"; }
};

enum TSybaseServerVersionType : uint8_t { st_ASA5 = 0, stASA6, st_ASA7, st_ASA8, st_ASA9, st_ASE12 };

class TSybaseCompareOptions : public TPersistent {
public:
    bool CaseSensitiveIdentifiers = false;

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TSybaseCompareOptions"; }
};

class TSybaseServerOptions : public TPersistent {
public:
    TSybaseServerVersionType SQLServerVersion = st_ASA9;
    TSybaseCompareOptions SybaseCompareOptions;

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TSybaseServerOptions"; }
};

class TScriptOptions : public TPersistent {
public:
    bool GenerateScript = true;
    bool Connect = true;
    bool SQLDialect = true;
    bool DBCharSet = true;
    bool LocalSQL = false;
    std::string FloatFormat;
    std::string DateFormat;
    std::string TimeFormat;
    std::string DateTimeFormat;

    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TScriptOptions"; }
};

}  // namespace dbc
