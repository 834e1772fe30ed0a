// The private record behind vexa::MMS and the records of the phone's multimedia-message
// module (module 6):
//   header record (the list's reply): Int64 id, Byte status, Byte box, String subject,
//     Int64 date in seconds, String from, String to;
//   message record: Int64 id, Byte status, Byte box, Bytes body (length 0 for none);
//   a send request and its reply add one Byte, the storage byte, behind the message record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/mms.h"
#include "common/package_header.h"
#include "korlib/data/byte_block.h"
#include "outside/mirel/mirel.h"

class CPackageStream;
class RecordReader;

namespace vexa {

struct MediaMsgDeleter {
    void operator()(MediaMsg* message) const { MMS_FreeMediaMsg(message); }
};
using OwnedMediaMsg = std::unique_ptr<MediaMsg, MediaMsgDeleter>;

struct MMSRecord {
    std::uint64_t id = 0;
    std::uint8_t status = 1;
    std::uint8_t box = 3;
    ByteBlock body;
    std::uint8_t storage = 1;
    OwnedMediaMsg decoded;
    std::wstring subject;
    std::wstring to;
    std::wstring from;
    std::int64_t date = 0;  // milliseconds since 1970-01-01 00:00 UTC
};

struct MMSAccess {
    static MMSRecord& Record(MMS& message) { return *message.record_; }
    static const MMSRecord& Record(const MMS& message) { return *message.record_; }
};

}  // namespace vexa

// The least each record takes.
inline constexpr std::size_t kMinMmsHeaderRecordBytes = 8 + 1 + 1 + 4 + 8 + 4 + 4;
inline constexpr std::size_t kMinMmsMessageRecordBytes = 8 + 1 + 1 + 4;

// The fields of a message record as a reply brings them.
struct MmsMessageFields {
    std::uint64_t id = 0;
    std::uint8_t status = 0;
    std::uint8_t box = 0;
    std::unique_ptr<unsigned char[]> body;
    std::uint32_t bodySize = 0;
};

std::uint32_t WriteMmsMessageRecord(vexa::ISerializeStream& stream, const vexa::MMSRecord& message);
// The request for a body: the message record of the id with status, box and body empty.
std::uint32_t WriteMmsBodyRequest(vexa::ISerializeStream& stream, std::uint64_t id);

// Each read is false when its record breaks off.
bool ReadMmsMessageRecord(RecordReader& reader, MmsMessageFields& out);
// Fills id, status, box, subject, date (seconds turned into milliseconds), from and to.
bool ReadMmsHeaderRecord(RecordReader& reader, vexa::MMSRecord& out);

// Gives the message the id, status, box and body of a reply.
void TakeReply(vexa::MMSRecord& message, const MmsMessageFields& reply);

// The header records of a list reply, as many as its header counts, each a new message;
// false, with `out` empty, when the body cannot hold them or one breaks off.
bool DecodeMmsHeaderReply(const PackageHeader& header, CPackageStream& body,
                          std::vector<std::unique_ptr<vexa::MMS>>& out);
