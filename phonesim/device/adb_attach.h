// Has a debug-bridge server attach a device that listens on a loopback port, as
// "adb connect ADDRESS:PORT" does: the host request "host:connect:ADDRESS:PORT", sent to
// the server where it listens (a loopback port, or a socket file of this user's).
#pragma once

#include <string>

#include "platform/base/socket_endpoint.h"

namespace vexa::phonesim {

// Sends the request to the server and reads its answer; true when the server reports the
// device connected (which it does once the device is online). *message receives the
// server's text.
bool AttachToAdbServer(const platform::SocketEndpoint& server, const std::string& serial,
                       std::string* message = nullptr);

// Has the server drop the device, as "adb disconnect ADDRESS:PORT" does; true when the
// server answered OKAY.
bool DetachFromAdbServer(const platform::SocketEndpoint& server, const std::string& serial);

}  // namespace vexa::phonesim
