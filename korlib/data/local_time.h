// The data classes' times: milliseconds since 1970-01-01 UTC on the phone's side, local
// calendar time on the PC's, converted as the package stream converts them.
#pragma once

#include <cstdint>

#include "korlib/connect/time_convert.h"

// All zero for a time the calendar cannot hold.
inline SYSTEMTIME LocalTimeOf(std::int64_t milliseconds) {
    SYSTEMTIME local;
    MillisecondsToSystemTime(milliseconds, &local);
    return local;
}

// 0 for a time the calendar cannot hold.
inline std::int64_t MillisecondsOf(SYSTEMTIME localTime) {
    std::int64_t milliseconds = 0;
    SystemTimeToMilliseconds(&localTime, &milliseconds);
    return milliseconds;
}
