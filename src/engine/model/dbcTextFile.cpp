/*
 * Reads script and text files whole and brings them to the engine's Windows-1252 form.
 * ReadScriptLines goes through ReadScriptFile, which reads the bytes with ReadTextFile and
 * converts them when they start with a UTF-8 mark; other files pass through unchanged.
 * ReadTextLines skips the conversion. The converters share one table for bytes 0x80 to 0x9F, and
 * results are built in locals, so a failed read or conversion leaves the caller's text as it was.
 */
#include "engine/model/dbcTextFile.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <sys/stat.h>

namespace dbc {

bool ReadTextFile(const std::string& fileName, std::string& text) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string read;
    in.seekg(0, std::ios::end);
    // tellg gives -1 on a stream that cannot seek. That case and a reported size of 0 both take
    // the branch that reads to the end.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        read.resize(static_cast<size_t>(size));
        in.read(read.data(), size);
        // Fewer bytes may arrive than the size promised, for example when the file shrinks
        // meanwhile, so the text is cut to what was read.
        read.resize(static_cast<size_t>(in.gcount()));
    } else {  // not seekable (a pipe): read to the end
        // The failed seek left the fail bit set, and reading would stop at once without this.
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

// Rewrites each line break as CR LF and drops one break at the end. "a\nb\r" becomes "a\r\nb" with
// a line count of 2; an empty text counts 0 lines.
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
        // With no lone break, a trailing one must be CR LF, hence two bytes. This path returns the
        // text without building a second string.
        if (trailing) text.resize(n - 2);
        return text;
    }
    std::string out;
    // Each lone break grows by one byte, so this is enough for the whole result.
    out.reserve(n + lone);
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && s[j] != '\r' && s[j] != '\n') ++j;
        out.append(s + i, j - i);
        if (j == n) break;
        if (s[j] == '\r' && j + 1 < n && s[j + 1] == '\n') ++j;
        // A break that ends the text is not written, which matches the resize on the shorter path
        // above.
        if (j + 1 < n) out += "\r\n";
        i = j + 1;
    }
    return out;
}

}  // namespace dbc

namespace dbc {

namespace {

// Windows-1252's bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a code point; -1 when there is none.
int Win1252Byte(uint32_t cp) {
    // These code points equal their byte. U+0080 to U+009F are left out because the table gives
    // those bytes other characters, so such a code point ends in -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == cp) return 0x80 + i;
    return -1;
}

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

bool IsFolder(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Stops at the first character that cannot be converted and reports its place, both numbers
// starting at 1. The column counts characters, not bytes, and CR LF counts as one line break.
bool Utf8ToWin1252(std::string_view in, std::string& out, int32_t& line, int32_t& column, std::string& what) {
    std::string result;
    result.reserve(in.size());
    int32_t ln = 1, col = 1;
    size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            result += static_cast<char>(b);
            ++i;
            if (b == '\n') {
                ++ln;
                col = 1;
            } else if (b == '\r') {
                if (i < in.size() && in[i] == '\n') {
                    result += '\n';
                    ++i;
                }
                ++ln;
                col = 1;
            } else {
                ++col;
            }
            continue;
        }
        // A length of 0 marks a byte that cannot start a character: a continuation byte, 0xC0,
        // 0xC1 or anything above 0xF4.
        const int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? (b <= 0xEF ? 3 : 0) : b >= 0xC2 ? 2 : 0;
        // The lead byte gives the top bits and each following byte adds six: E2 82 AC goes 0x2,
        // 0x82, 0x20AC, which Win1252Byte turns into 0x80.
        uint32_t cp = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        // A sequence cut off by the end of the text is invalid, and the test also keeps the loop
        // inside the text.
        bool valid = length > 0 && i + length <= in.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(in[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (valid)
            valid = !(length == 3 && cp < 0x800) && !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                    !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            line = ln;
            column = col;
            what = fmt::format("the byte 0x{:02X} is not UTF-8", b);
            return false;
        }
        const int w = Win1252Byte(cp);
        if (w < 0) {
            line = ln;
            column = col;
            what = fmt::format("the character U+{:04X} has no Windows-1252 code", cp);
            return false;
        }
        result += static_cast<char>(w);
        i += length;
        ++col;
    }
    out = std::move(result);
    return true;
}

std::string Win1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        uint32_t cp = b;
        // A byte without a character becomes U+FFFD, which Utf8ToWin1252 refuses, so such a text
        // does not convert back.
        if (b >= 0x80 && b < 0xA0) cp = Cp1252High[b - 0x80] ? Cp1252High[b - 0x80] : 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Byte 0xE9 becomes C3 A9. Three bytes are the longest form needed, since the table
            // and U+FFFD stay below 0x10000.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool ReadScriptFile(const std::string& fileName, std::string& text, std::string& error, int32_t* errorLine,
                    int32_t* errorColumn) {
    if (errorLine) *errorLine = 0;
    if (errorColumn) *errorColumn = 0;
    // Tested first because on POSIX systems opening a folder for reading can succeed and fail only
    // at the read.
    if (IsFolder(fileName)) {
        error = fileName + ": is a folder";
        return false;
    }
    std::string bytes;
    if (!ReadTextFile(fileName, bytes)) {
        // The file is opened again just to choose between the two messages.
        error = (std::ifstream(fileName, std::ios::binary) ? "Cannot read file: " : "Cannot open file: ") + fileName;
        return false;
    }
    // Without the mark the bytes are taken as Windows-1252 unchecked, even if they happen to be
    // UTF-8.
    if (bytes.compare(0, 3, Utf8Bom) != 0) {
        text = std::move(bytes);
        return true;
    }
    int32_t line = 0, column = 0;
    std::string what;
    // The mark is cut off before converting, so column 1 is the first character after it.
    if (!Utf8ToWin1252(std::string_view(bytes).substr(3), text, line, column, what)) {
        error = what;
        if (errorLine) *errorLine = line;
        if (errorColumn) *errorColumn = column;
        return false;
    }
    return true;
}

bool ReadScriptLines(const std::string& fileName, TStringList& lines, std::string& error) {
    std::string text;
    int32_t line = 0, column = 0;
    if (!ReadScriptFile(fileName, text, error, &line, &column)) {
        // A line above 0 means a conversion error, whose message lacks the file name; the other
        // errors already contain it. The result reads like "a.sql:3:7: the byte 0xFF is not
        // UTF-8".
        if (line > 0) error = fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + error;
        return false;
    }
    lines = SplitLines(text);
    return true;
}

}  // namespace dbc
