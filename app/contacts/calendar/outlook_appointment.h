// An appointment of the PC's calendar as the exchange sees it, with the members and the
// constants of Outlook's object model that the exchange uses: the PIM folder's calendar
// items stand in for Outlook's default calendar folder.
#pragma once

#include <optional>
#include <string>

#include "platform/base/win_types.h"

// RecurrenceType values.
inline constexpr int olRecursDaily = 0;
inline constexpr int olRecursWeekly = 1;
inline constexpr int olRecursMonthly = 2;
inline constexpr int olRecursMonthNth = 3;
inline constexpr int olRecursYearly = 5;
inline constexpr int olRecursYearNth = 6;
// RecurrenceState values.
inline constexpr int olApptNotRecurring = 0;
inline constexpr int olApptMaster = 1;
inline constexpr int olApptException = 3;

struct OutlookRecurrencePattern {
    int RecurrenceType = olRecursDaily;
    std::optional<int> Interval;  // absent: not set (1)
    int DayOfWeekMask = 0;        // Sunday 1, Monday 2, ... Saturday 64
    int DayOfMonth = 0;
    int MonthOfYear = 0;
    int Instance = 0;  // 1 to 4, 5 for the last
    bool NoEndDate = true;
    SYSTEMTIME PatternEndDate{};  // local; the date part is used
};

struct OutlookAppointment {
    std::string EntryID;  // the item's id in the folder
    std::wstring Subject;
    std::wstring Location;
    std::wstring Body;
    SYSTEMTIME Start{};  // local
    SYSTEMTIME End{};
    bool AllDayEvent = false;
    bool ReminderSet = false;
    int ReminderMinutesBeforeStart = 0;
    int RecurrenceState = olApptNotRecurring;
    OutlookRecurrencePattern Pattern;  // read only for a series master
};
