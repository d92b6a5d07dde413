// Text helpers shared by the engine and the program: trimming, ASCII case,
// and the "host:path" form of a Firebird database name.
#pragma once

#include <string>
#include <string_view>

namespace dbc {

// Control characters and the space: what a trim removes.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string_view TrimView(std::string_view s);

// ASCII letters only; other bytes (Windows-1252 accents) stay as they are.
constexpr char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string UpperCase(std::string s);
bool SameText(std::string_view a, std::string_view b);

// "host:path", "host/port:path" or a local path. A single letter before the
// colon is a Windows drive, and a host never holds a backslash.
struct TDatabaseLocation {
    std::string Host;  // empty for a local path
    std::string Path;
};
TDatabaseLocation SplitDatabaseName(const std::string& name);

}  // namespace dbc
