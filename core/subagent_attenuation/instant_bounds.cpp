#include "core/subagent_attenuation/instant_bounds.hpp"

namespace hm::subagent {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kLatestSecond = days_from_civil(262144, 1, 1) * 86'400 - 1;
static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11'017);

}  // namespace

Instant latest_representable_instant() noexcept { return Instant{kLatestSecond, 999'999'999}; }

std::optional<Instant> checked_add_seconds(Instant start, std::uint64_t seconds) noexcept {
    if (start.seconds > kLatestSecond) return std::nullopt;
    // Exact in unsigned arithmetic: the true difference is below 2^64 for any int64 start.
    const std::uint64_t headroom = static_cast<std::uint64_t>(kLatestSecond) - static_cast<std::uint64_t>(start.seconds);
    if (seconds > headroom) return std::nullopt;
    const Instant sum = start.plus_seconds(static_cast<std::int64_t>(seconds));
    if (sum > latest_representable_instant()) return std::nullopt;  // a leap second on the last second
    return sum;
}

}  // namespace hm::subagent
