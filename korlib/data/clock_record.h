// The private record behind vexa::Clock and the clock record on the wire (module 53):
// Int64 id, Int32 hour, Int32 minute, Int32 days of week, Byte enabled (1 or 0; any other
// value reads as enabled), Int32 alert type, String title, Int32 snooze, String alert sound
// path, Int32 volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/serialize_stream.h"

class RecordReader;

namespace vexa {

struct ClockFields {
    std::uint64_t id = 0;
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t daysOfWeek = 0;
    bool enabled = false;
    std::uint32_t alertType = 0;
    std::wstring title;
    std::uint32_t snooze = 0;
    std::wstring alertSoundPath;
    std::uint32_t volume = 0;
};

struct ClockAccess {
    static ClockFields& Fields(Clock& clock) { return *clock.record_; }
    static const ClockFields& Fields(const Clock& clock) { return *clock.record_; }
};

}  // namespace vexa

// The least a clock record takes: both texts empty.
inline constexpr std::size_t kMinClockRecordBytes = 8 + 3 * 4 + 1 + 4 + 4 + 4 + 4 + 4;

std::uint32_t WriteClockRecord(vexa::ISerializeStream& stream, const vexa::ClockFields& clock);
// Reads the record's id alone.
bool ReadClockId(RecordReader& reader, std::uint64_t& id);
// Reads the fields behind the id, all or none.
bool ReadClockFieldsAfterId(RecordReader& reader, vexa::ClockFields& clock);
