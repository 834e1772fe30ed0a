/*
 * Decides whether a package may be fetched by comparing the origin of its address with the
 * configured store origins, and asks the user about any other. The configured addresses are read
 * again on each call, so a changed setting takes effect at once.
 */
#include "app/apps/store/package_source.h"

#include "app/apps/store/store_links.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::apps::store {

namespace {

constexpr UINT kNoticeTitle = 330;
constexpr UINT kOutsidePackageText = 1470;

// Falls back to the whole address when no host can be parsed, so the question still names a
// source.
std::wstring HostOf(const std::wstring& address) {
    const std::optional<WebOrigin> origin = OriginOf(address);
    return origin ? origin->host : address;
}

}  // namespace

bool IsStoreOrigin(const std::wstring& address) {
    std::wstring pages;
    std::wstring service;
    QLM_GetTivolaUrlOfHomePage(pages);
    QLM_GetTivolaStoreServerUrl(service);
    return IsSameOrigin(address, pages) || IsSameOrigin(address, service);
}

bool ConfirmPackageSource(const std::wstring& address) {
    if (IsStoreOrigin(address)) {
        return true;
    }
    std::wstring text = LoadResString(kOutsidePackageText);
    // Replaces only the first "%s" by hand; the address never acts as a format string, and a text
    // without the placeholder is shown unchanged.
    if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos) {
        text.replace(at, 2, HostOf(address));
    }
    const bool agreed =
        ShowMessageBox(LoadResString(kNoticeTitle).c_str(), text.c_str(), MB_YESNO) == IDYES;
    if (!agreed) {
        LOG_Info("[PackageSource] A package from outside the store was declined: %s",
                 vexa::text::WideToUtf8(address).c_str());
    }
    return agreed;
}

}  // namespace vexa::apps::store
