// What still differs between the schema of a script and that of a database,
// object by object and attribute by attribute, independent of the techniques
// and options of the comparer: the check after an upgrade that it converged.
#pragma once

#include <string>
#include <vector>

#include "engine/model/dbcDBOptions.h"

namespace dbc {

class TCustomObjs;
class TFldData;

// The options of a comparison after an upgrade: everything the reader reads
// is compared (character sets and collations included) and every difference
// gets its statement, whatever the upgrade itself was allowed to change.
TIBCompareOptions VerificationOptions();

// Whether two definitions differ in character set or collation. An empty
// character set is the database's default (dbCharSet, "NONE" when empty), a
// collation of the character set's own name is its default one.
bool CharsetOrCollationDiffers(const TFldData& a, const TFldData& b, const std::string& dbCharSet);

// Writes the script's character sets and collations as a reading of the
// database would: a character set that is the database's default (dbCharSet)
// and a collation named as its character set become empty. So a column that
// names the default compares equal to one that does not, in every text.
// A script that states a default of its own (scriptDefault, empty for none)
// other than the database's, which the upgrade makes the database's, states
// every character set instead, that default where it named none, and keeps
// no default in its options: the answer is then that default, else empty.
std::string NormalizeCharSets(TCustomObjs& script, const std::string& dbCharSet, const std::string& scriptDefault = "");

// Each difference between the script's structure and the database's as
// "<kind> <name>: <what> differs (script: ..., database: ...)" or
// "<kind> <name>: only in the script|database"; empty when they agree.
std::vector<std::string> SchemaDifferences(TCustomObjs& script, TCustomObjs& database);

}  // namespace dbc
