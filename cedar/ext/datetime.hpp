// Cedar's `datetime`: a signed 64-bit count of milliseconds since
// 1970-01-01T00:00:00Z. Parsing only reaches years 0000..9999; offset() can
// go anywhere in the i64 range.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "cedar/ext/duration.hpp"

namespace cedar::ext {

class DateTime {
public:
    constexpr DateTime() noexcept = default;

    // Accepts exactly "YYYY-MM-DD", "YYYY-MM-DDThh:mm:ssZ",
    // "YYYY-MM-DDThh:mm:ss.SSSZ", "YYYY-MM-DDThh:mm:ss(+|-)hhmm" and
    // "YYYY-MM-DDThh:mm:ss.SSS(+|-)hhmm" with ASCII digits: a real calendar
    // date (proleptic Gregorian, 0000 is a leap year), hour < 24, minute and
    // second < 60, offset hour < 24 and minute < 60. The shape of the whole
    // string is checked before any field value, as Cedar does, and the
    // messages are Cedar's ("invalid date pattern", "invalid date: 2023-02-29",
    // "invalid offset range: 240", ...).
    [[nodiscard]] static std::expected<DateTime, std::string> parse(std::string_view text);

    [[nodiscard]] static constexpr DateTime from_epoch_milliseconds(std::int64_t ms) noexcept {
        DateTime t;
        t.ms_ = ms;
        return t;
    }
    [[nodiscard]] constexpr std::int64_t epoch_milliseconds() const noexcept { return ms_; }

    // This instant moved by `d`; an error when it leaves the i64 range.
    [[nodiscard]] std::expected<DateTime, std::string> offset(Duration d) const;
    // this - earlier; an error when the difference leaves the i64 range.
    [[nodiscard]] std::expected<Duration, std::string> duration_since(DateTime earlier) const;
    // Midnight (UTC) of this instant's day, rounding toward the past for
    // instants before 1970; an error only within a day of the i64 minimum.
    [[nodiscard]] std::expected<DateTime, std::string> to_date() const;
    // Time since that midnight, always in [0, 24h).
    [[nodiscard]] Duration to_time() const;

    // How Cedar prints a datetime inside messages, which is also Cedar text
    // for the value: (datetime("1970-01-01")).offset(duration("1728950400000ms")).
    [[nodiscard]] std::string to_string() const;
    [[nodiscard]] std::string to_cedar() const { return to_string(); }

    friend constexpr auto operator<=>(DateTime, DateTime) noexcept = default;

private:
    std::int64_t ms_ = 0;
};

}  // namespace cedar::ext
