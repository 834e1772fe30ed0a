// Time conversions for SYSTEMTIME and FILETIME. "Local" is the process's time zone as the C
// library sees it (the TZ variable, else the system's zone); it is read again on every local
// conversion, so a change of TZ takes effect at once.
//
// A SYSTEMTIME is valid when its date exists (month 1 to 12, a day the month has, year 1601
// or later), hour < 24, minute < 60, second < 60 and milliseconds < 1000; wDayOfWeek is
// ignored on input and filled on output. A FILETIME is valid up to 0x7FFFFFFFFFFFFFFF.
// Every conversion fails (FALSE / false, output untouched) for a null pointer or a value
// out of range.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/base/win_types.h"

// The Windows API forms, with their names and argument order.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// Unlike Windows, the offset used is the one in force at the converted instant (daylight
// saving time included), not the one in force now.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
void GetLocalTime(SYSTEMTIME* localTime);
void GetSystemTime(SYSTEMTIME* utcTime);
void GetSystemTimeAsFileTime(FILETIME* utcTime);

namespace vexa::platform {

// FILETIME counts 100-nanosecond ticks since 1601-01-01 00:00 UTC.
inline constexpr std::int64_t kTicksPerMillisecond = 10'000;
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
// The FILETIME of 1970-01-01 00:00:00 UTC.
inline constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

std::uint64_t FileTimeToTicks(const FILETIME& fileTime);
FILETIME TicksToFileTime(std::uint64_t ticks);

bool IsValidSystemTime(const SYSTEMTIME& time);

// UTC <-> local calendar time.
bool UtcToLocalSystemTime(const SYSTEMTIME& utc, SYSTEMTIME* local);
bool LocalToUtcSystemTime(const SYSTEMTIME& local, SYSTEMTIME* utc);

// Milliseconds since 1970-01-01 00:00 UTC (negative before it).
bool FileTimeToUnixMilliseconds(const FILETIME& utc, std::int64_t* milliseconds);
bool UnixMillisecondsToFileTime(std::int64_t milliseconds, FILETIME* utc);
bool LocalSystemTimeToUnixMilliseconds(const SYSTEMTIME& local, std::int64_t* milliseconds);
bool UnixMillisecondsToLocalSystemTime(std::int64_t milliseconds, SYSTEMTIME* local);

// time_t (seconds since 1970-01-01 00:00 UTC) <-> local calendar time; the local time's
// milliseconds are dropped.
bool TimeToLocalSystemTime(std::time_t time, SYSTEMTIME* local);
bool LocalSystemTimeToTime(const SYSTEMTIME& local, std::time_t* time);

// The current time in milliseconds since 1970-01-01 00:00 UTC.
std::int64_t CurrentUnixMilliseconds();

}  // namespace vexa::platform
