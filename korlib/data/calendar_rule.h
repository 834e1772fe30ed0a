// The repetition of a calendar event: the recurrence-rule text the phone stores (named parts
// such as FREQ, UNTIL, WKST and BYDAY, separated by semicolons) and the repeat model read
// from it and written into it: a repeat type, a weekday mask and an end date.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"

struct RepeatRule {
    std::wstring text;
    std::uint32_t type = 0;  // vexa::Calendar::RepeatType, or another value the caller set
    std::uint32_t mask = 0;  // weekdays, bit 0 Sunday ... bit 6 Saturday
    bool hasEnd = false;
    SYSTEMTIME endDate{};  // year, month and day are used
};

// Rebuilds the text from the model. The event's local start gives the weekday, the day of
// the month and the week row that the weekly and monthly rules name. A type beyond the known
// ones becomes weekly on the mask's days when the mask is not 0, else the text is emptied.
void WriteRepeatRule(RepeatRule& rule, const SYSTEMTIME& localStart);

// Reads the model from the text. A text without a repetition the model knows (no FREQ part,
// an unknown FREQ, weekly without days) is emptied and gives no repetition.
void ReadRepeatRule(RepeatRule& rule);
