// The commands of the simulated phone's shell: getprop, am broadcast, pm install,
// pm uninstall and rm, with the texts the phone prints.
#pragma once

#include <string>
#include <string_view>

#include "phonesim/adb/adb_phone.h"

namespace vexa::phonesim::adb {

// Runs one command line and returns what it printed. Lines end in CR LF, as they come
// out of the phone's terminal.
std::string RunShellCommand(std::string_view commandLine, AdbPhone& phone);

}  // namespace vexa::phonesim::adb
