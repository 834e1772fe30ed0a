// The simulated phone's call log: its calls in the phone's order, each with the id the
// phone gave it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

struct PhoneCall {
    std::int64_t id = 0;
    std::string number;         // UTF-8, as dialled (with "+86" and similar prefixes)
    std::int64_t date = 0;      // milliseconds since 1970-01-01 UTC
    std::int32_t duration = 0;  // seconds
    std::uint8_t type = 0;      // 1 incoming, 2 outgoing, 3 missed, 4 a fourth kind, 5 missed
    std::string name;
    std::uint8_t numberType = 0;
    std::string numberLabel;
    std::string numberFrom;

    bool operator==(const PhoneCall&) const = default;
};

struct CallLogSection : StoreSection {
    static constexpr const char* kName = "call_log";

    std::vector<PhoneCall> calls;
    std::int64_t nextId = 1;

    // Stores a copy of the call under a new id and returns the stored call.
    const PhoneCall& Add(PhoneCall call);
    // Null when no call has that id.
    const PhoneCall* Find(std::int64_t id) const;
    bool Erase(std::int64_t id);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

}  // namespace vexa::phonesim
