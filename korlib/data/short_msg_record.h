// The private record behind vexa::ShortMsg and the short-message record of the phone
// protocol (module 5): id, date, read flag, status byte, storage byte, a flag always
// written as false, number, text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/package_header.h"
#include "common/short_msg.h"
#include "korlib/data/shared_text.h"

class CPackageStream;
class RecordReader;

namespace vexa {

struct ShortMsgRecord {
    std::uint64_t id = 0;
    std::int64_t date = 0;  // milliseconds since 1970-01-01 00:00 UTC
    bool read = true;
    std::uint8_t storage = 1;
    ShortMsg::Status status = ShortMsg::kDraft;
    // Shared with the message's list entry.
    SharedText number;
    SharedText text;
};

struct ShortMsgAccess {
    static ShortMsgRecord& Record(ShortMsg& message) { return *message.record_; }
    static const ShortMsgRecord& Record(const ShortMsg& message) { return *message.record_; }
};

}  // namespace vexa

// The least a short-message record takes: two Int64, four bytes, two empty texts.
inline constexpr std::size_t kMinShortMsgRecordBytes = 8 + 8 + 4 + 4 + 4;

// Writes the record with the given status and storage bytes in place of the message's own
// (a message stored from the outbox goes out as failed, from the default storage).
std::uint32_t WriteShortMsgRecord(vexa::ISerializeStream& stream,
                                  const vexa::ShortMsgRecord& message, std::uint8_t status,
                                  std::uint8_t storage);
std::uint32_t WriteShortMsgRecord(vexa::ISerializeStream& stream,
                                  const vexa::ShortMsgRecord& message);

// Reads records one after the other, storage byte included. The messages of one reader
// share the characters of equal numbers: a phone's messages come from few people.
class ShortMsgRecordReader {
  public:
    // False when the record breaks off (`out` is then partly filled and must not be used).
    bool Read(RecordReader& reader, vexa::ShortMsgRecord& out);

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view text) const noexcept {
            return std::hash<std::wstring_view>()(text);
        }
    };
    SharedText NumberOf(std::wstring_view number);

    std::wstring number_;
    std::wstring text_;
    std::unordered_map<std::wstring, SharedText, TextHash, std::equal_to<>> numbers_;
};

// Reads one whole record, storage byte included; false when it breaks off (`out` is then
// partly filled and must not be used).
bool ReadShortMsgRecord(RecordReader& reader, vexa::ShortMsgRecord& out);

// What a reply gives back to the message it answers: everything but the storage byte.
void TakeReadBack(vexa::ShortMsgRecord& message, vexa::ShortMsgRecord&& reply);

// The records of a reply, as many as its header counts; false, with `out` empty, when the
// body cannot hold them or one breaks off.
bool DecodeShortMsgReply(const PackageHeader& header, CPackageStream& body,
                         std::vector<vexa::ShortMsgRecord>& out);
// Whether DecodeShortMsgReply would take the reply, without keeping its records; the body
// is left at its start.
bool IsWholeShortMsgReply(const PackageHeader& header, CPackageStream& body);
