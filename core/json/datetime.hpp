// UTC instants with nanosecond precision, the relaxed RFC 3339 reader and the
// three text forms the engine writes.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace hm::json {

// Whole seconds since 1970-01-01T00:00:00Z plus nanoseconds. A leap second
// (second 60) is held as second 59 with nanoseconds from 1'000'000'000 up,
// so it orders correctly and writes back as ":60".
struct Instant {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;

    [[nodiscard]] static Instant now() noexcept;
    [[nodiscard]] static Instant from_unix_nanos(std::int64_t nanos) noexcept;

    // Shifts by a (possibly negative) number of nanoseconds; a leap second
    // stops being one.
    [[nodiscard]] Instant plus_nanos(std::int64_t delta) const noexcept;
    [[nodiscard]] Instant plus_seconds(std::int64_t delta) const noexcept { return {seconds + delta, nanos}; }

    friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
};

// The last nanosecond of year 262143, the latest instant parse_datetime
// accepts. A time past it could be written but never read back.
[[nodiscard]] Instant latest_readable_instant() noexcept;

// Reads "YYYY-MM-DD", one of "T", "t" or a blank, "hh:mm:ss" with an optional
// fraction, then "Z", "z", "UTC" (any case) or a numeric offset, converting to
// UTC. The error is one of the fixed parser messages, such as
// "premature end of input" or "input is out of range".
[[nodiscard]] std::expected<Instant, std::string> parse_datetime(std::string_view text);

// "2024-05-01T10:00:00.500Z": the fraction only when not zero, in 3, 6 or 9 digits.
void write_rfc3339_z(Instant t, std::string& out);
[[nodiscard]] std::string to_rfc3339_z(Instant t);
// The same with "+00:00" in place of "Z".
[[nodiscard]] std::string to_rfc3339_offset(Instant t);
// "2030-01-01 00:00:00 UTC" (a fraction only when not zero).
[[nodiscard]] std::string to_utc_display(Instant t);

}  // namespace hm::json

namespace hm {
using json::Instant;
}
