// The private record behind vexa::Calendar and the event record on the wire (module 8):
// Int64 id, Int64 calendar id, String title, String location, String description, Int64
// start, Int64 end (milliseconds since 1970-01-01 UTC), Byte all day (1 true), Int32
// reminder count n, n times Int64 reminder id, Int64 event id, Int32 offset, String rule
// text, String time zone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "common/serialize_stream.h"
#include "korlib/data/calendar_rule.h"

class CPackageStream;
class RecordReader;

namespace vexa {

struct CalendarFields {
    std::uint64_t id = 0;
    std::uint64_t calendarId = 0;
    std::wstring title;
    std::wstring location;
    std::wstring description;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool allDay = false;
    std::vector<Calendar::Reminder> reminders;
    RepeatRule repeat;
    std::wstring timeZone;
    bool alarm = false;
};

struct CalendarAccess {
    static CalendarFields& Fields(Calendar& event) { return *event.record_; }
    static const CalendarFields& Fields(const Calendar& event) { return *event.record_; }
};

}  // namespace vexa

// The event record as it comes off the wire, before the event's setters check it.
struct EventRecord {
    std::uint64_t id = 0;
    std::uint64_t calendarId = 0;
    std::wstring title;
    std::wstring location;
    std::wstring description;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint8_t allDay = 0;
    std::vector<vexa::Calendar::Reminder> reminders;
    std::wstring rule;
    std::wstring timeZone;
};

// The least an event record takes: every text empty, no reminders.
inline constexpr std::size_t kMinEventRecordBytes = 8 + 8 + 3 * 4 + 8 + 8 + 1 + 4 + 2 * 4;
inline constexpr std::size_t kReminderBytes = 8 + 8 + 4;

// Writes the event's record under the given id; returns the bytes written.
std::uint32_t WriteEventRecord(vexa::ISerializeStream& stream, const vexa::CalendarFields& event,
                               std::uint64_t id);
// Reads `count` event records of a reply body into new events, all or none: false when the
// body cannot hold them or one breaks off.
bool ReadEventList(CPackageStream& body, std::uint32_t count,
                   std::vector<std::unique_ptr<vexa::Calendar>>& out);
// Reads one record; false when it breaks off or announces more reminders than its bytes hold.
bool ReadEventRecord(RecordReader& reader, EventRecord& record);
