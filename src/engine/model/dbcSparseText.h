#pragma once
// A text member most objects leave empty: one pointer, with the text on the
// heap from the first time it is set to something. It reads as a
// const std::string& and compares and concatenates like one.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace dbc {

class TSparseText {
public:
    TSparseText() = default;
    explicit TSparseText(std::string s) { Set(std::move(s)); }
    TSparseText(const TSparseText& o) { Set(o.str()); }
    TSparseText(TSparseText&&) noexcept = default;
    TSparseText& operator=(const TSparseText& o) {
        if (this != &o) Set(o.str());
        return *this;
    }
    TSparseText& operator=(TSparseText&&) noexcept = default;
    TSparseText& operator=(std::string s) {
        Set(std::move(s));
        return *this;
    }
    TSparseText& operator=(std::string_view s) {
        Set(std::string(s));
        return *this;
    }
    TSparseText& operator=(const char* s) {
        Set(std::string(s));
        return *this;
    }
    TSparseText& operator+=(std::string_view s) {
        if (!s.empty()) {
            if (!p_) p_ = std::make_unique<std::string>();
            p_->append(s);
        }
        return *this;
    }

    const std::string& str() const { return p_ ? *p_ : Empty(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    bool empty() const { return !p_ || p_->empty(); }
    size_t size() const { return p_ ? p_->size() : 0; }
    size_t length() const { return size(); }
    char operator[](size_t i) const { return str()[i]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    std::string substr(size_t pos, size_t n = std::string::npos) const { return str().substr(pos, n); }
    size_t find(std::string_view s, size_t pos = 0) const { return str().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return str().find(c, pos); }
    size_t rfind(std::string_view s, size_t pos = std::string::npos) const { return str().rfind(s, pos); }
    size_t rfind(char c, size_t pos = std::string::npos) const { return str().rfind(c, pos); }
    bool starts_with(std::string_view s) const { return str().starts_with(s); }
    bool ends_with(std::string_view s) const { return str().ends_with(s); }
    void clear() {
        if (p_) p_->clear();
    }

    friend bool operator==(const TSparseText& a, const TSparseText& b) { return a.str() == b.str(); }
    friend bool operator==(const TSparseText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const TSparseText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TSparseText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const TSparseText& a, std::string_view b) { return Join(a.str(), b); }
    friend std::string operator+(std::string_view a, const TSparseText& b) { return Join(a, b.str()); }
    friend std::string operator+(const TSparseText& a, const std::string& b) { return Join(a.str(), b); }
    friend std::string operator+(const std::string& a, const TSparseText& b) { return Join(a, b.str()); }
    friend std::string operator+(std::string&& a, const TSparseText& b) { return std::move(a.append(b.str())); }
    friend std::string operator+(const TSparseText& a, const char* b) { return Join(a.str(), b); }
    friend std::string operator+(const char* a, const TSparseText& b) { return Join(a, b.str()); }
    friend std::string operator+(const TSparseText& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const TSparseText& b) { return a + b.str(); }
    friend std::string operator+(const TSparseText& a, const TSparseText& b) { return Join(a.str(), b.str()); }
    friend std::ostream& operator<<(std::ostream& os, const TSparseText& t) { return os << t.str(); }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    static std::string Join(std::string_view a, std::string_view b) {
        std::string s;
        s.reserve(a.size() + b.size());
        s.append(a);
        s.append(b);
        return s;
    }
    // Once made, the string stays (a reference to str() holds as it would
    // to a std::string member).
    void Set(std::string s) {
        if (p_)
            *p_ = std::move(s);
        else if (!s.empty())
            p_ = std::make_unique<std::string>(std::move(s));
    }
    std::unique_ptr<std::string> p_;
};

}  // namespace dbc

template <>
struct fmt::formatter<dbc::TSparseText> : fmt::formatter<std::string_view> {
    auto format(const dbc::TSparseText& t, format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(t.str(), ctx);
    }
};
