// The simulated phone's choice of theme, ring tone and wallpaper: the phone paths of the
// ones in use (empty: the phone's own default). The files themselves live in the phone's
// file tree.
#pragma once

#include <string>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

struct MediaSection : StoreSection {
    static constexpr const char* kName = "media";

    std::string currentTheme;
    std::string currentRing;
    std::string currentWallpaper;
    // A sample phone writes its media files into the tree when the modules first use it.
    bool sampleFilesPending = false;

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

// The store's media section, with the sample phone's media files written on first use.
// Call with the store's lock held.
MediaSection& MediaOf(PhoneStore& store);

}  // namespace vexa::phonesim
