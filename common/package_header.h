// The 15-byte header in front of every package of the phone protocol, on the request
// channel, the push connection, the bulk channels and the Wi-Fi discovery alike.
#pragma once

#include <cstddef>
#include <cstdint>

// On the wire the fields follow one another in this order without padding, every
// multi-byte integer most significant byte first.
struct PackageHeader {
    std::uint8_t module = 0;     // phone-side module (see phone_modules.h)
    std::uint8_t operation = 0;  // operation within the module
    std::uint64_t length = 0;    // whole package in bytes, these header bytes included
    std::uint8_t status = 0;     // 1 in requests; the phone's result byte in replies
    std::uint32_t count = 0;     // records in the body; 0 when there is no body
};

inline constexpr std::size_t kPackageHeaderSize = 15;

// Status byte of every request the PC sends.
inline constexpr std::uint8_t kPackageStatusRequest = 1;
// Status byte of a reply to an operation the phone does not offer.
inline constexpr std::uint8_t kPackageStatusNotOffered = 0xF0;

// A received header announcing more than this is taken as a broken stream, not as a
// reason to collect that much.
inline constexpr std::uint64_t kMaxPackageLength = std::uint64_t{256} << 20;

// TCP port of the companion app's phone channel (a setting; this is its default).
inline constexpr std::uint16_t kPhoneChannelPort = 8961;
