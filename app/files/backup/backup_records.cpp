/*
 * Turns bookmarks, calendar events, settings and alarms into flat records in a package stream and
 * back. A record carries no field names or tags, so the order of the calls in each Write is the
 * format, and the matching Read must follow it field by field. Shared helpers keep both sides
 * alike for byte blocks, flags and unsigned numbers. A caller reads the head of a file with
 * ReadRecordCount first and then calls the Read of the kind once per record. When a Read gives
 * false the object may be partly filled and should be dropped.
 */
#include "app/files/backup/backup_records.h"

#include <memory>
#include <string>

#include "korlib/data/record_reader.h"

namespace {

// A null pointer is written with size 0 whatever size its getter reports, so the reader finds an
// empty block and the fields after it stay in line.
void WriteBlock(CPackageStream& stream, const unsigned char* bytes, std::uint32_t size) {
    stream.WriteBytes(bytes, bytes ? size : 0);
}

// Reads a byte block and hands its bytes to `set` when there are any.
template <typename Set>
bool ReadBlockInto(RecordReader& reader, Set set) {
    // The buffer is freed when this function returns, so `set` must not keep the pointer it is
    // given.
    std::unique_ptr<unsigned char[]> bytes;
    std::uint32_t size = 0;
    if (!reader.Bytes(bytes, size)) {
        return false;
    }
    // An empty block counts as read but does not call `set`: the target keeps what it held, which
    // is why callers pass in fresh objects.
    if (size > 0) {
        set(bytes.get(), size);
    }
    return true;
}

// The stream holds signed numbers, so the cast restores the bit pattern: 4294967295 is stored as
// -1 and comes back as 4294967295. The value is assigned even when the read fails, so the result
// must be checked before it is used.
bool ReadUint32(RecordReader& reader, std::uint32_t& value) {
    std::int32_t raw = 0;
    const bool read = reader.Int32(raw);
    value = static_cast<std::uint32_t>(raw);
    return read;
}

bool ReadUint64(RecordReader& reader, std::uint64_t& value) {
    std::int64_t raw = 0;
    const bool read = reader.Int64(raw);
    value = static_cast<std::uint64_t>(raw);
    return read;
}

// Every nonzero byte counts as true, not only 1.
bool ReadFlag(RecordReader& reader, bool& value) {
    std::uint8_t raw = 0;
    const bool read = reader.Byte(raw);
    value = raw != 0;
    return read;
}

// Event id, minutes and reminder id: 20 bytes, all of fixed size, so this is the exact size of a
// reminder too.
constexpr std::size_t kMinReminder = 8 + 8 + 4;
// Id and type only, since a value of a type without data takes no further bytes.
constexpr std::size_t kMinSettingValue = 4 + 4;

using Value = vexa::PreferenceValue;

// The type goes ahead of the value because the reader needs it to know how many bytes follow. The
// cases must match those of ReadSettingValue: a type handled on one side only would shift every
// field behind it.
void WriteSettingValue(CPackageStream& stream, const vexa::PreferenceValue& value) {
    stream.WriteInt32(static_cast<std::int32_t>(value.GetId()));
    stream.WriteInt32(static_cast<std::int32_t>(value.GetValueType()));
    switch (value.GetValueType()) {
        case Value::value_byte:
            stream.WriteByte(value.GetByteValue());
            break;
        case Value::value_int:
            stream.WriteInt32(static_cast<std::int32_t>(value.GetIntValue()));
            break;
        case Value::value_string:
            stream.WriteString(value.GetStringValue());
            break;
        case Value::value_blob:
            WriteBlock(stream, value.GetBlobValue(), value.GetBlobValueSize());
            break;
        case Value::value_long:
            stream.WriteInt64(static_cast<std::int64_t>(value.GetLongValue()));
            break;
        case Value::value_bool:
            stream.WriteBool(value.GetBoolValue());
            break;
        default:
            break;  // other types carry no value
    }
}

// Id and type are set before the value is read, and a failed value read still calls the setter, so
// the value is of use only when the result is true.
bool ReadSettingValue(RecordReader& reader, vexa::PreferenceValue& value) {
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    if (!ReadUint32(reader, id) || !ReadUint32(reader, type)) {
        return false;
    }
    value.SetId(id);
    value.SetValueType(type);
    switch (type) {
        case Value::value_byte: {
            std::uint8_t byte = 0;
            const bool read = reader.Byte(byte);
            value.SetByteValue(byte);
            return read;
        }
        case Value::value_int: {
            std::uint32_t number = 0;
            const bool read = ReadUint32(reader, number);
            value.SetIntValue(number);
            return read;
        }
        case Value::value_string: {
            std::wstring text;
            const bool read = reader.Text(text);
            value.SetStringValue(text.c_str());
            return read;
        }
        case Value::value_blob:
            // An empty blob is a success without a call to SetBlobValue; the value then has just
            // its id and type.
            return ReadBlockInto(reader, [&](const unsigned char* bytes, std::uint32_t size) {
                value.SetBlobValue(bytes, size);
            });
        case Value::value_long: {
            std::uint64_t number = 0;
            const bool read = ReadUint64(reader, number);
            value.SetLongValue(number);
            return read;
        }
        case Value::value_bool: {
            bool flag = false;
            const bool read = ReadFlag(reader, flag);
            value.SetBoolValue(flag);
            return read;
        }
        // Mirrors the writer's default case: nothing was written after the type, so nothing is
        // read and the record goes on with the next value.
        default:
            return true;
    }
}

}  // namespace

// A bookmark with empty texts and no icons takes six fields of 4 bytes, the 24 of
// kMinBookmarkRecord. A field added here needs the same change in Read and in that constant.
void CWebMarkExport::Write(CPackageStream& stream, const vexa::Bookmark& bookmark) {
    stream.WriteString(bookmark.GetTitle());
    stream.WriteString(bookmark.GetUrl());
    stream.WriteInt32(static_cast<std::int32_t>(bookmark.GetVisits()));
    WriteBlock(stream, bookmark.GetFavIcon(), bookmark.GetFavIconSize());
    WriteBlock(stream, bookmark.GetThumbIcon(), bookmark.GetThumbIconSize());
    WriteBlock(stream, bookmark.GetTouchIcon(), bookmark.GetTouchIconSize());
}

bool CWebMarkExport::Read(CPackageStream& stream, vexa::Bookmark& bookmark) {
    RecordReader reader(stream);
    std::wstring title;
    std::wstring url;
    std::uint32_t visits = 0;
    // These three are read into locals first, so a failure here leaves the bookmark untouched; a
    // failure in an icon below leaves it with its texts and the icons read before.
    if (!reader.Text(title) || !reader.Text(url) || !ReadUint32(reader, visits)) {
        return false;
    }
    bookmark.SetTitle(title.c_str());
    bookmark.SetUrl(url.c_str());
    bookmark.SetVisits(visits);
    // The && chain runs from left to right and stops at the first failure, which keeps the icons
    // in the order Write used.
    return ReadBlockInto(reader, [&](const unsigned char* bytes,
                                     std::uint32_t size) { bookmark.SetFavIcon(bytes, size); }) &&
           ReadBlockInto(reader, [&](const unsigned char* bytes,
                                     std::uint32_t size) { bookmark.SetThumbIcon(bytes, size); }) &&
           ReadBlockInto(reader, [&](const unsigned char* bytes, std::uint32_t size) {
               bookmark.SetTouchIcon(bytes, size);
           });
}

// The least record is five texts of 4 bytes, two times of 8, the flag and the reminder count: 20 +
// 16 + 1 + 4 = 41, as in kMinCalendarRecord.
void CCalendarExport::Write(CPackageStream& stream, const vexa::Calendar& event) {
    stream.WriteString(event.GetTitle());
    stream.WriteString(event.GetLocation());
    stream.WriteString(event.GetDescr());
    stream.WriteInt64(static_cast<std::int64_t>(event.GetU8StartTime()));
    stream.WriteInt64(static_cast<std::int64_t>(event.GetU8EndTime()));
    stream.WriteBool(event.IsAllDay());
    const int reminders = event.GetReminderCount();
    stream.WriteInt32(reminders);
    for (int i = 0; i < reminders; ++i) {
        const vexa::Calendar::Reminder reminder = event.GetReminder(i);
        stream.WriteInt64(static_cast<std::int64_t>(reminder.eventId));
        // The minutes sit in the low half of a 64-bit value whose high half is 0.
        stream.WriteInt64(static_cast<std::int64_t>(static_cast<std::uint32_t>(reminder.offset)));
        // Only the low 32 bits are stored: an id of 4294967301 comes back as 5.
        stream.WriteInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(reminder.id)));
    }
    stream.WriteString(event.GetRepeatRuleString());
    stream.WriteString(event.GetEventTimeZoneString());
}

bool CCalendarExport::Read(CPackageStream& stream, vexa::Calendar& event) {
    RecordReader reader(stream);
    std::wstring title;
    std::wstring location;
    std::wstring description;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool allDay = false;
    std::int32_t reminders = 0;
    // The count is checked against the bytes left before the loop trusts it: 1000 reminders need
    // 20000 bytes, else the record is refused at once. A negative count skips that check and gives
    // an event without reminders, as the loop then never runs.
    if (!reader.Text(title) || !reader.Text(location) || !reader.Text(description) ||
        !ReadUint64(reader, start) || !ReadUint64(reader, end) || !ReadFlag(reader, allDay) ||
        !reader.Int32(reminders) ||
        (reminders > 0 && !reader.CanHold(static_cast<std::uint64_t>(reminders), kMinReminder))) {
        return false;
    }
    event.SetTitle(title.c_str());
    event.SetLocation(location.c_str());
    event.SetDescr(description.c_str());
    event.SetStartTime(start);
    event.SetEndTime(end);
    event.SetAllDay(allDay);
    for (std::int32_t i = 0; i < reminders; ++i) {
        vexa::Calendar::Reminder reminder;
        std::uint64_t minutes = 0;
        std::uint32_t id = 0;
        if (!ReadUint64(reader, reminder.eventId) || !ReadUint64(reader, minutes) ||
            !ReadUint32(reader, id)) {
            return false;
        }
        // Undoes the widening of the writer: an offset of -15 is stored as 4294967281, and cutting
        // it to 32 bits and reading it as signed gives -15 again.
        reminder.offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(minutes));
        reminder.id = id;
        event.AddReminder(reminder);
    }
    // These two follow the reminders in the record, so they cannot be read with the other texts
    // above.
    std::wstring rule;
    std::wstring timeZone;
    if (!reader.Text(rule) || !reader.Text(timeZone)) {
        return false;
    }
    event.SetRepeatRule(rule.c_str());
    event.SetEventTimeZoneString(timeZone.c_str());
    return true;
}

// The value count must equal the number of values written after it, because the reader has no
// other sign of where the setting ends.
void CSysSettingExport::Write(CPackageStream& stream, const vexa::Preference& setting) {
    stream.WriteInt32(setting.GetType());
    const int count = setting.GetValueCount();
    stream.WriteInt32(count);
    for (int i = 0; i < count; ++i) {
        WriteSettingValue(stream, *setting.GetValueItem(i));
    }
}

bool CSysSettingExport::Read(CPackageStream& stream, vexa::Preference& setting) {
    RecordReader reader(stream);
    std::int32_t kind = 0;
    std::int32_t count = 0;
    // Each value takes at least 8 bytes, so a count of 3 needs 24 bytes left in the stream. A
    // count of 0 or less gives a setting without values.
    if (!reader.Int32(kind) || !reader.Int32(count) ||
        (count > 0 && !reader.CanHold(static_cast<std::uint64_t>(count), kMinSettingValue))) {
        return false;
    }
    setting.SetType(kind);
    for (std::int32_t i = 0; i < count; ++i) {
        // A new value for each pass, so that an empty blob, which calls no setter, cannot show the
        // bytes of the value before it.
        vexa::PreferenceValue value;
        if (!ReadSettingValue(reader, value)) {
            return false;
        }
        setting.AddSubValueItem(&value);
    }
    return true;
}

// Seven numbers and texts of at least 4 bytes around the one-byte flag, with the title and the
// sound among them, make up the 33 bytes of kMinClockRecord: 8 * 4 + 1.
void CClockExport::Write(CPackageStream& stream, const vexa::Clock& alarm) {
    stream.WriteInt32(static_cast<std::int32_t>(alarm.GetHour()));
    stream.WriteInt32(static_cast<std::int32_t>(alarm.GetMinite()));
    stream.WriteInt32(static_cast<std::int32_t>(alarm.GetDaysofWeek()));
    stream.WriteBool(alarm.IsAlertOpen());
    stream.WriteInt32(static_cast<std::int32_t>(alarm.GetAlertType()));
    stream.WriteString(alarm.GetTitle());
    stream.WriteInt32(static_cast<std::int32_t>(alarm.GetSnoose()));
    stream.WriteString(alarm.GetAlertAudioPath());
    stream.WriteInt32(static_cast<std::int32_t>(alarm.GetVolume()));
}

bool CClockExport::Read(CPackageStream& stream, vexa::Clock& alarm) {
    RecordReader reader(stream);
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t days = 0;
    bool on = false;
    std::uint32_t alertType = 0;
    std::wstring title;
    std::uint32_t snooze = 0;
    std::wstring sound;
    std::uint32_t volume = 0;
    // Every field is read before the first setter runs, so a failed read leaves the alarm as it
    // was. The || chain also fixes the order, which must stay that of Write.
    if (!ReadUint32(reader, hour) || !ReadUint32(reader, minute) || !ReadUint32(reader, days) ||
        !ReadFlag(reader, on) || !ReadUint32(reader, alertType) || !reader.Text(title) ||
        !ReadUint32(reader, snooze) || !reader.Text(sound) || !ReadUint32(reader, volume)) {
        return false;
    }
    alarm.SetHour(hour);
    alarm.SetMinite(minute);
    alarm.SetDaysofWeek(days);
    alarm.SetAlertOpen(on);
    alarm.SetAlertType(alertType);
    alarm.SetTitle(title.c_str());
    alarm.SetSnoose(snooze);
    alarm.SetAlertAutioPath(sound.c_str());
    alarm.SetVolume(volume);
    return true;
}

namespace vexa::backup {

bool ReadRecordCount(CPackageStream& stream, std::size_t minRecordBytes, std::uint32_t& count) {
    RecordReader reader(stream);
    std::int32_t raw = 0;
    // Cleared first, so a missing count and a negative one both leave 0 for the caller.
    count = 0;
    if (!reader.Int32(raw)) {
        return false;
    }
    if (raw <= 0) {
        return true;
    }
    count = static_cast<std::uint32_t>(raw);
    // The count stays set even when this gives false, so the result has to be tested before
    // looping. With 33 bytes a record, a count of 10 needs 330 bytes behind it.
    return reader.CanHold(count, minRecordBytes);
}

}  // namespace vexa::backup
