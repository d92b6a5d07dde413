/*
 * Lends a text class T the reading side of std::string through the curiously recurring template
 * pattern: T derives from TTextValue<T> and supplies str(), and the members and operators here
 * work on that text. The base stores nothing, so a reference or pointer got here lives as long as
 * what str() returns. TTextValueFormatter hands the same text to fmt.
 */
#pragma once
// What a text member that is not a std::string offers for reading: T gives
// str(); this base reads it as a const std::string& and compares and
// concatenates like one.

#include <ostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace dbc {

template <class T>
class TTextValue {
public:
    operator const std::string&() const { return Str(); }
    const char* c_str() const { return Str().c_str(); }
    const char* data() const { return Str().data(); }
    size_t length() const { return Str().size(); }
    char operator[](size_t i) const { return Str()[i]; }
    char front() const { return Str().front(); }
    char back() const { return Str().back(); }
    std::string substr(size_t pos, size_t n = std::string::npos) const { return Str().substr(pos, n); }
    size_t find(std::string_view s, size_t pos = 0) const { return Str().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return Str().find(c, pos); }
    size_t rfind(std::string_view s, size_t pos = std::string::npos) const { return Str().rfind(s, pos); }
    size_t rfind(char c, size_t pos = std::string::npos) const { return Str().rfind(c, pos); }
    bool starts_with(std::string_view s) const { return Str().starts_with(s); }
    bool ends_with(std::string_view s) const { return Str().ends_with(s); }

    // Separate overloads give string, view and literal operands an exact match; T also converts to
    // const std::string&, and with fewer of them a comparison could be ambiguous or find no
    // operator.
    friend bool operator==(const T& a, const T& b) { return a.str() == b.str(); }
    friend bool operator==(const T& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const T& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const T& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const T& a, std::string_view b) { return Join(a.str(), b); }
    friend std::string operator+(std::string_view a, const T& b) { return Join(a, b.str()); }
    friend std::string operator+(const T& a, const std::string& b) { return Join(a.str(), b); }
    friend std::string operator+(const std::string& a, const T& b) { return Join(a, b.str()); }
    // A temporary on the left is appended to in place, so a longer chain of + keeps growing one
    // buffer.
    friend std::string operator+(std::string&& a, const T& b) { return std::move(a.append(b.str())); }
    friend std::string operator+(const T& a, const char* b) { return Join(a.str(), b); }
    friend std::string operator+(const char* a, const T& b) { return Join(a, b.str()); }
    friend std::string operator+(const T& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const T& b) { return a + b.str(); }
    friend std::string operator+(const T& a, const T& b) { return Join(a.str(), b.str()); }
    friend std::ostream& operator<<(std::ostream& os, const T& t) { return os << t.str(); }

protected:
    // A shared empty text for a T that has none to refer to: str() can then still return a
    // reference. It is made at the first call.
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }

private:
    const std::string& Str() const { return static_cast<const T&>(*this).str(); }
    // Reserves the full length first, so the two appends need no second allocation.
    static std::string Join(std::string_view a, std::string_view b) {
        std::string s;
        s.reserve(a.size() + b.size());
        s.append(a);
        s.append(b);
        return s;
    }
};

// Formats a text member as its text.
template <class T>
struct TTextValueFormatter : fmt::formatter<std::string_view> {
    auto format(const T& t, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(t.str(), ctx);
    }
};

}  // namespace dbc
