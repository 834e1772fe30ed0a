// The media types that the WAP session protocol numbers (its well-known content types).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mirel {

// The media type numbered code, or empty when the number is not assigned.
std::string_view WellKnownContentType(std::uint64_t code);
// The number of a media type (compared without regard to case), when it has one.
std::optional<std::uint8_t> ContentTypeCode(std::string_view mediaType);

}  // namespace mirel
