// The totals the simulated phone's summary reports for the kinds whose records no module
// of the simulator keeps (see summary_counts.h).
#pragma once

#include <cstdint>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

struct SummarySection : StoreSection {
    static constexpr const char* kName = "summary";

    std::int32_t contacts = 0;
    std::int32_t shortMessages = 0;
    std::int32_t apps = 0;
    std::int32_t photos = 0;

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

}  // namespace vexa::phonesim
