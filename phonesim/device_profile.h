// What the simulated phone tells about itself on the phone channel: the versions of its
// service and of the companion app, its identity, screen, platform and SIM cards. Texts
// are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/apsis/tools/companion_apk.h"

namespace vexa::phonesim {

struct SimCard {
    std::string name;
    std::uint8_t slot = 1;  // 1 or 2
};

struct DeviceProfile {
    std::string serviceVersion = "3.2";  // "major.minor"
    // The installed companion app's version name; the build's stand-in APK carries the same.
    std::string companionVersion = apsis::kCompanionVersionName;
    std::string androidVersion = "4.4.2";
    std::string screenSize = "480:800";  // two numbers joined by ":"; empty: none told
    std::string deviceId = "860123456789012";
    std::string deviceType = "Z1";
    std::string firmwareVersion = "Z1_V2.1.0_20140301";
    // "OK" or "FAILED" for a single-SIM phone; any other text makes it a dual-SIM phone,
    // whose cards `sims` lists.
    std::string simState = "OK";
    std::vector<SimCard> sims;
    // Nothing: the phone does not offer the platform value (status 0xF0).
    std::optional<std::int32_t> platformValue = 1;
};

// Gives the profile its SIM cards: a single-SIM phone whose card is ready (`mask` 1) or not
// (0), or a dual-SIM phone listing a card in slot 1 when bit 0 of `mask` is set and in slot 2
// when bit 1 is.
void UseSimCards(DeviceProfile& device, bool dualSim, int mask);

}  // namespace vexa::phonesim
