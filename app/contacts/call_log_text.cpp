/*
 * Builds the call log's display texts and compares calls by time. Durations and dates pass through
 * Format() and its 64-character buffer; the short durations take their patterns from the string
 * table, so those entries must match the number of values passed here.
 */
#include "app/contacts/call_log_text.h"

#include <cwchar>

#include "app/ui/string_table.h"
#include "common/call_record.h"
#include "platform/base/win_time.h"

namespace {

constexpr UINT kHourMinuteSecond = 842;
constexpr UINT kHourMinute = 843;
constexpr UINT kHourSecond = 844;
constexpr UINT kMinuteSecond = 845;
constexpr UINT kSecondsOnly = 846;
constexpr UINT kMinutesOnly = 1102;
constexpr UINT kHoursOnly = 1104;

// Patterns may use up to three int conversions; surplus arguments are ignored.
std::wstring Format(const wchar_t* pattern, int a, int b = 0, int c = 0) {
    wchar_t buffer[64] = {};
    std::swprintf(buffer, std::size(buffer), pattern, a, b, c);
    return buffer;
}

std::wstring FormatRes(UINT id, int a, int b = 0, int c = 0) {
    return Format(LoadResString(id).c_str(), a, b, c);
}

}  // namespace

std::wstring FormatCallDuration(std::uint32_t seconds, bool longForm) {
    const int total = static_cast<int>(seconds);
    const int h = total >= 3600 ? total / 3600 : 0;
    // 3725 seconds give h = 1, m = 125 / 60 = 2 and s = 5, so the long form is "01:02:05".
    const int m = (total % 3600) / 60;
    const int s = total % 60;
    if (longForm) {
        return Format(L"%02d:%02d:%02d", h, m, s);
    }
    if (h > 0) {
        if (m > 0) {
            return s > 0 ? FormatRes(kHourMinuteSecond, h, m, s) : FormatRes(kHourMinute, h, m);
        }
        // Whole hours read as hours rather than as "0秒".
        return s > 0 ? FormatRes(kHourSecond, h, s) : FormatRes(kHoursOnly, h);
    }
    if (m > 0) {
        // Whole minutes read as minutes rather than as "0秒".
        return s > 0 ? FormatRes(kMinuteSecond, m, s) : FormatRes(kMinutesOnly, m);
    }
    // Also reached for 0 seconds, so the short form is never left without a part.
    return FormatRes(kSecondsOnly, s);
}

std::wstring FormatCallDateTime(const SYSTEMTIME& when, std::wstring* date, std::wstring* time,
                                bool longForm) {
    const std::wstring dateText =
        longForm ? Format(L"%04d-%02d-%02d", when.wYear, when.wMonth, when.wDay)
                 : Format(L"%02d/%02d", when.wMonth, when.wDay);
    const std::wstring timeText = Format(L"%02d:%02d", when.wHour, when.wMinute);
    if (date) {
        *date = dateText;
    }
    if (time) {
        *time = timeText;
    }
    return dateText + L" " + timeText;
}

std::int64_t LocalTimeToUnixMs(const SYSTEMTIME& local) {
    std::int64_t ms = 0;
    return vexa::platform::LocalSystemTimeToUnixMilliseconds(local, &ms) ? ms : 0;
}

// Strict, so calls of the same moment are not newer than each other, as a sort needs. A date that
// cannot be converted counts as 0 and ranks behind any call after 1970.
bool IsCallNewer(const vexa::CallRecord* a, const vexa::CallRecord* b) {
    SYSTEMTIME ta{};
    SYSTEMTIME tb{};
    a->GetDate(&ta);
    b->GetDate(&tb);
    return LocalTimeToUnixMs(ta) > LocalTimeToUnixMs(tb);
}

std::wstring NumberTypeText(int numberType) {
    struct Entry {
        int type;
        UINT text;
    };
    // Types missing here, such as 6, 8 and 10, fall through to the empty text.
    static constexpr Entry kTexts[] = {{2, 186}, {1, 187}, {3, 188}, {4, 189}, {5, 190},
                                       {7, 191}, {0, 192}, {9, 193}, {11, 194}};
    for (const Entry& entry : kTexts) {
        if (entry.type == numberType) {
            return LoadResString(entry.text);
        }
    }
    return L"";
}
