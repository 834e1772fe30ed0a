// Text made safe for XML element content and attribute values.
#pragma once

#include <string>
#include <string_view>

namespace vexa::text {

// '&', '<', '>', '"' and '\'' as entities; other bytes (GBK or UTF-8) as they are.
std::string XmlEscape(std::string_view text);

}  // namespace vexa::text
