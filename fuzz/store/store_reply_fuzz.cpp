// Arbitrary bytes as a store reply: every reply reader, and as a download address through
// the base64 and TEA decoders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/base64.h"
#include "store/file_url_cipher.h"
#include "store/md5.h"
#include "store/reply_readers.h"
#include "store/tea_cipher.h"
#include "store/tivola.h"

namespace {

using namespace vexa::tivola;

// Zeroed memory leaves the unset strings and the next link null, which is what lets FreeProduct
// run on a product no reader has filled.
StoreProduct* Product(const char* package) {
    StoreProduct* product = static_cast<StoreProduct*>(std::calloc(1, sizeof(StoreProduct)));
    product->packageName = static_cast<char*>(std::malloc(std::string(package).size() + 1));
    // This copy adds no terminator, hence the extra byte allocated above and the zero written
    // below; an empty name takes one byte.
    std::string(package).copy(product->packageName, std::string::npos);
    product->packageName[std::string(package).size()] = '\0';
    return product;
}

// Does not follow the next link, so each product of a list needs its own call. Strings stored in
// these fields must come from malloc or its kin; null ones are harmless to free.
void FreeProduct(StoreProduct* product) {
    for (char* text : {product->packageName, product->versionName, product->appName,
                       product->fileUrl, product->iconUrl, product->permissions}) {
        std::free(text);
    }
    std::free(product);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    ReadDownloadStatusValue(reply);
    LeadingNumber(reply);
    DecryptFileUrl(reply, "fuzz-pass-phrase");
    // The key comes from the input itself, so it varies with the bytes. The raw call below reaches
    // the decipher even when the input is not Base64.
    if (const auto cipher = Base64Decode(reply)) {
        TeaDecipherChained(*cipher, TeaKeyFromBytes(Md5(reply).data()));
    }
    TeaDecipherChained(reply, TeaKeyFromBytes(Md5("fuzz-pass-phrase").data()));

    const auto text = ReplyToXmlText(reply);
    if (!text) {
        return 0;
    }
    const auto parsed = StoreReply::Load(*text);
    if (!parsed) {
        return 0;
    }
    StoreUpgradeQuery query{};
    StoreProduct* first = Product("com.android.browser");
    StoreProduct* second = Product("");
    // The list runs first, second, null, and the second has an empty package name.
    query.products = first;
    first->next = second;
    parsed->ReadUpgrades(query, "fuzz-pass-phrase");
    parsed->ReadProductDetail(*second);
    std::int32_t total = 0;
    parsed->ReadProductsTotal(&total);
    parsed->ReadProductName();
    FreeProduct(first);
    FreeProduct(second);
    return 0;
}
