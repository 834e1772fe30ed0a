// Whether the PC is on a network at all: the question the suite asks before it trusts a
// Wi-Fi session that still reports itself connected.
#pragma once

namespace vexa::platform {

// True when some interface other than the loopback is up and running with an IPv4 or IPv6
// address.
bool HasNetworkConnection();

}  // namespace vexa::platform
