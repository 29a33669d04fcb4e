/*
 * Maps element hashes to element positions in a linear-probing table kept at most half full. find
 * probes from hash & mask until it hits an empty slot, append grows the table first if needed and
 * then places the position, and grow rebuilds every slot from the stored hashes.
 */
#include "cedar/set_index.hpp"

#include "cedar/value.hpp"

namespace cedar {

namespace {
constexpr std::size_t initial_slots = 64;
}

SetIndex::SetIndex() : slots_(initial_slots, empty_slot) {}

std::optional<std::uint32_t> SetIndex::find(const std::vector<Value>& elements, const Value& v,
                                            std::uint64_t hash) const {
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
        const std::uint32_t position = slots_[i];
        if (position == empty_slot) return std::nullopt;
        if (hashes_[position] == hash && elements[position] == v) return position;
    }
}

void SetIndex::append(std::uint64_t hash) {
    // Doubling before the table would pass half full always leaves an empty slot, so the probe
    // loops in find and place end.
    if ((hashes_.size() + 1) * 2 > slots_.size()) grow();
    hashes_.push_back(hash);
    place(static_cast<std::uint32_t>(hashes_.size() - 1));
}

void SetIndex::place(std::uint32_t position) {
    std::size_t i = hashes_[position] & mask();
    while (slots_[i] != empty_slot) i = (i + 1) & mask();
    slots_[i] = position;
}

void SetIndex::grow() {
    slots_.assign(slots_.size() * 2, empty_slot);
    for (std::uint32_t p = 0; p < hashes_.size(); ++p) place(p);
}

}  // namespace cedar
