// The private records behind vexa::Preference and vexa::PreferenceValue, and the setting
// record on the wire (module 21): Int32 kind, Int32 value count n, then n values, each
// Int32 id, Int32 type and the payload of its type: 1 Byte, 2 Int32, 3 String, 4 Bytes,
// 5 Int64, 6 Byte (not 0 = true); other types carry no payload. Type 0 is not valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/preference.h"
#include "common/serialize_stream.h"
#include "korlib/data/byte_block.h"

class RecordReader;

namespace vexa {

struct PreferenceValueFields {
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    bool boolValue = false;
    std::wstring stringValue;
    std::uint32_t intValue = 0;
    std::uint64_t longValue = 0;
    std::uint8_t byteValue = 0;
    ByteBlock blobValue;
};

struct PreferenceFields {
    std::int32_t kind = 0;
    std::vector<std::unique_ptr<PreferenceValue>> values;
};

struct PreferenceAccess {
    static PreferenceValueFields& Fields(PreferenceValue& value) { return *value.record_; }
    static const PreferenceValueFields& Fields(const PreferenceValue& value) {
        return *value.record_;
    }
    static PreferenceFields& Fields(Preference& setting) { return *setting.record_; }
    static const PreferenceFields& Fields(const Preference& setting) { return *setting.record_; }
};

}  // namespace vexa

// The least a setting record takes: kind and a count of 0.
inline constexpr std::size_t kMinSettingRecordBytes = 4 + 4;

// Writes the setting record. False, with the stream to be discarded, when a value cannot
// travel: id 0, or a type outside 1 to 6.
bool WriteSettingRecord(vexa::ISerializeStream& stream, const vexa::Preference& setting);

enum class SettingRead {
    kRead,
    kBrokenOff,  // the record ends early or announces more values than its bytes hold
    kValueless,  // a value of type 0
};
// Reads one record into an empty setting; on anything but kRead the setting is to be
// discarded.
SettingRead ReadSettingRecord(RecordReader& reader, vexa::Preference& setting);
