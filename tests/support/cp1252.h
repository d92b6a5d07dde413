// UTF-8 source text as Windows-1252 bytes (what the program shows, stores and
// reads from scripts).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <stdexcept>
#include <string>

namespace test_support {

#ifdef _WIN32
// The system's own conversion through UTF-16; no best-fit replacements.
inline std::string Cp1252(const std::string& utf8) {
    // MultiByteToWideChar fails on a length of zero, so without this an empty string would be
    // reported as not UTF-8.
    if (utf8.empty()) return {};
    // With no output buffer the call only counts UTF-16 units; the explicit length keeps a
    // terminator out of n, and malformed bytes give 0.
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) throw std::runtime_error("not UTF-8: " + utf8);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    BOOL lossy = FALSE;
    const int m = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<size_t>(m > 0 ? m : 0), '\0');
    lossy = FALSE;
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), m, nullptr, &lossy);
    // lossy is set when a character has no 1252 code and the default character took its place.
    if (m <= 0 || lossy) throw std::runtime_error("not representable in CP1252: " + utf8);
    return out;
}
#else
inline std::string Cp1252(const std::string& utf8) {
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open CP1252");
    std::string in = utf8;
    // Ample room: a Windows-1252 character is one byte and takes at least one in UTF-8.
    std::string out(in.size() * 2 + 4, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // Closed before the check, so the throw does not leak the descriptor.
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("not representable in CP1252: " + utf8);
    // Drops the unused tail: two-byte "\xC3\xA7" gets 8 bytes, leaves 7, keeps 1.
    out.resize(out.size() - outLeft);
    return out;
}
#endif

}  // namespace test_support
