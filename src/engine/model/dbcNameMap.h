// Values by name (exact bytes) in one open-addressing table: for the look-ups
// a pass over a whole schema builds, where a node per entry would cost an
// allocation and a cache miss or two per probe. A value's address holds
// until the next entry is made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbcText.h"

namespace dbc {

template <class V>
class TNameMap {
public:
    // The value under key, made with V() when absent, and whether it was made.
    std::pair<V*, bool> TryEmplace(std::string_view key) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const uint64_t h = Hash(key);
        size_t s = h & (slots_.size() - 1);
        for (; slots_[s].hash; s = (s + 1) & (slots_.size() - 1))
            if (slots_[s].hash == h && slots_[s].key == key) return {&slots_[s].value, false};
        slots_[s].hash = h;
        slots_[s].key = key;
        ++count_;
        return {&slots_[s].value, true};
    }
    V& operator[](std::string_view key) { return *TryEmplace(key).first; }
    // The value under key, or nil.
    V* Find(std::string_view key) {
        if (slots_.empty()) return nullptr;
        const uint64_t h = Hash(key);
        for (size_t s = h & (slots_.size() - 1); slots_[s].hash; s = (s + 1) & (slots_.size() - 1))
            if (slots_[s].hash == h && slots_[s].key == key) return &slots_[s].value;
        return nullptr;
    }
    void Clear() {
        slots_.clear();
        count_ = 0;
    }
    size_t Count() const { return count_; }

private:
    struct TSlot {
        uint64_t hash = 0;  // 0: free
        std::string key;
        V value{};
    };
    static uint64_t Hash(std::string_view key) { return HashText(key) | 1; }
    void Grow() {
        std::vector<TSlot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (TSlot& o : old) {
            if (!o.hash) continue;
            size_t s = o.hash & mask;
            while (slots_[s].hash) s = (s + 1) & mask;
            slots_[s] = std::move(o);
        }
    }
    std::vector<TSlot> slots_;
    size_t count_ = 0;
};

}  // namespace dbc
