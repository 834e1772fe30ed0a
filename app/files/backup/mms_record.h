// The record of one multimedia message in an MMS record file (".Mms" exports and "Mms.bac" in
// a backup): a 32-bit count, then per message its encoded body as a byte block, its 64-bit
// id, one status byte and one box byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mms.h"
#include "common/package_stream.h"

namespace vexa::backup {

inline constexpr std::size_t kMinMmsRecord = 4 + 8 + 1 + 1;

// Appends the message's record with the given box (the export writes outbox and failed
// messages as drafts; the backup keeps the box).
void WriteMmsRecord(CPackageStream& stream, const vexa::MMS& message, std::uint8_t box);
// Reads one record into the message (body, id, status, box); false when a field is missing or
// the body is longer than the stream allows.
bool ReadMmsRecord(CPackageStream& stream, vexa::MMS& message);

}  // namespace vexa::backup
