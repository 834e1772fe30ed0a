// The texts of the call log: call durations and call times as the number list and the call
// detail pane show them, the number type of a call, and the order of calls by their time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"

namespace vexa {
class CallRecord;
}

// The long form is "hh:mm:ss"; the short form reads like "1时2分5秒", leaving out the parts
// that are zero.
std::wstring FormatCallDuration(std::uint32_t seconds, bool longForm);

// The date ("2014-03-05" long, "03/05" short) and the time ("08:07") of a call; returns both
// joined by a blank. `date` and `time` may be null.
std::wstring FormatCallDateTime(const SYSTEMTIME& when, std::wstring* date, std::wstring* time,
                                bool longForm);

// The moment of a local time in milliseconds since 1970-01-01 UTC; 0 for an invalid time.
std::int64_t LocalTimeToUnixMs(const SYSTEMTIME& local);

// True when a was made strictly later than b.
bool IsCallNewer(const vexa::CallRecord* a, const vexa::CallRecord* b);

// The name of a call's number type ("手机", "住宅", ...); empty for a type without a name.
std::wstring NumberTypeText(int numberType);
