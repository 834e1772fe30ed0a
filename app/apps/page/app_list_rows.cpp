#include "app/apps/page/app_list_rows.h"

#include <algorithm>
#include <cstdio>

#include "common/appakg.h"

namespace vexa::apps {

std::wstring DisplayName(const Appakg& app) {
    const std::wstring name = app.GetName();
    return name.empty() ? std::wstring(app.GetPackage()) : name;
}

std::wstring FormatAppSize(std::uint32_t bytes) {
    wchar_t text[32];
    if (bytes >= 1024u * 1024u) {
        std::swprintf(text, 32, L"%.1f MB", bytes / (1024.0 * 1024.0));
    } else if (bytes >= 1024u) {
        std::swprintf(text, 32, L"%.1f KB", bytes / 1024.0);
    } else {
        std::swprintf(text, 32, L"%u B", bytes);
    }
    return text;
}

std::wstring StorageText(std::int32_t storage) {
    return storage == Appakg::kSdCard ? L"SD卡" : L"手机内存";
}

AppRowTexts RowTextsOf(const Appakg& app, const AppPageServices& services) {
    const std::wstring version = app.GetVersion();
    return AppRowTexts{DisplayName(app),
                       services.formatVersion ? services.formatVersion(version) : version,
                       FormatAppSize(app.GetSize()), StorageText(app.GetStorage())};
}

void SortAppsBySize(std::vector<Appakg*>& apps, bool ascending) {
    std::stable_sort(apps.begin(), apps.end(), [ascending](const Appakg* a, const Appakg* b) {
        return ascending ? a->GetSize() < b->GetSize() : a->GetSize() > b->GetSize();
    });
}

void SortAppsByName(std::vector<Appakg*>& apps, bool ascending) {
    std::stable_sort(apps.begin(), apps.end(), [ascending](const Appakg* a, const Appakg* b) {
        const std::wstring left = DisplayName(*a);
        const std::wstring right = DisplayName(*b);
        if (left.size() != right.size() && (left.starts_with(right) || right.starts_with(left))) {
            return left.size() < right.size();  // shorter first on ties, either direction
        }
        return ascending ? left < right : left > right;
    });
}

}  // namespace vexa::apps
