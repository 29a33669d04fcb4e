/*
 * Checks that days_from_civil and civil_from_days invert each other over the proleptic calendar,
 * including year 0 and negative years. It uses three kinds of check: fixed day counts, a
 * day-by-day walk that steps a date by hand with days_in_month, and a table of leap years and
 * month lengths.
 */
#include "base/civil_date.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each case is checked both ways: the date must give the day count, and the count must give back
// the same date. For example, 2000-02-29 is day 11016 and 2000-03-01 is day 11017, so the leap day
// sits between them.
TEST(CivilDate, KnownDaysFromTheEpoch) {
    struct Case {
        std::int64_t year;
        unsigned month, day;
        std::int64_t days;
    };
    const Case cases[] = {
        {1970, 1, 1, 0},           {1969, 12, 31, -1},       {2000, 2, 29, 11016},
        {2000, 3, 1, 11017},       {2024, 5, 1, 19844},      {1900, 3, 1, -25508},
        {0, 1, 1, -719528},        {-1, 12, 31, -719529},    {9999, 12, 31, 2932896},
        {262144, 1, 1, 95026602},  {-262143, 1, 1, -96465292},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::days_from_civil(c.year, c.month, c.day), c.days) << c.year << '-' << c.month << '-' << c.day;
        const base::CivilDate date = base::civil_from_days(c.days);
        EXPECT_EQ(date.year, c.year) << c.days;
        EXPECT_EQ(date.month, c.month) << c.days;
        EXPECT_EQ(date.day, c.day) << c.days;
    }
}

// Every day of four centuries around the epoch, including the years before
// year 0, maps to the next date and back again.
TEST(CivilDate, ConsecutiveDaysWalkTheCalendar) {
    // The hand-stepped date starts on the loop's first day so the two move in lockstep. ASSERT
    // stops at the first mismatch rather than reporting one failure for each of roughly 877,000
    // days.
    base::CivilDate date{-200, 1, 1};
    for (std::int64_t days = base::days_from_civil(-200, 1, 1); days < base::days_from_civil(2201, 1, 1); ++days) {
        const base::CivilDate back = base::civil_from_days(days);
        ASSERT_EQ(back.year, date.year) << days;
        ASSERT_EQ(back.month, date.month) << days;
        ASSERT_EQ(back.day, date.day) << days;
        ASSERT_EQ(base::days_from_civil(date.year, date.month, date.day), days);
        // Rolls the day over into the next month and the month into the next year. The walk
        // therefore trusts days_in_month, which the leap-year test below checks on its own.
        if (++date.day > base::days_in_month(date.year, date.month)) {
            date.day = 1;
            if (++date.month > 12) {
                date.month = 1;
                ++date.year;
            }
        }
    }
}

TEST(CivilDate, LeapYearsAndMonthLengths) {
    struct Case {
        std::int64_t year;
        bool leap;
    };
    // Century years are leap only when divisible by 400: 1900 and -100 are not, while 2000, 0 and
    // -400 are. Negative years follow the same rule.
    const Case cases[] = {{2024, true}, {2023, false}, {2000, true}, {1900, false}, {0, true}, {-4, true}, {-100, false}, {-400, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(base::is_leap_year(c.year), c.leap) << c.year;
        EXPECT_EQ(base::days_in_month(c.year, 2), c.leap ? 29u : 28u) << c.year;
    }
    const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (unsigned month = 1; month <= 12; ++month) EXPECT_EQ(base::days_in_month(2023, month), lengths[month - 1]);
}

}  // namespace
