// The display name of a contact, built from its name parts in the Eastern order (family
// name first, no separators) or the Western order ("given middle family, suffix").
#pragma once

#include <string>
#include <string_view>

struct ContactNameParts {
    std::wstring_view given;
    std::wstring_view middle;
    std::wstring_view family;
    std::wstring_view suffix;
};

std::wstring ContactDisplayName(const ContactNameParts& name);
