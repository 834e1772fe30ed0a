// Media types of picture and sound files, and file name extensions for them.
#pragma once

#include <string>
#include <string_view>

namespace mirel {

// The media type of a file from its first bytes, else from the extension of its name
// ("image/jpeg", "audio/midi", ...); "application/octet-stream" when neither tells.
std::string SniffMediaType(std::string_view bytes, std::string_view fileName);

// The usual extension with its point (".jpg") for a media type; empty for an unknown one.
std::string_view ExtensionForMediaType(std::string_view mediaType);

}  // namespace mirel
