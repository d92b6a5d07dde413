// Keyword table of InterBase/Firebird, the reserved words of each server
// version, and the rule that decides whether a name is written in quotes.
#pragma once

#include <string>

#include "engine/model/dbcDBOptions.h"

namespace dbc {

// The word, in upper case, is in the keyword table.
bool IsKeyword(const std::string& word);
// The word, in upper case, is a keyword that the version reserves.
bool IsReservedKeyword(const std::string& word, TIBSQLServerVersionType version);
// Whether a name must be written between double quotes for that version.
bool NeedsQuoting(const std::string& name, TIBSQLServerVersionType version);
// The name between double quotes, each double quote it holds doubled.
std::string QuotedName(const std::string& name);
// The text with every "*/" written "* /", so that it cannot end the comment it
// is put in.
std::string CommentSafe(const std::string& text);

}  // namespace dbc
