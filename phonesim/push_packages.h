// The packages the companion app pushes to the PC unasked, on the connection the PC
// opened with a ping. Their module byte is the companion's own (54); the PC goes by the
// operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::phonesim {

inline constexpr std::uint8_t kPushCallBegins = 23;
inline constexpr std::uint8_t kPushCallEnds = 24;
inline constexpr std::uint8_t kPushShortMessage = 25;
inline constexpr std::uint8_t kPushText = 38;

// A short message that has just arrived on the phone.
struct ShortMessagePush {
    std::int64_t id = 0;
    std::int64_t date = 0;      // milliseconds since 1970-01-01 UTC
    std::uint8_t readFlag = 0;  // not 0: read
    std::uint8_t status = 0;
    std::string number;  // UTF-8
    std::string text;    // UTF-8
};

// A whole package: header (status 1) and body.
std::string EncodePush(std::uint8_t operation, std::uint32_t count, std::string_view body);
std::string EncodeCallEventPush(bool begins);
std::string EncodeShortMessagePush(const ShortMessagePush& message);
// A text push; the screen orientation is its first character ('0' to '3').
std::string EncodeTextPush(std::string_view text);

}  // namespace vexa::phonesim
