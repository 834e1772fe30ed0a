/*
 * Holds the page's rules that need no window or phone: the number of an Android version, the
 * wording of a backup's age and the kind of restore a file name asks for. FormatBackupTime writes
 * the digits that ParseBackupTime reads, so the two must change together. BackupTimeText joins the
 * steps: it parses the stored digits, subtracts them from the current time and has AgeText pick
 * the wording. No state is kept between calls.
 */
#include "app/shell/home_page_rules.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "app/ui/common_util.h"
#include "app/ui/string_table.h"
#include "platform/base/win_time.h"

namespace vexa::shell {

namespace {

constexpr int kPhoneScreenVersion = 235;
// Four digits for the year and two each for month, day, hour and minute.
constexpr std::size_t kBackupTimeDigits = 12;

// The text of a string-table entry with its "%d" replaced by the number.
std::wstring WithNumber(UINT id, std::int64_t number) {
    std::wstring text = LoadResString(id);
    // Only the first "%d" is replaced, and an entry without one is returned unchanged.
    if (const std::size_t slot = text.find(L"%d"); slot != std::wstring::npos) {
        text.replace(slot, 2, std::to_wstring(number));
    }
    return text;
}

bool ParseBackupTime(std::wstring_view stored, std::time_t& time) {
    if (stored.size() != kBackupTimeDigits) {
        return false;
    }
    int digits[kBackupTimeDigits];
    for (std::size_t i = 0; i < kBackupTimeDigits; ++i) {
        if (stored[i] < L'0' || stored[i] > L'9') {
            return false;
        }
        digits[i] = stored[i] - L'0';
    }
    // For "202403051407", number(0, 4) gives 2024 and number(8, 2) gives 14. Four digits reach at
    // most 9999, which fits a WORD.
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + digits[i];
        }
        return static_cast<WORD>(value);
    };
    SYSTEMTIME local{};
    local.wYear = number(0, 4);
    local.wMonth = number(4, 2);
    local.wDay = number(6, 2);
    local.wHour = number(8, 2);
    local.wMinute = number(10, 2);
    // Twelve digits need not form a date, such as month 13, so the parts are checked before they
    // are converted.
    return platform::IsValidSystemTime(local) && platform::LocalSystemTimeToTime(local, &time);
}

std::wstring AgeText(std::int64_t elapsedSeconds) {
    // Parts as a time span gives them; negative for a time in the future.
    const std::int64_t days = elapsedSeconds / 86400;
    // 93784 seconds give 1 day, 26 % 24 = 2 hours and 1563 % 60 = 3 minutes.
    const std::int64_t hours = elapsedSeconds / 3600 % 24;
    const std::int64_t minutes = elapsedSeconds / 60 % 60;
    // 599 seconds are 9 minutes and take this branch; 600 seconds are 10 and get the minutes text.
    if (days < 0 || hours < 0 || minutes < 0 || (minutes < 10 && hours == 0 && days == 0)) {
        return LoadResString(782);
    }
    if (hours == 0 && days == 0) {
        return WithNumber(783, minutes);
    }
    if (days == 0) {
        return WithNumber(784, hours);
    }
    if (days <= 30) {
        return WithNumber(785, days);
    }
    // Months count as 30 days: 31 days give 1 and 364 give 12. From 365 days on, years are shown.
    if (days < 365) {
        return WithNumber(786, days / 30);
    }
    return WithNumber(787, days / 365);
}

}  // namespace

int AndroidVersionNumber(std::wstring_view version) {
    std::int64_t number = 0;
    for (const wchar_t c : version) {
        if (c == L'.') {
            continue;
        }
        if (c < L'0' || c > L'9') {
            break;
        }
        // Worked out in 64 bits and capped at each digit, so a long row of digits stops at INT_MAX
        // instead of overflowing.
        number = std::min<std::int64_t>(number * 10 + (c - L'0'), INT_MAX);
    }
    return static_cast<int>(number);
}

bool IsPhoneScreenVersion(std::wstring_view version) {
    return AndroidVersionNumber(version) >= kPhoneScreenVersion;
}

std::wstring FormatBackupTime(const SYSTEMTIME& localTime) {
    wchar_t text[32] = {};
    // Zero padding keeps the positions fixed: 5 March 2024, 14:07 becomes "202403051407". Seconds
    // are dropped.
    std::swprintf(text, std::size(text), L"%04d%02d%02d%02d%02d", localTime.wYear, localTime.wMonth,
                  localTime.wDay, localTime.wHour, localTime.wMinute);
    return text;
}

std::wstring BackupTimeText(std::wstring_view stored, std::time_t now) {
    std::time_t backupTime = 0;
    if (!ParseBackupTime(stored, backupTime)) {
        return LoadResString(788);
    }
    // The prefix comes first, then the age; a backup 7200 seconds old gets the hours text with 2.
    return LoadResString(781) + AgeText(static_cast<std::int64_t>(now) - backupTime);
}

RestoreKind RestoreKindOf(const std::wstring& path) {
    // The extension is compared exactly, dot included; a name without one ends as Unknown.
    const std::wstring extension = CCommonUtil::GetExtension(path);
    if (extension == L".bkg") {
        return RestoreKind::Backup;
    }
    if (extension == L".bkp") {
        return RestoreKind::OlderBackup;
    }
    return RestoreKind::Unknown;
}

}  // namespace vexa::shell
