// Comparing wide texts without regard to case (towlower of each character, as the C
// library's wcscasecmp does), for views that need not end with a terminator.
#pragma once

#include <string_view>

namespace vexa::text {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view suffix);

}  // namespace vexa::text
