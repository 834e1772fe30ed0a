/*
 * Turns settings requests into reads and changes of the store's SettingSection. List encodes the
 * settings it finds there; Apply decodes one record and hands it to the section, which replaces or
 * adds it. EncodeSetting and DecodeSetting switch over the same type numbers and must stay mirror
 * images, since a payload read at the wrong width would shift whatever follows it. Both handlers
 * touch the section only while they hold the store's lock.
 */
#include "phonesim/modules/setting_module.h"

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/reply_helpers.h"
#include "phonesim/modules/setting_section.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kList = 1,
    kApply = 9,
};

enum : std::int32_t {
    kByte = 1,
    kInt = 2,
    kText = 3,
    kBlock = 4,
    kLong = 5,
    kFlag = 6,
};

// The setting record: Int32 kind, Int32 value count, then per value Int32 id, Int32 type
// and the payload of its type.
std::string EncodeSetting(const PhoneSetting& setting) {
    WireWriter writer;
    writer.Int32(setting.kind).Int32(static_cast<std::int32_t>(setting.values.size()));
    for (const PhoneSettingValue& value : setting.values) {
        // The type decides the width on the wire: a flag takes 4 + 4 + 1 bytes, a long 4 + 4 + 8.
        // A type outside the enum sends only its id and type.
        writer.Int32(value.id).Int32(value.type);
        switch (value.type) {
            case kByte:
            case kFlag:
                writer.Byte(static_cast<std::uint8_t>(value.number));
                break;
            case kInt:
                writer.Int32(static_cast<std::int32_t>(value.number));
                break;
            case kText:
            case kBlock:
                writer.Block(value.bytes);
                break;
            case kLong:
                writer.Int64(value.number);
                break;
            default:
                break;
        }
    }
    return writer.Take();
}

// False when the record breaks off or holds a value of type 0.
bool DecodeSetting(WireReader& reader, PhoneSetting& setting) {
    std::int32_t count = 0;
    // A value takes at least 8 bytes, its id and type, so a count the rest of the body cannot hold
    // is refused before the vector grows: with 20 bytes left, 20 / 8 allows 2 values and a count
    // of 3 fails.
    if (!reader.Int32(setting.kind) || !reader.Int32(count) || count < 0 ||
        static_cast<std::size_t>(count) > reader.remaining() / 8) {
        return false;
    }
    setting.values.assign(static_cast<std::size_t>(count), PhoneSettingValue{});
    for (PhoneSettingValue& value : setting.values) {
        if (!reader.Int32(value.id) || !reader.Int32(value.type) || value.type == 0) {
            return false;
        }
        std::uint8_t byte = 0;
        std::int32_t int32 = 0;
        bool read = true;
        switch (value.type) {
            case kByte:
            case kFlag:
                read = reader.Byte(byte);
                value.number = byte;
                break;
            case kInt:
                read = reader.Int32(int32);
                value.number = int32;
                break;
            case kText:
            case kBlock:
                read = reader.Block(value.bytes);
                break;
            case kLong:
                read = reader.Int64(value.number);
                break;
            // An unknown type other than 0 has no payload to read, so the next value starts right
            // after it, just as EncodeSetting writes it.
            default:
                break;
        }
        if (!read) {
            return false;
        }
    }
    return true;
}

// Every setting, or with one Int32 kind as body the setting of that kind (no record when
// the phone has none).
Reply List(const Request& request, PhoneStore& store) {
    auto lock = store.Lock();
    const SettingSection& section = store.Section<SettingSection>();
    if (request.header.count == 0) {
        WireWriter body;
        for (const PhoneSetting& setting : section.settings) {
            body.Raw(EncodeSetting(setting));
        }
        return Reply{1, static_cast<std::uint32_t>(section.settings.size()), body.Take()};
    }
    WireReader reader(request.body);
    std::int32_t kind = 0;
    if (!reader.Int32(kind)) {
        return RefusedRequest();
    }
    // The pointer leads into the section, so the lock has to last until the record is encoded.
    const PhoneSetting* setting = section.Find(kind);
    return setting ? Reply{1, 1, EncodeSetting(*setting)} : Reply{1, 0, {}};
}

Reply Apply(const Request& request, PhoneStore& store) {
    WireReader reader(request.body);
    PhoneSetting setting;
    // AtEnd refuses bytes left over after the one record. All checks come before the lock and the
    // change, so a bad request leaves the settings as they were.
    if (request.header.count != 1 || !DecodeSetting(reader, setting) || !reader.AtEnd()) {
        return FailedReply();
    }
    auto lock = store.Lock();
    store.Section<SettingSection>().Apply(std::move(setting));
    return OkReply();
}

}  // namespace

void RegisterSettingModule(HandlerRegistry& handlers) {
    handlers.Register(module_setting, kList, List);
    handlers.Register(module_setting, kApply, Apply);
}

}  // namespace vexa::phonesim
