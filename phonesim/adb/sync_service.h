// The "sync:" service: file transfer records (STAT, LIST, SEND, DATA, DONE, RECV, QUIT),
// each an id of four letters and a little-endian 32-bit word, some followed by bytes.
#pragma once

#include "phonesim/adb/adb_stream.h"
#include "phonesim/adb/phone_files.h"

namespace vexa::phonesim::adb {

// The largest DATA record either side sends, and the longest path accepted.
inline constexpr std::uint32_t kSyncDataMax = 64 * 1024;
inline constexpr std::uint32_t kSyncPathMax = 1024;

// Serves requests until QUIT, a failure or the end of the stream. A file sent to the
// phone appears only once its DONE arrived; an interrupted one leaves nothing behind.
void RunSyncService(Stream& stream, const PhoneFiles& files);

}  // namespace vexa::phonesim::adb
