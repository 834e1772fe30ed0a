// The PC's network adapters as Wi-Fi discovery walks them: each interface that is up with
// its first IPv4 address, in the system's order.
#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

struct NetworkAdapter {
    std::string name;
    in_addr address{};
    bool loopback = false;
};

std::vector<NetworkAdapter> ListNetworkAdapters();

// The adapters a datagram to `destination` can leave through: the loopback ones for a
// loopback destination, the others for any other destination.
std::vector<NetworkAdapter> AdaptersToward(const std::vector<NetworkAdapter>& adapters,
                                           in_addr destination);
