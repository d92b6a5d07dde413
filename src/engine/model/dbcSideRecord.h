#pragma once
// Members most objects leave at their defaults, kept in a record made on the
// first write of another value: one pointer until then.

#include <memory>
#include <utility>

namespace dbc {

template <class T>
class TSideRecord {
public:
    // The record, or one holding the defaults while none was made.
    const T& Get() const { return p_ ? *p_ : Defaults(); }
    // The record, made on first use.
    T& Edit() {
        if (!p_) p_ = std::make_unique<T>();
        return *p_;
    }
    // Sets one member; a value equal to its default makes no record.
    template <class M, class V>
    void Set(M T::*member, V&& value) {
        if (p_ || !(value == Defaults().*member)) Edit().*member = std::forward<V>(value);
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    static const T& Defaults() {
        static const T defaults;
        return defaults;
    }
    std::unique_ptr<T> p_;
};

}  // namespace dbc
