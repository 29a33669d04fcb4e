#include "base/hash_index.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

namespace base {

HashIndex::HashIndex(const HashIndex& other)
    : slots_(other.slots_ ? std::make_unique_for_overwrite<Slot[]>(other.slot_count()) : nullptr),
      mask_(other.mask_),
      size_(other.size_),
      capacity_(other.capacity_) {
    std::copy_n(other.slots_.get(), other.slot_count(), slots_.get());
}

HashIndex::HashIndex(HashIndex&& other) noexcept
    : slots_(std::move(other.slots_)),
      mask_(std::exchange(other.mask_, 0)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

HashIndex& HashIndex::operator=(const HashIndex& other) {
    if (this != &other) *this = HashIndex(other);
    return *this;
}

HashIndex& HashIndex::operator=(HashIndex&& other) noexcept {
    slots_ = std::move(other.slots_);
    mask_ = std::exchange(other.mask_, 0);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

void HashIndex::reserve(std::size_t count) {
    if (count <= capacity()) return;
    // Positions are 32-bit, and below kNone: no more entries than that can be filed.
    if (count >= kNone) throw std::length_error("base::HashIndex::reserve");
    rehash(std::max(kMinSlots, std::bit_ceil(2 * count)));
}

void HashIndex::grow() { rehash(std::max(kMinSlots, 2 * slot_count())); }

// The new slots are allocated before anything changes, so a failed
// allocation leaves the index as it was.
void HashIndex::rehash(std::size_t slot_count) {
    const std::size_t old_count = this->slot_count();
    const std::unique_ptr<Slot[]> old = std::exchange(slots_, std::make_unique<Slot[]>(slot_count));  // all empty
    mask_ = slot_count - 1;
    capacity_ = slot_count / 2;
    for (std::size_t i = 0; i < old_count; ++i)
        if (!old[i].empty()) place(old[i].hash, old[i].position());
}

HashIndex::Slot* HashIndex::slot_of(std::uint64_t hash, std::uint32_t position) noexcept {
    if (size_ == 0) return nullptr;
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        Slot& slot = slots_[at];
        if (slot.empty()) return nullptr;
        if (slot.hash == hash && slot.position() == position) return &slot;
    }
}

void HashIndex::erase(std::uint64_t hash, std::uint32_t position) noexcept {
    const Slot* erased = slot_of(hash, position);
    if (erased == nullptr) return;
    // Each later entry of the cluster moves into the hole when the hole lies
    // on its probe path, that is no nearer its home slot than the entry itself.
    std::size_t hole = static_cast<std::size_t>(erased - slots_.get());
    for (std::size_t at = (hole + 1) & mask_; !slots_[at].empty(); at = (at + 1) & mask_) {
        const std::size_t home = slots_[at].hash & mask_;
        if (((at - home) & mask_) >= ((at - hole) & mask_)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = Slot{};
    --size_;
}

void HashIndex::renumber(std::uint64_t hash, std::uint32_t from, std::uint32_t to) noexcept {
    if (Slot* slot = slot_of(hash, from)) *slot = Slot::of(hash, to);
}

void HashIndex::clear() noexcept {
    if (size_ == 0) return;
    std::fill_n(slots_.get(), slot_count(), Slot{});
    size_ = 0;
}

}  // namespace base
