/*
 * Equal texts assigned on one thread share a block: Intern tries the text assigned last, then the
 * slot chosen by the hash, and on a miss puts a new block in that slot. Every filled entry holds a
 * count of its own, so a block can outlive the objects that use it.
 */
#include "engine/model/dbcSharedText.h"
#include "engine/model/dbcText.h"

#include <array>

namespace dbc {

namespace {
// The texts this thread assigned last, by hash, and the very last one; each
// entry holds its block.
template <class Block>
struct TRecentTexts {
    static constexpr size_t kSlots = 256;
    std::array<Block*, kSlots> slots{};
    Block* last = nullptr;
    ~TRecentTexts() {
        for (Block* b : slots) Drop(b);
        Drop(last);
    }
    static void Drop(Block* b) {
        if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
    }
    static void Keep(Block*& slot, Block* b) {
        b->refs.fetch_add(1, std::memory_order_relaxed);
        Drop(std::exchange(slot, b));
    }
};

}  // namespace

TSharedText::Block* TSharedText::Intern(std::string_view s) {
    if (s.empty()) return nullptr;
    thread_local TRecentTexts<Block> recent;
    if (recent.last && std::string_view(recent.last->text) == s) return Acquire(recent.last);
    Block*& slot = recent.slots[HashText(s) & (recent.kSlots - 1)];
    // The new block's initial count of one belongs to the slot. It copies s before the old block
    // is dropped.
    if (!slot || std::string_view(slot->text) != s) recent.Drop(std::exchange(slot, new Block(s)));
    recent.Keep(recent.last, slot);
    return Acquire(slot);
}

}  // namespace dbc
