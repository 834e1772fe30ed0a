/*
 * Checks a name's ends, then its characters; an empty name passes early, because front() and
 * back() need a character.
 */
#include "app/pictures/ui/picture_name_rule.h"

namespace vexa::pictures {

bool BreaksPictureNameRule(const std::wstring& name) {
    if (name.empty()) {
        return false;
    }
    if (name.front() == L'.' || name.back() == L'.') {
        return true;
    }
    return name.find_first_of(L"\\/*:?<>|\"") != std::wstring::npos;
}

}  // namespace vexa::pictures
