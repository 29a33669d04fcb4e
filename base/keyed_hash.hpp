// Hashes for tables that hold outside input (request contexts, policy text).
// They are keyed with a secret drawn once per process, so no one can compute
// inputs that all land in one bucket and turn a lookup into a scan.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

// SipHash-1-3 of `bytes` under this process's key.
[[nodiscard]] std::uint64_t keyed_hash(std::string_view bytes) noexcept;
// Of an integer. Texts, integers and pairs of texts are hashed as different
// kinds (an integer and its eight bytes as text too), so one table may hold
// several kinds without collisions by construction.
[[nodiscard]] std::uint64_t keyed_hash(std::uint64_t value) noexcept;
// Of two texts as distinct parts: ("ab", "c") and ("a", "bc") hash apart.
[[nodiscard]] std::uint64_t keyed_hash(std::string_view first, std::string_view second) noexcept;

// A hasher for unordered containers of strings.
struct KeyedStringHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const noexcept { return keyed_hash(text); }
};

}  // namespace base
