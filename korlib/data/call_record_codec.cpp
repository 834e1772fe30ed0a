/*
 * Translates call records between CallRecordFields and the phone's byte layout. Writer and reader
 * must handle the fields in the same order, since nothing in the stream names them. The readers
 * decode into local objects and move them out at the end, so a failed read leaves the caller's
 * output unchanged.
 */
#include "korlib/data/call_record_codec.h"

#include <array>

#include "common/package_stream.h"
#include "korlib/data/record_reader.h"

namespace {

constexpr std::uint8_t kMissedType = 3;
constexpr std::int32_t kOtherMissedType = 5;

}  // namespace

std::uint32_t WriteCallRecord(vexa::ISerializeStream& stream, const vexa::CallRecordFields& call) {
    const std::int32_t type = call.type == kOtherMissedType ? kMissedType : call.type;
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(call.id));
    written += stream.WriteString(call.number.c_str());
    written += stream.WriteInt64(call.date);
    written += stream.WriteInt32(static_cast<std::int32_t>(call.duration));
    // Only the low byte goes out, so a type of 260 would be sent as 4.
    written += stream.WriteByte(static_cast<std::uint8_t>(type));
    written += stream.WriteString(call.name.c_str());
    written += stream.WriteByte(static_cast<std::uint8_t>(call.numberType));
    written += stream.WriteString(call.numberLabel.c_str());
    written += stream.WriteString(call.numberFrom.c_str());
    return written;
}

std::uint32_t WriteCallRecordId(vexa::ISerializeStream& stream, std::uint64_t id) {
    // The default fields supply zeros and empty texts, which makes this the shortest record, 38
    // bytes.
    vexa::CallRecordFields call;
    call.id = id;
    return WriteCallRecord(stream, call);
}

bool ReadCallRecord(RecordReader& reader, vexa::CallRecordFields& call) {
    vexa::CallRecordFields read;
    std::int64_t id = 0;
    std::int32_t duration = 0;
    std::uint8_t type = 0;
    std::uint8_t numberType = 0;
    if (!reader.Int64(id) || !reader.Text(read.number) || !reader.Int64(read.date) ||
        !reader.Int32(duration) || !reader.Byte(type) || !reader.Text(read.name) ||
        !reader.Byte(numberType) || !reader.Text(read.numberLabel) ||
        !reader.Text(read.numberFrom)) {
        return false;
    }
    read.id = static_cast<std::uint64_t>(id);
    read.duration = static_cast<std::uint32_t>(duration);
    read.type = type;
    read.numberType = numberType;
    call = std::move(read);
    return true;
}

bool ReadCallRecords(CPackageStream& body, std::uint32_t count,
                     std::vector<vexa::CallRecordFields>& out) {
    RecordReader reader(body);
    // The count is checked against the body before the vector is sized by it: 100 records need at
    // least 3800 bytes.
    if (!reader.CanHold(count, kMinCallRecordBytes)) {
        return false;
    }
    std::vector<vexa::CallRecordFields> calls(count);
    for (vexa::CallRecordFields& call : calls) {
        if (!ReadCallRecord(reader, call)) {
            return false;
        }
    }
    out = std::move(calls);
    return true;
}

std::wstring_view WithoutCallPrefix(std::wstring_view number) {
    constexpr std::array<std::wstring_view, 3> kPrefixes = {L"+86", L"12593", L"12520"};
    for (const std::wstring_view prefix : kPrefixes) {
        // The prefixes hold digits and "+" only, so letter case cannot matter.
        if (number.starts_with(prefix)) {
            // Returning here removes one prefix at most: "+8612593555" becomes "12593555". The
            // view still points into the caller's text, which must outlive it.
            return number.substr(prefix.size());
        }
    }
    return number;
}
