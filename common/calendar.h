// vexa::Calendar: one event of the phone's calendar, with its reminders and its repetition.
//
// The phone keeps the repetition as a recurrence-rule text in the iCalendar form (named
// parts such as FREQ, UNTIL, WKST and BYDAY, separated by semicolons). The event
// translates between that text and a small repeat model: a repeat type, a weekday mask for
// weekly repetition on several days, and an end date. Setting the model rebuilds the text;
// setting the text reads the model from it.
//
// Text getters return views into the event, valid until the same field is set again or the
// event is destroyed; setters copy, and a null text counts as empty. A refused text sets the
// last error 20021 and leaves the old value.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"
#include "platform/base/win_types.h"

namespace vexa {

struct CalendarFields;

class KORLIB_API Calendar {
  public:
    struct Reminder {
        std::uint64_t id = 0;
        std::uint64_t eventId = 0;
        std::int32_t offset = 0;  // the phone's reminder value, passed through unchanged
    };

    enum RepeatType : std::uint32_t {
        repeat_none = 0,
        repeat_daily = 1,
        repeat_weekly = 2,                 // on the start's weekday
        repeat_monthly_by_day = 3,         // on the start's day of the month
        repeat_monthly_by_week_order = 4,  // on the start's weekday in the start's week row
        repeat_yearly = 5,
        repeat_weekly_custom = 6,  // on the weekdays of the mask
    };

    // Weekday bits of the repeat mask, as SYSTEMTIME numbers the days.
    enum WeekdayBit : std::uint32_t {
        weekday_sunday = 1u << 0,
        weekday_monday = 1u << 1,
        weekday_tuesday = 1u << 2,
        weekday_wednesday = 1u << 3,
        weekday_thursday = 1u << 4,
        weekday_friday = 1u << 5,
        weekday_saturday = 1u << 6,
    };

    // Starts now (seconds cleared) and lasts an hour; no repetition, no reminders.
    Calendar();
    ~Calendar();
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    // The phone's event id, 0 while the event is not stored.
    std::uint64_t GetId() const;
    void SetId(std::uint64_t id);
    bool IsTransient() const;
    // The phone calendar that holds the event.
    std::uint64_t GetCalendarId() const;
    void SetCalendarId(std::uint64_t id);

    // 1 to 256 characters.
    const wchar_t* GetTitle() const;
    bool SetTitle(const wchar_t* title);
    // 0 to 256 characters each.
    const wchar_t* GetLocation() const;
    bool SetLocation(const wchar_t* location);
    const wchar_t* GetDescr() const;
    bool SetDescr(const wchar_t* description);
    const wchar_t* GetEventTimeZoneString() const;
    bool SetEventTimeZoneString(const wchar_t* timeZone);

    // Start and end as local time, or as milliseconds since 1970-01-01 UTC.
    SYSTEMTIME GetStartTime() const;
    SYSTEMTIME GetEndTime() const;
    std::uint64_t GetU8StartTime() const;
    std::uint64_t GetU8EndTime() const;
    // Keep the start before the end: a start set past the end moves the end to an hour
    // after it, an end set before the start moves the start to an hour before it (seconds
    // cleared). A start that moves to another day rebuilds the rule text. Always true.
    bool SetStartTime(SYSTEMTIME localTime);
    bool SetEndTime(SYSTEMTIME localTime);
    // Store the milliseconds as given; nothing else changes.
    void SetStartTime(std::uint64_t milliseconds);
    void SetEndTime(std::uint64_t milliseconds);

    bool IsAllDay() const;
    bool SetAllDay(bool allDay);
    // Kept in the event only; it does not travel to the phone.
    bool IsAlarm() const;
    bool SetAlarm(bool alarm);

    int GetReminderCount() const;
    // All zero for an index outside the reminders.
    Reminder GetReminder(int i) const;
    bool AddReminder(const Reminder& reminder);
    // Replaces reminder i when there is one; true in every case.
    bool SetReminder(int i, const Reminder& reminder);
    bool ClearReminders();
    // Keeps the first n reminders; n is held to 0 ... GetReminderCount().
    void SetReminderCount(int n);

    // Stores the rule text and reads the repeat model from it; true.
    bool SetRepeatRule(const wchar_t* rule);
    const wchar_t* GetRepeatRuleString() const;
    // The repeat type (RepeatType) and the weekday mask of repeat_weekly_custom.
    std::uint32_t GetRepeatType() const;
    std::uint32_t GetRepeatCustom() const;
    // A new type rebuilds the rule text; true.
    bool SetRepeatType(std::uint32_t type);
    // False for mask 0, which changes nothing. A new mask makes the type
    // repeat_weekly_custom and rebuilds the rule text.
    bool SetRepeatCustom(std::uint32_t mask);

    // The last day of the repetition (year, month and day are used). Setting it rebuilds the
    // rule text of a repeating event.
    bool HasEndRepeatDate() const;
    SYSTEMTIME GetEndRepeatDate() const;
    void SetEndRepeatDate(bool hasEnd, SYSTEMTIME date);

    // The event record; returns the bytes written.
    std::uint32_t Serialize(ISerializeStream* stream);
    // Reads an event record: texts through their setters (a refused one keeps the old value
    // and sets 20021), the rule text through SetRepeatRule; the alarm flag is not touched.
    // False, with the event unchanged, when the record breaks off.
    bool Deserialize(ISerializeStream* stream);
    // A deep copy made through the event record, owned by the caller; its alarm flag is
    // false.
    Calendar* Clone();

  private:
    friend struct CalendarAccess;
    CalendarFields* record_;
};

}  // namespace vexa

extern "C" {

// The row, counted from 1, that the day takes in its month's calendar grid of weeks that
// start on Sunday (1 to 6). This is the week row, not the count of that weekday so far: in
// a month that begins on a Wednesday, Monday the 6th is in row 2.
KORLIB_API int korCalendarGetWeekOrderInMonth(int year, int month, int day);
}
