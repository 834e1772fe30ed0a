/*
 * Picks at most one notice by trying firmware, then app updates, then the start offer; the first
 * positive answer ends the search. A second start on the same day skips the checks already taken
 * and falls through to the next kind. The work on the phone and the cache comes in as callbacks.
 */
#include "notice/notavo/notice_decision.h"

#include <ctime>

#include "common/settings_records.h"
#include "settings/QLM.h"

namespace vexa::notice {

namespace {

bool IsOptionSet(int (*reader)(int*)) {
    int value = 0;
    return reader(&value) && value == 1;
}

// Reads the check time; when its day is not today, stores today's date into it (hour and
// minute as read) and answers true: the check is due.
bool TakeTodaysCheck(const CalendarDay& today, int (*getter)(SettingTime*),
                     int (*setter)(const SettingTime*)) {
    // A record left all zero matches no real date, so the check then counts as due.
    SettingTime last{};
    getter(&last);
    if (last.year == today.year && last.month == today.month && last.day == today.day) {
        return false;
    }
    last.year = today.year;
    last.month = today.month;
    last.day = today.day;
    setter(&last);
    return true;
}

}  // namespace

CalendarDay TodayLocal() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool DecideNotice(const CalendarDay& today, const DecisionSteps& steps, NoticeKind* kind) {
    *kind = kStartOffer;
    // The option is tested first: while it is off, && skips TakeTodaysCheck and the day's check is
    // not used up.
    if (IsOptionSet(QLM_IsCheckMobileWhenConnectPhone) &&
        TakeTodaysCheck(today, QLM_GetLastMobileCheckTime, QLM_SetLastMobileCheckTime)) {
        steps.initializeBridge();
        // The && keeps the firmware check from running without a connected phone; closePhone
        // follows either way.
        const bool newer = steps.checkSinglePhone() && steps.checkFirmware();
        steps.closePhone();
        if (newer) {
            *kind = kFirmwareNotice;
            return true;
        }
    }
    if (IsOptionSet(QLM_IsCheckSoftWhenConnectPhone) &&
        TakeTodaysCheck(today, QLM_GetLastSoftCheckTime, QLM_SetLastSoftCheckTime)) {
        if (steps.updatableCount() != 0) {
            *kind = kAppUpdateNotice;
            return true;
        }
    }
    return IsOptionSet(QLM_IsCheckStartupWhenConnectPhone);
}

}  // namespace vexa::notice
