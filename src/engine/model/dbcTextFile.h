// Reading a text file (a schema or update script) into lines or one text.
#pragma once

#include <cstdint>
#include <string>

#include "dbcTypes.h"

namespace dbc {

// The file's bytes; false when the file cannot be opened or read (text is
// then left alone).
bool ReadTextFile(const std::string& fileName, std::string& text);

// The file's lines, split at any line break as SplitLines does; false when
// the file cannot be opened (lines are then left alone).
bool ReadTextLines(const std::string& fileName, TStringList& lines);

// The text as JoinLines(SplitLines(text)) gives it, in one pass: every line
// break (CR LF, LF or CR) becomes CR LF and a break at the very end goes.
// lines, when given, gets the number of lines SplitLines finds.
std::string JoinedLineText(std::string text, int32_t* lines = nullptr);

}  // namespace dbc
