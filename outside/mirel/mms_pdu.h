// A multimedia message in its binary form: the MMS PDU headers the library reads and writes,
// and a body made of parts (a WSP multipart). Reading accepts a sent or a retrieved message
// and skips the headers it does not use; writing gives a send request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

constexpr std::uint8_t kMessageTypeSendRequest = 0x80;
constexpr std::uint8_t kMessageTypeRetrieveConfirm = 0x84;

// What a part whose media type is unknown or unusable is taken for.
inline constexpr std::string_view kUnknownMediaType = "application/octet-stream";

struct ContentType {
    std::string mediaType;      // lower case
    std::uint32_t charset = 0;  // MIBenum; 0 when none is named
    std::string name;           // Name or Filename parameter
    std::string start;          // multipart/related: the Content-ID of the root part
    std::string type;           // multipart/related: the media type of the root part
};

struct MmsPart {
    ContentType contentType;
    std::string contentId;  // as written, usually "<id>"
    std::string contentLocation;
    std::string data;
};

struct MmsPdu {
    std::uint8_t messageType = kMessageTypeSendRequest;
    std::string transactionId;
    std::int64_t date = 0;         // seconds since 1970; 0 when absent
    std::wstring from;             // empty: the sender is filled in by the network
    std::vector<std::wstring> to;  // addresses without their "/TYPE=" suffix
    std::wstring subject;
    ContentType contentType;
    std::vector<MmsPart> parts;
};

// Null when the bytes are no complete sent or retrieved message with a multipart body, or
// when anything in them runs past its end.
std::optional<MmsPdu> ParsePdu(std::string_view bytes);

// Null when a header text holds U+0000 or the date is negative. Phone numbers (digits and "+")
// get the "/TYPE=PLMN" suffix; texts that are not plain ASCII are written as UTF-8; a media
// type that is empty or not printable ASCII is written as kUnknownMediaType.
std::optional<std::string> EncodePdu(const MmsPdu& pdu);

}  // namespace mirel
