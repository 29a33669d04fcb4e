// Counting actions against a budget.
#pragma once

#include <cstdint>
#include <limits>

namespace hm::storage {

// One more action. Stops at the largest value rather than wrapping to 0,
// which would make an exhausted budget look untouched.
[[nodiscard]] constexpr std::uint32_t count_one_more(std::uint32_t count) noexcept {
    return count == std::numeric_limits<std::uint32_t>::max() ? count : count + 1;
}

}  // namespace hm::storage
