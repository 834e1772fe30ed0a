// The services the simulated device offers to the host: "shell:<command>", "sync:" and
// "tcp:<port>".
#pragma once

#include <functional>
#include <string_view>

#include "phonesim/adb/adb_phone.h"
#include "phonesim/adb/adb_stream.h"

namespace vexa::phonesim::adb {

// A service ready to run on its stream.
using Service = std::function<void(Stream&)>;

// The service named in an OPEN; empty when the device does not offer it, in which case
// the host is told that the open failed.
Service OpenService(std::string_view name, AdbPhone& phone);

}  // namespace vexa::phonesim::adb
