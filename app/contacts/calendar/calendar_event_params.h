// The event parameters that the add and update actions carry ("title", "start_time",
// "end_time", "is_allday", "location", "remarks", "repeat", "repeat_custom",
// "end_recur_flag", "end_recur_date", "reminders"), made into a new phone event.
#pragma once

#include <memory>

class ActionParams;
namespace vexa {
class Calendar;
}

// A new event of calendar 1 with the values of the parameters. A value the event refuses
// leaves its field at the default; "repeat" 1 to 5 is the repeat type, 6 repeats weekly on
// the days of "repeat_custom", any other value not at all.
std::unique_ptr<vexa::Calendar> BuildCalendarEvent(const ActionParams& params);
