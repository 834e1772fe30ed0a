// Has a debug-bridge server attach a device that listens on a loopback port, as
// "adb connect ADDRESS:PORT" does: the host request "host:connect:ADDRESS:PORT".
#pragma once

#include <cstdint>
#include <string>

namespace vexa::phonesim {

// Sends the request to the server on 127.0.0.1:serverPort and reads its answer; true when
// the server reports the device connected (which it does once the device is online).
// *message receives the server's text.
bool AttachToAdbServer(std::uint16_t serverPort, const std::string& serial,
                       std::string* message = nullptr);

// Has the server drop the device, as "adb disconnect ADDRESS:PORT" does; true when the
// server answered OKAY.
bool DetachFromAdbServer(std::uint16_t serverPort, const std::string& serial);

}  // namespace vexa::phonesim
