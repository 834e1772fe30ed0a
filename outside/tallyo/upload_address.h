// Where the statistics go: the "Address" key of section "upload" in the library's settings
// file. Section and key names compare without regard to case; blanks around the value are
// dropped.
#pragma once

#include <string>

namespace vexa::tallyo {

// The upload address, or the empty text when the file, the section or the key is missing.
std::string ReadUploadAddress(const std::string& settingsPath);

}  // namespace vexa::tallyo
