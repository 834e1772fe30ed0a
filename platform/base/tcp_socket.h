// Blocking TCP helpers over IPv4: listen, connect, send every byte, receive an exact count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace vexa::platform {

// A listening socket bound to address:port (port 0: any free port). Invalid on failure;
// *boundPort receives the port actually bound.
UniqueFd ListenTcp(const std::string& address, std::uint16_t port, std::uint16_t* boundPort);

// A socket connected to address:port, or an invalid one.
UniqueFd ConnectTcp(const std::string& address, std::uint16_t port);

// Sends every byte; false when the peer is gone.
bool SendAll(int fd, std::string_view bytes);

// Receives exactly size bytes; false at end of stream or on error.
bool ReceiveExact(int fd, char* out, std::size_t size);

}  // namespace vexa::platform
