// Column changes: a column present in the script and in the database whose
// definitions differ is brought to the script's definition without losing
// its data.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/model/dbcDBOptions.h"

namespace dbc {

class TDBComparer;
class TCustomObjs;
class TDbObj;
class TFldData;
class TTblData;

void AlterIBColumn(TDBComparer& c, TTblData* T, TFldData* C, bool& ColumnChanged, TFldData* C2);
void AlterColumnType(TDBComparer& c, TTblData* T, TFldData* C, TFldData* C2);
void ConvertBySystemTables(TDBComparer& c, TTblData* T, TFldData* C, TFldData* C2);
// Whether C2's type (the database's) can become C's in place: 1 widening,
// 0 same, -1 no.
int TypeCompatibility(const TFldData* C, const TFldData* C2);

// What Firebird 3's ALTER TABLE ... ALTER ... TYPE accepts, from the
// definition `from` to `to` (plain types; domains resolved by the caller).
bool Fb3AlterTypeAccepted(const TFldData& from, const TFldData& to);
// What ALTER TABLE ... ALTER ... TYPE of the server version accepts
// (measured on Firebird 3 and 4; Firebird 3's answer for the older ones).
bool AlterTypeAccepted(const TFldData& from, const TFldData& to, TIBSQLServerVersionType version);
// Whether CAST turns a value of `from` into `to` at all.
bool CastExists(const TFldData& from, const TFldData& to);
// The type of the definition def of column (a domain's definition: itself)
// with the character set (and, withCollation, the collation) the column or
// def gives, where character sets are compared; forCast: a BLOB as CAST
// writes it.
std::string TypeWithCharset(const TFldData& def, const TFldData& column, bool withCollation, bool forCast);

// Names of the temporaries of a copy, made from the name they stand for, so
// that a later run finds what an interrupted copy left: 'N' the column that
// takes the new values, 'O' the old column set aside until the new one holds
// its name. "IBC$N_" + the column name where it fits Firebird's 31 bytes,
// else the prefix, a hash of the name and its first letters.
// A variant above 0, for a name the first one collides with, is always the
// prefix, a hash of the name and the variant, and its first letters.
constexpr int kTempNameVariants = 4;
std::string TempColumnName(char role, const std::string& column, int variant = 0);
// The temporary domain of a domain's copy: "IBC$" + its name, or the prefix,
// a hash and the first letters when that is too long.
std::string TempDomainName(const std::string& domain, int variant = 0);
// The first variant no column of the database's or the script's table has
// (nor taken), and that no other column's temporaries could be: what a
// copy names its temporaries, and what the recovery finds again.
std::string FreeTempColumnName(char role, const TFldData& column, const std::vector<std::string>& taken = {});
// Likewise for a domain, among the domains of both structures.
std::string FreeTempDomainName(const std::string& domain, const TCustomObjs* master, const TCustomObjs* target);
// The role ('N' or 'O') of a temporary column's name, or 0.
char TempColumnRole(const std::string& name);

// "view V", "index I", "computed column T(X)", ...
std::string DescribeDependant(const TDbObj* obj);
// The dependants a change of the target column C2 drops and re-creates:
// its own dependants and every view that reads its table.
std::vector<std::string> ColumnDependants(TDBComparer& c, TFldData* C2);
// Drops the views that read the table (the view routines create them again).
void DropViewsReading(TDBComparer& c, const std::string& table);
// Drops, empties or re-creates later what ColumnDependants names and the
// phases bring back: C2's own dependants and the views that read its table.
void DropDependantsOfColumn(TDBComparer& c, TFldData* C2);
// Writes the comment that names the dependants of a change left out and
// records it with the comparer.
void ReportUnsupported(TDBComparer& c, const std::string& change, const std::vector<std::string>& dependants);
// A change that needs a copy of the data while type conversion is off: left
// out, and reported as such.
void ReportLeftOut(TDBComparer& c, const std::string& change);

}  // namespace dbc
