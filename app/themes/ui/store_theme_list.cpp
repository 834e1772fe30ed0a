/*
 * Turns the store's reply XML into a list of themes, one for each product whose p_id reads as a
 * positive number; a reply that cannot be read gives an empty list.
 */
#include "app/themes/ui/store_theme_list.h"

#include <cstdlib>
#include <cwchar>

#include "app/ui/xml_manager.h"

namespace vexa::themes {

std::vector<StoreTheme> ParseStoreThemes(const std::wstring& replyXml) {
    std::vector<StoreTheme> themes;
    CXMLManager reply;
    XmlNodeList products;
    if (!reply.LoadXml(replyXml) || !reply.SelectNodes(L"//products/product", nullptr, products)) {
        return themes;
    }
    for (xmlNode* product : products) {
        std::wstring id;
        std::wstring size;
        StoreTheme theme;
        CXMLManager::GetAttribute(product, L"p_id", id);
        CXMLManager::GetAttribute(product, L"name", theme.name);
        CXMLManager::GetAttribute(product, L"icon_url", theme.icon);
        CXMLManager::GetAttribute(product, L"app_size", size);
        // wcstol gives 0 for empty text or text without leading digits, so an id such as "x" fails
        // the check below.
        theme.id = static_cast<int>(std::wcstol(id.c_str(), nullptr, 10));
        if (theme.id <= 0) {
            continue;
        }
        const long kilobytes = std::wcstol(size.c_str(), nullptr, 10);
        if (kilobytes > 0) {
            wchar_t text[32];
            // app_size counts kilobytes: 1536 / 1024.0 gives "1.5MB".
            std::swprintf(text, 32, L"%.1fMB", static_cast<double>(kilobytes) / 1024.0);
            theme.size = text;
        }
        themes.push_back(std::move(theme));
    }
    return themes;
}

}  // namespace vexa::themes
