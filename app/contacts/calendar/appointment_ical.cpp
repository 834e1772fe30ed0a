/*
 * Converts an Outlook-style appointment to iCalendar text and back, using libical component trees
 * in between. Writing builds one calendar with one event: timed values go out in UTC,
 * midnight-to-midnight all-day ones as plain dates, and a recurrence pattern as a rule string.
 * Reading parses the text, gathers its events and turns each into an appointment in local time,
 * with the rule mapped back to a pattern. The two directions mirror each other in the weekday
 * mask, the "last" instance and the end of a series, so a change to one needs the same change in
 * the other. Component pointers are borrowed from a tree that its owner frees on return.
 */
#include "app/contacts/calendar/appointment_ical.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/base/text_convert.h"
#include "platform/base/win_time.h"

namespace {

// Carries the all-day flag apart from the form of the dates. An all-day appointment that does not
// run from midnight to midnight is written with times, and this property alone keeps its flag.
constexpr const char* kAllDayProperty = "X-MICROSOFT-CDO-ALLDAYEVENT";
// The index is the bit number in DayOfWeekMask, from Sunday at bit 0 to Saturday at bit 6.
constexpr const char* kWeekdayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Frees a libical component tree when it goes out of scope.
struct ComponentOwner {
    // Holds the root of a tree only. Freeing the root also frees the components and properties
    // attached to it, so a child put here as well would be freed twice. It may be null when
    // parsing failed.
    icalcomponent* component;
    ~ComponentOwner() {
        if (component) {
            icalcomponent_free(component);
        }
    }
};

bool IsMidnight(const SYSTEMTIME& t) {
    return t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0;
}

// Marked as a date, the value is written without a time or zone, so it names the same day wherever
// it is read.
icaltimetype DateValue(const SYSTEMTIME& date) {
    icaltimetype t = icaltime_null_time();
    t.year = date.wYear;
    t.month = date.wMonth;
    t.day = date.wDay;
    t.is_date = 1;
    return t;
}

// Goes through a count of seconds since the epoch, so the text fixes one instant whatever zone the
// reader is in.
icaltimetype UtcValue(const SYSTEMTIME& local) {
    std::time_t seconds = 0;
    vexa::platform::LocalSystemTimeToTime(local, &seconds);
    return icaltime_from_timet_with_zone(seconds, 0, icaltimezone_get_utc_timezone());
}

// A time of the file as local time: dates at midnight, floating times as they stand, others
// converted from their zone.
SYSTEMTIME LocalOf(const icaltimetype& t) {
    SYSTEMTIME local{};
    // A missing time gives an all-zero SYSTEMTIME, which is not a valid date.
    if (icaltime_is_null_time(t)) {
        return local;
    }
    // Dates and floating times name no zone, so their fields are copied. Shifting a date through a
    // zone could move it to the neighbouring day.
    if (t.is_date || t.zone == nullptr) {
        local.wYear = static_cast<WORD>(t.year);
        local.wMonth = static_cast<WORD>(t.month);
        local.wDay = static_cast<WORD>(t.day);
        if (!t.is_date) {
            local.wHour = static_cast<WORD>(t.hour);
            local.wMinute = static_cast<WORD>(t.minute);
            local.wSecond = static_cast<WORD>(t.second);
        }
        return local;
    }
    const std::time_t seconds = icaltime_as_timet_with_zone(t, t.zone);
    vexa::platform::TimeToLocalSystemTime(seconds, &local);
    return local;
}

std::string Utf8(const std::wstring& text) {
    return vexa::text::WideToUtf8(text);
}

// libical returns null for a property the event lacks; that becomes empty text.
std::wstring Wide(const char* text) {
    return text ? vexa::text::Utf8ToWide(text) : std::wstring();
}

// Empty text adds no property, and the reader turns the missing property back into empty text.
void AddText(icalcomponent* event, icalproperty* (*make)(const char*), const std::wstring& text) {
    if (!text.empty()) {
        icalcomponent_add_property(event, make(Utf8(text).c_str()));
    }
}

// Mask 34 has bits 1 and 5 set and gives "MO,FR". A mask of 0 gives an empty string.
std::string WeekdayList(int mask) {
    std::string days;
    for (int day = 0; day < 7; ++day) {
        if (mask & (1 << day)) {
            days += days.empty() ? "" : ",";
            days += kWeekdayCodes[day];
        }
    }
    return days;
}

// The n-th weekday: "2WE", the last one "-1WE".
std::string NthWeekday(int instance, int mask) {
    const std::string day = WeekdayList(mask);
    // Instance 5 stands for the last such day of the month and becomes -1; values below 1 are
    // raised to 1. With mask 8 (Wednesday), instance 2 gives "2WE" and instance 5 gives "-1WE".
    const int position = instance >= 5 ? -1 : std::max(instance, 1);
    return std::to_string(position) + (day.find(',') == std::string::npos ? day : "MO");
}

// Builds the text of the recurrence rule. datesOnly must match the form in which the event's start
// is written, because iCalendar wants UNTIL to be of the same value type as DTSTART.
std::string RuleText(const OutlookAppointment& a, bool datesOnly) {
    const OutlookRecurrencePattern& p = a.Pattern;
    std::string rule;
    switch (p.RecurrenceType) {
        case olRecursDaily:
            rule = "FREQ=DAILY";
            break;
        case olRecursWeekly:
            rule = "FREQ=WEEKLY;BYDAY=" + WeekdayList(p.DayOfWeekMask);
            break;
        case olRecursMonthly:
            rule = "FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(p.DayOfMonth);
            break;
        case olRecursMonthNth:
            rule = "FREQ=MONTHLY;BYDAY=" + NthWeekday(p.Instance, p.DayOfWeekMask);
            break;
        case olRecursYearly:
            rule = "FREQ=YEARLY;BYMONTHDAY=" + std::to_string(p.DayOfMonth) +
                   ";BYMONTH=" + std::to_string(p.MonthOfYear);
            break;
        case olRecursYearNth:
            rule = "FREQ=YEARLY;BYDAY=" + NthWeekday(p.Instance, p.DayOfWeekMask) +
                   ";BYMONTH=" + std::to_string(p.MonthOfYear);
            break;
        default:
            // An unknown recurrence type gives an empty rule, and the caller then writes the event
            // without one.
            return {};
    }
    if (p.Interval) {
        rule += ";INTERVAL=" + std::to_string(*p.Interval);
    }
    // The end is moved to the last second of its day so that this day's occurrence still counts.
    // For a series at 09:00 that ends on 5 March, an UNTIL of 00:00 that day would drop the
    // occurrence on the 5th.
    if (!p.NoEndDate) {
        SYSTEMTIME last = p.PatternEndDate;
        last.wHour = 23;
        last.wMinute = 59;
        last.wSecond = 59;
        const icaltimetype until = datesOnly ? DateValue(last) : UtcValue(last);
        rule += std::string(";UNTIL=") + icaltime_as_ical_string(until);
    }
    return rule;
}

// The returned alarm has no owner until the caller adds it to an event.
icalcomponent* ReminderAlarm(int minutes) {
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description("Reminder"));
    icaltriggertype trigger;
    // A null time marks the trigger as relative, so the duration is used. It is negative for a
    // moment before the start: 15 minutes become -900 seconds.
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-minutes * 60);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    return alarm;
}

// libical numbers the weekdays from Sunday 1 to Saturday 7, so Wednesday 4 gives 1 << 3 = 8.
// Anything else gives 0, which leaves the mask as it was when or-ed in.
int WeekdayBit(short byDay) {
    const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(byDay));
    return weekday >= 1 && weekday <= 7 ? 1 << (weekday - 1) : 0;
}

int Weekday(const SYSTEMTIME& date) {
    icaltimetype t = DateValue(date);
    return icaltime_day_of_week(t) - 1;  // Sunday 0
}

// Puts times of day on one scale for comparing: 09:30:00 is (9 * 60 + 30) * 60 = 34200.
int SecondOfDay(const SYSTEMTIME& t) {
    return (t.wHour * 60 + t.wMinute) * 60 + t.wSecond;
}

// The last day on which the series may still begin an occurrence: the local day of UNTIL, or
// the day before when UNTIL falls earlier in that day than the start's time.
SYSTEMTIME LastDayOf(const icaltimetype& until, const SYSTEMTIME& localStart) {
    SYSTEMTIME last = LocalOf(until);
    // With a start at 09:00 and UNTIL at 00:00 on 6 March, the last occurrence is on the 5th. The
    // 23:59:59 written by RuleText is never earlier than a start time, so its day stays as it is.
    if (!until.is_date && SecondOfDay(last) < SecondOfDay(localStart)) {
        icaltimetype day = DateValue(last);
        // The adjustment carries over month and year ends, so the day before 1 March is the last
        // of February.
        icaltime_adjust(&day, -1, 0, 0, 0);
        last = LocalOf(day);
    }
    return last;
}

// The last day of a series that ends after a number of occurrences.
SYSTEMTIME LastOccurrence(const icalrecurrencetype& rule, const icaltimetype& start) {
    SYSTEMTIME last{};
    icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
    if (it == nullptr) {
        return last;
    }
    // Steps through the occurrences and keeps the latest, so a daily rule with COUNT=3 from 4
    // March ends on 6 March. A null time means the rule ran out early, and the last valid day
    // stands. If no iterator could be made, the result is all zeros.
    for (int i = 0; i < rule.count; ++i) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next)) {
            break;
        }
        last = LocalOf(next);
    }
    icalrecur_iterator_free(it);
    return last;
}

OutlookRecurrencePattern PatternOf(const icalrecurrencetype& rule, const icaltimetype& start,
                                   const SYSTEMTIME& localStart) {
    OutlookRecurrencePattern p;
    int mask = 0;
    int position = 0;
    // The array ends at the first ICAL_RECURRENCE_ARRAY_MAX. The days are merged into one mask,
    // and the first position other than 0 is kept, so "2WE" gives mask 8 and position 2.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        mask |= WeekdayBit(rule.by_day[i]);
        position = position ? position : icalrecurrencetype_day_position(rule.by_day[i]);
    }
    // Some rules give the position separately. BYDAY=MO,TU,WE,TH,FR with BYSETPOS=-1 has no
    // position in its days, so -1 is taken from here, with mask 62.
    if (position == 0 && mask != 0 && rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX) {
        position = rule.by_set_pos[0];
    }
    // Turns -1 back into instance 5, the reverse of NthWeekday.
    const int instance = position < 0 ? 5 : position;
    const bool byMonthDay = rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
    // A rule that names no day or month repeats on those of its start, so both come from the local
    // start.
    p.DayOfMonth = byMonthDay ? rule.by_month_day[0] : localStart.wDay;
    p.MonthOfYear =
        rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ? rule.by_month[0] : localStart.wMonth;
    p.DayOfWeekMask = mask;
    p.Instance = instance;
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
            p.RecurrenceType = olRecursDaily;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            p.RecurrenceType = olRecursWeekly;
            // A weekly rule without BYDAY falls on the weekday of its start. Without this the mask
            // would be 0 and name no day.
            p.DayOfWeekMask = mask ? mask : 1 << Weekday(localStart);
            break;
        case ICAL_MONTHLY_RECURRENCE:
            // The n-th weekday form needs both a position and a day; with either missing, the rule
            // goes by the day of the month.
            p.RecurrenceType = instance && mask ? olRecursMonthNth : olRecursMonthly;
            break;
        case ICAL_YEARLY_RECURRENCE:
            p.RecurrenceType = instance && mask ? olRecursYearNth : olRecursYearly;
            break;
        default:
            // Other frequencies, such as hourly, have no pattern type here. RuleText writes no
            // rule for -1.
            p.RecurrenceType = -1;
            break;
    }
    // An interval of 1 is the default of a rule, so it is left unset and RuleText writes no
    // INTERVAL for it.
    if (rule.interval > 1) {
        p.Interval = rule.interval;
    }
    // The pattern can hold an end date but no number of occurrences, so a COUNT is worked out to
    // the day of its last occurrence.
    if (!icaltime_is_null_time(rule.until)) {
        p.NoEndDate = false;
        p.PatternEndDate = LastDayOf(rule.until, localStart);
    } else if (rule.count > 0) {
        p.NoEndDate = false;
        p.PatternEndDate = LastOccurrence(rule, start);
    }
    return p;
}

bool IsTrue(const char* value) {
    return value != nullptr && (std::string(value) == "TRUE" || std::string(value) == "true");
}

// Copies what it needs out of the event, so the result stays valid after the tree is freed.
OutlookAppointment AppointmentOf(icalcomponent* event, const std::string& id) {
    OutlookAppointment a;
    a.EntryID = id;
    a.Subject = Wide(icalcomponent_get_summary(event));
    a.Location = Wide(icalcomponent_get_location(event));
    a.Body = Wide(icalcomponent_get_description(event));
    const icaltimetype start = icalcomponent_get_dtstart(event);
    icaltimetype end = icalcomponent_get_dtend(event);
    a.Start = LocalOf(start);
    // An event without an end gets its start as the end, and so a length of zero.
    a.End = icaltime_is_null_time(end) ? a.Start : LocalOf(end);
    // The form of the start decides first, and the all-day property, if present, then overrides
    // it. The loop has to come after this line.
    a.AllDayEvent = start.is_date != 0;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (name && std::string(name) == kAllDayProperty) {
            a.AllDayEvent = IsTrue(icalproperty_get_x(p));
        }
    }
    if (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT)) {
        if (icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)) {
            const icaltriggertype trigger = icalproperty_get_trigger(p);
            // Only a trigger relative to the event can be told in minutes before the start; one
            // with a fixed time sets no reminder.
            if (icaltime_is_null_time(trigger.time)) {
                a.ReminderSet = true;
                // A trigger of -900 seconds gives 15 minutes, and -90 gives 1, as the division
                // drops the rest. A trigger after the start would come out negative and is held at
                // 0.
                a.ReminderMinutesBeforeStart =
                    std::max(0, -icaldurationtype_as_int(trigger.duration) / 60);
            }
        }
    }
    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    // RECURRENCE-ID is tested first: an event that has one replaces a single occurrence of a
    // series, and a rule in it is ignored.
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
        a.RecurrenceState = olApptException;
    } else if (rrule != nullptr) {
        a.RecurrenceState = olApptMaster;
        // Needs a.Start to be set already, as the pattern fills its gaps from the local start.
        a.Pattern = PatternOf(icalproperty_get_rrule(rrule), start, a.Start);
    }
    return a;
}

// Gathers events at any depth of nested calendars, since libical wraps several top-level calendars
// in one root. The pointers belong to the tree and must not outlive it.
void CollectEvents(icalcomponent* component, std::vector<icalcomponent*>& events) {
    if (icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT) {
        events.push_back(component);
        return;
    }
    // libical keeps the position of this walk inside the component itself. The recursion walks a
    // child, so it does not disturb the loop here.
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(child);
        if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VCALENDAR_COMPONENT) {
            CollectEvents(child, events);
        }
    }
}

}  // namespace

std::string AppointmentToIcal(const OutlookAppointment& a) {
    icalcomponent* calendar = icalcomponent_new_vcalendar();
    ComponentOwner owner{calendar};
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//VEXA/Mobivane//2.2"));
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(a.EntryID.c_str()));
    // Stamped with the current time, so the same appointment gives different text from one call to
    // a later one.
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                          std::time(nullptr), 0, icaltimezone_get_utc_timezone())));
    AddText(event, icalproperty_new_summary, a.Subject);
    AddText(event, icalproperty_new_location, a.Location);
    AddText(event, icalproperty_new_description, a.Body);

    // Plain dates cannot carry a time of day, so they are used only if both ends are at midnight.
    // One choice serves the start, the end and UNTIL.
    const bool dates = a.AllDayEvent && IsMidnight(a.Start) && IsMidnight(a.End);
    icalcomponent_add_property(
        event, icalproperty_new_dtstart(dates ? DateValue(a.Start) : UtcValue(a.Start)));
    icalcomponent_add_property(event,
                               icalproperty_new_dtend(dates ? DateValue(a.End) : UtcValue(a.End)));
    icalproperty* allDay = icalproperty_new_x(a.AllDayEvent ? "TRUE" : "FALSE");
    icalproperty_set_x_name(allDay, kAllDayProperty);
    icalcomponent_add_property(event, allDay);

    // Only the master of a series carries the rule; other appointments are written as single
    // events.
    if (a.RecurrenceState == olApptMaster) {
        const std::string rule = RuleText(a, dates);
        if (!rule.empty()) {
            icalcomponent_add_property(
                event, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.c_str())));
        }
    }
    if (a.ReminderSet) {
        icalcomponent_add_component(event, ReminderAlarm(a.ReminderMinutesBeforeStart));
    }
    // From here on the calendar's owner frees the event too, along with its alarm.
    icalcomponent_add_component(calendar, event);

    // This form of the call hands over a buffer that the caller must free, so the text is copied
    // first. Freeing null does nothing.
    char* text = icalcomponent_as_ical_string_r(calendar);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

std::optional<std::vector<OutlookAppointment>> IcalToAppointments(const std::string& text,
                                                                  const std::string& id) {
    ComponentOwner root{icalparser_parse_string(text.c_str())};
    if (root.component == nullptr) {
        return std::nullopt;
    }
    std::vector<icalcomponent*> events;
    CollectEvents(root.component, events);
    // Text that parses but holds no event counts as a failure, so a returned list has at least one
    // appointment.
    if (events.empty()) {
        return std::nullopt;
    }
    std::vector<OutlookAppointment> appointments;
    for (icalcomponent* event : events) {
        // Each appointment gets the same id, so a master and its exceptions are told apart by
        // RecurrenceState.
        appointments.push_back(AppointmentOf(event, id));
    }
    return appointments;
}
