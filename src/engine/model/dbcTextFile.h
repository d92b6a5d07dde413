// Reading a text file (a schema or update script) into lines.
#pragma once

#include <string>

#include "dbcTypes.h"

namespace dbc {

// The file's lines, split at any line break as SplitLines does; false when
// the file cannot be opened (lines are then left alone).
bool ReadTextLines(const std::string& fileName, TStringList& lines);

}  // namespace dbc
