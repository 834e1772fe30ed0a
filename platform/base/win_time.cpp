/*
 * Converts between calendar fields, FILETIME, Unix milliseconds and time_t by way of one signed
 * count of 100-nanosecond ticks since 1601. A conversion first checks its input and turns it into
 * ticks, then shifts it between UTC and local time where needed, and finally writes the result in
 * the target form. The steps pass an empty optional along when a value does not fit, and the
 * caller's output is written only at the very end. Nothing is kept between calls except the C
 * library's time zone state, which the two local shifts refresh before use.
 */
#include "platform/base/win_time.h"

#include <chrono>
#include <limits>
#include <optional>

namespace vexa::platform {
namespace {

using Ticks = std::int64_t;

constexpr Ticks kMaxTicks = std::numeric_limits<Ticks>::max();
constexpr Ticks kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr std::chrono::sys_days kFileTimeOrigin{std::chrono::year{1601} / 1 / 1};

// Rounds towards minus infinity, where plain division rounds towards zero; the divisor must be
// positive. For -1500 / 1000 the quotient is -1 with a remainder, so the result is -2. Times
// before 1970 depend on this.
constexpr std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Ticks since 1601 of the calendar fields read as UTC; nothing for an invalid time.
std::optional<Ticks> CalendarToTicks(const SYSTEMTIME& t) {
    const std::chrono::year_month_day date{std::chrono::year{t.wYear}, std::chrono::month{t.wMonth},
                                           std::chrono::day{t.wDay}};
    // The year and date are tested before any arithmetic, so a day such as 30 February stops here
    // instead of rolling into March.
    if (t.wYear < 1601 || !date.ok() || t.wHour >= 24 || t.wMinute >= 60 || t.wSecond >= 60 ||
        t.wMilliseconds >= 1000) {
        return std::nullopt;
    }
    // 1970-01-01 gives 134774 days, and times kTicksPerDay that is exactly kUnixEpochTicks.
    const std::int64_t days = (std::chrono::sys_days{date} - kFileTimeOrigin).count();
    const std::int64_t secondsOfDay = t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    const Ticks timeOfDay = secondsOfDay * kTicksPerSecond + t.wMilliseconds * kTicksPerMillisecond;
    Ticks ticks = 0;
    // A valid date can still lie beyond the 64-bit range: year 32000 needs about 9.6e18 ticks,
    // while the limit is about 9.2e18.
    if (__builtin_mul_overflow(days, kTicksPerDay, &ticks) ||
        __builtin_add_overflow(ticks, timeOfDay, &ticks)) {
        return std::nullopt;
    }
    return ticks;
}

// Calendar fields (day of week filled) of a tick count in [0, kMaxTicks].
SYSTEMTIME TicksToCalendar(Ticks ticks) {
    // Ticks must not be negative here: the division and the remainder below would otherwise round
    // towards zero and give a negative time of day.
    const std::chrono::sys_days day = kFileTimeOrigin + std::chrono::days{ticks / kTicksPerDay};
    const std::chrono::year_month_day date{day};
    const Ticks timeOfDay = ticks % kTicksPerDay;
    const std::int64_t secondsOfDay = timeOfDay / kTicksPerSecond;
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    t.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    t.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    t.wDayOfWeek = static_cast<WORD>(std::chrono::weekday{day}.c_encoding());
    t.wHour = static_cast<WORD>(secondsOfDay / 3600);
    t.wMinute = static_cast<WORD>(secondsOfDay / 60 % 60);
    t.wSecond = static_cast<WORD>(secondsOfDay % 60);
    // The remainder within the second is taken first, then cut to whole milliseconds: 12,345,678
    // ticks give second 1 and millisecond 234.
    t.wMilliseconds = static_cast<WORD>(timeOfDay % kTicksPerSecond / kTicksPerMillisecond);
    return t;
}

std::optional<Ticks> FileTimeTicks(const FILETIME& fileTime) {
    const std::uint64_t ticks = FileTimeToTicks(fileTime);
    // A count with the top bit set would turn negative as Ticks, so it is refused before the cast.
    if (ticks > static_cast<std::uint64_t>(kMaxTicks)) {
        return std::nullopt;
    }
    return static_cast<Ticks>(ticks);
}

// Shifts a tick count by whole seconds, which may be negative. A result before 1601 is refused as
// well as an overflow, which keeps the range TicksToCalendar needs.
std::optional<Ticks> AddSeconds(Ticks ticks, std::int64_t seconds) {
    Ticks delta = 0;
    if (__builtin_mul_overflow(seconds, kTicksPerSecond, &delta) ||
        __builtin_add_overflow(ticks, delta, &ticks) || ticks < 0) {
        return std::nullopt;
    }
    return ticks;
}

std::optional<Ticks> UtcTicksToLocal(Ticks utc) {
    // localtime_r is not required to look at TZ again by itself.
    tzset();
    // Rounding down puts half a second before 1970 into second -1, not second 0.
    const std::time_t seconds = FloorDivide(utc - kUnixEpochTicks, kTicksPerSecond);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        return std::nullopt;
    }
    // Reading the local fields back as if they were UTC yields the offset: 12:00 UTC shown as
    // 14:00 gives 7200 seconds. Adding it to the original ticks keeps the fraction of a second.
    const std::int64_t offsetSeconds = static_cast<std::int64_t>(timegm(&local)) - seconds;
    return AddSeconds(utc, offsetSeconds);
}

std::optional<Ticks> LocalTicksToUtc(Ticks local) {
    tzset();
    const SYSTEMTIME calendar = TicksToCalendar(local);
    std::tm fields{};
    fields.tm_year = calendar.wYear - 1900;
    fields.tm_mon = calendar.wMonth - 1;
    fields.tm_mday = calendar.wDay;
    fields.tm_hour = calendar.wHour;
    fields.tm_min = calendar.wMinute;
    fields.tm_sec = calendar.wSecond;
    // Leaves it to the C library to decide whether daylight saving time applies, and so also how
    // to settle a local time that a clock change skips or repeats.
    fields.tm_isdst = -1;
    fields.tm_wday = -1;  // mktime fills it on success: tells a failure from the instant -1
    const std::time_t seconds = mktime(&fields);
    if (fields.tm_wday < 0) {
        return std::nullopt;
    }
    // The tm fields hold no fraction of a second, so it is added back here. It is never negative,
    // which is right for times before 1970 too.
    return AddSeconds(kUnixEpochTicks + local % kTicksPerSecond, seconds);
}

std::int64_t TicksToUnixMilliseconds(Ticks ticks) {
    return FloorDivide(ticks - kUnixEpochTicks, kTicksPerMillisecond);
}

// The lowest accepted value is -11,644,473,600,000, which lands on tick 0; one less is refused.
std::optional<Ticks> UnixMillisecondsToTicks(std::int64_t milliseconds) {
    Ticks ticks = 0;
    if (__builtin_mul_overflow(milliseconds, kTicksPerMillisecond, &ticks) ||
        __builtin_add_overflow(ticks, kUnixEpochTicks, &ticks) || ticks < 0) {
        return std::nullopt;
    }
    return ticks;
}

// Writes only when there is both a value and a target. The value is complete by then, so a caller
// may pass the same object as input and output.
template <typename T>
bool Deliver(const std::optional<T>& value, T* out) {
    if (!value || !out) {
        return false;
    }
    *out = *value;
    return true;
}

bool DeliverCalendar(const std::optional<Ticks>& ticks, SYSTEMTIME* out) {
    return Deliver(ticks ? std::optional<SYSTEMTIME>(TicksToCalendar(*ticks)) : std::nullopt, out);
}

bool DeliverFileTime(const std::optional<Ticks>& ticks, FILETIME* out) {
    return Deliver(ticks ? std::optional<FILETIME>(TicksToFileTime(*ticks)) : std::nullopt, out);
}

// Runs the next step only on a present value, so a failed first step reaches Deliver as an empty
// result.
template <typename F>
std::optional<Ticks> Then(const std::optional<Ticks>& ticks, F next) {
    return ticks ? next(*ticks) : std::nullopt;
}

}  // namespace

// The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
std::uint64_t FileTimeToTicks(const FILETIME& fileTime) {
    return (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

FILETIME TicksToFileTime(std::uint64_t ticks) {
    FILETIME fileTime;
    fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return fileTime;
}

bool IsValidSystemTime(const SYSTEMTIME& time) {
    return CalendarToTicks(time).has_value();
}

bool UtcToLocalSystemTime(const SYSTEMTIME& utc, SYSTEMTIME* local) {
    return DeliverCalendar(Then(CalendarToTicks(utc), UtcTicksToLocal), local);
}

bool LocalToUtcSystemTime(const SYSTEMTIME& local, SYSTEMTIME* utc) {
    return DeliverCalendar(Then(CalendarToTicks(local), LocalTicksToUtc), utc);
}

bool FileTimeToUnixMilliseconds(const FILETIME& utc, std::int64_t* milliseconds) {
    const auto ticks = FileTimeTicks(utc);
    return Deliver(ticks ? std::optional(TicksToUnixMilliseconds(*ticks)) : std::nullopt,
                   milliseconds);
}

bool UnixMillisecondsToFileTime(std::int64_t milliseconds, FILETIME* utc) {
    return DeliverFileTime(UnixMillisecondsToTicks(milliseconds), utc);
}

bool LocalSystemTimeToUnixMilliseconds(const SYSTEMTIME& local, std::int64_t* milliseconds) {
    const auto utc = Then(CalendarToTicks(local), LocalTicksToUtc);
    return Deliver(utc ? std::optional(TicksToUnixMilliseconds(*utc)) : std::nullopt, milliseconds);
}

bool UnixMillisecondsToLocalSystemTime(std::int64_t milliseconds, SYSTEMTIME* local) {
    return DeliverCalendar(Then(UnixMillisecondsToTicks(milliseconds), UtcTicksToLocal), local);
}

bool TimeToLocalSystemTime(std::time_t time, SYSTEMTIME* local) {
    std::int64_t milliseconds = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(time), 1000, &milliseconds)) {
        return false;
    }
    return UnixMillisecondsToLocalSystemTime(milliseconds, local);
}

bool LocalSystemTimeToTime(const SYSTEMTIME& local, std::time_t* time) {
    std::int64_t milliseconds = 0;
    // The null test has to be here, because the inner call is given the address of a local
    // variable and would not notice a null target.
    if (!time || !LocalSystemTimeToUnixMilliseconds(local, &milliseconds)) {
        return false;
    }
    *time = static_cast<std::time_t>(FloorDivide(milliseconds, 1000));
    return true;
}

std::int64_t CurrentUnixMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace vexa::platform

using namespace vexa::platform;

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
    // The source pointer is tested before it is dereferenced; a null target is caught later, in
    // Deliver. The three functions below work the same way.
    return systemTime && DeliverFileTime(CalendarToTicks(*systemTime), fileTime);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    return fileTime && DeliverCalendar(FileTimeTicks(*fileTime), systemTime);
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    return utc && DeliverFileTime(Then(FileTimeTicks(*utc), UtcTicksToLocal), local);
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
    return local && DeliverFileTime(Then(FileTimeTicks(*local), LocalTicksToUtc), utc);
}

void GetLocalTime(SYSTEMTIME* localTime) {
    UnixMillisecondsToLocalSystemTime(CurrentUnixMilliseconds(), localTime);
}

void GetSystemTime(SYSTEMTIME* utcTime) {
    DeliverCalendar(UnixMillisecondsToTicks(CurrentUnixMilliseconds()), utcTime);
}

// The clock is read in whole milliseconds, so the resulting tick count is a multiple of 10,000.
void GetSystemTimeAsFileTime(FILETIME* utcTime) {
    UnixMillisecondsToFileTime(CurrentUnixMilliseconds(), utcTime);
}
