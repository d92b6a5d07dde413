// Reading a text file (a schema or update script) into lines or one text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/model/dbcTypes.h"

namespace dbc {

// The file's bytes; false when the file cannot be opened or read (text is
// then left alone).
bool ReadTextFile(const std::string& fileName, std::string& text);

// The file's lines, split at any line break as SplitLines does; false when
// the file cannot be opened (lines are then left alone).
bool ReadTextLines(const std::string& fileName, TStringList& lines);

// A script file's text in the engine's Windows-1252. A file that starts with
// a UTF-8 byte-order mark is read as UTF-8 and converted; any other is taken
// byte for byte. False, with error set and text left alone, when the file is
// a folder ("FILE: is a folder"), cannot be read, or holds a character that
// Windows-1252 cannot hold or a byte that is not UTF-8 (errorLine and
// errorColumn, 1-based, then name it; 0 otherwise).
bool ReadScriptFile(const std::string& fileName, std::string& text, std::string& error, int32_t* errorLine = nullptr,
                    int32_t* errorColumn = nullptr);
// The same, split into lines as ReadTextLines does; error then holds the
// position as "FILE:LINE:COLUMN: text".
bool ReadScriptLines(const std::string& fileName, TStringList& lines, std::string& error);

// UTF-8 text (without its byte-order mark) as Windows-1252. False at the first
// character that has no Windows-1252 byte or the first byte that is not
// UTF-8: line and column (1-based, in characters) then name it, and what
// says which it was.
bool Utf8ToWin1252(std::string_view utf8, std::string& out, int32_t& line, int32_t& column, std::string& what);

// Windows-1252 text as UTF-8; a byte the code page leaves undefined becomes
// U+FFFD.
std::string Win1252ToUtf8(std::string_view text);

// The text as JoinLines(SplitLines(text)) gives it, in one pass: every line
// break (CR LF, LF or CR) becomes CR LF and a break at the very end goes.
// lines, when given, gets the number of lines SplitLines finds.
std::string JoinedLineText(std::string text, int32_t* lines = nullptr);

}  // namespace dbc
