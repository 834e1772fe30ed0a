// Module 19 (system): what the phone tells about itself, from the store's device profile.
//   10  service version: "OK", then "major.minor"
//   16  device strings: Android version, screen size, device identifier, device type,
//       firmware version, SIM state
//   50  SIM list (dual-SIM phones): per card 4 bytes (0), the name, the slot number
//   54  platform value: Int32, or status 0xF0 when the profile has none
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterSystemModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim
