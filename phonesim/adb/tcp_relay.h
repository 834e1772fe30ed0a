// The "tcp:PORT" service: the stream is joined to a TCP connection to where the phone's
// port leads, byte for byte in both directions, until either side ends.
#pragma once

#include "phonesim/adb/adb_stream.h"
#include "platform/base/unique_fd.h"

namespace vexa::phonesim::adb {

void RunTcpRelay(Stream& stream, platform::UniqueFd target);

}  // namespace vexa::phonesim::adb
