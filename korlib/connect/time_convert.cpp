/*
 * Converts through the C library's localtime_r and mktime, which apply the process's time zone and
 * its daylight saving rules. Both functions that produce a SYSTEMTIME go through LocalCalendar and
 * drop its result, so their callers recognise an unrepresentable time by its zero fields.
 */
#include "korlib/connect/time_convert.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace {

// The largest year a SYSTEMTIME holds.
constexpr int kMaxYear = 30827;

// Clears *out first, so every false return leaves an all-zero time; out must not be null.
bool LocalCalendar(std::int64_t seconds, std::uint16_t milliseconds, SYSTEMTIME* out) {
    *out = SYSTEMTIME{};
    // Matters where time_t is narrower than 64 bits: the cast below would otherwise change the
    // value.
    if (seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max()) {
        return false;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        return false;
    }
    // Widened before the addition, because tm_year near the top of int would overflow.
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year < 1601 || year > kMaxYear) {
        return false;
    }
    out->wYear = static_cast<WORD>(year);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    out->wSecond = static_cast<WORD>(local.tm_sec);
    out->wMilliseconds = milliseconds;
    return true;
}

}  // namespace

bool MillisecondsToSystemTime(std::int64_t milliseconds, SYSTEMTIME* out) {
    if (!out) {
        return false;
    }
    // Floor division keeps the milliseconds of a time before 1970 in 0..999.
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t rest = milliseconds % 1000;
    // Division truncates toward zero: -1500 gives -1 and -500, which this step turns into -2 and
    // 500.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    LocalCalendar(seconds, static_cast<std::uint16_t>(rest), out);
    return true;
}

bool SystemTimeToMilliseconds(const SYSTEMTIME* localTime, std::int64_t* out) {
    if (!localTime || !out) {
        return false;
    }
    std::tm local{};
    local.tm_year = localTime->wYear - 1900;
    local.tm_mon = localTime->wMonth - 1;
    local.tm_mday = localTime->wDay;
    local.tm_hour = localTime->wHour;
    local.tm_min = localTime->wMinute;
    local.tm_sec = localTime->wSecond;
    // Lets mktime decide from the date whether daylight saving applies.
    local.tm_isdst = -1;
    // A successful mktime need not reset errno, so an old value would make a valid -1 look like an
    // error.
    errno = 0;
    const std::time_t seconds = std::mktime(&local);
    // mktime answers -1 both for an error and for 1969-12-31 23:59:59 UTC.
    if (seconds == static_cast<std::time_t>(-1) && errno != 0) {
        *out = 0;
        return true;
    }
    *out = static_cast<std::int64_t>(seconds) * 1000 + localTime->wMilliseconds;
    return true;
}

SYSTEMTIME TimeToSystemTime(std::int64_t seconds) {
    // Needs no initial value, since LocalCalendar writes it on failure too.
    SYSTEMTIME result;
    LocalCalendar(seconds, 0, &result);
    return result;
}
