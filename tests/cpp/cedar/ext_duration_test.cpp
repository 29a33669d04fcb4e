/*
 * Checks the Cedar duration extension type, a signed 64-bit count of milliseconds parsed from
 * quantities tagged d, h, m, s and ms. Tests cover parsing, the two refusal messages (bad pattern
 * and overflow), and truncating conversion to coarser units. They also cover comparison and
 * printing, which is in milliseconds.
 */
#include "cedar/ext/duration.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace cedar::ext {
namespace {

constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// Units must come in the order d, h, m, s, ms, each at most once. One optional leading '-' negates
// the whole total, so -1d12h is -(86'400'000 + 43'200'000), which is -129'600'000. Quantities may
// carry leading zeros.
TEST(ExtDuration, ParsesToMilliseconds) {
    struct Case {
        const char* text;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"2h30m", 9'000'000},
        {"-1d12h", -129'600'000},
        {"1h30m45s", 5'445'000},
        {"1d2h3m4s5ms", 93'784'005},
        {"1m1ms", 60'001},  // "m" followed by a quantity, not "ms"
        {"1d3m", 86'580'000},
        {"0ms", 0},
        {"-0ms", 0},
        {"0d0h0m0s0ms", 0},
        {"00001s", 1000},
        {"0000000000000000000000009223372036854775807ms", i64_max},
        {"9223372036854775807ms", i64_max},
        {"-9223372036854775808ms", i64_min},
        {"-106751991167d7h12m55s808ms", i64_min},
        {"106751991167d", 9'223'372'036'828'800'000},
        {"2562047788015h", 9'223'372'036'854'000'000},
        {"9223372036854775s", 9'223'372'036'854'775'000},
    };
    for (const Case& c : cases) {
        auto d = Duration::parse(c.text);
        ASSERT_TRUE(d.has_value()) << c.text << ": " << d.error();
        EXPECT_EQ(d->to_milliseconds(), c.ms) << c.text;
    }
}

// Wrong unit order, a repeated unit, changed case, an unknown unit, a sign on a later part, spaces
// or a trailing bare number all give this one message.
TEST(ExtDuration, RefusesBadPatterns) {
    const char* cases[] = {
        "",        "-",        "d",      "ms",       "1",       "1d-1s", "-1d-1h",        "1s1d",
        "1ms1s",   "1m1ms1s",  "1s1s",   "1h1h",     "1msms",   "1mss",  "1sm",           "1dh",
        "1D",      "1MS",      "1mS",    "1y",       "1w",      "1us",   "1.5s",          "+1s",
        "--1s",    " 1s",      "1s ",    "1h 30m",   "1 d",     "1d2h3m4s5ms6",
        // A bad pattern is reported even when the quantities also overflow.
        "99999999999999999999s1d",
    };
    for (const char* text : cases) {
        auto d = Duration::parse(text);
        ASSERT_FALSE(d.has_value()) << text;
        EXPECT_EQ(d.error(), "invalid duration pattern") << text;
    }
}

// Each quantity and the running total must fit in 64 bits. 106751991167d and 86400000ms each fit
// alone, but their sum exceeds i64_max. The negative side reaches i64_min exactly, one further
// than i64_max.
TEST(ExtDuration, RefusesTotalsOutsideI64) {
    const char* cases[] = {
        "1d9223372036854775807ms", "9223372036854775808ms", "-9223372036854775809ms",
        "106751991168d",           "-106751991168d",        "2562047788016h",
        "153722867280913m",        "9223372036854776s",     "99999999999999999999ms",
        "106751991167d86400000ms", "-106751991167d7h12m55s809ms",
        "1d99999999999999999999999999999999999999999ms",
    };
    for (const char* text : cases) {
        auto d = Duration::parse(text);
        ASSERT_FALSE(d.has_value()) << text;
        EXPECT_EQ(d.error(), "Duration overflows internal representation") << text;
    }
}

// Each conversion divides and drops the remainder toward zero. So -172'799'999 ms is -47 hours,
// not -48, and -1'500 ms is -1 second.
TEST(ExtDuration, ConvertsTruncatingTowardZero) {
    struct Case {
        std::int64_t ms, seconds, minutes, hours, days;
    };
    const Case cases[] = {
        {86'400'000, 86'400, 1'440, 24, 1},
        {4'100, 4, 0, 0, 0},
        {270'000, 270, 4, 0, 0},
        {-1'500, -1, 0, 0, 0},
        {-59'000, -59, 0, 0, 0},
        {-172'799'999, -172'799, -2'879, -47, -1},
        {i64_max, 9'223'372'036'854'775, 153'722'867'280'912, 2'562'047'788'015, 106'751'991'167},
        {i64_min, -9'223'372'036'854'775, -153'722'867'280'912, -2'562'047'788'015, -106'751'991'167},
    };
    for (const Case& c : cases) {
        const Duration d = Duration::from_milliseconds(c.ms);
        EXPECT_EQ(d.to_milliseconds(), c.ms);
        EXPECT_EQ(d.to_seconds(), c.seconds) << c.ms;
        EXPECT_EQ(d.to_minutes(), c.minutes) << c.ms;
        EXPECT_EQ(d.to_hours(), c.hours) << c.ms;
        EXPECT_EQ(d.to_days(), c.days) << c.ms;
    }
}

// Durations compare by total milliseconds: 3h30m is 12'600'000 and 15000s is 15'000'000.
TEST(ExtDuration, ComparesAndPrintsAsMilliseconds) {
    EXPECT_LT(*Duration::parse("3h30m"), *Duration::parse("15000s"));
    EXPECT_EQ(*Duration::parse("72h"), *Duration::parse("3d"));
    EXPECT_LT(*Duration::parse("-1ms"), *Duration::parse("0ms"));
    EXPECT_EQ(Duration::parse("1d2h")->to_string(), "93600000ms");
    EXPECT_EQ(Duration::parse("-1d2h")->to_cedar(), "duration(\"-93600000ms\")");
}

}  // namespace
}  // namespace cedar::ext
