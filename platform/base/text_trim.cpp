/*
 * Moves two bounds inward past white space and copies what lies between; for empty or blank text
 * the bounds meet and the result is empty.
 */
#include "platform/base/text_trim.h"

#include <cwctype>

namespace vexa::text {

std::wstring TrimWhitespace(std::wstring_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first]))) {
        ++first;
    }
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1]))) {
        --last;
    }
    return std::wstring(text.substr(first, last - first));
}

}  // namespace vexa::text
