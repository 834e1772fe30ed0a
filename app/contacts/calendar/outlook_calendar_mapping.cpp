#include "app/contacts/calendar/outlook_calendar_mapping.h"

#include <bit>

#include "common/calendar.h"
#include "platform/base/win_time.h"

namespace {

bool HasSingleWeekday(int mask) {
    return mask > 0 && mask <= 64 && std::has_single_bit(static_cast<unsigned>(mask));
}

OutlookRecurrencePattern PatternOf(const vexa::Calendar& event) {
    const SYSTEMTIME start = event.GetStartTime();
    OutlookRecurrencePattern p;
    switch (event.GetRepeatType()) {
        case vexa::Calendar::repeat_daily:
            p.RecurrenceType = olRecursDaily;
            p.Interval = 1;
            break;
        case vexa::Calendar::repeat_weekly:
            p.RecurrenceType = olRecursWeekly;
            p.Interval = 1;
            p.DayOfWeekMask = OutlookWeekdayBit(start);
            break;
        case vexa::Calendar::repeat_monthly_by_day:
            p.RecurrenceType = olRecursMonthly;
            p.Interval = 1;
            p.DayOfMonth = start.wDay;
            break;
        case vexa::Calendar::repeat_monthly_by_week_order:
            p.RecurrenceType = olRecursMonthNth;
            p.Interval = 1;
            p.DayOfWeekMask = OutlookWeekdayBit(start);
            p.Instance = korCalendarGetWeekOrderInMonth(start.wYear, start.wMonth, start.wDay);
            break;
        case vexa::Calendar::repeat_yearly:
            p.RecurrenceType = olRecursYearly;
            p.DayOfMonth = start.wDay;
            p.MonthOfYear = start.wMonth;
            break;
        case vexa::Calendar::repeat_weekly_custom:
            p.RecurrenceType = olRecursWeekly;
            p.Interval = 1;
            p.DayOfWeekMask = static_cast<int>(event.GetRepeatCustom());
            break;
        default:
            break;
    }
    const SYSTEMTIME end = event.HasEndRepeatDate() ? event.GetEndRepeatDate() : SYSTEMTIME{};
    p.NoEndDate = end.wYear == 0;
    if (!p.NoEndDate) {
        p.PatternEndDate = end;
    }
    return p;
}

void AddReminder(vexa::Calendar& event, int minutes) {
    vexa::Calendar::Reminder reminder;
    reminder.offset = minutes;
    event.AddReminder(reminder);
}

void ApplyPattern(vexa::Calendar& event, const OutlookRecurrencePattern& p) {
    event.SetEndRepeatDate(!p.NoEndDate, p.NoEndDate ? SYSTEMTIME{} : p.PatternEndDate);
    switch (p.RecurrenceType) {
        case olRecursDaily:
            event.SetRepeatType(vexa::Calendar::repeat_daily);
            break;
        case olRecursWeekly:
            if (HasSingleWeekday(p.DayOfWeekMask)) {
                event.SetRepeatType(vexa::Calendar::repeat_weekly);
            } else {
                event.SetRepeatCustom(static_cast<std::uint32_t>(p.DayOfWeekMask));
            }
            break;
        case olRecursMonthly:
            event.SetRepeatType(vexa::Calendar::repeat_monthly_by_day);
            break;
        case olRecursMonthNth:
            event.SetRepeatType(vexa::Calendar::repeat_monthly_by_week_order);
            break;
        case olRecursYearly:
        case olRecursYearNth:
            event.SetRepeatType(vexa::Calendar::repeat_yearly);
            break;
        default:
            break;
    }
}

}  // namespace

int OutlookWeekdayBit(const SYSTEMTIME& date) {
    SYSTEMTIME day{};
    day.wYear = date.wYear;
    day.wMonth = date.wMonth;
    day.wDay = date.wDay;
    FILETIME ticks;
    SYSTEMTIME checked;
    if (!vexa::platform::IsValidSystemTime(day) || !SystemTimeToFileTime(&day, &ticks) ||
        !FileTimeToSystemTime(&ticks, &checked)) {
        return 0x40000000;
    }
    return 1 << checked.wDayOfWeek;
}

OutlookAppointment AppointmentFromEvent(const vexa::Calendar& event) {
    OutlookAppointment a;
    a.Subject = event.GetTitle() ? event.GetTitle() : L"";
    a.Location = event.GetLocation() ? event.GetLocation() : L"";
    a.Body = event.GetDescr() ? event.GetDescr() : L"";
    a.Start = event.GetStartTime();
    a.End = event.GetEndTime();
    a.AllDayEvent = event.IsAllDay();
    const int reminders = event.GetReminderCount();
    a.ReminderSet = reminders > 0;
    if (a.ReminderSet) {
        a.ReminderMinutesBeforeStart = event.GetReminder(reminders - 1).offset;
    }
    const std::uint32_t repeat = event.GetRepeatType();
    if (repeat >= vexa::Calendar::repeat_daily && repeat <= vexa::Calendar::repeat_weekly_custom) {
        a.RecurrenceState = olApptMaster;
        a.Pattern = PatternOf(event);
    }
    return a;
}

std::unique_ptr<vexa::Calendar> EventFromAppointment(const OutlookAppointment& a) {
    auto event = std::make_unique<vexa::Calendar>();
    event->SetCalendarId(1);
    event->SetEventTimeZoneString(L"");
    event->SetTitle(a.Subject.c_str());
    event->SetLocation(a.Location.c_str());
    event->SetDescr(a.Body.c_str());
    event->SetStartTime(a.Start);
    event->SetEndTime(a.End);
    event->SetAllDay(a.AllDayEvent);
    if (a.ReminderSet) {
        AddReminder(*event, a.ReminderMinutesBeforeStart);
    }
    if (a.RecurrenceState == olApptMaster) {
        ApplyPattern(*event, a.Pattern);
    } else {
        event->SetRepeatType(vexa::Calendar::repeat_none);
    }
    return event;
}
