/*
 * Turns an address into the values of a download task, and decides by its host whether an address
 * may make one. Both rest on the URL helpers: the first takes the query map, the second compares
 * hosts that HttpHostOf has already checked and put in lower case. Neither function calls the
 * other, so a caller that needs both answers has to ask for both.
 */
#include "app/pictures/online/download_link.h"

#include "app/pictures/online/url_parts.h"
#include "platform/base/text_compare.h"

namespace vexa::pictures {
namespace {

std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

DownloadLink ReadDownloadLink(const std::wstring& address, DownloadKind kind) {
    DownloadLink link;
    const std::optional<QueryMap> query = ParseUrl(address).GetQueryMap();
    if (!query) {
        link.problem = DownloadLink::kNoQuery;
        return link;
    }
    const bool picture = kind == DownloadKind::kWallpaper;
    link.id = GetQueryValue(*query, picture ? L"imgid" : L"apkid");
    link.name = GetQueryValue(*query, L"name");
    link.ext = picture ? GetQueryValue(*query, L"ext") : L"apk";
    // The values that were found stay in the link beside the problem. A package's ext is fixed, so
    // only its id or name can be missing.
    if (link.id.empty() || link.name.empty() || link.ext.empty()) {
        link.problem = DownloadLink::kMissingValues;
    }
    return link;
}

bool IsAllowedDownloadHost(const std::wstring& address, const std::wstring& allowedHosts,
                           const std::wstring& siteUrl) {
    const std::wstring host = HttpHostOf(address);
    if (host.empty()) {
        return false;
    }
    // A lone "," is not blank: it passes this test, gives two empty pieces below and so allows no
    // host.
    if (Trimmed(allowedHosts).empty()) {
        return host == HttpHostOf(siteUrl);
    }
    std::size_t start = 0;
    while (start <= allowedHosts.size()) {
        std::size_t end = allowedHosts.find(L',', start);
        if (end == std::wstring::npos) {
            end = allowedHosts.size();
        }
        const std::wstring allowed = Trimmed(allowedHosts.substr(start, end - start));
        if (!allowed.empty() && vexa::text::EqualsIgnoringCase(allowed, host)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace vexa::pictures
