// The device transport of the debug bridge: every message is a 24-byte header of six
// little-endian 32-bit words (command, arg0, arg1, data length, data checksum, magic)
// followed by the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::phonesim::adb {

// Commands, as the four ASCII letters read little-endian.
enum class Command : std::uint32_t {
    Connect = 0x4e584e43,  // CNXN
    Auth = 0x48545541,     // AUTH
    Open = 0x4e45504f,     // OPEN
    Okay = 0x59414b4f,     // OKAY
    Close = 0x45534c43,    // CLSE
    Write = 0x45545257,    // WRTE
};

// Protocol versions: from kVersionSkipChecksum on, neither side fills or checks checksums.
inline constexpr std::uint32_t kVersionMin = 0x01000000;
inline constexpr std::uint32_t kVersionSkipChecksum = 0x01000001;
// The smallest payload limit every peer accepts.
inline constexpr std::uint32_t kMinPayload = 4096;

// AUTH kinds (arg0).
inline constexpr std::uint32_t kAuthToken = 1;
inline constexpr std::uint32_t kAuthSignature = 2;
inline constexpr std::uint32_t kAuthPublicKey = 3;

inline constexpr std::size_t kHeaderSize = 24;

struct MessageHeader {
    std::uint32_t command = 0;
    std::uint32_t arg0 = 0;
    std::uint32_t arg1 = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t dataCheck = 0;
    std::uint32_t magic = 0;
};

struct Message {
    Command command = Command::Okay;
    std::uint32_t arg0 = 0;
    std::uint32_t arg1 = 0;
    std::string data;
};

// The byte sum of the data, as versions before kVersionSkipChecksum check it.
std::uint32_t DataChecksum(std::string_view data);

// The header of a message with the given data; the checksum is filled only when asked.
std::array<char, kHeaderSize> EncodeHeader(Command command, std::uint32_t arg0, std::uint32_t arg1,
                                           std::string_view data, bool withChecksum);

// Decodes a header. Empty when the magic does not match the command, the command is not
// one of the known ones or the data is longer than maxData.
std::optional<MessageHeader> DecodeHeader(const char* bytes, std::uint32_t maxData);

// "CNXN", "WRTE", ... for diagnostics.
std::string CommandName(std::uint32_t command);

}  // namespace vexa::phonesim::adb
