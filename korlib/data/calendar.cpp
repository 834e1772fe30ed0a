/*
 * Holds one calendar event and keeps its times, repetition fields and repeat rule text in step.
 * Times are stored as milliseconds since 1970 UTC and handed out as local SYSTEMTIME values. The
 * setters that take local times keep the start from passing the end and rebuild the rule text when
 * the start moves to another day; those that take milliseconds just store. Serialize and
 * Deserialize pass the event through its wire record, and Clone is built from the two.
 */
#include "common/calendar.h"

#include <algorithm>
#include <memory>

#include "common/kor_last_error.h"
#include "common/package_stream.h"
#include "korlib/data/calendar_record.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/local_time.h"
#include "korlib/data/ole_date.h"
#include "korlib/data/record_reader.h"
#include "platform/base/win_time.h"

namespace vexa {
namespace {

// Titles, locations, descriptions and time zones hold at most this many characters.
constexpr std::size_t kMaxEventText = 256;
constexpr std::int64_t kMillisecondsPerMinute = 60'000;
constexpr std::int64_t kMillisecondsPerHour = 3'600'000;

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// Rounds toward the past on both sides of 1970. The remainder of a negative number is negative in
// C++, so it is shifted up first: for -1 the rest becomes 59,999 and the result -60,000, where
// plain truncation would give 0.
std::int64_t FloorToMinute(std::int64_t milliseconds) {
    const std::int64_t rest = milliseconds % kMillisecondsPerMinute;
    return milliseconds - (rest < 0 ? rest + kMillisecondsPerMinute : rest);
}

// The local time `hours` later (or earlier), counted on the clock face as the automation
// date counts it, with seconds cleared; as milliseconds since 1970 UTC.
std::int64_t HoursAway(const SYSTEMTIME& localTime, std::int64_t milliseconds, int hours) {
    // The hours are added as a fraction of a day, 1 hour as 1/24. When either conversion fails,
    // the hours are added to the millisecond value instead and the result is floored to the
    // minute.
    double date = 0;
    SYSTEMTIME moved;
    if (SystemTimeToOleDate(localTime, &date) &&
        OleDateToSystemTime(AddToOleDate(date, hours / 24.0), &moved)) {
        moved.wSecond = 0;
        moved.wMilliseconds = 0;
        return MillisecondsOf(moved);
    }
    return FloorToMinute(milliseconds + hours * kMillisecondsPerHour);
}

// Reads the weekday and day of month from event.start, so a new start must be stored before this
// is called.
void RebuildRule(CalendarFields& event) {
    WriteRepeatRule(event.repeat, LocalTimeOf(event.start));
}

bool SetEventText(std::wstring& field, const wchar_t* text, bool required) {
    const std::wstring_view value = TextOrEmpty(text);
    // A text of 256 characters passes and one of 257 is refused. A refused text leaves the field
    // as it was. The title is the one text that may not be empty.
    if ((required && value.empty()) || value.size() > kMaxEventText) {
        return RefuseWith(err_invalid_param);
    }
    field.assign(value);
    return true;
}

}  // namespace

// A new event starts at the current minute and lasts an hour: made at 10:17:42, it runs from 10:17
// to 11:17. Its id stays 0, which marks it as transient.
Calendar::Calendar() : record_(new CalendarFields) {
    record_->start = FloorToMinute(platform::CurrentUnixMilliseconds());
    record_->end = record_->start + kMillisecondsPerHour;
}

Calendar::~Calendar() {
    delete record_;
}

std::uint64_t Calendar::GetId() const {
    return record_->id;
}
void Calendar::SetId(std::uint64_t id) {
    record_->id = id;
}
bool Calendar::IsTransient() const {
    return record_->id == 0;
}
std::uint64_t Calendar::GetCalendarId() const {
    return record_->calendarId;
}
void Calendar::SetCalendarId(std::uint64_t id) {
    record_->calendarId = id;
}

const wchar_t* Calendar::GetTitle() const {
    return record_->title.c_str();
}
bool Calendar::SetTitle(const wchar_t* title) {
    return SetEventText(record_->title, title, true);
}
const wchar_t* Calendar::GetLocation() const {
    return record_->location.c_str();
}
bool Calendar::SetLocation(const wchar_t* location) {
    return SetEventText(record_->location, location, false);
}
const wchar_t* Calendar::GetDescr() const {
    return record_->description.c_str();
}
bool Calendar::SetDescr(const wchar_t* description) {
    return SetEventText(record_->description, description, false);
}
const wchar_t* Calendar::GetEventTimeZoneString() const {
    return record_->timeZone.c_str();
}
bool Calendar::SetEventTimeZoneString(const wchar_t* timeZone) {
    return SetEventText(record_->timeZone, timeZone, false);
}

SYSTEMTIME Calendar::GetStartTime() const {
    return LocalTimeOf(record_->start);
}
SYSTEMTIME Calendar::GetEndTime() const {
    return LocalTimeOf(record_->end);
}
// A time before 1970 is negative inside and comes out as a very large unsigned number; the
// millisecond setters turn it back into the same value.
std::uint64_t Calendar::GetU8StartTime() const {
    return static_cast<std::uint64_t>(record_->start);
}
std::uint64_t Calendar::GetU8EndTime() const {
    return static_cast<std::uint64_t>(record_->end);
}

// The end moves only when the new start passes it. For an event from 10:00 to 11:00, a start of
// 10:30 keeps the end at 11:00, while a start of 12:00 moves it to 13:00.
bool Calendar::SetStartTime(SYSTEMTIME localTime) {
    const std::int64_t start = MillisecondsOf(localTime);
    if (start == record_->start) {
        return true;
    }
    if (start > record_->end) {
        record_->end = HoursAway(localTime, start, 1);
    }
    // Taken before the start is overwritten, since the comparison below needs the old day.
    const SYSTEMTIME oldStart = LocalTimeOf(record_->start);
    record_->start = start;
    // The rule text names the start's weekday or day of month, never its hour, so a move within
    // the same day leaves it valid.
    if (!SameDay(localTime, oldStart) && record_->repeat.type != repeat_none) {
        RebuildRule(*record_);
    }
    return true;
}

// Mirrors SetStartTime: for an event from 10:00 to 11:00, an end of 09:00 moves the start to
// 08:00. An end equal to the start is accepted.
bool Calendar::SetEndTime(SYSTEMTIME localTime) {
    const std::int64_t end = MillisecondsOf(localTime);
    if (end == record_->end) {
        return true;
    }
    if (end < record_->start) {
        const SYSTEMTIME oldStart = LocalTimeOf(record_->start);
        record_->start = HoursAway(localTime, end, -1);
        // An end shortly after midnight can push the start into the day before, and the rule must
        // then name that day.
        if (!SameDay(LocalTimeOf(record_->start), oldStart) &&
            record_->repeat.type != repeat_none) {
            RebuildRule(*record_);
        }
    }
    record_->end = end;
    return true;
}

// Stores the value as given: the end and the rule text stay untouched, so the caller is
// responsible for their agreement.
void Calendar::SetStartTime(std::uint64_t milliseconds) {
    record_->start = static_cast<std::int64_t>(milliseconds);
}
void Calendar::SetEndTime(std::uint64_t milliseconds) {
    record_->end = static_cast<std::int64_t>(milliseconds);
}

bool Calendar::IsAllDay() const {
    return record_->allDay;
}
bool Calendar::SetAllDay(bool allDay) {
    record_->allDay = allDay;
    return true;
}
bool Calendar::IsAlarm() const {
    return record_->alarm;
}
// Kept in this object alone: the event record has no place for it, so a clone starts with the
// alarm off.
bool Calendar::SetAlarm(bool alarm) {
    record_->alarm = alarm;
    return true;
}

int Calendar::GetReminderCount() const {
    return static_cast<int>(record_->reminders.size());
}
// An index out of range yields a default reminder.
Calendar::Reminder Calendar::GetReminder(int i) const {
    const auto& reminders = record_->reminders;
    return i >= 0 && static_cast<std::size_t>(i) < reminders.size() ? reminders[i] : Reminder{};
}
bool Calendar::AddReminder(const Reminder& reminder) {
    record_->reminders.push_back(reminder);
    return true;
}
// An index out of range changes nothing, and the result is true either way.
bool Calendar::SetReminder(int i, const Reminder& reminder) {
    auto& reminders = record_->reminders;
    if (i >= 0 && static_cast<std::size_t>(i) < reminders.size()) {
        reminders[i] = reminder;
    }
    return true;
}
bool Calendar::ClearReminders() {
    record_->reminders.clear();
    return true;
}
void Calendar::SetReminderCount(int n) {
    // The count never reaches past the reminders held.
    record_->reminders.resize(static_cast<std::size_t>(std::clamp(n, 0, GetReminderCount())));
}

// The given text is kept word for word when its frequency is understood, and the type, mask and
// end date are derived from it. Parts that the rule writer doesn't produce last until the next
// rebuild.
bool Calendar::SetRepeatRule(const wchar_t* rule) {
    record_->repeat.text.assign(TextOrEmpty(rule));
    ReadRepeatRule(record_->repeat);
    return true;
}
const wchar_t* Calendar::GetRepeatRuleString() const {
    return record_->repeat.text.c_str();
}
std::uint32_t Calendar::GetRepeatType() const {
    return record_->repeat.type;
}
std::uint32_t Calendar::GetRepeatCustom() const {
    return record_->repeat.mask;
}
bool Calendar::SetRepeatType(std::uint32_t type) {
    if (type != record_->repeat.type) {
        record_->repeat.type = type;
        RebuildRule(*record_);
    }
    return true;
}
// Bit 0 stands for Sunday and bit 6 for Saturday, so 42 (2 + 8 + 32) means Monday, Wednesday and
// Friday.
bool Calendar::SetRepeatCustom(std::uint32_t mask) {
    if (mask == 0) {
        return false;
    }
    if (mask != record_->repeat.mask) {
        record_->repeat.type = repeat_weekly_custom;
        record_->repeat.mask = mask;
        RebuildRule(*record_);
    }
    return true;
}

bool Calendar::HasEndRepeatDate() const {
    return record_->repeat.hasEnd;
}
SYSTEMTIME Calendar::GetEndRepeatDate() const {
    return record_->repeat.endDate;
}
// Without a repetition the end is just remembered; a later SetRepeatType writes it into the rule.
// Switching the end off keeps the old date in the field.
void Calendar::SetEndRepeatDate(bool hasEnd, SYSTEMTIME date) {
    record_->repeat.hasEnd = hasEnd;
    if (hasEnd) {
        record_->repeat.endDate = date;
    }
    // The end reaches the phone only inside the rule text.
    if (record_->repeat.type != repeat_none) {
        RebuildRule(*record_);
    }
}

std::uint32_t Calendar::Serialize(ISerializeStream* stream) {
    return stream ? WriteEventRecord(*stream, *record_, record_->id) : 0;
}

bool Calendar::Deserialize(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    EventRecord read;
    // Read into a separate record first, so data that breaks off leaves this event unchanged.
    if (!ReadEventRecord(reader, read)) {
        return false;
    }
    record_->id = read.id;
    record_->calendarId = read.calendarId;
    // The texts pass the same checks as those a caller sets. One that is refused, such as an empty
    // title, leaves the earlier text standing, and reading goes on.
    SetTitle(read.title.c_str());
    SetLocation(read.location.c_str());
    SetDescr(read.description.c_str());
    // Stored directly, as the record brings its own rule text and nothing has to be rebuilt.
    record_->start = read.start;
    record_->end = read.end;
    record_->allDay = read.allDay == 1;
    record_->reminders = std::move(read.reminders);
    SetRepeatRule(read.rule.c_str());
    SetEventTimeZoneString(read.timeZone.c_str());
    return true;
}

// The copy holds what the event record carries, including the id, and belongs to the caller.
Calendar* Calendar::Clone() {
    CPackageStream stream;
    Serialize(&stream);
    // Writing leaves the stream at its end; reading has to start from the first byte.
    stream.SeekToBegin();
    auto copy = std::make_unique<Calendar>();
    copy->Deserialize(&stream);
    return copy.release();
}

}  // namespace vexa
