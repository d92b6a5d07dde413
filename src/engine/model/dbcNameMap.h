// Values by name (exact bytes): an open-addressing table over the entries in
// the order they were made, for the look-ups a pass over a whole schema
// builds, where a node per entry would cost an allocation and a cache miss
// or two per probe. A value's address holds until the next entry is made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model/dbcText.h"

namespace dbc {

template <class V>
class TNameMap {
public:
    // The value under key, made with V() when absent, and whether it was made.
    std::pair<V*, bool> TryEmplace(std::string_view key) {
        if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
        const auto h = static_cast<uint32_t>(HashText(key));
        const size_t s = Probe(key, h);
        if (slots_[s].entry) return {&entries_[slots_[s].entry - 1].value, false};
        entries_.push_back({std::string(key), V{}});
        slots_[s] = {static_cast<uint32_t>(entries_.size()), h};
        return {&entries_.back().value, true};
    }
    V& operator[](std::string_view key) { return *TryEmplace(key).first; }
    // The value under key, or nil.
    V* Find(std::string_view key) {
        if (slots_.empty()) return nullptr;
        const size_t s = Probe(key, static_cast<uint32_t>(HashText(key)));
        return slots_[s].entry ? &entries_[slots_[s].entry - 1].value : nullptr;
    }
    void Clear() {
        slots_.clear();
        entries_.clear();
    }
    size_t Count() const { return entries_.size(); }

private:
    // Entries in the order they were made; the table holds entry + 1 (0:
    // free) with the key's hash, so that growing reads no key.
    struct TEntry {
        std::string key;
        V value;
    };
    struct TSlot {
        uint32_t entry = 0;
        uint32_t hash = 0;
    };
    // The slot holding key, or the free one that ends its probe run.
    size_t Probe(std::string_view key, uint32_t h) const {
        const size_t mask = slots_.size() - 1;
        size_t s = h & mask;
        while (slots_[s].entry && !(slots_[s].hash == h && entries_[slots_[s].entry - 1].key == key))
            s = (s + 1) & mask;
        return s;
    }
    void Grow() {
        std::vector<TSlot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const TSlot& o : old) {
            if (!o.entry) continue;
            size_t s = o.hash & mask;
            while (slots_[s].entry) s = (s + 1) & mask;
            slots_[s] = o;
        }
    }
    std::vector<TSlot> slots_;
    std::vector<TEntry> entries_;
};

}  // namespace dbc
