// The store's theme list as the online theme page shows it: the products of the store's
// reply XML with their id, name, picture address and size. No Qt, so that it can be fuzzed
// on its own.
#pragma once

#include <string>
#include <vector>

namespace vexa::themes {

struct StoreTheme {
    int id = 0;
    std::wstring name;
    std::wstring icon;  // the store's picture address, then the page's
    std::wstring size;  // "1.5MB"
};

// The themes of the store's theme list (its reply XML); entries without an id are left out.
std::vector<StoreTheme> ParseStoreThemes(const std::wstring& replyXml);

}  // namespace vexa::themes
