// The backup record files ("WebMark.bac", "Calendar.bac", "SysSetting.bac", "Clock.bac"): a
// 32-bit record count, then the records of one kind in the record encoding of CPackageStream.
// One serialiser per kind writes and reads one record; the caller writes or reads the count.
#pragma once

#include <cstdint>

#include "common/bookmark.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/package_stream.h"
#include "common/preference.h"

class CWebMarkExport {
  public:
    virtual ~CWebMarkExport() = default;
    // Title, URL, visit count, then favicon, thumbnail and touch icon as byte blocks.
    void Write(CPackageStream& stream, const vexa::Bookmark& bookmark);
    // Reads one record into the empty bookmark; false, with the record unread, when a field
    // is missing or a text or block is longer than the stream allows.
    bool Read(CPackageStream& stream, vexa::Bookmark& bookmark);
};

class CCalendarExport {
  public:
    virtual ~CCalendarExport() = default;
    // Title, location, description, start and end, all-day flag, the reminders (event id,
    // minutes as a 64-bit value, reminder id's low 32 bits), repeat rule and time zone.
    void Write(CPackageStream& stream, const vexa::Calendar& event);
    bool Read(CPackageStream& stream, vexa::Calendar& event);
};

class CSysSettingExport {
  public:
    virtual ~CSysSettingExport() = default;
    // Setting kind, value count, then per value its id, type and the value by type.
    void Write(CPackageStream& stream, const vexa::Preference& setting);
    bool Read(CPackageStream& stream, vexa::Preference& setting);
};

class CClockExport {
  public:
    virtual ~CClockExport() = default;
    // Hour, minute, repeat days, on, alert type, title, snooze, sound path, volume.
    void Write(CPackageStream& stream, const vexa::Clock& alarm);
    bool Read(CPackageStream& stream, vexa::Clock& alarm);
};

namespace vexa::backup {

// The least bytes a record of each kind takes, for checking a record count against the bytes
// that follow it.
inline constexpr std::size_t kMinBookmarkRecord = 24;
inline constexpr std::size_t kMinCalendarRecord = 41;
inline constexpr std::size_t kMinSettingRecord = 8;
inline constexpr std::size_t kMinClockRecord = 33;

// Reads the record count at the head of a record file: a signed value, 0 or less meaning no
// records. False when the count is missing or more records than the remaining bytes can hold
// are announced.
bool ReadRecordCount(CPackageStream& stream, std::size_t minRecordBytes, std::uint32_t& count);

}  // namespace vexa::backup
