/*
 * Keeps the loaded ids in a dense vector, with a hash index from each id's keyed hash to its
 * position. A lookup settles hash collisions by comparing the ids at the candidate positions.
 * reserve_one grows both structures ahead of add, and remove swaps the last id into the freed
 * slot.
 */
#include "core/policy/loaded_ids.hpp"

#include "base/keyed_hash.hpp"

namespace hm::policy {

std::uint32_t LoadedIds::position(std::string_view id, std::uint64_t hash) const noexcept {
    return index_.find(hash, [&](std::uint32_t at) { return ids_[at] == id; });
}

bool LoadedIds::contains(std::string_view id) const noexcept {
    return position(id, base::keyed_hash(id)) != base::HashIndex::kNone;
}

void LoadedIds::reserve_one() {
    // Capacity grows geometrically, for example from 16 to 48. The index gets room for exactly one
    // more id.
    if (ids_.size() == ids_.capacity()) ids_.reserve(2 * ids_.size() + 16);
    index_.reserve(ids_.size() + 1);
}

void LoadedIds::add(std::string_view id) noexcept {
    index_.insert_new(base::keyed_hash(id), static_cast<std::uint32_t>(ids_.size()));
    ids_.push_back(id);
}

void LoadedIds::remove(std::string_view id) noexcept {
    const std::uint64_t hash = base::keyed_hash(id);
    const std::uint32_t at = position(id, hash);
    if (at == base::HashIndex::kNone) return;
    index_.erase(hash, at);
    // The last id fills the gap, so the positions stay dense.
    const auto last = static_cast<std::uint32_t>(ids_.size() - 1);
    if (at != last) {
        // The moved id keeps its hash, and only its index entry's position changes, for example
        // from last 5 to freed slot 2.
        index_.renumber(base::keyed_hash(ids_[last]), last, at);
        ids_[at] = ids_[last];
    }
    ids_.pop_back();
}

}  // namespace hm::policy
