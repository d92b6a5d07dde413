/*
 * Copies and resets the option objects and turns their values into text: ODS messages, a database
 * summary and the SET NAMES, SET SQL DIALECT and CONNECT statements. Assignments pass through
 * castSource, which checks the source's class before anything is written, so a refused one leaves
 * the target as it was. The text builders only read their arguments, and several return an empty
 * string when the value they need is not set.
 */
#include "engine/model/dbcDBOptions.h"

#include <fmt/format.h>

#include <stdexcept>

namespace dbc {

namespace {
// Indexed by the ordinal of TIBSQLServerVersionType, so both must keep the same order. A missing
// name would leave a null last entry, which cannot become a std::string.
const char* const kVersionNames[IBSQLServerVersionCount] = {
    "st_InterBase_4x", "st_InterBase_5x", "st_InterBase_6x", "st_FireBird_1x", "st_Yaffil_1x",  "st_FireBird_15",
    "st_InterBase_7x", "st_FireBird_2x",  "st_InterBase_75", "st_FireBird_3x", "st_FireBird_4x"};

// Accepts T or a class derived from it; dest only names the target in the message. The reference
// returned is to source itself and lives no longer than it.
template <class T>
const T& castSource(const TPersistent& source, const TPersistent& dest) {
    auto* s = dynamic_cast<const T*>(&source);
    if (!s) throw std::invalid_argument("Cannot assign a " + source.ClassName() + " to a " + dest.ClassName());
    return *s;
}
}  // namespace

std::string ServerVersionName(TIBSQLServerVersionType v) { return IsValidServerVersion(v) ? kVersionNames[v] : ""; }

std::optional<TIBSQLServerVersionType> ServerVersionFromName(const std::string& name) {
    // The matching index is itself the enum value: "st_FireBird_2x" is found at 7.
    for (int i = 0; i < IBSQLServerVersionCount; ++i)
        if (UpperCase(kVersionNames[i]) == UpperCase(name)) return static_cast<TIBSQLServerVersionType>(i);
    return std::nullopt;
}

TIBSQLServerVersionType ServerVersionOfODS(int32_t odsMajor) {
    // Tested from the newest down, so 14 still gives st_FireBird_4x, while 10 or an unread 0 falls
    // through to st_FireBird_15.
    if (odsMajor >= 13) return st_FireBird_4x;
    if (odsMajor == 12) return st_FireBird_3x;
    if (odsMajor == 11) return st_FireBird_2x;
    return st_FireBird_15;
}

bool IsNewerThanKnownODS(int32_t odsMajor, int32_t odsMinor) {
    // The minor number counts only when the majors are equal: 13.1 and 14.0 are newer than 13.0,
    // 12.9 is not.
    return odsMajor > NewestKnownODSMajor || (odsMajor == NewestKnownODSMajor && odsMinor > NewestKnownODSMinor);
}

std::string ODSText(int32_t odsMajor, int32_t odsMinor) { return fmt::format("{}.{}", odsMajor, odsMinor); }

std::string NewerODSWarning(int32_t odsMajor, int32_t odsMinor) {
    return fmt::format(
        "The database has ODS {}, newer than the newest this program knows (ODS {}): it is read as a Firebird 4 "
        "database, and what the newer server adds is not read.",
        ODSText(odsMajor, odsMinor), ODSText(NewestKnownODSMajor, NewestKnownODSMinor));
}

std::string NewerODSRefusal(int32_t odsMajor, int32_t odsMinor) {
    return fmt::format(
        "The database has ODS {}, newer than the newest this program knows (ODS {}): the upgrade is refused and "
        "nothing was changed.",
        ODSText(odsMajor, odsMinor), ODSText(NewestKnownODSMajor, NewestKnownODSMinor));
}

bool IsValidServerVersion(int ordinal) { return ordinal >= 0 && ordinal < IBSQLServerVersionCount; }
bool IsValidSQLDialect(int dialect) { return dialect >= 1 && dialect <= 3; }

void TPersistent::Assign(const TPersistent& source) {
    throw std::invalid_argument("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

// The implicit copy assignment takes every field, so a new field needs no change here.
void TIBCompareOptions::Assign(const TPersistent& source) { *this = castSource<TIBCompareOptions>(source, *this); }

void TIBDatabaseOptions::Assign(const TPersistent& source) { *this = castSource<TIBDatabaseOptions>(source, *this); }

std::string DatabaseInfoText(const TIBDatabaseOptions& db) {
    std::string r;
    if (!db.ServerVersion.empty()) r += "   Server version: " + db.ServerVersion + " \r\n";
    if (db.ODSMajorVersion > 0) {
        // Widened before multiplying: 262144 pages of 16384 bytes make 4294967296, past 32 bits,
        // and give 4194304 Kb.
        int64_t kb = static_cast<int64_t>(db.CachePages) * db.PageSize / 1024;
        r += fmt::format(
            "   SQLDialect: {}. ODS: {}.{}. Forced writes: {}. Sweep inteval: {}.\r\n"
            "   Page size: {}. Cache pages: {} ({} Kb). Read-only: {}. ",
            db.SQLDialect, db.ODSMajorVersion, db.ODSMinorVersion, db.ForcedWrites ? "On" : "Off", db.SweepInterval,
            db.PageSize, db.CachePages, kb, db.ReadOnly ? "True" : "False");
    }
    if (r.empty()) return r;
    // Both parts start with three spaces, so cutting two is always in range and leaves one after
    // the opening mark.
    return "/*" + r.substr(2) + "*/";
}

bool TIBServerOptions::SetSQLDialect(int dialect) {
    if (!IsValidSQLDialect(dialect)) return false;
    sqlDialect_ = dialect;
    return true;
}

// Fields not named here, such as SQLServerVersion, GenerateCOMMIT and SweepInterval, keep their
// values. With ServerVersion empty and ODSMajorVersion 0, DatabaseInfoText returns an empty
// string.
void TIBServerOptions::ResetServerOptions() {
    sqlDialect_ = 3;
    dbCharSet_.clear();
    DatabaseOptions.ServerVersion.clear();
    DatabaseOptions.ODSMajorVersion = 0;
    DatabaseOptions.ODSMinorVersion = 0;
    DatabaseOptions.ForcedWrites = false;
    DatabaseOptions.PageSize = 0;
    auto& c = IBCompareOptions;
    c.UseRECONNECT = true;
    c.DbCharsetCompare = false;
    c.FldCharsetCompare = false;
    c.UpdateDescriptionMode = udSysTables;
    c.UpdateFieldPosition = true;
    c.ExtractOnlyComparedObjects = true;
    c.IgnoreIBEObjects = true;
}

// The engine, comparer and executor variants inherit this, so they can be assigned to one another.
// Fields are copied one by one: a new one must be added here too.
void TIBServerOptions::Assign(const TPersistent& source) {
    const auto& s = castSource<TIBServerOptions>(source, *this);
    SQLServerVersion = s.SQLServerVersion;
    sqlDialect_ = s.sqlDialect_;
    dbCharSet_ = s.dbCharSet_;
    IBCompareOptions = s.IBCompareOptions;
    DatabaseOptions = s.DatabaseOptions;
}

std::string SetNamesText(const TIBServerOptions& o) {
    // SetDBCharSet stores upper case, so a character set given as "none" matches too.
    if (o.DBCharSet().empty() || o.DBCharSet() == "NONE") return "";
    return "SET NAMES " + o.DBCharSet();
}

std::string SetDialectText(const TIBServerOptions& o) { return o.SQLDialect() == 3 ? "SET SQL DIALECT 3" : ""; }

void TConnectionOptions::ResetConnectionOptions() {
    DatabaseName.clear();
    UserName.clear();
    Password.clear();
    RoleName.clear();
    HostName.clear();
    ConnectionString.clear();
    ClientLibrary.clear();
    Port = 0;
    UseWindowsAuthentication = false;
    Protocol = ptLocal;
}

void TConnectionOptions::Assign(const TPersistent& source) { *this = castSource<TConnectionOptions>(source, *this); }

// HostName, Port and Protocol do not enter the statement, and without a database name there is
// none at all.
std::string ConnectText(const TConnectionOptions& o) {
    if (o.DatabaseName.empty()) return "";
    std::string r = "CONNECT " + QuoteString(o.DatabaseName, dbInterBase);
    if (!o.UserName.empty()) r += " USER " + QuoteString(o.UserName, dbInterBase);
    if (!o.Password.empty()) r += " PASSWORD " + QuoteString(o.Password, dbInterBase);
    if (!o.RoleName.empty()) r += " ROLE " + QuoteString(o.RoleName, dbInterBase);
    return r;
}

void TMSSQLCompareOptions::Assign(const TPersistent& source) {
    *this = castSource<TMSSQLCompareOptions>(source, *this);
}

void TMSSQLServerOptions::Assign(const TPersistent& source) { *this = castSource<TMSSQLServerOptions>(source, *this); }

void TMySQLServerOptions::Assign(const TPersistent& source) { *this = castSource<TMySQLServerOptions>(source, *this); }

void TSybaseCompareOptions::Assign(const TPersistent& source) {
    *this = castSource<TSybaseCompareOptions>(source, *this);
}

void TSybaseServerOptions::Assign(const TPersistent& source) {
    *this = castSource<TSybaseServerOptions>(source, *this);
}

void TScriptOptions::Assign(const TPersistent& source) { *this = castSource<TScriptOptions>(source, *this); }

}  // namespace dbc
