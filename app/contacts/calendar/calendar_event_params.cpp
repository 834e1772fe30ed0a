/*
 * Builds a calendar event from action parameters, for adding it or for overwriting a stored one.
 * Plain fields are copied straight across, while the repetition and the reminders depend on a
 * flag, a range or the entry's type.
 */
#include "app/contacts/calendar/calendar_event_params.h"

#include "app/ui/action_params.h"
#include "common/calendar.h"

namespace {

void AddReminder(vexa::Calendar& event, std::int32_t minutes) {
    vexa::Calendar::Reminder reminder;
    reminder.offset = minutes;
    event.AddReminder(reminder);
}

}  // namespace

std::unique_ptr<vexa::Calendar> BuildCalendarEvent(const ActionParams& params) {
    auto event = std::make_unique<vexa::Calendar>();
    event->SetCalendarId(1);
    event->SetEventTimeZoneString(L"");
    event->SetTitle(params.GetString("title"));
    event->SetLocation(params.GetString("location"));
    event->SetDescr(params.GetString("remarks"));
    event->SetStartTime(params.GetTime("start_time"));
    event->SetEndTime(params.GetTime("end_time"));
    event->SetAllDay(params.GetInt("is_allday") == 1);

    // The end date is read only when the flag is 1; otherwise a zeroed date goes in with the false
    // flag.
    const bool repetitionEnds = params.GetInt("end_recur_flag") == 1;
    event->SetEndRepeatDate(repetitionEnds,
                            repetitionEnds ? params.GetTime("end_recur_date") : SYSTEMTIME{});
    const std::int32_t repeat = params.GetInt("repeat");
    if (repeat >= 1 && repeat <= 5) {
        event->SetRepeatType(static_cast<std::uint32_t>(repeat));
    } else if (repeat == 6) {
        // The day mask is read only for 6, so a mask sent along with repeat 2, for example, is
        // ignored.
        event->SetRepeatCustom(static_cast<std::uint32_t>(params.GetInt("repeat_custom")));
    }

    // One number gives one reminder, a list gives one per element in list order, and an absent
    // entry gives none.
    switch (params.GetType("reminders")) {
        case ActionParamType::Int:
            AddReminder(*event, params.GetInt("reminders"));
            break;
        case ActionParamType::IntList:
            for (const std::int32_t minutes : *params.GetIntList("reminders")) {
                AddReminder(*event, minutes);
            }
            break;
        default:
            break;
    }
    return event;
}
