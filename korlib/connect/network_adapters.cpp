/*
 * Lists the IPv4 network interfaces that are up, and narrows such a list to those that suit a
 * destination, loopback or not.
 */
#include "korlib/connect/network_adapters.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>

namespace {

bool IsLoopbackAddress(in_addr address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

std::vector<NetworkAdapter> ListNetworkAdapters() {
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return adapters;
    }
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        const std::string name = entry->ifa_name;
        // An interface with several IPv4 addresses appears once for each; only the first is kept.
        const bool known = std::any_of(adapters.begin(), adapters.end(),
                                       [&](const NetworkAdapter& a) { return a.name == name; });
        if (!known) {
            adapters.push_back({name,
                                reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr,
                                (entry->ifa_flags & IFF_LOOPBACK) != 0});
        }
    }
    freeifaddrs(list);
    return adapters;
}

std::vector<NetworkAdapter> AdaptersToward(const std::vector<NetworkAdapter>& adapters,
                                           in_addr destination) {
    const bool loopbackDestination = IsLoopbackAddress(destination);
    std::vector<NetworkAdapter> usable;
    std::copy_if(adapters.begin(), adapters.end(), std::back_inserter(usable),
                 [&](const NetworkAdapter& a) { return a.loopback == loopbackDestination; });
    return usable;
}
