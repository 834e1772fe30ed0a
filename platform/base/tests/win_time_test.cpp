/*
 * Checks the conversions between SYSTEMTIME calendars, FILETIME ticks, Unix milliseconds and
 * time_t. A FILETIME counts steps of 100 nanoseconds from 1601-01-01 UTC, and values outside its
 * range must be refused. Local conversions read the zone from TZ, which the fixture sets before a
 * test and restores after it. Conversions report failure through their return value, and several
 * tests also check that the output then keeps its old content.
 */
#include "platform/base/win_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace vexa::platform {
namespace {

// Casts each part to a 16-bit WORD without any check, so impossible dates can be built on purpose.
// The weekday is not computed: it stays 0, a Sunday, unless given, so expected values compared
// through Same must state the right one.
SYSTEMTIME Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                int milliseconds = 0, int dayOfWeek = 0) {
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(milliseconds);
    t.wDayOfWeek = static_cast<WORD>(dayOfWeek);
    return t;
}

std::string Text(const SYSTEMTIME& t) {
    // Eight fields of at most five digits and their separators take 51 characters, so the buffer
    // holds even the case where the fields are 65535.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear,
                  t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return buffer;
}

// Compares the printed forms, so all eight fields must match, the weekday included. Being a named
// function, it can be handed to EXPECT_PRED2.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return Text(a) == Text(b);
}

// Runs each test under a time zone of its choosing and puts the old one back afterwards.
class WinTime : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied because setenv may invalidate the pointer from getenv. It has to be
        // read before UseZone overwrites it.
        if (const char* tz = std::getenv("TZ")) {
            saved_ = tz;
        }
        // A POSIX zone counts hours west of Greenwich as positive, so -8 lies to the east.
        UseZone("CST-8");  // UTC+8, no daylight saving time
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static void UseZone(const char* zone) {
        // Changing the variable is not enough: tzset makes the C library read it again.
        setenv("TZ", zone, 1);
        tzset();
    }

  private:
    // Empty if TZ was not set at all, which differs from a TZ set to an empty string; TearDown
    // then removes the variable.
    std::optional<std::string> saved_;
};

TEST_F(WinTime, UtcCalendarAndFileTimeConvertBothWays) {
    struct Case {
        SYSTEMTIME utc;
        std::uint64_t ticks;
    };
    // From 1601 to 1970 there are 11,644,473,600 seconds, times 10,000,000 ticks. The 1965 row
    // lies before the Unix epoch, and its single millisecond shows as 10,000 ticks.
    const Case cases[] = {
        {Make(1601, 1, 1, 0, 0, 0, 0, 1), 0},
        {Make(1965, 7, 9, 23, 59, 59, 1, 5), 115031231990010000},
        {Make(1970, 1, 1, 0, 0, 0, 0, 4), 116444736000000000},
        {Make(2000, 2, 29, 12, 34, 56, 789, 2), 125963012967890000},
        {Make(2013, 5, 20, 5, 14, 15, 678, 1), 130135004556780000},
    };
    for (const auto& c : cases) {
        FILETIME fileTime;
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &fileTime)) << Text(c.utc);
        EXPECT_EQ(FileTimeToTicks(fileTime), c.ticks) << Text(c.utc);

        SYSTEMTIME back;
        // The way back starts from the expected ticks, not from fileTime, so each direction is
        // checked on its own.
        const FILETIME given = TicksToFileTime(c.ticks);
        ASSERT_TRUE(FileTimeToSystemTime(&given, &back));
        EXPECT_PRED2(Same, back, c.utc);
    }
}

TEST_F(WinTime, DayOfWeekIsIgnoredOnInput) {
    // 1970-01-01 was a Thursday, 4; the 6 given here must not shift the result.
    const SYSTEMTIME wrongDay = Make(1970, 1, 1, 0, 0, 0, 0, 6);
    FILETIME fileTime;
    ASSERT_TRUE(SystemTimeToFileTime(&wrongDay, &fileTime));
    EXPECT_EQ(FileTimeToTicks(fileTime), 116444736000000000u);
}

TEST_F(WinTime, LargestFileTimeIsTheLastValidInstant) {
    // The range ends at the largest signed 64-bit value, though FILETIME itself could hold more.
    // That instant is 02:48:05.477, so one tick more is refused, and so is the calendar second
    // 02:48:06.
    const FILETIME largest = TicksToFileTime(0x7FFFFFFFFFFFFFFF);
    SYSTEMTIME t;
    ASSERT_TRUE(FileTimeToSystemTime(&largest, &t));
    EXPECT_PRED2(Same, t, Make(30828, 9, 14, 2, 48, 5, 477, 4));

    const FILETIME beyond = TicksToFileTime(0x8000000000000000);
    EXPECT_FALSE(FileTimeToSystemTime(&beyond, &t));
    const SYSTEMTIME afterLargest = Make(30828, 9, 14, 2, 48, 6);
    FILETIME f;
    EXPECT_FALSE(SystemTimeToFileTime(&afterLargest, &f));
}

TEST_F(WinTime, InvalidCalendarTimesFailAndLeaveTheOutputAlone) {
    // 1900 is no leap year, being divisible by 100 but not by 400, while 2000 is one and its 29
    // February passes at the end. The 1600 case is a real date but comes before the first file
    // time.
    const SYSTEMTIME invalid[] = {
        Make(2013, 13, 1),          Make(2013, 0, 1),
        Make(2013, 1, 0),           Make(2013, 2, 30),
        Make(1900, 2, 29),          Make(2013, 4, 31),
        Make(2013, 1, 1, 24),       Make(2013, 1, 1, 0, 60),
        Make(2013, 1, 1, 0, 0, 60), Make(2013, 1, 1, 0, 0, 0, 1000),
        Make(1600, 12, 31, 23, 59), Make(0, 0, 0),
        Make(65535, 65535, 65535),
    };
    for (const auto& t : invalid) {
        EXPECT_FALSE(IsValidSystemTime(t)) << Text(t);
        // 42, here and below, and 1999-09-09 are markers: a function that wrote its output before
        // checking the input would change them.
        FILETIME fileTime = TicksToFileTime(42);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &fileTime)) << Text(t);
        EXPECT_EQ(FileTimeToTicks(fileTime), 42u);
        std::int64_t milliseconds = 42;
        EXPECT_FALSE(LocalSystemTimeToUnixMilliseconds(t, &milliseconds)) << Text(t);
        EXPECT_EQ(milliseconds, 42);
        SYSTEMTIME out = Make(1999, 9, 9);
        EXPECT_FALSE(LocalToUtcSystemTime(t, &out)) << Text(t);
        EXPECT_FALSE(UtcToLocalSystemTime(t, &out)) << Text(t);
        EXPECT_PRED2(Same, out, Make(1999, 9, 9));
    }
    EXPECT_TRUE(IsValidSystemTime(Make(2000, 2, 29, 23, 59, 59, 999)));
}

TEST_F(WinTime, NullPointersFail) {
    SYSTEMTIME t = Make(2013, 1, 1);
    FILETIME f = TicksToFileTime(0);
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, &f));
    EXPECT_FALSE(SystemTimeToFileTime(&t, nullptr));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &t));
    EXPECT_FALSE(FileTimeToSystemTime(&f, nullptr));
    EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &f));
    EXPECT_FALSE(LocalFileTimeToFileTime(&f, nullptr));
    EXPECT_FALSE(LocalSystemTimeToUnixMilliseconds(t, nullptr));
    EXPECT_FALSE(UnixMillisecondsToLocalSystemTime(0, nullptr));
    EXPECT_FALSE(LocalSystemTimeToTime(t, nullptr));
    // These three have no result to test, so it is enough that they return when given null.
    GetLocalTime(nullptr);
    GetSystemTime(nullptr);
    GetSystemTimeAsFileTime(nullptr);
}

TEST_F(WinTime, LocalTimeIsEightHoursAheadInUtcPlusEight) {
    // Eight hours on from 20:00 crosses midnight, so the day and the weekday have to move as well,
    // from Sunday, 0, to Monday, 1.
    const SYSTEMTIME utc = Make(2012, 3, 4, 20, 0, 0, 250, 0);
    const SYSTEMTIME local = Make(2012, 3, 5, 4, 0, 0, 250, 1);

    SYSTEMTIME out;
    ASSERT_TRUE(UtcToLocalSystemTime(utc, &out));
    EXPECT_PRED2(Same, out, local);
    ASSERT_TRUE(LocalToUtcSystemTime(local, &out));
    EXPECT_PRED2(Same, out, utc);

    FILETIME utcFile, localFile, back;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFile));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utcFile, &localFile));
    // Eight hours are 28,800 seconds, or 288,000,000,000 ticks.
    EXPECT_EQ(FileTimeToTicks(localFile) - FileTimeToTicks(utcFile), 8 * 3600 * 10'000'000ull);
    ASSERT_TRUE(LocalFileTimeToFileTime(&localFile, &back));
    EXPECT_EQ(FileTimeToTicks(back), FileTimeToTicks(utcFile));
}

TEST_F(WinTime, LocalCalendarAndUnixMillisecondsConvertBothWays) {
    struct Case {
        SYSTEMTIME local;
        std::int64_t milliseconds;
    };
    // A result of -1 is a proper time, one millisecond before the epoch, so only the return value
    // tells success from failure. The last row is 00:00 UTC on the first day of file time.
    const Case cases[] = {
        {Make(1970, 1, 1, 8, 0, 0, 0, 4), 0},
        {Make(1970, 1, 1, 7, 59, 59, 999, 4), -1},
        {Make(2013, 5, 20, 13, 14, 15, 678, 1), 1369026855678},
        {Make(1601, 1, 1, 8, 0, 0, 0, 1), -11644473600000},
    };
    for (const auto& c : cases) {
        std::int64_t milliseconds = 0;
        ASSERT_TRUE(LocalSystemTimeToUnixMilliseconds(c.local, &milliseconds)) << Text(c.local);
        EXPECT_EQ(milliseconds, c.milliseconds) << Text(c.local);
        SYSTEMTIME back;
        ASSERT_TRUE(UnixMillisecondsToLocalSystemTime(c.milliseconds, &back));
        EXPECT_PRED2(Same, back, c.local);
    }
}

TEST_F(WinTime, UnixMillisecondsOutsideTheFileTimeRangeFail) {
    SYSTEMTIME t = Make(1999, 9, 9);
    FILETIME f = TicksToFileTime(42);
    // The third value is one millisecond before 1601. The two extremes would overflow a 64-bit
    // integer if multiplied by 10,000 to make ticks, so the range has to be checked first.
    for (std::int64_t milliseconds :
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
          std::int64_t{-11644473600001}}) {
        EXPECT_FALSE(UnixMillisecondsToFileTime(milliseconds, &f)) << milliseconds;
        EXPECT_FALSE(UnixMillisecondsToLocalSystemTime(milliseconds, &t)) << milliseconds;
    }
    EXPECT_EQ(FileTimeToTicks(f), 42u);
    EXPECT_PRED2(Same, t, Make(1999, 9, 9));

    // 1601-01-01 00:00 UTC exists, but its local time west of Greenwich does not.
    UseZone("EST5");
    const FILETIME origin = TicksToFileTime(0);
    EXPECT_FALSE(FileTimeToLocalFileTime(&origin, &f));
    UseZone("CST-8");
    const FILETIME largest = TicksToFileTime(0x7FFFFFFFFFFFFFFF);
    // The same limit at the other end: eight hours added to the largest file time leave the range.
    EXPECT_FALSE(FileTimeToLocalFileTime(&largest, &f));
}

TEST_F(WinTime, UnixMillisecondsAndFileTime) {
    FILETIME f;
    ASSERT_TRUE(UnixMillisecondsToFileTime(1369026855678, &f));
    // 1,369,026,855,678 milliseconds times 10,000, plus the 116,444,736,000,000,000 ticks up to
    // 1970.
    EXPECT_EQ(FileTimeToTicks(f), 130135004556780000u);
    std::int64_t milliseconds = 0;
    ASSERT_TRUE(FileTimeToUnixMilliseconds(f, &milliseconds));
    EXPECT_EQ(milliseconds, 1369026855678);

    // Ticks below a whole millisecond before 1970 round down, not towards zero.
    ASSERT_TRUE(FileTimeToUnixMilliseconds(TicksToFileTime(kUnixEpochTicks - 1), &milliseconds));
    // Integer division of -1 tick by 10,000 would give 0, which is the epoch itself.
    EXPECT_EQ(milliseconds, -1);
    EXPECT_FALSE(FileTimeToUnixMilliseconds(TicksToFileTime(0x8000000000000000), &milliseconds));
}

TEST_F(WinTime, TimeTConvertsThroughTheLocalZone) {
    SYSTEMTIME t;
    ASSERT_TRUE(TimeToLocalSystemTime(1330891200, &t));  // 2012-03-04 20:00:00 UTC
    EXPECT_PRED2(Same, t, Make(2012, 3, 5, 4, 0, 0, 0, 1));
    std::time_t back = 0;
    ASSERT_TRUE(LocalSystemTimeToTime(Make(2012, 3, 5, 4, 0, 0, 999), &back));
    EXPECT_EQ(back, 1330891200);
    // Half a second before the epoch belongs to second -1. Dropping the milliseconds rounds down,
    // just as .999 above stays within its own second.
    ASSERT_TRUE(LocalSystemTimeToTime(Make(1970, 1, 1, 7, 59, 59, 500), &back));
    EXPECT_EQ(back, -1);
    EXPECT_FALSE(TimeToLocalSystemTime(std::numeric_limits<std::time_t>::max(), &t));
}

TEST_F(WinTime, ZoneChangesTakeEffectAndDaylightSavingFollowsTheInstant) {
    const std::int64_t winter = 1358000000000;  // 2013-01-12 14:13:20 UTC
    const std::int64_t summer = 1373000000000;  // 2013-07-05 04:53:20 UTC
    SYSTEMTIME t;
    UseZone("UTC0");
    // The very next conversion must use the new zone; an offset kept from the fixture would give
    // 22:13:20 here.
    ASSERT_TRUE(UnixMillisecondsToLocalSystemTime(winter, &t));
    EXPECT_PRED2(Same, t, Make(2013, 1, 12, 14, 13, 20, 0, 6));

    // Daylight saving time runs from the second Sunday in March to the first Sunday in November.
    // The winter instant is thus five hours behind UTC, 14:13 becoming 09:13, and the summer one
    // only four, 04:53 becoming 00:53.
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    ASSERT_TRUE(UnixMillisecondsToLocalSystemTime(winter, &t));
    EXPECT_PRED2(Same, t, Make(2013, 1, 12, 9, 13, 20, 0, 6));
    ASSERT_TRUE(UnixMillisecondsToLocalSystemTime(summer, &t));
    EXPECT_PRED2(Same, t, Make(2013, 7, 5, 0, 53, 20, 0, 5));
    std::int64_t back = 0;
    // t still holds the summer time and has no daylight saving flag, so the zone rules must supply
    // it from the date. A fixed five hours would miss by one hour.
    ASSERT_TRUE(LocalSystemTimeToUnixMilliseconds(t, &back));
    EXPECT_EQ(back, summer);
}

TEST_F(WinTime, CurrentLocalAndUtcTimesAgree) {
    // std::time reads a coarse clock that may lag the precise one by a tick.
    const auto nowMilliseconds = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The two readings enclose the three calls, so the test needs no guess at how long they take.
    const std::int64_t before = nowMilliseconds();
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME nowFile;
    GetSystemTimeAsFileTime(&nowFile);
    const std::int64_t after = nowMilliseconds();

    FILETIME utcFile;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFile));
    std::int64_t utcMilliseconds = 0, localMilliseconds = 0, fileMilliseconds = 0;
    ASSERT_TRUE(FileTimeToUnixMilliseconds(utcFile, &utcMilliseconds));
    ASSERT_TRUE(LocalSystemTimeToUnixMilliseconds(local, &localMilliseconds));
    ASSERT_TRUE(FileTimeToUnixMilliseconds(nowFile, &fileMilliseconds));
    // Time passes between the calls, so the three need not be equal; each only has to lie within
    // the enclosing readings.
    for (std::int64_t ms : {utcMilliseconds, localMilliseconds, fileMilliseconds}) {
        EXPECT_GE(ms, before);
        EXPECT_LE(ms, after);
    }
    // The local calendar is eight hours ahead of the UTC one.
    EXPECT_NE(utc.wHour, local.wHour);
}

}  // namespace
}  // namespace vexa::platform
