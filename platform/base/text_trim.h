// Cutting white space (as std::iswspace sees it) from both ends of a text.
#pragma once

#include <string>
#include <string_view>

namespace vexa::text {

std::wstring TrimWhitespace(std::wstring_view text);

}  // namespace vexa::text
