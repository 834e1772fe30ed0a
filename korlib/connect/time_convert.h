// Times between the phone and the PC: the phone counts milliseconds (or seconds) since
// 1970-01-01 00:00 UTC, the PC side holds local calendar times. Conversions follow the
// process's time zone.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

// Milliseconds since 1970 UTC to local calendar time. Times before 1970 convert like any
// other; a value the calendar cannot hold gives an all-zero time. Returns false only for
// a null out.
bool MillisecondsToSystemTime(std::int64_t milliseconds, SYSTEMTIME* out);

// Local calendar time to milliseconds since 1970 UTC (negative before 1970); the day of
// week is ignored. A time the calendar cannot hold gives 0. Returns false only for a null
// argument.
bool SystemTimeToMilliseconds(const SYSTEMTIME* localTime, std::int64_t* out);

// Seconds since 1970 UTC to local calendar time, milliseconds 0.
SYSTEMTIME TimeToSystemTime(std::int64_t seconds);
