// Arbitrary bytes as the store's reply to the theme list request, taken as the store library
// hands it on: every theme the page gets has an id above 0 and a size text that fits its
// buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/themes/ui/store_theme_list.h"
#include "store/reply_readers.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (!vexa::tivola::HasResponseElement(reply)) {
        return 0;
    }
    const auto text = vexa::tivola::ReplyToXmlText(reply);
    if (!text) {
        return 0;
    }
    const auto parsed = vexa::tivola::StoreReply::Load(*text);
    std::int32_t total = 0;
    if (!parsed || !parsed->ReadProductsTotal(&total)) {
        return 0;
    }
    for (const vexa::themes::StoreTheme& theme : vexa::themes::ParseStoreThemes(*text)) {
        Check(theme.id > 0);
        Check(theme.size.empty() || theme.size.ends_with(L"MB"));
    }
    return 0;
}
