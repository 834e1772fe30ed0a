/*
 * Turns a clock's fields into the phone's record and back. Writer and readers walk the fields in
 * one fixed order and nothing in the record names them, so a field added or moved in one place
 * must follow in the others and in kMinClockRecordBytes. Reading takes two calls on the same
 * reader, first the id and then the rest.
 */
#include "korlib/data/clock_record.h"

#include "korlib/data/record_reader.h"

std::uint32_t WriteClockRecord(vexa::ISerializeStream& stream, const vexa::ClockFields& clock) {
    // The stream takes signed integers, so unsigned values are cast and come back unchanged:
    // 0xFFFFFFFF goes out as -1 and reads as 0xFFFFFFFF again. The result is the sum of what the
    // single writes return.
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(clock.id));
    written += stream.WriteInt32(static_cast<std::int32_t>(clock.hour));
    written += stream.WriteInt32(static_cast<std::int32_t>(clock.minute));
    written += stream.WriteInt32(static_cast<std::int32_t>(clock.daysOfWeek));
    written += stream.WriteByte(clock.enabled ? 1 : 0);
    written += stream.WriteInt32(static_cast<std::int32_t>(clock.alertType));
    written += stream.WriteString(clock.title.c_str());
    written += stream.WriteInt32(static_cast<std::int32_t>(clock.snooze));
    written += stream.WriteString(clock.alertSoundPath.c_str());
    written += stream.WriteInt32(static_cast<std::int32_t>(clock.volume));
    return written;
}

bool ReadClockId(RecordReader& reader, std::uint64_t& id) {
    std::int64_t value = 0;
    if (!reader.Int64(value)) {
        return false;
    }
    id = static_cast<std::uint64_t>(value);
    return true;
}

bool ReadClockFieldsAfterId(RecordReader& reader, vexa::ClockFields& clock) {
    // The values land in locals first, so a record that breaks off midway leaves the clock as it
    // was.
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t days = 0;
    std::uint8_t enabled = 0;
    std::int32_t alertType = 0;
    std::wstring title;
    std::int32_t snooze = 0;
    std::wstring soundPath;
    std::int32_t volume = 0;
    if (!reader.Int32(hour) || !reader.Int32(minute) || !reader.Int32(days) ||
        !reader.Byte(enabled) || !reader.Int32(alertType) || !reader.Text(title) ||
        !reader.Int32(snooze) || !reader.Text(soundPath) || !reader.Int32(volume)) {
        return false;
    }
    clock.hour = static_cast<std::uint32_t>(hour);
    clock.minute = static_cast<std::uint32_t>(minute);
    clock.daysOfWeek = static_cast<std::uint32_t>(days);
    clock.enabled = enabled != 0;
    clock.alertType = static_cast<std::uint32_t>(alertType);
    clock.title = std::move(title);
    clock.snooze = static_cast<std::uint32_t>(snooze);
    clock.alertSoundPath = std::move(soundPath);
    clock.volume = static_cast<std::uint32_t>(volume);
    return true;
}
