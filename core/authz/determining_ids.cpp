/*
 * Fills the DeterminingIds hash table by linear probing over a power-of-two slot array.
 */
#include "core/authz/determining_ids.hpp"

#include <bit>

#include "core/models/policy.hpp"

namespace hm::authz {

DeterminingIds::DeterminingIds(const std::vector<std::string>& ids) : ids_(ids), slot_of_(ids.size()) {
    // At most half full, so probes stay short.
    const std::size_t capacity = std::bit_ceil(ids.size() * 2 + 1);
    // For example, three ids give bit_ceil(7) = 8 slots and a mask of 7.
    slots_.resize(capacity);
    mask_ = capacity - 1;
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
        const std::size_t hash = policy_id_hash(ids[i]);
        std::size_t at = hash & mask_;
        while (slots_[at].id != kEmpty && !(slots_[at].hash == hash && ids_[slots_[at].id] == ids[i]))
            at = (at + 1) & mask_;
        // A repeated id finds the slot of its first occurrence and is not added again, so both
        // positions share one slot and one listed mark.
        if (slots_[at].id == kEmpty) slots_[at] = Slot{hash, i, false};
        slot_of_[i] = static_cast<std::uint32_t>(at);
    }
}

bool DeterminingIds::list_once(std::size_t index) noexcept {
    Slot& slot = slots_[slot_of_[index]];
    if (slot.listed) return false;
    slot.listed = true;
    return true;
}

}  // namespace hm::authz
