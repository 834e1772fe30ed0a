/*
 * Converts calendar events to and from their wire record. Writing and reading go through the
 * fields in the same order, so a change to one side needs the same change in the other. The
 * readers build their result aside and hand it over once it is complete, which leaves the caller's
 * data alone on failure. A list is read by letting each new event deserialize itself from the
 * shared body.
 */
#include "korlib/data/calendar_record.h"

#include "common/package_stream.h"
#include "korlib/data/record_reader.h"

// The id is a parameter of its own, so the record can go out under another id than the one the
// event holds.
std::uint32_t WriteEventRecord(vexa::ISerializeStream& stream, const vexa::CalendarFields& event,
                               std::uint64_t id) {
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(id));
    written += stream.WriteInt64(static_cast<std::int64_t>(event.calendarId));
    written += stream.WriteString(event.title.c_str());
    written += stream.WriteString(event.location.c_str());
    written += stream.WriteString(event.description.c_str());
    written += stream.WriteInt64(event.start);
    written += stream.WriteInt64(event.end);
    written += stream.WriteByte(event.allDay ? 1 : 0);
    written += stream.WriteInt32(static_cast<std::int32_t>(event.reminders.size()));
    for (const vexa::Calendar::Reminder& reminder : event.reminders) {
        written += stream.WriteInt64(static_cast<std::int64_t>(reminder.id));
        written += stream.WriteInt64(static_cast<std::int64_t>(reminder.eventId));
        written += stream.WriteInt32(reminder.offset);
    }
    written += stream.WriteString(event.repeat.text.c_str());
    written += stream.WriteString(event.timeZone.c_str());
    return written;
}

bool ReadEventRecord(RecordReader& reader, EventRecord& record) {
    EventRecord read;
    std::int64_t id = 0;
    std::int64_t calendarId = 0;
    std::int32_t reminderCount = 0;
    // The checks run left to right in wire order and stop at the first failure. The sign of the
    // count is tested before the cast, which would turn -1 into a huge number. Three reminders
    // need 60 bytes, at 20 each.
    if (!reader.Int64(id) || !reader.Int64(calendarId) || !reader.Text(read.title) ||
        !reader.Text(read.location) || !reader.Text(read.description) ||
        !reader.Int64(read.start) || !reader.Int64(read.end) || !reader.Byte(read.allDay) ||
        !reader.Int32(reminderCount) || reminderCount < 0 ||
        !reader.CanHold(static_cast<std::uint64_t>(reminderCount), kReminderBytes)) {
        return false;
    }
    read.reminders.resize(static_cast<std::size_t>(reminderCount));
    for (vexa::Calendar::Reminder& reminder : read.reminders) {
        std::int64_t reminderId = 0;
        std::int64_t eventId = 0;
        if (!reader.Int64(reminderId) || !reader.Int64(eventId) || !reader.Int32(reminder.offset)) {
            return false;
        }
        reminder.id = static_cast<std::uint64_t>(reminderId);
        reminder.eventId = static_cast<std::uint64_t>(eventId);
    }
    if (!reader.Text(read.rule) || !reader.Text(read.timeZone)) {
        return false;
    }
    read.id = static_cast<std::uint64_t>(id);
    read.calendarId = static_cast<std::uint64_t>(calendarId);
    // The last step, so a record that breaks off leaves the caller's untouched.
    record = std::move(read);
    return true;
}

bool ReadEventList(CPackageStream& body, std::uint32_t count,
                   std::vector<std::unique_ptr<vexa::Calendar>>& out) {
    RecordReader reader(body);
    // Tested before the reserve, so memory isn't set aside for an impossible count. With at least
    // 57 bytes a record, 4 events need 228.
    if (!reader.CanHold(count, kMinEventRecordBytes)) {
        return false;
    }
    std::vector<std::unique_ptr<vexa::Calendar>> events;
    events.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto event = std::make_unique<vexa::Calendar>();
        // Each event takes up the body where the one before it stopped.
        if (!event->Deserialize(&body)) {
            return false;
        }
        events.push_back(std::move(event));
    }
    out = std::move(events);
    return true;
}
