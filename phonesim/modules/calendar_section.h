// The simulated phone's calendar: its events with their reminders, each with the id the
// phone gave it, and the recurrence rule as the phone stores it (not interpreted here).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

struct PhoneReminder {
    std::int64_t id = 0;
    std::int64_t eventId = 0;
    std::int32_t minutes = 0;

    bool operator==(const PhoneReminder&) const = default;
};

struct PhoneEvent {
    std::int64_t id = 0;
    std::int64_t calendarId = 0;
    std::string title;  // UTF-8
    std::string location;
    std::string description;
    std::int64_t start = 0;  // milliseconds since 1970-01-01 UTC
    std::int64_t end = 0;
    std::uint8_t allDay = 0;
    std::vector<PhoneReminder> reminders;
    std::string rule;
    std::string timeZone;

    bool operator==(const PhoneEvent&) const = default;
};

struct CalendarSection : StoreSection {
    static constexpr const char* kName = "calendar";

    std::vector<PhoneEvent> events;
    std::int64_t nextId = 1;
    std::int64_t nextReminderId = 1;

    // Stores the event under a new id (its reminders too) and returns the stored event.
    const PhoneEvent& Add(PhoneEvent event);
    // Replaces the stored event of the same id; null when there is none.
    const PhoneEvent* Replace(PhoneEvent event);
    bool Erase(std::int64_t id);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;

  private:
    // Gives new reminders their ids and every reminder the event's id.
    void NumberReminders(PhoneEvent& event);
};

}  // namespace vexa::phonesim
