// Text helpers shared by the engine and the program: trimming, ASCII case,
// and the "host:path" form of a Firebird database name.
#pragma once

#include <cstddef>
#include <cstdint>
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
// Eight bytes with those from 'a' to 'z' (high bit clear) in upper case.
constexpr uint64_t UpperWord(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const uint64_t low7 = x & ~high;
    const uint64_t fromA = low7 + ones * (0x80 - 'a');
    const uint64_t pastZ = low7 + ones * (0x80 - 'z' - 1);
    return x ^ ((fromA & ~pastZ & ~x & high) >> 2);
}
std::string UpperCase(std::string s);
// A hash of the text, or of its ASCII upper case, for hash tables keyed by
// names; eight bytes at a time.
size_t HashText(std::string_view s, bool upperCase = false);
bool SameText(std::string_view a, std::string_view b);

// "host:path", "host/port:path" or a local path. A single letter before the
// colon is a Windows drive, and a host never holds a backslash.
struct TDatabaseLocation {
    std::string Host;  // empty for a local path
    std::string Path;
};
TDatabaseLocation SplitDatabaseName(const std::string& name);

}  // namespace dbc
