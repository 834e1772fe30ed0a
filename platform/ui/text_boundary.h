// Where text may be cut without splitting a character as the user sees it: a base letter
// stays with its combining marks, an emoji sequence stays whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexa::ui {

// The longest prefix of `text` of at most `maxLength` wide characters that ends between two
// user-visible characters (the whole text when it is no longer).
std::wstring_view CutAtCharacterBoundary(std::wstring_view text, std::size_t maxLength);

}  // namespace vexa::ui
