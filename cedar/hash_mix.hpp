// 64-bit hash mixing for Cedar values. Every bit of the input reaches every
// bit of the output, so hashes can be summed or cut to table size safely.
#pragma once

#include <cstdint>

namespace cedar {

// A bijective finalizer (the one of SplitMix64).
[[nodiscard]] constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Order-dependent combination of a running hash with one more part.
[[nodiscard]] constexpr std::uint64_t hash_combine(std::uint64_t seed, std::uint64_t part) noexcept {
    return mix64(seed ^ mix64(part));
}

}  // namespace cedar
