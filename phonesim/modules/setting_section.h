// The simulated phone's settings: each a kind number and a list of typed values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

// Value types: 1 byte, 2 Int32, 3 text, 4 byte block, 5 Int64, 6 flag; others carry
// nothing.
struct PhoneSettingValue {
    std::int32_t id = 0;
    std::int32_t type = 0;
    std::int64_t number = 0;  // types 1, 2, 5 and 6
    std::string bytes;        // types 3 (UTF-8) and 4

    bool operator==(const PhoneSettingValue&) const = default;
};

struct PhoneSetting {
    std::int32_t kind = 0;
    std::vector<PhoneSettingValue> values;

    bool operator==(const PhoneSetting&) const = default;
};

struct SettingSection : StoreSection {
    static constexpr const char* kName = "settings";

    std::vector<PhoneSetting> settings;

    // Null when the phone has no setting of that kind.
    const PhoneSetting* Find(std::int32_t kind) const;
    // Replaces the setting of the same kind, or appends it.
    void Apply(PhoneSetting setting);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

}  // namespace vexa::phonesim
