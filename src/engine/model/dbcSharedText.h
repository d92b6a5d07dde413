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
#include <string>
#include <string_view>
#include <utility>

#include "engine/model/dbcTextValue.h"

namespace dbc {

class TSharedText : public TTextValue<TSharedText> {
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
    bool empty() const { return !p_; }
    size_t size() const { return p_ ? p_->text.size() : 0; }
    void clear() { Reset(nullptr); }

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
    Block* p_ = nullptr;
};

}  // namespace dbc

template <>
struct fmt::formatter<dbc::TSharedText> : dbc::TTextValueFormatter<dbc::TSharedText> {};
