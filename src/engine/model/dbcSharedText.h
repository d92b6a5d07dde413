#pragma once
// A name many objects repeat (the table of every column, constraint and
// index): one pointer to a counted, immutable string. Equal texts assigned
// on the same thread share the string while the thread's small table of
// recent texts still holds it. It reads as a const std::string& and compares
// and concatenates like one; it is a value: assigning or copying never
// changes another object's text.
//
// Unlike a std::string member, a reference to str() holds only while the
// text is not assigned anew.

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace dbc {

class TSharedText {
public:
    TSharedText() = default;
    explicit TSharedText(std::string_view s) : p_(Intern(s)) {}
    TSharedText(const TSharedText& o) noexcept : p_(Acquire(o.p_)) {}
    TSharedText(TSharedText&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~TSharedText() { Release(p_); }
    TSharedText& operator=(const TSharedText& o) noexcept {
        Reset(Acquire(o.p_));
        return *this;
    }
    TSharedText& operator=(TSharedText&& o) noexcept {
        if (this != &o) Reset(std::exchange(o.p_, nullptr));
        return *this;
    }
    TSharedText& operator=(const std::string& s) { return Assign(s); }
    TSharedText& operator=(std::string_view s) { return Assign(s); }
    TSharedText& operator=(const char* s) { return Assign(s); }

    const std::string& str() const { return p_ ? p_->text : Empty(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    bool empty() const { return !p_; }
    size_t size() const { return p_ ? p_->text.size() : 0; }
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
    void clear() { Reset(nullptr); }

    friend bool operator==(const TSharedText& a, const TSharedText& b) { return a.p_ == b.p_ || a.str() == b.str(); }
    friend bool operator==(const TSharedText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const TSharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TSharedText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const TSharedText& a, std::string_view b) { return Join(a.str(), b); }
    friend std::string operator+(std::string_view a, const TSharedText& b) { return Join(a, b.str()); }
    friend std::string operator+(const TSharedText& a, const std::string& b) { return Join(a.str(), b); }
    friend std::string operator+(const std::string& a, const TSharedText& b) { return Join(a, b.str()); }
    friend std::string operator+(std::string&& a, const TSharedText& b) { return std::move(a.append(b.str())); }
    friend std::string operator+(const TSharedText& a, const char* b) { return Join(a.str(), b); }
    friend std::string operator+(const char* a, const TSharedText& b) { return Join(a, b.str()); }
    friend std::string operator+(const TSharedText& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const TSharedText& b) { return a + b.str(); }
    friend std::string operator+(const TSharedText& a, const TSharedText& b) { return Join(a.str(), b.str()); }
    friend std::ostream& operator<<(std::ostream& os, const TSharedText& t) { return os << t.str(); }

private:
    struct Block {
        explicit Block(std::string_view s) : text(s) {}
        std::atomic<uint32_t> refs{1};
        const std::string text;
    };
    static Block* Acquire(Block* b) noexcept {
        if (b) b->refs.fetch_add(1, std::memory_order_relaxed);
        return b;
    }
    static void Release(Block* b) noexcept {
        if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
    }
    // The old block goes only after the new one is held: the new text may be
    // read from the old.
    void Reset(Block* b) noexcept { Release(std::exchange(p_, b)); }
    TSharedText& Assign(std::string_view s) {
        if (!p_ || std::string_view(p_->text) != s) Reset(Intern(s));
        return *this;
    }
    // A held block of text s (nil for the empty text): the recent one of
    // this thread with that text, or a new one that becomes recent.
    static Block* Intern(std::string_view s);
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
    Block* p_ = nullptr;
};

}  // namespace dbc

template <>
struct fmt::formatter<dbc::TSharedText> : fmt::formatter<std::string_view> {
    auto format(const dbc::TSharedText& t, format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(t.str(), ctx);
    }
};
