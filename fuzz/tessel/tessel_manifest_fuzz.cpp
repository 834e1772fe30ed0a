// The firmware manifest reader and the version texts of its offer, on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "outside/tessel/firmware_version.h"
#include "outside/tessel/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto manifest = vexa::tessel::ParseManifest(text); manifest && manifest->offers) {
        const auto offered = vexa::tessel::ParseComparableVersion(manifest->version);
        const auto current = vexa::tessel::ParseFirmwareVersion("Z1_V2.1.0_20140301");
        if (offered && current) {
            vexa::tessel::CompareVersions(*offered, *current);
        }
    }
    // The text itself as a version, whole and bare.
    if (const auto version = vexa::tessel::ParseComparableVersion(text)) {
        vexa::tessel::CompareVersions(*version, *version);
    }
    return 0;
}
