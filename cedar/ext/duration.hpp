// Cedar's `duration`: a signed 64-bit count of milliseconds.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace cedar::ext {

class Duration {
public:
    constexpr Duration() noexcept = default;

    // Accepts an optional '-' then one or more quantity-unit pairs with units
    // from d, h, m, s, ms, each at most once and in that order ("1d2h3m4s5ms",
    // "-90m", "0ms"); quantities are ASCII digits, leading zeros allowed. The
    // messages are Cedar's: "invalid duration pattern", and "Duration
    // overflows internal representation" when the total leaves the i64 range
    // ("-9223372036854775808ms" is still accepted). The pattern is checked in
    // full before overflow is reported.
    [[nodiscard]] static std::expected<Duration, std::string> parse(std::string_view text);

    [[nodiscard]] static constexpr Duration from_milliseconds(std::int64_t ms) noexcept {
        Duration d;
        d.ms_ = ms;
        return d;
    }

    // Whole units, truncated toward zero: duration("-1500ms").to_seconds() == -1.
    [[nodiscard]] constexpr std::int64_t to_milliseconds() const noexcept { return ms_; }
    [[nodiscard]] constexpr std::int64_t to_seconds() const noexcept { return ms_ / 1000; }
    [[nodiscard]] constexpr std::int64_t to_minutes() const noexcept { return ms_ / 60'000; }
    [[nodiscard]] constexpr std::int64_t to_hours() const noexcept { return ms_ / 3'600'000; }
    [[nodiscard]] constexpr std::int64_t to_days() const noexcept { return ms_ / 86'400'000; }

    // How Cedar prints a duration inside messages: "93600000ms".
    [[nodiscard]] std::string to_string() const;
    // duration("93600000ms")
    [[nodiscard]] std::string to_cedar() const;

    friend constexpr auto operator<=>(Duration, Duration) noexcept = default;

private:
    std::int64_t ms_ = 0;
};

}  // namespace cedar::ext
