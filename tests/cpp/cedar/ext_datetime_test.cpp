/*
 * Exercises the Cedar datetime extension type. Text is parsed into a signed count of milliseconds
 * since the Unix epoch, and bad text is refused with the exact error strings Cedar produces.
 * Instants can be shifted by a duration, compared, measured against each other and split into a
 * day and a time of day. Parsed values feed the arithmetic checks through small helpers, so a
 * parse regression shows up in several tests. Overflow of the 64-bit count comes back as an error
 * value, and the error text prints each operand as datetime("1970-01-01").offset(duration("Nms")).
 */
#include "cedar/ext/datetime.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace cedar::ext {
namespace {

// The extreme 64-bit values probe the edges of offset, duration_since, to_date and to_time, where
// one more millisecond must be reported as overflow.
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// The parse result is dereferenced without a check, so only text that parses may be passed here;
// the refusal tests call parse directly.
DateTime at(const char* text) { return *DateTime::parse(text); }
DateTime epoch_ms(std::int64_t ms) { return DateTime::from_epoch_milliseconds(ms); }
Duration ms(std::int64_t n) { return Duration::from_milliseconds(n); }

// An offset is subtracted to reach UTC: 2024-10-15T11:35:00+0100 is 1'728'992'100'000 minus
// 3'600'000, which is 1'728'988'500'000. A date alone means midnight UTC, and milliseconds are
// exactly three digits. With an offset of up to 23:59, the range reaches just before 0000-01-01
// UTC and just after 9999-12-31 UTC.
TEST(ExtDatetime, ParsesToEpochMilliseconds) {
    struct Case {
        const char* text;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"2024-10-15", 1'728'950'400'000},
        {"2024-10-15T11:35:00Z", 1'728'992'100'000},
        {"2024-10-15T11:35:00.000Z", 1'728'992'100'000},
        {"2024-10-15T11:35:00+0100", 1'728'988'500'000},
        {"2024-10-15T11:35:00.000+0100", 1'728'988'500'000},
        {"2024-01-01T00:00:00.123+0100", 1'704'063'600'123},
        {"2024-01-01T00:00:00.123-2359", 1'704'153'540'123},
        {"2024-01-01T00:00:00-0000", 1'704'067'200'000},
        {"1969-12-31T23:59:59.999Z", -1},
        {"2024-02-29", 1'709'164'800'000},
        {"2000-02-29", 951'782'400'000},
        {"0000-02-29", -62'162'121'600'000},  // year 0 is a leap year
        {"0000-01-01", -62'167'219'200'000},
        {"0000-01-01T00:00:00+2359", -62'167'305'540'000},  // the earliest parsable instant
        {"9999-12-31T23:59:59.999-2359", 253'402'387'139'999},  // the latest
    };
    for (const Case& c : cases) {
        auto t = DateTime::parse(c.text);
        // ASSERT stops at the first case that fails to parse, since t is dereferenced on the next
        // line.
        ASSERT_TRUE(t.has_value()) << c.text << ": " << t.error();
        EXPECT_EQ(t->epoch_milliseconds(), c.ms) << c.text;
    }
}

// Pattern errors name the first stage whose shape fails: the date, then the T-separated
// hour/minute/second, then the millisecond and offset suffix. Field ranges are checked only after
// the whole shape matches, date first, then time, then offset. Reordering these checks changes
// which message a text gets.
TEST(ExtDatetime, RefusesWithCedarsMessage) {
    struct Case {
        const char* text;
        std::string message;
    };
    const std::string date_pattern = "invalid date pattern";
    const std::string time_pattern = "invalid hour/minute/second pattern";
    const std::string suffix_pattern = "invalid millisecond and/or offset pattern";
    const Case cases[] = {
        {"", date_pattern},
        {"00011-12-13", date_pattern},
        {"2024-1-01", date_pattern},
        {"+2024-01-01", date_pattern},
        {"2024/01/01", date_pattern},
        {"20240101", date_pattern},
        {"2022-10-10 ", time_pattern},
        {"2024-10-15Z", time_pattern},
        {"2024-01-01T", time_pattern},
        {"2024-01-01T01:02", time_pattern},
        {"2024-01-01T00:00Z", time_pattern},
        {"2024-01-01t00:00:00Z", time_pattern},
        {"2024-01-01 00:00:00Z", time_pattern},
        {"2024-10-15T11:38:02ZZ", suffix_pattern},
        {"2024-01-01T00:00:00", suffix_pattern},
        {"2024-01-01T00:00:00z", suffix_pattern},
        {"2024-01-01T00:00:00 Z", suffix_pattern},
        {"2024-01-01T00:00:00UTC", suffix_pattern},
        {"2024-01-01T00:00:00+00:00", suffix_pattern},
        {"2024-01-01T00:00:00+01", suffix_pattern},
        {"2024-01-01T00:00:00.Z", suffix_pattern},
        {"2024-01-01T00:00:00.1Z", suffix_pattern},
        {"2024-01-01T00:00:00.1234Z", suffix_pattern},
        {"2024-01-01T00:00:00,123Z", suffix_pattern},
        {"2024-01-01T00:00:00.000", suffix_pattern},
        {"2024-01-01T00:00:00.000+0100Z", suffix_pattern},
        {"2024-01-01T00:00:00.000+01000", suffix_pattern},
        {"2023-02-29", "invalid date: 2023-02-29"},
        {"1900-02-29", "invalid date: 1900-02-29"},
        {"2024-04-31", "invalid date: 2024-04-31"},
        {"2024-00-10", "invalid date: 2024-00-10"},
        {"2024-13-01", "invalid date: 2024-13-01"},
        {"2024-01-00", "invalid date: 2024-01-00"},
        {"2016-12-31T23:59:60.000Z", "invalid hour/minute/second: 23:59:60"},
        {"2024-01-01T24:00:00Z", "invalid hour/minute/second: 24:00:00"},
        {"2024-01-01T00:60:00Z", "invalid hour/minute/second: 00:60:00"},
        // Cedar prints the offset's hour and minute as bare numbers.
        {"2024-01-01T00:00:00+2400", "invalid offset range: 240"},
        {"2024-01-01T00:00:00-2400", "invalid offset range: 240"},
        {"2024-01-01T00:00:00+0060", "invalid offset range: 060"},
        {"2024-01-01T00:00:00-0160", "invalid offset range: 160"},
        {"2024-01-01T00:00:00+9999", "invalid offset range: 9999"},
        // The shape of the whole text is checked before any field, then date, time, offset.
        {"2023-02-29T00:00:00", suffix_pattern},
        {"2023-02-29T0", time_pattern},
        {"2023-02-29T24:00:00Z", "invalid date: 2023-02-29"},
        {"2024-01-01T24:00:00+2400", "invalid hour/minute/second: 24:00:00"},
    };
    for (const Case& c : cases) {
        auto t = DateTime::parse(c.text);
        ASSERT_FALSE(t.has_value()) << c.text;
        EXPECT_EQ(t.error(), c.message) << c.text;
    }
}

// offset adds a signed Duration. duration_since returns the receiver minus its argument, so it is
// negative when the receiver is earlier. 2024-10-16T00:00:00-0500 is 05:00 UTC, 29 hours after
// 2024-10-15, which gives 104'400'000. Landing exactly on i64_min or i64_max is allowed.
TEST(ExtDatetime, OffsetAndDurationSince) {
    EXPECT_EQ(at("2024-10-15").offset(ms(3'600'000)), at("2024-10-15T01:00:00Z"));
    EXPECT_EQ(at("2024-10-16T01:00:00Z").offset(ms(-86'400'000)), at("2024-10-15T01:00:00Z"));
    EXPECT_EQ(epoch_ms(i64_max).offset(ms(0)), epoch_ms(i64_max));
    EXPECT_EQ(epoch_ms(0).offset(ms(i64_min)), epoch_ms(i64_min));

    EXPECT_EQ(at("2024-10-15T01:00:00Z").duration_since(at("2024-10-15")), ms(3'600'000));
    EXPECT_EQ(at("2024-10-14T23:18:00Z").duration_since(at("2024-10-15")), ms(-2'520'000));
    EXPECT_EQ(at("2024-10-16T00:00:00-0500").duration_since(at("2024-10-15")), ms(104'400'000));
    EXPECT_EQ(epoch_ms(i64_min).duration_since(epoch_ms(0)), ms(i64_min));
}

// 0 minus i64_min and i64_min minus 1 cannot be held in 64 bits. to_date of i64_min overflows
// because flooring it to a day boundary would go below i64_min.
TEST(ExtDatetime, OverflowIsAnErrorWithCedarsMessage) {
    EXPECT_EQ(epoch_ms(i64_max).offset(ms(1)).error(),
              "overflows when adding an offset: "
              "(datetime(\"1970-01-01\")).offset(duration(\"9223372036854775807ms\"))+(1ms)");
    EXPECT_EQ(epoch_ms(-86'400'000).offset(ms(i64_min)).error(),
              "overflows when adding an offset: "
              "(datetime(\"1970-01-01\")).offset(duration(\"-86400000ms\"))+(-9223372036854775808ms)");
    EXPECT_EQ(epoch_ms(i64_min).duration_since(epoch_ms(1)).error(),
              "overflows when computing the duration between "
              "(datetime(\"1970-01-01\")).offset(duration(\"-9223372036854775808ms\")) and "
              "(datetime(\"1970-01-01\")).offset(duration(\"1ms\"))");
    EXPECT_EQ(epoch_ms(0).duration_since(epoch_ms(i64_min)).error(),
              "overflows when computing the duration between "
              "(datetime(\"1970-01-01\")).offset(duration(\"0ms\")) and "
              "(datetime(\"1970-01-01\")).offset(duration(\"-9223372036854775808ms\"))");
    EXPECT_EQ(epoch_ms(i64_min).to_date().error(),
              "overflows when computing the date of "
              "(datetime(\"1970-01-01\")).offset(duration(\"-9223372036854775808ms\"))");
}

// to_date floors to the UTC midnight at or before the instant, and to_time is the remainder in 0
// to 86'399'999. So for -1 the date is -86'400'000 and the time is 86'399'999. The second case
// shows the offset is applied first: 22:00-0500 is 03:00 UTC the next day, 10'800'000 ms in.
TEST(ExtDatetime, DateAndTimeRoundTowardThePast) {
    struct Case {
        std::int64_t ms;
        std::int64_t date;
        std::int64_t time;
    };
    const Case cases[] = {
        {at("2025-02-20T10:35:00Z").epoch_milliseconds(), at("2025-02-20").epoch_milliseconds(), 38'100'000},
        {at("2025-02-20T22:00:00-0500").epoch_milliseconds(), at("2025-02-21").epoch_milliseconds(), 10'800'000},
        {0, 0, 0},
        {1, 0, 1},
        {-1, -86'400'000, 86'399'999},
        {-43'200'000, -86'400'000, 43'200'000},
        {-86'400'000, -86'400'000, 0},
        {at("0000-01-01T00:00:00+2359").epoch_milliseconds(), -62'167'305'600'000, 60'000},
        {i64_max, 9'223'372'036'828'800'000, 25'975'807},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(epoch_ms(c.ms).to_date(), epoch_ms(c.date)) << c.ms;
        EXPECT_EQ(epoch_ms(c.ms).to_time(), ms(c.time)) << c.ms;
    }
    // i64_min is 25'975'808 ms below a day boundary, so its time of day is 86'400'000 minus
    // 25'975'808, which is 60'424'192, even though its date overflows.
    EXPECT_EQ(epoch_ms(i64_min).to_time(), ms(60'424'192));
}

// Instants compare by moment, not by text, so different offsets naming the same moment are equal.
TEST(ExtDatetime, ComparesInstants) {
    EXPECT_LT(at("1970-01-01"), at("1970-01-02"));
    EXPECT_LT(at("1969-12-31T23:59:59.999Z"), at("1970-01-01"));
    EXPECT_EQ(at("2024-10-15"), at("2024-10-15T00:00:00Z"));
    EXPECT_EQ(at("2024-10-15T01:00:00+0100"), at("2024-10-15T00:00:00Z"));
}

}  // namespace
}  // namespace cedar::ext
