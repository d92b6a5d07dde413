/*
 * Reads whole files into memory and brings line breaks to CR LF. Failed reads leave the caller's
 * output untouched, because results are assigned only at the end.
 */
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
    // A size of 0 or -1 also takes the stream route below, so an empty file ends as empty text and
    // success.
    if (size > 0 && in) {
        read.resize(static_cast<size_t>(size));
        in.read(read.data(), size);
        // Cut to the bytes really delivered, in case the file shrank after it was measured.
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

// Joins lines with CR LF and drops one final break: "a\nb\n" gives "a\r\nb" and a count of 2.
// Empty text counts 0 lines.
std::string JoinedLineText(std::string text, int32_t* lines) {
    const size_t n = text.size();
    const char* s = text.data();
    // Count the breaks and whether any is not already CR LF.
    size_t breaks = 0, lone = 0;
    size_t lastBreakEnd = 0;  // index after the last break
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c != '\r' && c != '\n') continue;
        ++breaks;
        if (c == '\r' && i + 1 < n && s[i + 1] == '\n')
            ++i;
        else
            ++lone;
        lastBreakEnd = i + 1;
    }
    // The test on breaks keeps empty text, where both positions are 0, from counting as trailing
    // and underflowing n - 2 below.
    const bool trailing = breaks > 0 && lastBreakEnd == n;
    if (lines) *lines = static_cast<int32_t>(breaks + (trailing || n == 0 ? 0 : 1));
    if (lone == 0) {
        if (trailing) text.resize(n - 2);
        return text;
    }
    std::string out;
    // Each lone CR or LF grows by one byte, so this bound avoids reallocation.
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
