// The SMIL presentation of a message: which parts each slide shows, where, and for how long.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

constexpr std::int32_t kDefaultSlideDuration = 5000;

struct SmilMedia {
    enum class Kind { Image, Text, Audio, Other };
    Kind kind = Kind::Other;
    std::string src;     // the part: its Content-Location, or "cid:" and its Content-ID
    std::string region;  // empty: none named
};

struct SmilSlide {
    std::int32_t duration = kDefaultSlideDuration;  // milliseconds
    std::vector<SmilMedia> media;
};

// The document for the slides. The layout holds each region the slides name, regions of
// pictures in the upper half, regions of texts in the lower half. Durations must not be negative.
std::string WriteSmil(const std::vector<SmilSlide>& slides);

// The slides of a document: each "par" of the body (also inside "seq") is a slide, and so is a
// media element that stands alone. A slide without a readable duration lasts
// kDefaultSlideDuration. Null when the text is no XML document with a "smil" root, or declares
// entities.
std::optional<std::vector<SmilSlide>> ReadSmil(std::string_view document);

}  // namespace mirel
