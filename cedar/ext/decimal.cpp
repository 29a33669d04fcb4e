/*
 * Converts between Cedar decimal text and a signed count of ten-thousandths. parse takes an
 * optional '-', then requires digits on both sides of the first '.'. It builds the magnitude in
 * 128 bits with a bound that depends on the sign, then pads the fraction to four digits. to_string
 * turns the count back into the shortest fraction that keeps the value, and to_cedar wraps that
 * text.
 */
#include "cedar/ext/decimal.hpp"

#include <cstddef>
#include <limits>

#include "base/ascii.hpp"

namespace cedar::ext {

namespace {

using base::is_digit;

std::string malformed(std::string_view text) {
    return "`" + std::string(text) + "` is not a well-formed decimal value";
}

std::string overflow() { return "overflow when converting to decimal"; }

}  // namespace

std::expected<Decimal, std::string> Decimal::parse(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view body = negative ? text.substr(1) : text;
    const std::size_t dot = body.find('.');
    if (dot == std::string_view::npos) return std::unexpected(malformed(text));
    const std::string_view whole = body.substr(0, dot);
    const std::string_view fraction = body.substr(dot + 1);
    if (whole.empty() || fraction.empty()) return std::unexpected(malformed(text));
    for (char c : whole)
        if (!is_digit(c)) return std::unexpected(malformed(text));
    for (char c : fraction)
        if (!is_digit(c)) return std::unexpected(malformed(text));

    // Accumulate the magnitude in 128 bits; 2^63 * scale still fits, so a
    // single bound check after each step is enough and never overflows itself.
    constexpr __int128 limit = static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) + 1;
    __int128 whole_value = 0;
    for (char c : whole) {
        whole_value = whole_value * 10 + (c - '0');
        if (whole_value > limit) return std::unexpected(overflow());
    }
    // A negative value may reach 2^63 units because -2^63 is representable; a positive one stops
    // at 2^63 - 1.
    const __int128 max_units = negative ? limit : limit - 1;
    __int128 units = whole_value * scale;
    if (units > max_units) return std::unexpected(overflow());

    if (fraction.size() > 4)
        return std::unexpected("too many digits after the decimal in `" + std::string(text) + "`");
    __int128 fraction_units = 0;
    for (char c : fraction) fraction_units = fraction_units * 10 + (c - '0');
    // Pads to four digits: "1.5" reads 5 and becomes 5000 units.
    for (std::size_t i = fraction.size(); i < 4; ++i) fraction_units *= 10;
    units += fraction_units;
    // Example: "-922337203685477.5808" reaches exactly 2^63 here and is accepted only because it
    // is negative.
    if (units > max_units) return std::unexpected(overflow());

    return from_units(static_cast<std::int64_t>(negative ? -units : units));
}

std::string Decimal::to_string() const {
    // Work on the unsigned magnitude so the minimum value needs no special case.
    const bool negative = units_ < 0;
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(units_) + 1 : static_cast<std::uint64_t>(units_);
    std::uint64_t fraction = magnitude % scale;
    int digits = 4;
    // Trims trailing zeros but keeps at least one digit: 15000 units give fraction 5000, trimmed
    // to "5", so "1.5"; zero units give "0.0".
    while (digits > 1 && fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    std::string fraction_text = std::to_string(fraction);
    // Restores leading zeros that std::to_string drops: -123 units give fraction 123 with four
    // digits, padded to "0123", so "-0.0123".
    fraction_text.insert(0, static_cast<std::size_t>(digits) - fraction_text.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction_text;
}

std::string Decimal::to_cedar() const { return "decimal(\"" + to_string() + "\")"; }

}  // namespace cedar::ext
