/*
 * Checks that parse_datetime turns text into an Instant and that the writers render it back, in
 * the forms to_rfc3339_z, to_rfc3339_offset and to_utc_display. Accepted inputs are compared with
 * their UTC text, and refused ones with the parser's exact message. The tests are tables: each row
 * is parsed, and its input is attached to any failure. Ordering tests compare Instants directly,
 * including across offsets and a leap second.
 */
#include "core/json/datetime.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace hm::json {
namespace {

// Offsets are taken away to reach UTC: 12:00+02:00 gives 10:00, and 10:00-0130 gives 11:30. An
// offset can carry the time across midnight to the day before. The fraction is written in groups
// of three digits, so .5 gives .500 and .000001 keeps its six digits. An all-zero fraction is
// dropped, and digits past the ninth are cut off, not rounded. Spaces around separators, a
// lowercase t or z, "UTC" and trailing blanks are all accepted.
TEST(Datetime, AcceptedFormsConvertToUtc) {
    struct Case {
        const char* text;
        const char* utc;
    };
    const Case cases[] = {
        {"2024-05-01 12:00:00+02:00", "2024-05-01T10:00:00Z"},
        {"2024-05-01T10:00:00.5z", "2024-05-01T10:00:00.500Z"},
        {"2024-05-01T10:00:00 UTC", "2024-05-01T10:00:00Z"},
        {"2024-05-01 10:00:00 utc", "2024-05-01T10:00:00Z"},
        {"2024-05-01t10:00:00Z", "2024-05-01T10:00:00Z"},
        {"2024-05-01T10:00:00-0130", "2024-05-01T11:30:00Z"},
        {"2024-05-01T10:00:00 +01 30", "2024-05-01T08:30:00Z"},
        {"2024-05-01T10:00:00\xE2\x88\x92" "01:00", "2024-05-01T11:00:00Z"},
        {"2024-05-01T00:30:00+01:00", "2024-04-30T23:30:00Z"},
        {"2024 - 05 - 01T10 : 00 : 00Z", "2024-05-01T10:00:00Z"},
        {"2024-05-01T10:00:00.1234567891234Z", "2024-05-01T10:00:00.123456789Z"},
        {"2024-05-01T10:00:00.000001Z", "2024-05-01T10:00:00.000001Z"},
        {"2024-05-01T10:00:00.000000000Z", "2024-05-01T10:00:00Z"},
        {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
        {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z"},
        {"1960-02-29T12:00:00Z", "1960-02-29T12:00:00Z"},
        {"2024-05-01T10:00:00Z  ", "2024-05-01T10:00:00Z"},
    };
    for (const Case& c : cases) {
        auto t = parse_datetime(c.text);
        // ASSERT ends the loop at the first refused row, because *t below needs a value.
        ASSERT_TRUE(t.has_value()) << c.text << ": " << t.error();
        EXPECT_EQ(to_rfc3339_z(*t), c.utc) << c.text;
    }
}

// Missing offsets or fraction digits run out of input. An impossible calendar or clock value is
// out of range: February 29 in 2023, hour 24, minute 60 or second 61. Second 60 itself is accepted
// as a leap second. A wrong separator or suffix character is invalid, and anything left after a
// complete offset is trailing input.
TEST(Datetime, RefusedFormsGiveTheParserMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"2024-05-01", "premature end of input"},
        {"2024-05-01T10:00:00", "premature end of input"},
        {"2024-05-01T10:00:00.", "premature end of input"},
        {"", "premature end of input"},
        {"2024-13-01T10:00:00Z", "input is out of range"},
        {"2023-02-29T10:00:00Z", "input is out of range"},
        {"2024-05-01T24:00:00Z", "input is out of range"},
        {"2024-05-01T10:60:00Z", "input is out of range"},
        {"2024-05-01T10:00:61Z", "input is out of range"},
        {"2024-05-01T10:00:00+01:60", "input is out of range"},
        {"2024-05-01X10:00:00Z", "input contains invalid characters"},
        {"2024/05/01T10:00:00Z", "input contains invalid characters"},
        {"2024-05-01T10:00:00Q", "input contains invalid characters"},
        {"2024-05-01T10:00:00.xZ", "input contains invalid characters"},
        {"2024-05-01T10:00:00Z x", "trailing input"},
        {"2024-05-01T10:00:00+01:00:00", "trailing input"},
    };
    for (const Case& c : cases) {
        auto t = parse_datetime(c.text);
        // ASSERT_FALSE makes sure error() is read only when there is no value.
        ASSERT_FALSE(t.has_value()) << c.text;
        EXPECT_EQ(t.error(), c.message) << c.text;
    }
}

// plus_nanos takes negative counts. One nanosecond before 2030 borrows back into 2029.
// from_unix_nanos(-1) lands just before 1970. 500'000'000 ns prints as .500.
TEST(Datetime, TextForms) {
    const Instant t = *parse_datetime("2030-01-01T00:00:00Z");
    EXPECT_EQ(to_rfc3339_offset(t), "2030-01-01T00:00:00+00:00");
    EXPECT_EQ(to_utc_display(t), "2030-01-01 00:00:00 UTC");
    EXPECT_EQ(to_rfc3339_z(t.plus_nanos(1'000)), "2030-01-01T00:00:00.000001Z");
    EXPECT_EQ(to_rfc3339_z(t.plus_nanos(-1)), "2029-12-31T23:59:59.999999999Z");
    EXPECT_EQ(to_rfc3339_z(Instant::from_unix_nanos(-1)), "1969-12-31T23:59:59.999999999Z");
    EXPECT_EQ(to_rfc3339_offset(Instant::from_unix_nanos(500'000'000)), "1970-01-01T00:00:00.500+00:00");
}

// Signed years of any width, the leap second and the ends of the range, in
// all three forms; the longest texts the writer can be asked for.
TEST(Datetime, TextFormsOfFarAndOddInstants) {
    // The first two rows brace-initialize Instant from the extremes of int64 and a sub-second
    // part. Those extremes give the years +292277026596 and -292277022657. Years beyond four
    // digits, or below zero, carry an explicit sign.
    struct Case {
        Instant t;
        const char* z;
        const char* offset;
        const char* display;
    };
    const Case cases[] = {
        {{std::numeric_limits<std::int64_t>::max(), 999'999'999}, "+292277026596-12-04T15:30:07.999999999Z",
         "+292277026596-12-04T15:30:07.999999999+00:00", "+292277026596-12-04 15:30:07.999999999 UTC"},
        {{std::numeric_limits<std::int64_t>::min(), 0}, "-292277022657-01-27T08:29:52Z",
         "-292277022657-01-27T08:29:52+00:00", "-292277022657-01-27 08:29:52 UTC"},
        {*parse_datetime("+10000-03-01T12:34:56.000789Z"), "+10000-03-01T12:34:56.000789Z",
         "+10000-03-01T12:34:56.000789+00:00", "+10000-03-01 12:34:56.000789 UTC"},
        {*parse_datetime("-0001-12-31T23:59:60.25Z"), "-0001-12-31T23:59:60.250Z", "-0001-12-31T23:59:60.250+00:00",
         "-0001-12-31 23:59:60.250 UTC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_rfc3339_z(c.t), c.z);
        EXPECT_EQ(to_rfc3339_offset(c.t), c.offset);
        EXPECT_EQ(to_utc_display(c.t), c.display);
    }
    // write_rfc3339_z appends to the string it is given; the kept "at " prefix shows it does not
    // replace the contents.
    std::string text = "at ";
    write_rfc3339_z(cases[3].t, text);
    EXPECT_EQ(text, std::string("at ") + cases[3].z);
}

TEST(Datetime, InstantsOrderChronologically) {
    // The half second inside the leap second sorts after 23:59:59.9 and before the next midnight.
    const Instant leap = *parse_datetime("2016-12-31T23:59:60.5Z");
    EXPECT_LT(*parse_datetime("2016-12-31T23:59:59.9Z"), leap);
    EXPECT_LT(leap, *parse_datetime("2017-01-01T00:00:00Z"));
    EXPECT_EQ(*parse_datetime("2024-05-01T12:00:00+02:00"), *parse_datetime("2024-05-01T10:00:00Z"));
}

}  // namespace
}  // namespace hm::json
