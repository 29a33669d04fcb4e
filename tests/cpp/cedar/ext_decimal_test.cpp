/*
 * Checks the Cedar decimal extension type, which stores a value as a signed 64-bit count of
 * ten-thousandths. So 123.456 becomes 1'234'560, and the range runs from -922337203685477.5808 to
 * 922337203685477.5807. Tests cover parsing, Cedar's exact refusal messages, numeric ordering, and
 * printing back to the shortest text that parses to the same value.
 */
#include "cedar/ext/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace cedar::ext {
namespace {

constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// Accepted text is an optional leading '-', at least one digit, one '.', then one to four digits.
// A shorter fraction is scaled up, so 1.0 gives 10000 and -0.0123 gives -123.
TEST(ExtDecimal, ParsesToTenThousandths) {
    struct Case {
        const char* text;
        std::int64_t units;
    };
    const Case cases[] = {
        {"1.0", 10000},
        {"-1.0", -10000},
        {"123.456", 1234560},
        {"0.1234", 1234},
        {"-0.0123", -123},
        {"-0.5", -5000},  // the sign applies to the fraction even when the whole part is zero
        {"-00.5", -5000},
        {"00.000", 0},
        {"-0.0", 0},
        {"0000000000000000000000001.5", 15000},
        {"922337203685477.5807", i64_max},
        {"-922337203685477.5808", i64_min},
    };
    for (const Case& c : cases) {
        auto d = Decimal::parse(c.text);
        ASSERT_TRUE(d.has_value()) << c.text << ": " << d.error();
        EXPECT_EQ(d->units(), c.units) << c.text;
    }
}

// Messages must match Cedar's text exactly. 922337203685477.5808 has an in-range whole part and
// overflows only through its fraction, one unit past i64_max. Likewise, -922337203685477.5809 is
// one unit below i64_min.
TEST(ExtDecimal, RefusesWithCedarsMessage) {
    struct Case {
        const char* text;
        std::string message;
    };
    const std::string overflow = "overflow when converting to decimal";
    const Case cases[] = {
        {"1234", "`1234` is not a well-formed decimal value"},
        {"1.", "`1.` is not a well-formed decimal value"},
        {".1", "`.1` is not a well-formed decimal value"},
        {"-.", "`-.` is not a well-formed decimal value"},
        {"", "`` is not a well-formed decimal value"},
        {"1.0.", "`1.0.` is not a well-formed decimal value"},
        {"1.a", "`1.a` is not a well-formed decimal value"},
        {"+1.0", "`+1.0` is not a well-formed decimal value"},
        {"--1.0", "`--1.0` is not a well-formed decimal value"},
        {"-1.", "`-1.` is not a well-formed decimal value"},
        {" 1.0", "` 1.0` is not a well-formed decimal value"},
        {"1.0 ", "`1.0 ` is not a well-formed decimal value"},
        {"1e3.0", "`1e3.0` is not a well-formed decimal value"},
        {"1.-1", "`1.-1` is not a well-formed decimal value"},
        {"1000000000000000.0", overflow},
        {"922337203685477.5808", overflow},
        {"-922337203685477.5809", overflow},
        {"922337203685478.0", overflow},
        {"99999999999999999999.0", overflow},
        {"0.12345", "too many digits after the decimal in `0.12345`"},
        {"1.00000", "too many digits after the decimal in `1.00000`"},
        // An out-of-range whole part wins over surplus digits; an in-range one does not.
        {"922337203685478.00000", overflow},
        {"99999999999999999999.00000", overflow},
        {"922337203685477.58070", "too many digits after the decimal in `922337203685477.58070`"},
    };
    for (const Case& c : cases) {
        auto d = Decimal::parse(c.text);
        ASSERT_FALSE(d.has_value()) << c.text;
        EXPECT_EQ(d.error(), c.message) << c.text;
    }
}

// Equality compares the scaled units, so trailing fraction zeros and a sign on zero make no
// difference.
TEST(ExtDecimal, ComparesNumerically) {
    const auto dec = [](const char* text) { return *Decimal::parse(text); };
    EXPECT_LT(dec("1.23"), dec("1.24"));
    EXPECT_FALSE(dec("1.23") < dec("1.23"));
    EXPECT_GT(dec("123.45"), dec("1.23"));
    EXPECT_LT(dec("-1.23"), dec("1.23"));
    EXPECT_GT(dec("-1.23"), dec("-1.24"));
    EXPECT_LT(dec("-1.9999"), dec("-1.0"));
    EXPECT_LT(dec("-0.0001"), dec("0.0"));
    EXPECT_LT(dec("-922337203685477.5808"), dec("922337203685477.5807"));
    EXPECT_EQ(dec("1.2"), dec("1.2000"));
    EXPECT_EQ(dec("-0.0"), dec("0.0"));
    EXPECT_NE(dec("1.2"), dec("1.2001"));
}

TEST(ExtDecimal, PrintsShortestTextThatParsesBack) {
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"1.5000", "1.5"},
        {"-0.0123", "-0.0123"},
        {"-0.0", "0.0"},
        {"10.0", "10.0"},
        {"0.0001", "0.0001"},
        {"922337203685477.5807", "922337203685477.5807"},
        {"-922337203685477.5808", "-922337203685477.5808"},
    };
    for (const Case& c : cases) {
        const Decimal d = *Decimal::parse(c.text);
        EXPECT_EQ(d.to_string(), c.printed) << c.text;
        EXPECT_EQ(Decimal::parse(d.to_string()), d) << c.text;
    }
    EXPECT_EQ(Decimal::parse("2.25")->to_cedar(), "decimal(\"2.25\")");
}

}  // namespace
}  // namespace cedar::ext
