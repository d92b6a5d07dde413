/*
 * Trims, upper-cases and compares text byte by byte without regard to locale, and splits database
 * names into host and path.
 */
#include "dbcText.h"

#include <cstdint>
#include <cstring>

namespace dbc {

// The result points into the caller's buffer and must not outlive it.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string s) {
    char* p = s.data();
    const size_t n = s.size();
    size_t i = 0;
    // Eight bytes at a time: a byte from 'a' to 'z' (high bit clear) loses 0x20.
    constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        const uint64_t low7 = x & ~high;
        // Adding 0x1F sets the high bit from 'a' up, adding 5 sets it from '{' up. No sum passes
        // 0x9E, so nothing carries into the next byte.
        const uint64_t fromA = low7 + ones * (0x80 - 'a');
        const uint64_t pastZ = low7 + ones * (0x80 - 'z' - 1);
        const uint64_t lower = fromA & ~pastZ & ~x & high;
        // 0x80 shifted by two is 0x20: 'a' (0x61) becomes 0x41, while '{' (0x7B) is masked out by
        // pastZ.
        x ^= lower >> 2;
        std::memcpy(p + i, &x, 8);
    }
    for (; i < n; ++i) p[i] = UpperChar(p[i]);
    return s;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    return true;
}

TDatabaseLocation SplitDatabaseName(const std::string& name) {
    const size_t colon = name.find(':');
    // "srv/3050:/data/a.fdb" splits at the colon, while "C:\a.fdb" (colon at 1) stays whole with
    // an empty host.
    if (colon == std::string::npos || colon <= 1 || name.find('\\') < colon) return {"", name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace dbc
