// Narrow texts that may go anywhere a message puts names: file names, part names, SMIL
// attributes.
#pragma once

#include <string>
#include <string_view>

namespace mirel {

// The text as valid UTF-8 (malformed sequences become U+FFFD) without control characters or
// the non-characters U+FFFE and U+FFFF, none of which an XML document can hold.
std::string CleanText(std::string_view utf8);

// The last component of the wanted name as CleanText, cut to 120 bytes, with each of
// : * ? " < > | made "_" and the extension (".jpg") added when it has none; "part" and the
// extension when nothing usable is left.
std::string SafeFileName(std::string_view wantedName, std::string_view extension);

}  // namespace mirel
