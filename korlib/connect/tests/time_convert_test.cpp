/*
 * Checks the conversions between counts since 1970 and local calendar time in both directions. The
 * tests that expect a certain hour set a POSIX zone rule first, so the machine's own zone cannot
 * change the result.
 */
#include "korlib/connect/time_convert.h"

#include <gtest/gtest.h>

#include "korlib/connect/tests/scoped_time_zone.h"

namespace {

// POSIX zone rules count hours west of UTC, so "CST-8" is eight hours ahead and midnight UTC reads
// 08:00.
TEST(TimeToSystemTime, SecondsSince1970BecomeLocalCalendarTime) {
    vexa::test::ScopedTimeZone utcPlus8("CST-8");
    const SYSTEMTIME t = TimeToSystemTime(946684800);  // 2000-01-01 00:00 UTC
    EXPECT_EQ(t.wYear, 2000);
    EXPECT_EQ(t.wMonth, 1);
    EXPECT_EQ(t.wDay, 1);
    // Days of the week count from Sunday as 0, so 6 is Saturday.
    EXPECT_EQ(t.wDayOfWeek, 6);
    EXPECT_EQ(t.wHour, 8);
    EXPECT_EQ(t.wMinute, 0);
    EXPECT_EQ(t.wSecond, 0);
    EXPECT_EQ(t.wMilliseconds, 0);
}

TEST(MillisecondsToSystemTime, FollowsDaylightSavingOfTheDate) {
    vexa::test::ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    SYSTEMTIME summer;
    ASSERT_TRUE(MillisecondsToSystemTime(1719835200000, &summer));  // 2024-07-01 12:00 UTC
    EXPECT_EQ(summer.wHour, 14);
    SYSTEMTIME winter;
    ASSERT_TRUE(MillisecondsToSystemTime(1704110400000, &winter));  // 2024-01-01 12:00 UTC
    EXPECT_EQ(winter.wHour, 13);

    // SYSTEMTIME has no daylight saving flag: 14:00 must be recognised as summer time from its
    // date alone.
    std::int64_t back = 0;
    ASSERT_TRUE(SystemTimeToMilliseconds(&summer, &back));
    EXPECT_EQ(back, 1719835200000);
}

TEST(MillisecondsToSystemTime, ValuesTheCalendarCannotHoldGiveAZeroTime) {
    // Starts with a non-zero year and month, so the zeros below show that the output was
    // overwritten.
    SYSTEMTIME t{2000, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(MillisecondsToSystemTime(INT64_MAX, &t));
    EXPECT_EQ(t.wYear, 0);
    EXPECT_EQ(t.wMonth, 0);
    EXPECT_FALSE(MillisecondsToSystemTime(0, nullptr));
    std::int64_t ms = 0;
    EXPECT_FALSE(SystemTimeToMilliseconds(nullptr, &ms));
}

}  // namespace
