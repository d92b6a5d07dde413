/*
 * ASCII text helpers that work on bytes and ignore the locale. UpperCase and HashText take eight
 * bytes at a time through UpperWord and handle the remainder separately, and with upperCase set,
 * texts that SameText finds equal hash alike.
 */
#include "engine/model/dbcText.h"

#include <cstdint>
#include <cstring>

namespace dbc {

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    // The view points into the caller's text and is valid no longer than that text.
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
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        // memcpy allows a load at an unaligned address, which a cast pointer would not.
        std::memcpy(&x, p + i, 8);
        x = UpperWord(x);
        std::memcpy(p + i, &x, 8);
    }
    for (; i < n; ++i) p[i] = UpperChar(p[i]);
    return s;
}

size_t HashText(std::string_view s, bool upperCase) {
    uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    auto mix = [&h, upperCase](uint64_t w) {
        if (upperCase) w = UpperWord(w);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    };
    auto load = [](const char* p, size_t bytes) {
        uint64_t w = 0;
        std::memcpy(&w, p, bytes);
        return w;
    };
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) mix(load(p + i, 8));
    // The last bytes: the word that ends with them (which repeats bytes
    // already mixed), or overlapping short loads of a text under eight.
    if (i < n) {
        // With 11 bytes the loop mixes bytes 0 to 7 and this load takes 3 to 10; with 5 bytes the
        // two short loads take 0 to 3 and 1 to 4. The length in the seed separates texts whose
        // loads coincide.
        if (n >= 8)
            mix(load(p + n - 8, 8));
        else if (n >= 4)
            mix(load(p, 4) | load(p + n - 4, 4) << 32);
        else
            mix(load(p, 1) | load(p + n / 2, 1) << 8 | load(p + n - 1, 1) << 16);
    }
    h *= 0x94D049BB133111EBull;
    return static_cast<size_t>(h ^ (h >> 32));
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    return true;
}

TDatabaseLocation SplitDatabaseName(const std::string& name) {
    const size_t colon = name.find(':');
    // "C:\db" has its colon at 1 and stays local, while "srv:/db" splits into "srv" and "/db". A
    // missing backslash gives npos, which is never below colon.
    if (colon == std::string::npos || colon <= 1 || name.find('\\') < colon) return {"", name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace dbc
