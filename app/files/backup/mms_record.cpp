/*
 * Packs one multimedia message into a flat record and unpacks it again; both functions must keep
 * the same field order, as nothing in the record names its fields.
 */
#include "app/files/backup/mms_record.h"

#include <memory>

#include "korlib/data/record_reader.h"

namespace vexa::backup {

void WriteMmsRecord(CPackageStream& stream, const vexa::MMS& message, std::uint8_t box) {
    // A message without a body gets an empty block, whatever its size getter says.
    stream.WriteBytes(message.GetAffix(), message.GetAffix() ? message.GetAffixSize() : 0);
    stream.WriteInt64(static_cast<std::int64_t>(message.GetId()));
    stream.WriteByte(message.GetStatus());
    stream.WriteByte(box);
}

bool ReadMmsRecord(CPackageStream& stream, vexa::MMS& message) {
    RecordReader reader(stream);
    std::unique_ptr<unsigned char[]> body;
    std::uint32_t size = 0;
    std::int64_t id = 0;
    std::uint8_t status = 0;
    std::uint8_t box = 0;
    if (!reader.Bytes(body, size) || !reader.Int64(id) || !reader.Byte(status) ||
        !reader.Byte(box)) {
        return false;
    }
    // Reached only with all four fields read, so a failed read leaves the message unchanged.
    message.SetAffix(body.get(), size);
    message.SetId(static_cast<std::uint64_t>(id));
    message.SetStatus(status);
    message.SetBox(box);
    return true;
}

}  // namespace vexa::backup
