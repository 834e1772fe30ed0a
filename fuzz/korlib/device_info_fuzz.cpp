// Feeds arbitrary bytes to the device information system as the phone's replies: the input
// after the first byte is cut into replies (each a 2-byte big-endian length, then that many
// bytes), one per connection the refresh opens, and the first byte picks the refresh: the
// device strings, platform value and SIM list together, the service version or the
// companion version. A refresh must end with a result and leave values that read safely.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/korlib/loopback_peer.h"
#include "korlib/connect/device_info_system.h"

namespace {

LoopbackPeer peer;

std::uint16_t Port() {
    static const std::uint16_t port = peer.Start();
    return port;
}

std::vector<std::string> Replies(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> replies;
    while (size >= 2) {
        const std::size_t length = std::min<std::size_t>((data[0] << 8) | data[1], size - 2);
        replies.emplace_back(reinterpret_cast<const char*>(data + 2), length);
        data += 2 + length;
        size -= 2 + length;
    }
    return replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint16_t port = Port();
    peer.SetAnswers(Replies(data + 1, size - 1));
    TDeviceInfoSystemImpl info;
    const auto channel = vexa::platform::SocketEndpoint::Loopback(port);
    switch (data[0] % 3) {
        case 0: {
            info.RefreshDeviceInfo(channel);
            int screen[2] = {};
            info.GetScreenSize(screen);
            for (int sim = 0; sim < 3; ++sim) {
                info.GetSimName(sim);
            }
            info.GetSimMask();
            info.GetPlatformType();
            break;
        }
        case 1: {
            int major = 0;
            int minor = 0;
            info.RefreshServiceVersion(channel);
            info.GetServiceVersion(&major, &minor);
            break;
        }
        default:
            info.RefreshCompanionVersion(channel);
            break;
    }
    return 0;
}
