/*
 * Tells whether some network interface other than loopback is up, running and has an IPv4 or IPv6
 * address, which does not prove that any host can be reached.
 */
#include "platform/base/network_state.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace vexa::platform {

bool HasNetworkConnection() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool connected = false;
    for (const ifaddrs* entry = interfaces; entry && !connected; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        const bool up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
        // ifa_addr may be null for an interface without an address.
        const bool addressed = entry->ifa_addr && (entry->ifa_addr->sa_family == AF_INET ||
                                                   entry->ifa_addr->sa_family == AF_INET6);
        connected = up && addressed;
    }
    freeifaddrs(interfaces);
    return connected;
}

}  // namespace vexa::platform
