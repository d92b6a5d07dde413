#include "app/ui/AnsiText.h"

#include <array>

namespace vantiro::ui {

namespace {

// Unicode of the bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString AnsiToQString(const std::string& Text) {
    QString out;
    out.reserve(static_cast<qsizetype>(Text.size()));
    // Unsigned, because a signed char would turn 0xE3 negative and miss the range test.
    for (unsigned char c : Text) {
        if (c >= 0x80 && c <= 0x9F)
            out.append(QChar(High[c - 0x80]));
        else
            out.append(QChar(static_cast<char16_t>(c)));
    }
    return out;
}

std::string QStringToAnsi(const QString& Text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(Text.size()));
    for (QChar ch : Text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        // Characters without a Windows-1252 byte become a question mark; IsAnsiChar tells
        // beforehand which ones would.
        char mapped = '?';
        for (std::size_t i = 0; i < High.size(); ++i)
            if (High[i] == u) mapped = static_cast<char>(0x80 + i);
        out.push_back(mapped);
    }
    return out;
}

bool IsAnsiChar(QChar Ch) {
    const char16_t u = Ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return true;
    for (char16_t h : High)
        if (h == u) return true;
    return false;
}

QString MessageBoxText(const std::string& Text) {
    QString s = AnsiToQString(Text);
    // Pairs are replaced first; otherwise each \r\n would end up as two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar(u'\r'), QChar(u'\n'));
    return s;
}

}  // namespace vantiro::ui
