// The private record behind vexa::CallRecord and the call record of the phone's call log
// on the wire (module 7): Int64 id, String number, Int64 date, Int32 duration, Byte type,
// String name, Byte number type, String number label, String number location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/call_record.h"
#include "common/serialize_stream.h"

class CPackageStream;
class RecordReader;

namespace vexa {

struct CallRecordFields {
    std::uint64_t id = 0;
    std::wstring number;
    std::int64_t date = 0;  // milliseconds since 1970-01-01 UTC
    std::uint32_t duration = 0;
    std::int32_t type = 0;  // as stored, 5 included
    std::wstring name;
    std::int32_t numberType = 0;
    std::wstring numberLabel;
    std::wstring numberFrom;
};

struct CallRecordAccess {
    static CallRecordFields& Fields(CallRecord& record) { return *record.record_; }
    static const CallRecordFields& Fields(const CallRecord& record) { return *record.record_; }
};

}  // namespace vexa

// The least a call record takes on the wire: every text empty.
inline constexpr std::size_t kMinCallRecordBytes = 8 + 4 + 8 + 4 + 1 + 4 + 1 + 4 + 4;

// Writes the record; a stored type 5 goes out as 3, the number type as its low byte.
// Returns the bytes written.
std::uint32_t WriteCallRecord(vexa::ISerializeStream& stream, const vexa::CallRecordFields& call);
// The detail request's record: the id alone, every other field empty.
std::uint32_t WriteCallRecordId(vexa::ISerializeStream& stream, std::uint64_t id);
// Reads one record; the two bytes are kept as unsigned values. False when it breaks off.
bool ReadCallRecord(RecordReader& reader, vexa::CallRecordFields& call);

// Reads `count` records of a reply body, all or none: false when the body cannot hold
// them or one breaks off.
bool ReadCallRecords(CPackageStream& body, std::uint32_t count,
                     std::vector<vexa::CallRecordFields>& out);

// The number without the first of the prefixes "+86", "12593" and "12520" that it begins
// with (letter case ignored); numbers of the call list lose one of them.
std::wstring_view WithoutCallPrefix(std::wstring_view number);
