// The automation-date conversions: the day count from 1899-12-30, the reversed fractions
// before it, rounding to the second, the range, and days added across that day.
#include "korlib/data/ole_date.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Converts SYSTEMTIME values to automation dates and back, and adds hours to such dates with
// AddToOleDate. Both conversions return false for what they refuse and write their result through
// a pointer, so the tests check the return value and the output separately. Time fills in the
// fields without checking them, which lets the refusal test build impossible dates such as 30
// February.
SYSTEMTIME Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

TEST(OleDateTest, DatesAndBack) {
    struct Case {
        SYSTEMTIME time;
        double date;
        int dayOfWeek;
    };
    // The fraction counts forward from midnight even when the day is negative. 1899-12-29 06:00 is
    // day -1 with a quarter day, written -1 - 0.25 = -1.25 and not -0.75.
    for (const Case& c :
         {Case{Time(1899, 12, 30), 0.0, 6}, Case{Time(1899, 12, 29, 6), -1.25, 5},
          Case{Time(1899, 12, 30, 18), 0.75, 6}, Case{Time(1900, 1, 1), 2.0, 1},
          Case{Time(2012, 8, 6, 12), 41127.5, 1}, Case{Time(100, 1, 1), -657434.0, 5},
          Case{Time(1800, 3, 1, 12), -36463.5, 6}}) {
        SCOPED_TRACE(c.date);
        // Starts at a value no case expects, so an output left unwritten is noticed.
        double date = 99;
        ASSERT_TRUE(SystemTimeToOleDate(c.time, &date));
        EXPECT_DOUBLE_EQ(date, c.date);
        SYSTEMTIME back;
        ASSERT_TRUE(OleDateToSystemTime(c.date, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
    }
}

TEST(OleDateTest, RefusesWhatIsNotADateInRange) {
    double date = 0;
    for (const SYSTEMTIME& t :
         {Time(99, 12, 31), Time(10000, 1, 1), Time(2012, 2, 30), Time(2011, 2, 29),
          Time(2012, 0, 1), Time(2012, 13, 1), Time(2012, 1, 1, 24), Time(2012, 1, 1, 0, 60)}) {
        EXPECT_FALSE(SystemTimeToOleDate(t, &date));
    }
    EXPECT_TRUE(SystemTimeToOleDate(Time(2012, 2, 29), &date));
    // Year 1 is a marker: it must still be there after the three refusals below.
    SYSTEMTIME out = Time(1, 1, 1);
    // One day below the first day of year 100, which is -657434; the next line is one day past
    // 9999-12-31.
    EXPECT_FALSE(OleDateToSystemTime(-657435.0, &out));
    EXPECT_FALSE(OleDateToSystemTime(2958466.0, &out));
    // NaN compares false with both limits, so a check that only asks "too small or too large"
    // would let it through.
    EXPECT_FALSE(OleDateToSystemTime(std::numeric_limits<double>::quiet_NaN(), &out));
    EXPECT_EQ(out.wYear, 1);
    // 0.00002 of a day is about 1.7 seconds, so this rounds to 23:59:58 and stays within the last
    // day.
    EXPECT_TRUE(OleDateToSystemTime(2958465.99998, &out));
    EXPECT_EQ(out.wYear, 9999);
}

TEST(OleDateTest, RoundsToTheNearestSecond) {
    SYSTEMTIME out;
    const double second = 1.0 / 86400;
    // This is 9.67 seconds, which truncation would turn into 9.
    ASSERT_TRUE(OleDateToSystemTime(41127.0 + 10 * second - second / 3, &out));
    EXPECT_EQ(out.wSecond, 10);
    ASSERT_TRUE(OleDateToSystemTime(41127.0 + 10 * second + second * 0.49, &out));
    EXPECT_EQ(out.wSecond, 10);
    // Just short of midnight rounds into the next day.
    ASSERT_TRUE(OleDateToSystemTime(41127.0 - second / 4, &out));
    EXPECT_EQ(out.wDay, 6);
    EXPECT_EQ(out.wHour, 0);
}

TEST(OleDateTest, AddingHoursCountsForwardOnBothSidesOfTheEpochDay) {
    const double hour = 1.0 / 24;
    SYSTEMTIME out;
    // Plain addition would give about -1.208, which reads as 05:00: an hour back instead of
    // forward.
    ASSERT_TRUE(OleDateToSystemTime(AddToOleDate(-1.25, hour), &out));  // 12-29 06:00 + 1h
    EXPECT_EQ(out.wDay, 29);
    EXPECT_EQ(out.wHour, 7);
    // Plain addition gives about -0.042, which reads as 01:00 on the 30th. The right answer, 23:00
    // on the 29th, is about -1.958.
    ASSERT_TRUE(OleDateToSystemTime(AddToOleDate(0.5, -13 * hour), &out));  // 12-30 12:00 - 13h
    EXPECT_EQ(out.wDay, 29);
    EXPECT_EQ(out.wHour, 23);
    ASSERT_TRUE(OleDateToSystemTime(AddToOleDate(41127.5, 13 * hour), &out));
    EXPECT_EQ(out.wDay, 7);
    EXPECT_EQ(out.wHour, 1);
}

}  // namespace
