#include "app/pictures/ui/picture_name_rule.h"

#include <cwctype>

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

std::wstring TrimmedName(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(text[first])) {
        ++first;
    }
    while (last > first && std::iswspace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

}  // namespace vexa::pictures
