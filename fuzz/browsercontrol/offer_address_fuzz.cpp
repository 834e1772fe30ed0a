// Feeds arbitrary addresses, as a web page could make the browser start the handler with
// them, to the offer parser and the allowed-sites check. A parsed offer must hold only
// trimmed texts, and its download address may pass the check only with the origin of an
// allowed site.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browsercontrol/core/firmware_offer.h"
#include "platform/base/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    const auto offer = ParseOfferAddress(address);
    if (!offer) {
        return 0;
    }
    for (const std::wstring* text : {&offer->phoneName, &offer->firmware, &offer->downloadUrl,
                                     &offer->size, &offer->md5}) {
        if (!text->empty() && (text->front() == L' ' || text->back() == L' ')) {
            std::abort();
        }
    }
    const std::wstring site = L"https://download.mobivane.com";
    if (IsOfferedFromAllowedSite(*offer, site) &&
        OriginOf(vexa::text::WideToUtf8(offer->downloadUrl)) != "https://download.mobivane.com") {
        std::abort();
    }
    return 0;
}
