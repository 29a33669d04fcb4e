#include "core/subagent_attenuation/instant_bounds.hpp"

namespace hm::subagent {

Instant latest_representable_instant() noexcept { return json::latest_readable_instant(); }

std::optional<Instant> checked_add_seconds(Instant start, std::uint64_t seconds) noexcept {
    const std::int64_t latest_second = latest_representable_instant().seconds;
    if (start.seconds > latest_second) return std::nullopt;
    // Exact in unsigned arithmetic: the true difference is below 2^64 for any int64 start.
    const std::uint64_t headroom = static_cast<std::uint64_t>(latest_second) - static_cast<std::uint64_t>(start.seconds);
    if (seconds > headroom) return std::nullopt;
    const Instant sum = start.plus_seconds(static_cast<std::int64_t>(seconds));
    if (sum > latest_representable_instant()) return std::nullopt;  // a leap second on the last second
    return sum;
}

}  // namespace hm::subagent
