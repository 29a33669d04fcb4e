#include "cedar/ext/duration.hpp"

#include <array>
#include <cstddef>
#include <limits>

#include "base/ascii.hpp"

namespace cedar::ext {

namespace {

using base::is_digit;

struct Unit {
    std::string_view suffix;
    std::int64_t ms;
};

// Largest first: the order a duration string must follow.
constexpr std::array<Unit, 5> units{{
    {"d", 86'400'000},
    {"h", 3'600'000},
    {"m", 60'000},
    {"s", 1000},
    {"ms", 1},
}};

// The unit at the start of `rest`, preferring "ms" over "m"; units.size() if none.
std::size_t unit_at(std::string_view rest) noexcept {
    if (rest.starts_with("ms")) return 4;
    for (std::size_t i = 0; i < 4; ++i)
        if (rest.starts_with(units[i].suffix)) return i;
    return units.size();
}

}  // namespace

std::expected<Duration, std::string> Duration::parse(std::string_view text) {
    const auto pattern_error = [] { return std::unexpected(std::string("invalid duration pattern")); };

    const bool negative = text.starts_with('-');
    std::string_view rest = negative ? text.substr(1) : text;
    if (rest.empty()) return pattern_error();

    // The magnitude may reach 2^63 for a negative duration. Once past the
    // bound it is clamped there, so the sum never wraps while the rest of the
    // pattern is still checked.
    constexpr __int128 max_magnitude = static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) + 1;
    const __int128 bound = negative ? max_magnitude : max_magnitude - 1;
    __int128 total = 0;
    bool overflow = false;
    std::size_t next_unit = 0;  // the smallest index still allowed

    while (!rest.empty()) {
        std::size_t digits = 0;
        __int128 quantity = 0;
        while (digits < rest.size() && is_digit(rest[digits])) {
            quantity = quantity * 10 + (rest[digits] - '0');
            if (quantity > bound) {
                overflow = true;
                quantity = bound + 1;
            }
            ++digits;
        }
        if (digits == 0) return pattern_error();
        rest.remove_prefix(digits);

        const std::size_t unit = unit_at(rest);
        if (unit == units.size() || unit < next_unit) return pattern_error();
        rest.remove_prefix(units[unit].suffix.size());
        next_unit = unit + 1;

        if (!overflow) {
            total += quantity * units[unit].ms;  // < 2^64 * 2^27: fits
            if (total > bound) overflow = true;
        }
    }
    if (overflow) return std::unexpected(std::string("Duration overflows internal representation"));
    return from_milliseconds(static_cast<std::int64_t>(negative ? -total : total));
}

std::string Duration::to_string() const { return std::to_string(ms_) + "ms"; }

std::string Duration::to_cedar() const { return "duration(\"" + to_string() + "\")"; }

}  // namespace cedar::ext
