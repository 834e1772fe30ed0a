/*
 * Keeps the phone's settings as a list and moves them to and from JSON. Find and Apply search the
 * list by kind from the front, so the first setting of a kind is the one that counts. A value's
 * type number decides which of its two fields, number or bytes, holds the payload, and Save and
 * Load must agree on that choice. Nothing here takes a lock; the settings handlers hold the
 * store's lock around their calls.
 */
#include "phonesim/modules/setting_section.h"

#include <algorithm>

#include "phonesim/json_fields.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {
namespace {

constexpr std::int32_t kTextType = 3;
constexpr std::int32_t kBlockType = 4;

// These types keep their payload in number, while text and blocks use bytes. Any other type has no
// payload, so Save writes no "value" member for it and Load asks for none.
bool CarriesNumber(std::int32_t type) {
    return type == 1 || type == 2 || type == 5 || type == 6;
}

}  // namespace

const PhoneSetting* SettingSection::Find(std::int32_t kind) const {
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [kind](const PhoneSetting& s) { return s.kind == kind; });
    // Points into the vector, so a later Apply or Load can leave it dangling.
    return found == settings.end() ? nullptr : &*found;
}

void SettingSection::Apply(PhoneSetting setting) {
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const PhoneSetting& s) { return s.kind == setting.kind; });
    if (found == settings.end()) {
        settings.push_back(std::move(setting));
    } else {
        *found = std::move(setting);
    }
}

void SettingSection::Save(Json::Value& out) const {
    // With no settings the result is still an empty array rather than null, because Load refuses
    // anything but an array.
    out = Json::Value(Json::arrayValue);
    for (const PhoneSetting& setting : settings) {
        Json::Value item;
        item["kind"] = setting.kind;
        Json::Value& values = item["values"] = Json::Value(Json::arrayValue);
        for (const PhoneSettingValue& value : setting.values) {
            Json::Value entry;
            entry["id"] = value.id;
            entry["type"] = value.type;
            if (CarriesNumber(value.type)) {
                entry["value"] = Json::Int64(value.number);
            } else if (value.type == kTextType) {
                entry["value"] = value.bytes;
            } else if (value.type == kBlockType) {
                entry["value"] = BytesToJson(value.bytes);
            }
            values.append(entry);
        }
        out.append(item);
    }
}

bool SettingSection::Load(const Json::Value& in) {
    if (!in.isArray()) {
        return false;
    }
    // Filled aside and moved in at the end, so input that fails at a late entry leaves the current
    // settings untouched.
    std::vector<PhoneSetting> loaded;
    for (const Json::Value& item : in) {
        PhoneSetting setting;
        if (!ReadMember(item, "kind", setting.kind) || !item["values"].isArray()) {
            return false;
        }
        for (const Json::Value& entry : item["values"]) {
            PhoneSettingValue value;
            if (!ReadMember(entry, "id", value.id) || !ReadMember(entry, "type", value.type)) {
                return false;
            }
            const bool read = CarriesNumber(value.type) ? ReadMember(entry, "value", value.number)
                              : value.type == kTextType ? ReadMember(entry, "value", value.bytes)
                              : value.type == kBlockType
                                  ? BytesFromJson(entry["value"], value.bytes)
                                  : true;
            if (!read) {
                return false;
            }
            setting.values.push_back(std::move(value));
        }
        loaded.push_back(std::move(setting));
    }
    settings = std::move(loaded);
    return true;
}

void SettingSection::FillSample(std::uint32_t seed) {
    SampleValues sample(seed);
    // Replaces whatever was held. Each row is a kind and its values as id, type, number and bytes:
    // {3, 5, 30000, {}} is value 3 of type 5 with 30000 in number, while text and blocks leave
    // number at 0 and fill bytes.
    settings = {
        // Volumes: ring, media, alarm level.
        {1, {{1, 2, 1 + sample.Below(7), {}}, {2, 2, 1 + sample.Below(15), {}}, {3, 1, 3, {}}}},
        // Display: brightness, automatic brightness, screen time-out in milliseconds.
        {2, {{1, 2, 40 + sample.Below(200), {}}, {2, 6, 1, {}}, {3, 5, 30000, {}}}},
        // Network: Wi-Fi name, Wi-Fi on.
        {3, {{1, 3, 0, "家里的WiFi"}, {2, 6, 1, {}}}},
        // Lock screen: pattern bytes.
        {4, {{1, 4, 0, std::string("\x01\x02\x05\x08", 4)}}},
    };
}

}  // namespace vexa::phonesim
