// Version texts of the update manifest: up to four decimal numbers separated by ".".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa::vernix {

using UpdateVersion = std::array<std::uint32_t, 4>;

// The text split at "." into its non-empty pieces; the first four read like the C run time's
// string-to-integer conversion (leading blanks and a sign accepted, stops at the first other
// character, no digits gives 0, clamped to the 32-bit signed range) and kept as unsigned
// values, so "-1" is the largest. Missing pieces are 0: "1..3" is 1.3.0.0.
UpdateVersion ParseUpdateVersion(std::wstring_view text);

}  // namespace vexa::vernix
