/*
 * Compares wide texts one character at a time after lowering both sides, and reduces the prefix
 * and suffix tests to equality of a slice.
 */
#include "platform/base/text_compare.h"

#include <algorithm>
#include <cwctype>

namespace vexa::text {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters from `b`
    // as `a` has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) ==
                      std::towlower(static_cast<wint_t>(y));
           });
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace vexa::text
