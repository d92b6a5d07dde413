// UTF-8 source text as Windows-1252 bytes (what the program shows, stores and
// reads from scripts).
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace test_support {

inline std::string Cp1252(const std::string& utf8) {
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open CP1252");
    std::string in = utf8;
    std::string out(in.size() * 2 + 4, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("not representable in CP1252: " + utf8);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace test_support
