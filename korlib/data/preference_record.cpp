/*
 * Converts a setting between its objects and the wire record: a short head, then values whose type
 * tells which payload follows. The write and read switches mirror each other and must change
 * together, because a payload of the wrong length shifts everything behind it. For example, a
 * setting with one true bool takes 4 + 4 bytes of head, 4 + 4 for id and type, and 1 for the
 * payload, 17 in all.
 */
#include "korlib/data/preference_record.h"

#include "korlib/data/record_reader.h"

namespace {

using vexa::PreferenceAccess;
using vexa::PreferenceValue;
using vexa::PreferenceValueFields;

// A value's id and type.
constexpr std::size_t kMinValueBytes = 4 + 4;

// Writes only the field that the type selects. False means the type has no payload form, and
// nothing was written for it.
bool WritePayload(vexa::ISerializeStream& stream, const PreferenceValueFields& value) {
    switch (value.type) {
        case PreferenceValue::value_byte:
            stream.WriteByte(value.byteValue);
            return true;
        case PreferenceValue::value_int:
            stream.WriteInt32(static_cast<std::int32_t>(value.intValue));
            return true;
        case PreferenceValue::value_string:
            stream.WriteString(value.stringValue.c_str());
            return true;
        case PreferenceValue::value_blob:
            // An empty block still takes its length, so that the values behind it stay
            // where the reader looks for them.
            stream.WriteBytes(value.blobValue.Data(), value.blobValue.Size());
            return true;
        case PreferenceValue::value_long:
            stream.WriteInt64(static_cast<std::int64_t>(value.longValue));
            return true;
        case PreferenceValue::value_bool:
            stream.WriteByte(value.boolValue ? 1 : 0);
            return true;
        default:
            return false;
    }
}

// Expects value.type to be set already, since it decides how many bytes are taken from the reader.
bool ReadPayload(RecordReader& reader, PreferenceValueFields& value) {
    switch (value.type) {
        case PreferenceValue::value_byte:
            return reader.Byte(value.byteValue);
        case PreferenceValue::value_int: {
            std::int32_t number = 0;
            const bool read = reader.Int32(number);
            value.intValue = static_cast<std::uint32_t>(number);
            return read;
        }
        case PreferenceValue::value_string:
            return reader.Text(value.stringValue);
        case PreferenceValue::value_blob: {
            std::unique_ptr<unsigned char[]> bytes;
            std::uint32_t size = 0;
            const bool read = reader.Bytes(bytes, size);
            value.blobValue.Assign(bytes.get(), size);
            return read;
        }
        case PreferenceValue::value_long: {
            std::int64_t number = 0;
            const bool read = reader.Int64(number);
            value.longValue = static_cast<std::uint64_t>(number);
            return read;
        }
        case PreferenceValue::value_bool: {
            std::uint8_t flag = 0;
            const bool read = reader.Byte(flag);
            // Any byte but 0 reads as true, so a 2 from the phone would be written back as 1.
            value.boolValue = flag != 0;
            return read;
        }
        default:
            // Reading is more lenient than writing here: a value of type 9 is kept with its id and
            // type, but WriteSettingRecord refuses a setting that holds it.
            return true;  // a type without payload
    }
}

}  // namespace

bool WriteSettingRecord(vexa::ISerializeStream& stream, const vexa::Preference& setting) {
    const vexa::PreferenceFields& fields = PreferenceAccess::Fields(setting);
    stream.WriteInt32(fields.kind);
    stream.WriteInt32(static_cast<std::int32_t>(fields.values.size()));
    for (const auto& held : fields.values) {
        const PreferenceValueFields& value = PreferenceAccess::Fields(*held);
        // Values are checked as they are written, so on failure the stream already holds the head,
        // with the full count, and any earlier values.
        if (value.id == 0) {
            return false;
        }
        stream.WriteInt32(static_cast<std::int32_t>(value.id));
        stream.WriteInt32(static_cast<std::int32_t>(value.type));
        if (!WritePayload(stream, value)) {
            return false;
        }
    }
    return true;
}

SettingRead ReadSettingRecord(RecordReader& reader, vexa::Preference& setting) {
    std::int32_t kind = 0;
    std::int32_t count = 0;
    // The sign is tested before the cast, which would turn -1 into a huge count. The bytes left
    // must then cover the smallest form of every value: a count of 1000 needs at least 8000 bytes.
    if (!reader.Int32(kind) || !reader.Int32(count) || count < 0 ||
        !reader.CanHold(static_cast<std::uint64_t>(count), kMinValueBytes)) {
        return SettingRead::kBrokenOff;
    }
    setting.SetType(kind);
    // Values are appended, not replaced, which is why the setting must come in empty. Those read
    // before a failure stay in it.
    auto& values = PreferenceAccess::Fields(setting).values;
    for (std::int32_t i = 0; i < count; ++i) {
        auto value = std::make_unique<PreferenceValue>();
        PreferenceValueFields& fields = PreferenceAccess::Fields(*value);
        std::int32_t id = 0;
        std::int32_t type = 0;
        if (!reader.Int32(id) || !reader.Int32(type)) {
            return SettingRead::kBrokenOff;
        }
        fields.id = static_cast<std::uint32_t>(id);
        fields.type = static_cast<std::uint32_t>(type);
        // Tested before ReadPayload, which would accept type 0 as a type without payload.
        if (fields.type == PreferenceValue::value_none) {
            return SettingRead::kValueless;
        }
        if (!ReadPayload(reader, fields)) {
            return SettingRead::kBrokenOff;
        }
        values.push_back(std::move(value));
    }
    return SettingRead::kRead;
}
