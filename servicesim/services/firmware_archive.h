// The sample firmware archive: a zip whose "META-INF/com/android/metadata" names the
// firmware version in its first line ("post-build=<version>"), with a small system image
// stand-in beside it.
#pragma once

#include <string>

namespace vexa::servicesim {

// The archive's bytes; empty when it cannot be made.
std::string MakeFirmwareArchive(const std::string& version, const std::string& device);

}  // namespace vexa::servicesim
