// The simulated phone's alarm clocks, each with the id the phone gave it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

struct PhoneAlarm {
    std::int64_t id = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t daysOfWeek = 0;  // repeat days, bit 0 Monday ... bit 6 Sunday
    std::uint8_t enabled = 0;     // as the phone stores it: any value but 0 is on
    std::int32_t alertType = 0;
    std::string title;        // UTF-8
    std::int32_t snooze = 0;  // minutes
    std::string alertSoundPath;
    std::int32_t volume = 0;

    bool operator==(const PhoneAlarm&) const = default;
};

struct ClockSection : StoreSection {
    static constexpr const char* kName = "clocks";

    std::vector<PhoneAlarm> alarms;
    std::int64_t nextId = 1;

    const PhoneAlarm& Add(PhoneAlarm alarm);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

}  // namespace vexa::phonesim
