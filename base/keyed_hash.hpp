// Hashes for tables that hold outside input (request contexts, policy text).
// They are keyed with a secret drawn once per process, so no one can compute
// inputs that all land in one bucket and turn a lookup into a scan.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

// SipHash-1-3 of `bytes` under this process's key.
[[nodiscard]] std::uint64_t keyed_hash(std::string_view bytes) noexcept;
// The same of the eight bytes of `value`.
[[nodiscard]] std::uint64_t keyed_hash(std::uint64_t value) noexcept;

// A hasher for unordered containers of strings.
struct KeyedStringHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const noexcept { return keyed_hash(text); }
};

}  // namespace base
