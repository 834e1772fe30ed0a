/*
 * Keeps the phone's events in one vector and hands out two separate id sequences, one for events
 * and one for reminders. Add and Replace both pass an event through NumberReminders before storing
 * it, so a stored reminder carries its event's id. Save and Load carry the events and both
 * counters through JSON, so numbering goes on after a reload, while FillSample starts both
 * counters again and builds its events through Add.
 */
#include "phonesim/modules/calendar_section.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "phonesim/json_fields.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {

// Reads event.id, so the final event id must be in place before the call. Id 0 marks a reminder as
// new and others keep theirs: replacing event 4 with reminders 7 and 0 while nextReminderId is 9
// stores 7 and 9 and leaves the counter at 10.
void CalendarSection::NumberReminders(PhoneEvent& event) {
    for (PhoneReminder& reminder : event.reminders) {
        if (reminder.id == 0) {
            reminder.id = nextReminderId++;
        }
        reminder.eventId = event.id;
    }
}

// An id already in the event is overwritten. The reference points into the vector and holds only
// until events is next changed.
const PhoneEvent& CalendarSection::Add(PhoneEvent event) {
    event.id = nextId++;
    NumberReminders(event);
    events.push_back(std::move(event));
    return events.back();
}

const PhoneEvent* CalendarSection::Replace(PhoneEvent event) {
    const auto found = std::find_if(events.begin(), events.end(),
                                    [&](const PhoneEvent& e) { return e.id == event.id; });
    // Leaving here, before NumberReminders, means an update for an unknown event uses up no
    // reminder ids.
    if (found == events.end()) {
        return nullptr;
    }
    NumberReminders(event);
    *found = std::move(event);
    return &*found;
}

bool CalendarSection::Erase(std::int64_t id) {
    return std::erase_if(events, [id](const PhoneEvent& e) { return e.id == id; }) > 0;
}

void CalendarSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    out["next_id"] = Json::Int64(nextId);
    out["next_reminder_id"] = Json::Int64(nextReminderId);
    Json::Value& list = out["events"] = Json::Value(Json::arrayValue);
    for (const PhoneEvent& event : events) {
        Json::Value item;
        item["id"] = Json::Int64(event.id);
        item["calendar_id"] = Json::Int64(event.calendarId);
        item["title"] = event.title;
        item["location"] = event.location;
        item["description"] = event.description;
        item["start"] = Json::Int64(event.start);
        item["end"] = Json::Int64(event.end);
        item["all_day"] = event.allDay;
        // The reminder's eventId is not written, because Load sets it again from the event that
        // holds the reminder.
        Json::Value& reminders = item["reminders"] = Json::Value(Json::arrayValue);
        for (const PhoneReminder& reminder : event.reminders) {
            Json::Value entry;
            entry["id"] = Json::Int64(reminder.id);
            entry["minutes"] = reminder.minutes;
            reminders.append(entry);
        }
        item["rule"] = event.rule;
        item["time_zone"] = event.timeZone;
        list.append(item);
    }
}

bool CalendarSection::Load(const Json::Value& in) {
    std::int64_t next = 0;
    std::int64_t nextReminder = 0;
    if (!ReadMember(in, "next_id", next) || !ReadMember(in, "next_reminder_id", nextReminder) ||
        !in["events"].isArray()) {
        return false;
    }
    // Events are gathered here and moved in only after the whole list has been read, so a missing
    // member leaves the section and both counters as they were.
    std::vector<PhoneEvent> loaded;
    for (const Json::Value& item : in["events"]) {
        PhoneEvent event;
        if (!ReadMember(item, "id", event.id) ||
            !ReadMember(item, "calendar_id", event.calendarId) ||
            !ReadMember(item, "title", event.title) ||
            !ReadMember(item, "location", event.location) ||
            !ReadMember(item, "description", event.description) ||
            !ReadMember(item, "start", event.start) || !ReadMember(item, "end", event.end) ||
            !ReadMember(item, "all_day", event.allDay) || !ReadMember(item, "rule", event.rule) ||
            !ReadMember(item, "time_zone", event.timeZone) || !item["reminders"].isArray()) {
            return false;
        }
        for (const Json::Value& entry : item["reminders"]) {
            PhoneReminder reminder;
            reminder.eventId = event.id;
            if (!ReadMember(entry, "id", reminder.id) ||
                !ReadMember(entry, "minutes", reminder.minutes)) {
                return false;
            }
            event.reminders.push_back(reminder);
        }
        loaded.push_back(std::move(event));
    }
    events = std::move(loaded);
    nextId = next;
    nextReminderId = nextReminder;
    return true;
}

void CalendarSection::FillSample(std::uint32_t seed) {
    struct SampleEvent {
        std::string_view title;
        std::string_view location;
        std::string_view rule;
        std::uint8_t allDay;
    };
    static constexpr std::array<SampleEvent, 6> kEvents = {{
        {"晨会", "三楼会议室", "FREQ=WEEKLY;WKST=SU;BYDAY=MO,WE,FR", 0},
        {"妈妈生日", "", "FREQ=YEARLY;WKST=SU", 1},
        {"Dentist", "Main Street 12", "", 0},
        {"月度总结", "", "FREQ=MONTHLY;WKST=SU;BYDAY=1FR", 0},
        {"跑步", "公园", "FREQ=DAILY;UNTIL=20241231T235959;WKST=SU", 0},
        {"Project review", "Room B", "FREQ=MONTHLY;WKST=SU;BYMONTHDAY=15", 0},
    }};
    SampleValues sample(seed);
    // Emptying the list and restarting both counters gives the sample the event ids 1 to 6
    // whatever was stored before.
    events.clear();
    nextId = 1;
    nextReminderId = 1;
    for (std::size_t i = 0; i < kEvents.size(); ++i) {
        const SampleEvent& shape = kEvents[i];
        PhoneEvent event;
        event.calendarId = 1;
        event.title = shape.title;
        event.location = shape.location;
        event.description = i % 2 ? "" : "示例日程";
        // Events fall on successive days, shifted by whole hours: for i = 2 and a draw of 3 the
        // start is 2 days and 3 hours after the sample epoch.
        event.start = kSampleEpochMs + static_cast<std::int64_t>(i) * 86'400'000 +
                      static_cast<std::int64_t>(sample.Below(10)) * 3'600'000;
        event.end = event.start + (shape.allDay ? 86'400'000 : 3'600'000);
        event.allDay = shape.allDay;
        event.rule = shape.rule;
        event.timeZone = "Asia/Shanghai";
        // Indexes 2 and 5 get no reminder. The id stays 0 for Add to number, and a draw of 3 gives
        // 5 * (1 + 3) = 20 minutes.
        if (i % 3 != 2) {
            event.reminders.push_back(
                PhoneReminder{0, 0, static_cast<std::int32_t>(5 * (1 + sample.Below(6)))});
        }
        Add(std::move(event));
    }
}

}  // namespace vexa::phonesim
