#include "dbcTextFile.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace dbc {

bool ReadTextFile(const std::string& fileName, std::string& text) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string read;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        read.resize(static_cast<size_t>(size));
        in.read(read.data(), size);
        read.resize(static_cast<size_t>(in.gcount()));
    } else {  // not seekable (a pipe): read to the end
        in.clear();
        std::ostringstream all;
        all << in.rdbuf();
        read = all.str();
    }
    if (in.bad()) return false;
    text = std::move(read);
    return true;
}

bool ReadTextLines(const std::string& fileName, TStringList& lines) {
    std::string text;
    if (!ReadTextFile(fileName, text)) return false;
    lines = SplitLines(text);
    return true;
}

std::string JoinedLineText(std::string text, int32_t* lines) {
    const size_t n = text.size();
    const char* s = text.data();
    // Count the breaks and those not written CR LF (memchr finds the few
    // break characters among the many others).
    size_t breaks = 0, lone = 0;
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\n', n - (p - s)))); ++p) {
        ++breaks;
        if (p == s || p[-1] != '\r') ++lone;
    }
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\r', n - (p - s)))); ++p) {
        if (p + 1 < s + n && p[1] == '\n') continue;
        ++breaks;  // a CR alone
        ++lone;
    }
    const bool trailing = n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r');
    if (lines) *lines = static_cast<int32_t>(breaks + (trailing || n == 0 ? 0 : 1));
    if (lone == 0) {
        if (trailing) text.resize(n - 2);
        return text;
    }
    std::string out;
    out.reserve(n + lone);
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && s[j] != '\r' && s[j] != '\n') ++j;
        out.append(s + i, j - i);
        if (j == n) break;
        if (s[j] == '\r' && j + 1 < n && s[j + 1] == '\n') ++j;
        if (j + 1 < n) out += "\r\n";
        i = j + 1;
    }
    return out;
}

}  // namespace dbc
