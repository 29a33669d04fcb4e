// Cedar's `decimal`: a fixed-point number with four fractional digits, held
// as a signed 64-bit count of ten-thousandths, so its range is
// -922337203685477.5808 ..= 922337203685477.5807.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace cedar::ext {

class Decimal {
public:
    static constexpr std::int64_t scale = 10000;  // units per 1.0

    constexpr Decimal() noexcept = default;

    // Accepts `-?[0-9]+\.[0-9]{1,4}` (ASCII digits, nothing around it) within
    // range. The messages are Cedar's: "`1.` is not a well-formed decimal
    // value", "too many digits after the decimal in `0.12345`", "overflow when
    // converting to decimal". An out-of-range whole part is reported before
    // surplus fractional digits, as Cedar does.
    [[nodiscard]] static std::expected<Decimal, std::string> parse(std::string_view text);

    [[nodiscard]] static constexpr Decimal from_units(std::int64_t ten_thousandths) noexcept {
        Decimal d;
        d.units_ = ten_thousandths;
        return d;
    }
    [[nodiscard]] constexpr std::int64_t units() const noexcept { return units_; }

    // Shortest text that parses back to the same value: "1.5", "-0.0123", "0.0".
    [[nodiscard]] std::string to_string() const;
    // decimal("1.5")
    [[nodiscard]] std::string to_cedar() const;

    // Numeric order and equality: decimal("1.2") == decimal("1.2000"),
    // decimal("-0.0") == decimal("0.0"). Cedar's lessThan, lessThanOrEqual,
    // greaterThan and greaterThanOrEqual are <, <=, > and >=.
    friend constexpr auto operator<=>(Decimal, Decimal) noexcept = default;

private:
    std::int64_t units_ = 0;
};

}  // namespace cedar::ext
