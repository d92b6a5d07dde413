#pragma once
// A text member most objects leave empty: one pointer, with the text on the
// heap from the first time it is set to something. It reads as a
// const std::string& and compares and concatenates like one.

#include <memory>
#include <string>
#include <string_view>

#include "engine/model/dbcTextValue.h"

namespace dbc {

class TSparseText : public TTextValue<TSparseText> {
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
    bool empty() const { return !p_ || p_->empty(); }
    size_t size() const { return p_ ? p_->size() : 0; }
    void clear() {
        if (p_) p_->clear();
    }

private:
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
struct fmt::formatter<dbc::TSparseText> : dbc::TTextValueFormatter<dbc::TSparseText> {};
