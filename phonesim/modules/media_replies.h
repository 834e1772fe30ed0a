// Answers that the ring-tone and wallpaper modules share: the path the phone took, no
// record for a path it did not take, and the deletion of a file of a media folder.
#pragma once

#include <string>
#include <string_view>

#include "phonesim/handler_registry.h"
#include "phonesim/modules/media_section.h"

namespace vexa::phonesim {

// One record: the path.
Reply MediaPathReply(const std::string& path);
// No record: the phone did not take the path.
Reply MediaNotTaken();
// Removes the file when it is one of the media folder's; the current choice (the section's
// member `current`) that named it is cleared. The store must be locked.
Reply DeleteMediaFile(PhoneStore& store, std::string_view folder, const std::string& path,
                      std::string MediaSection::*current);

}  // namespace vexa::phonesim
