// Feeds arbitrary bytes to the simulated phone as datagrams on its discovery port. A datagram
// is taken only when it is the discovery request: then the code it yields, written back as a
// text record behind the same header, must be where the datagram had it.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "phonesim/discovery_face.h"
#include "phonesim/wire_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> code = vexa::phonesim::DiscoveryRequestCode(datagram);
    if (!code) {
        return 0;
    }
    const std::string record = vexa::phonesim::WireWriter().Text(*code).Take();
    if (datagram.substr(vexa::phonesim::kFrameHeaderSize, record.size()) != record) {
        std::abort();
    }
    return 0;
}
