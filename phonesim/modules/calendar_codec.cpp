/*
 * Writes and reads one calendar event as a flat run of fields, with the reminders in the middle
 * behind their count. Both directions must keep the same field order, as the bytes carry no field
 * names.
 */
#include "phonesim/modules/calendar_codec.h"

namespace vexa::phonesim {
namespace {

constexpr std::size_t kReminderBytes = 8 + 8 + 4;

}  // namespace

std::string EncodePhoneEvent(const PhoneEvent& event) {
    WireWriter writer;
    writer.Int64(event.id)
        .Int64(event.calendarId)
        .Text(event.title)
        .Text(event.location)
        .Text(event.description)
        .Int64(event.start)
        .Int64(event.end)
        .Byte(event.allDay)
        .Int32(static_cast<std::int32_t>(event.reminders.size()));
    for (const PhoneReminder& reminder : event.reminders) {
        writer.Int64(reminder.id).Int64(reminder.eventId).Int32(reminder.minutes);
    }
    return writer.Text(event.rule).Text(event.timeZone).Take();
}

// Leaves the reader just behind the record on success. On failure the event may be partly filled
// and should be dropped.
bool DecodePhoneEvent(WireReader& reader, PhoneEvent& event) {
    std::int32_t count = 0;
    if (!reader.Int64(event.id) || !reader.Int64(event.calendarId) || !reader.Text(event.title) ||
        !reader.Text(event.location) || !reader.Text(event.description) ||
        !reader.Int64(event.start) || !reader.Int64(event.end) || !reader.Byte(event.allDay) ||
        !reader.Int32(count) || count < 0 ||
        static_cast<std::size_t>(count) > reader.remaining() / kReminderBytes) {
        return false;
    }
    // The count was checked against the bytes left before this allocation: with 50 left, at most 2
    // reminders of 20 bytes pass. Dividing there avoids a product that could overflow.
    event.reminders.assign(static_cast<std::size_t>(count), PhoneReminder{});
    for (PhoneReminder& reminder : event.reminders) {
        if (!reader.Int64(reminder.id) || !reader.Int64(reminder.eventId) ||
            !reader.Int32(reminder.minutes)) {
            return false;
        }
    }
    return reader.Text(event.rule) && reader.Text(event.timeZone);
}

}  // namespace vexa::phonesim
