// The device watch service's command line: only the first argument counts, compared
// without regard to case.
#pragma once

#include <string>

namespace vexa::notice {

inline constexpr char kServiceName[] = "VexaDeviceService";

enum class ServiceFlag {
    None,             // run as the service
    Install,          // "-i": write the autostart entry
    Uninstall,        // "-u": remove it
    InstallAndStart,  // "-o": write it when missing, start the service when it is not running
    Unknown,          // logged, then run as the service
};

ServiceFlag ParseServiceFlag(int argc, const char* const* argv);

}  // namespace vexa::notice
