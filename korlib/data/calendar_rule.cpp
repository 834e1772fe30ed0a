/*
 * Translates between the text of a repeat rule and its fields: type, weekday mask and end date.
 * Writing builds the text from the fields and the event's local start; reading splits the text
 * into named parts and derives the fields from FREQ, UNTIL and BYDAY. The mask is nonzero only for
 * the custom weekly type, and both directions keep it so. A text whose frequency isn't understood
 * becomes no repetition.
 */
#include "korlib/data/calendar_rule.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <string_view>
#include <utility>
#include <vector>

#include "common/calendar.h"

namespace {

using vexa::Calendar;

// Weekday codes, indexed by the day of week of a SYSTEMTIME.
constexpr std::array<std::wstring_view, 7> kWeekdayCodes = {L"SU", L"MO", L"TU", L"WE",
                                                            L"TH", L"FR", L"SA"};
// At most this many characters of a part's value are looked at.
constexpr std::size_t kMaxRuleValue = 255;

// The remainder keeps the index inside the table, so 7 gives SU again.
std::wstring_view WeekdayCode(int dayOfWeek) {
    return kWeekdayCodes[static_cast<std::size_t>(dayOfWeek) % kWeekdayCodes.size()];
}

// Formats that use fewer than three numbers ignore the rest. The longest text built here, an end
// date, takes at most 29 characters of the buffer.
std::wstring Formatted(const wchar_t* format, int a, int b = 0, int c = 0) {
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), format, a, b, c);
    return buffer;
}

// An end on 5 March 2024 gives "UNTIL=20240305T235959;", the last second of that day. The part
// brings its own semicolon and is empty without an end, so the caller can insert it as it is.
std::wstring EndPart(const RepeatRule& rule) {
    if (!rule.hasEnd) {
        return {};
    }
    return Formatted(L"UNTIL=%04d%02d%02dT235959;", rule.endDate.wYear, rule.endDate.wMonth,
                     rule.endDate.wDay);
}

std::wstring WeekdayList(std::uint32_t mask) {
    std::wstring days;
    for (int day = 0; day < 7; ++day) {
        // Bits above 6 are ignored. A mask of 42 gives "MO,WE,FR".
        if (mask & (1u << day)) {
            if (!days.empty()) {
                days += L',';
            }
            days += WeekdayCode(day);
        }
    }
    return days;
}

using RuleParts = std::vector<std::pair<std::wstring, std::wstring>>;

// Splits the text into name=value parts; "=" inside a value is dropped.
RuleParts SplitParts(std::wstring_view text) {
    RuleParts parts;
    std::wstring name;
    std::wstring value;
    bool inName = true;
    // A part without a name is dropped, so doubled or trailing semicolons do no harm. The strings
    // are cleared because a move leaves their content unspecified.
    auto endPart = [&] {
        if (!name.empty()) {
            parts.emplace_back(std::move(name), std::move(value));
        }
        name.clear();
        value.clear();
        inName = true;
    };
    for (const wchar_t c : text) {
        if (c == L';') {
            endPart();
        } else if (c == L'=') {
            inName = false;
        } else if (inName) {
            name += c;
        } else if (value.size() < kMaxRuleValue) {
            value += c;
        }
    }
    // The last part usually has no semicolon after it, as in "WKST=SU", and would be lost without
    // this call.
    endPart();
    return parts;
}

// The first part of that name; null when there is none.
const std::wstring* Find(const RuleParts& parts, std::wstring_view name) {
    const auto found = std::find_if(parts.begin(), parts.end(),
                                    [name](const auto& part) { return part.first == name; });
    return found == parts.end() ? nullptr : &found->second;
}

// Up to `width` leading digits of the text, consumed; 0 when there are none.
WORD LeadingNumber(std::wstring_view& text, std::size_t width) {
    WORD number = 0;
    std::size_t used = 0;
    while (used < width && used < text.size() && text[used] >= L'0' && text[used] <= L'9') {
        // The callers ask for at most 4 digits, so the number stays within 9999 and fits a WORD.
        number = static_cast<WORD>(number * 10 + (text[used] - L'0'));
        ++used;
    }
    text.remove_prefix(used);
    return number;
}

void ReadEndDate(RepeatRule& rule, const std::wstring* until) {
    // Six characters are the least that hold a year and a month. With a shorter value, or none,
    // the old date stays in the field but no longer counts.
    rule.hasEnd = until && until->size() >= 6;
    if (!rule.hasEnd) {
        return;
    }
    std::wstring_view digits = *until;
    rule.endDate = SYSTEMTIME{};
    rule.endDate.wYear = LeadingNumber(digits, 4);
    // True only when all four digits of the year were consumed. For "20240305T235959", 15
    // characters, 11 are left after the year and 9 after the month, so the day is read too. The
    // time behind it is ignored, and a field that isn't reached stays 0.
    if (digits.size() + 4 == until->size()) {
        rule.endDate.wMonth = LeadingNumber(digits, 2);
        if (digits.size() + 6 == until->size()) {
            rule.endDate.wDay = LeadingNumber(digits, 2);
        }
    }
}

// The weekday bits of a comma-separated list of codes; an unknown code stands for Sunday.
std::uint32_t WeekdayMask(std::wstring_view list) {
    std::uint32_t mask = 0;
    while (true) {
        const std::size_t comma = list.find(L',');
        const std::wstring_view code = list.substr(0, comma);
        const auto found = std::find(kWeekdayCodes.begin(), kWeekdayCodes.end(), code);
        // "MO,WE,FR" sets bits 1, 3 and 5, which makes 42. As an unknown code sets bit 0, the mask
        // is never 0.
        mask |= 1u << (found == kWeekdayCodes.end() ? 0 : found - kWeekdayCodes.begin());
        if (comma == std::wstring_view::npos) {
            return mask;
        }
        list.remove_prefix(comma + 1);
    }
}

void NoRepetition(RepeatRule& rule) {
    rule.text.clear();
    rule.type = Calendar::repeat_none;
    rule.mask = 0;
}

}  // namespace

// For a start on Tuesday, 12 March 2024, without an end, weekly gives
// "FREQ=WEEKLY;WKST=SU;BYDAY=TU" and monthly by day gives "FREQ=MONTHLY;WKST=SU;BYMONTHDAY=12".
void WriteRepeatRule(RepeatRule& rule, const SYSTEMTIME& localStart) {
    const std::wstring end = EndPart(rule);
    const std::wstring_view startDay = WeekdayCode(localStart.wDayOfWeek);
    switch (rule.type) {
        case Calendar::repeat_none:
            rule.text.clear();
            break;
        case Calendar::repeat_daily:
            rule.text = L"FREQ=DAILY;" + end + L"WKST=SU";
            break;
        case Calendar::repeat_weekly:
            rule.text = L"FREQ=WEEKLY;" + end + L"WKST=SU;BYDAY=" + std::wstring(startDay);
            break;
        case Calendar::repeat_monthly_by_day:
            rule.text =
                L"FREQ=MONTHLY;" + end + L"WKST=SU;BYMONTHDAY=" + Formatted(L"%d", localStart.wDay);
            break;
        // The week's number stands directly before the weekday code: 2 and a Tuesday give "2TU".
        case Calendar::repeat_monthly_by_week_order:
            rule.text =
                L"FREQ=MONTHLY;" + end + L"WKST=SU;BYDAY=" +
                Formatted(L"%d", korCalendarGetWeekOrderInMonth(localStart.wYear, localStart.wMonth,
                                                                localStart.wDay)) +
                std::wstring(startDay);
            break;
        case Calendar::repeat_yearly:
            rule.text = L"FREQ=YEARLY;" + end + L"WKST=SU";
            break;
        default:
            // Weekly on several days; without days there is nothing to repeat on.
            if (rule.mask == 0) {
                rule.text.clear();
                return;
            }
            rule.text = L"FREQ=WEEKLY;" + end + L"WKST=SU;BYDAY=" + WeekdayList(rule.mask);
            // Any type not listed above ends up here and is stored as the custom one. The return
            // keeps the mask, which the line after the switch would clear.
            rule.type = Calendar::repeat_weekly_custom;
            return;
    }
    // Clearing the old days matters to SetRepeatCustom, which does nothing when the mask is
    // unchanged: after a change to daily, setting the same days again must take effect.
    rule.mask = 0;
}

// Sets the fields from rule.text and leaves the text itself alone, unless there is no usable
// frequency.
void ReadRepeatRule(RepeatRule& rule) {
    const RuleParts parts = SplitParts(rule.text);
    const std::wstring* frequency = Find(parts, L"FREQ");
    if (!frequency) {
        NoRepetition(rule);
        return;
    }
    ReadEndDate(rule, Find(parts, L"UNTIL"));
    const std::wstring* byDay = Find(parts, L"BYDAY");
    rule.mask = 0;
    if (*frequency == L"DAILY") {
        rule.type = Calendar::repeat_daily;
    } else if (*frequency == L"WEEKLY" && byDay) {
        // The comma decides. One day reads as plain weekly, and the next rebuild takes the weekday
        // from the start. A custom mask of 2 is written as "BYDAY=MO" and so comes back as weekly.
        if (byDay->find(L',') != std::wstring::npos) {
            rule.type = Calendar::repeat_weekly_custom;
            rule.mask = WeekdayMask(*byDay);
        } else {
            rule.type = Calendar::repeat_weekly;
        }
    } else if (*frequency == L"MONTHLY") {
        rule.type =
            byDay ? Calendar::repeat_monthly_by_week_order : Calendar::repeat_monthly_by_day;
    } else if (*frequency == L"YEARLY") {
        rule.type = Calendar::repeat_yearly;
    } else {
        // Also reached by a weekly rule without BYDAY.
        NoRepetition(rule);
    }
}
