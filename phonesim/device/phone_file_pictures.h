// The photo library of a whole simulated phone reads the pictures it registers from the
// phone's file tree, where a push over the debug bridge puts them.
#pragma once

#include <optional>
#include <string>

#include "phonesim/adb/phone_files.h"

namespace vexa::phonesim {

// The bytes of the regular file at the phone path; nothing for a path that leaves the
// tree, a link, a folder or a missing file.
std::optional<std::string> ReadPhoneFile(const adb::PhoneFiles& files, const std::string& path);

}  // namespace vexa::phonesim
