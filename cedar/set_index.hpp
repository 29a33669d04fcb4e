// A hash index over the elements of one set: open addressing with linear
// probing over element positions. It is built with the set and never changed
// after, so any number of threads may read it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cedar {

class Value;

class SetIndex {
public:
    SetIndex();

    // Position of the element of `elements` equal to `v`, whose hash is `hash`.
    [[nodiscard]] std::optional<std::uint32_t> find(const std::vector<Value>& elements, const Value& v,
                                                    std::uint64_t hash) const;
    // Indexes the next element (position size()), whose hash is `hash`; the
    // caller has checked that no indexed element equals it.
    void append(std::uint64_t hash);

    [[nodiscard]] std::size_t size() const noexcept { return hashes_.size(); }

private:
    static constexpr std::uint32_t empty_slot = UINT32_MAX;
    [[nodiscard]] std::size_t mask() const noexcept { return slots_.size() - 1; }
    void place(std::uint32_t position);
    void grow();

    std::vector<std::uint32_t> slots_;   // element positions; a power of two in size, at most half full
    std::vector<std::uint64_t> hashes_;  // by element position
};

}  // namespace cedar
