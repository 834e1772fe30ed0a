// The firmware manifest as tessel.h describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::tessel {

inline constexpr std::size_t kMaxManifestBytes = 256 * 1024;

struct Manifest {
    std::string project;
    bool offers = false;  // the rest is set only for an offer
    std::string version;
    std::string date;
    std::int32_t sizeBytes = 0;
    std::string url;
    std::string notes;
};

// Nothing when the text is malformed or too large.
std::optional<Manifest> ParseManifest(std::string_view text);

}  // namespace vexa::tessel
