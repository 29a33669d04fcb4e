// Positions into a caller's array, filed under 64-bit hashes the caller
// computes (keyed where the texts come from outside). Linear probing over a
// power-of-two table at most half full. Positions are below kNone.
//
// A slot holds the full hash beside the position: growth moves slots without
// hashing anything again, and a probe calls the caller's equality test only
// on an equal hash. Erasing shifts the rest of a cluster back, so there are
// no tombstones and erase never allocates.
//
// The index is full at capacity(), half its slots: an insert that would pass
// it doubles the slots first. So at least half the slots are always empty and
// every probe ends on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace base {

class HashIndex {
public:
    // No position; never filed.
    static constexpr std::uint32_t kNone = UINT32_MAX;

    HashIndex() noexcept = default;
    HashIndex(const HashIndex& other);
    HashIndex(HashIndex&& other) noexcept;
    HashIndex& operator=(const HashIndex& other);
    HashIndex& operator=(HashIndex&& other) noexcept;
    ~HashIndex() = default;

    // The filed position under `hash` for which `same(position)` holds; kNone when none.
    // `same` is called only for entries whose stored hash equals `hash`.
    template <class Same>
    [[nodiscard]] std::uint32_t find(std::uint64_t hash, Same same) const
        noexcept(std::is_nothrow_invocable_v<Same&, std::uint32_t>) {
        if (size_ == 0) return kNone;  // also when there are no slots at all
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.empty()) return kNone;
            if (slot.hash == hash && same(slot.position())) return slot.position();
        }
    }

    // Files `position` under `hash` unless a filed position satisfies `same`: returns that
    // position, or kNone when `position` was filed.
    template <class Same>
    std::uint32_t insert(std::uint64_t hash, std::uint32_t position, Same same) {
        if (!full()) {  // one probe: a filed equal, or the empty slot where `position` goes
            std::size_t at = hash & mask_;
            for (; !slots_[at].empty(); at = (at + 1) & mask_)
                if (slots_[at].hash == hash && same(slots_[at].position())) return slots_[at].position();
            slots_[at] = Slot::of(hash, position);
            ++size_;
            return kNone;
        }
        // Full: only a new entry makes the index grow.
        if (const std::uint32_t earlier = find(hash, same); earlier != kNone) return earlier;
        insert_new(hash, position);
        return kNone;
    }

    // Files a position the caller knows is not filed (no equality test).
    void insert_new(std::uint64_t hash, std::uint32_t position) {
        if (full()) grow();
        place(hash, position);
        ++size_;
    }

    // Room for `count` entries in all: until size() reaches it, inserts neither allocate nor throw.
    void reserve(std::size_t count);

    // Takes out the entry of `position`, filed under `hash`; nothing when absent. Never allocates
    // (backward-shift deletion, no tombstones).
    void erase(std::uint64_t hash, std::uint32_t position) noexcept;

    // The entry of `from`, filed under `hash`, names `to` from now on.
    void renumber(std::uint64_t hash, std::uint32_t from, std::uint32_t to) noexcept;

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    // How many entries fit before the next insert allocates: half the slots.
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }

    void clear() noexcept;  // keeps its room

private:
    // A value-initialized slot (all zero) is empty.
    struct Slot {
        std::uint64_t hash;
        std::uint32_t filed;  // the position plus one; 0 when empty

        static Slot of(std::uint64_t hash, std::uint32_t position) noexcept { return {hash, position + 1}; }
        [[nodiscard]] bool empty() const noexcept { return filed == 0; }
        [[nodiscard]] std::uint32_t position() const noexcept { return filed - 1; }
    };
    // The fewest slots a table that has any holds.
    static constexpr std::size_t kMinSlots = 8;

    // Half the slots are filled (or there are none): one more entry needs more slots.
    [[nodiscard]] bool full() const noexcept { return size_ == capacity_; }
    // Into the first empty slot of the probe from `hash`; there is room.
    void place(std::uint64_t hash, std::uint32_t position) noexcept {
        std::size_t at = hash & mask_;
        while (!slots_[at].empty()) at = (at + 1) & mask_;
        slots_[at] = Slot::of(hash, position);
    }
    // The slot holding `position` under `hash`; null when none does.
    [[nodiscard]] Slot* slot_of(std::uint64_t hash, std::uint32_t position) noexcept;
    [[nodiscard]] std::size_t slot_count() const noexcept { return 2 * capacity_; }
    void grow();
    void rehash(std::size_t slot_count);

    std::unique_ptr<Slot[]> slots_;  // slot_count() of them: a power of two, or none
    std::size_t mask_ = 0;           // slot_count() - 1 once there are slots
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace base
