// Feeds arbitrary addresses, as a page can navigate anywhere, to the address reader. The
// positions must lie inside the address in their order, the query must be a piece of it, and
// a host taken from an address must be plain.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/pictures/online/download_link.h"
#include "app/pictures/online/url_parts.h"
#include "platform/base/text_convert.h"

using namespace vexa::pictures;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring address =
        vexa::text::Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
    const UrlParts parts = ParseUrl(address);
    const int length = static_cast<int>(parts.url.size());
    for (const int position : {parts.schemeEnd, parts.hostStart, parts.portStart, parts.pathStart,
                               parts.fileStart, parts.queryStart, parts.fragmentStart}) {
        if (position < -1 || position > length) {
            std::abort();
        }
    }
    if (parts.pathStart < parts.hostStart || parts.url.rfind(address, 0) != 0) {
        std::abort();
    }
    const std::wstring query = parts.GetQuery();
    if (!query.empty() && parts.url.find(query) == std::wstring::npos) {
        std::abort();
    }
    if (const auto map = parts.GetQueryMap()) {
        for (const auto& [name, value] : *map) {
            if (query.find(name) == std::wstring::npos || query.find(value) == std::wstring::npos) {
                std::abort();
            }
        }
    }
    const std::wstring host = HttpHostOf(address);
    if (host.find_first_of(L"@\\/:?#") != std::wstring::npos) {
        std::abort();
    }
    (void)ReadDownloadLink(address, DownloadKind::kWallpaper);
    return 0;
}
