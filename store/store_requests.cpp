// The request functions of libtivola: one store exchange each, read as the store's replies
// are read. Nothing escapes to the caller as an exception.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/base/text_convert.h"
#include "store/base64.h"
#include "store/owned_text.h"
#include "store/reply_readers.h"
#include "store/request_bodies.h"
#include "store/store_http.h"
#include "store/store_settings.h"
#include "store/tivola.h"

namespace vexa::tivola {
namespace {

// The caller supplies the failure value before the operation runs, so returning it after an
// exception needs no further work. The catch takes in every C++ exception, std::bad_alloc
// included, because the functions that use this are extern "C" and their callers may be unable to
// unwind one.
template <typename Result, typename Operation>
Result Guarded(Result failure, Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return failure;
    }
}

// The reply as a parsed store reply; nothing when it holds no "<response", is empty or is
// not well-formed.
std::unique_ptr<StoreReply> LoadReply(const std::string& reply, std::wstring* text = nullptr) {
    // This test turns away a reply such as an HTML error page before any conversion or parsing is
    // tried.
    if (!HasResponseElement(reply)) {
        return nullptr;
    }
    const std::optional<std::wstring> xml = ReplyToXmlText(reply);
    if (!xml) {
        return nullptr;
    }
    // The text is filled before the parse, so it can be set even when Load then refuses the reply.
    // Look at the returned pointer before using it.
    if (text) {
        *text = *xml;
    }
    return StoreReply::Load(*xml);
}

// A copy of the text on the library's heap for the caller, who frees it with free().
bool HandOut(const std::wstring& text, wchar_t** out) {
    // A caller that passes no out pointer wants no text. That counts as success and allocates
    // nothing.
    if (!out) {
        return true;
    }
    // The extra wchar_t holds the terminator, which the copy below takes along: a text of 5
    // characters needs 6 * sizeof(wchar_t) bytes. When malloc fails, *out keeps its old value.
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy) {
        return false;
    }
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    *out = copy;
    return true;
}

// The status and the transfer flag are dropped here, so a readable body counts even under status
// 500. A missing reply becomes an empty body, which LoadReply turns away.
std::string ReplyBody(const char* path, const std::string& body) {
    const std::optional<HttpReply> reply = StoreRequest(path, body, RequestKind::kOther);
    return reply ? reply->body : std::string();
}

// True means that the reply was well-formed, not that it described a product. For an id the store
// does not know, the record keeps its earlier values.
bool ReadProductDetails(StoreProduct& product) {
    const std::string reply = ReplyBody(kProductDetailPath, ProductDetailBody(product.pId));
    const std::unique_ptr<StoreReply> parsed = LoadReply(reply);
    if (!parsed) {
        return false;
    }
    parsed->ReadProductDetail(product);
    return true;
}

// The && chain fixes the order: parse, read the count, then copy the text. The copy comes last so
// that a reply refused by an earlier step leaves no memory for the caller to free.
bool ReadThemePage(const char* path, const std::string& body, std::int32_t* totalCount,
                   wchar_t** replyText) {
    std::wstring text;
    const std::unique_ptr<StoreReply> parsed = LoadReply(ReplyBody(path, body), &text);
    return parsed && parsed->ReadProductsTotal(totalCount) && HandOut(text, replyText);
}

std::optional<std::string> DownloadAddress(std::int32_t productId) {
    const std::optional<std::string> value =
        ReadDownloadStatusValue(ReplyBody(kDownloadStatusPath, DownloadStatusBody(productId)));
    // A file_url that is present but empty counts as no address, so the caller's buffer is left
    // alone.
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

// The product id of a store link: the number after its last '=', -1 without one.
std::int32_t LinkProductId(std::wstring_view link) {
    const std::size_t equals = link.rfind(L'=');
    return equals == std::wstring_view::npos
               ? -1
               : LeadingNumber(text::WideToAnsi(link.substr(equals + 1)));
}

// The download address of a store link: the base64 text after the scheme up to the last '/'.
std::string LinkAddress(std::wstring_view link) {
    constexpr std::size_t kSchemeLength = 12;  // "tivolaapp://"
    if (link.size() <= kSchemeLength) {
        return std::string();
    }
    const std::size_t slash = link.rfind(L'/');
    const std::wstring_view encoded = slash == std::wstring_view::npos || slash < kSchemeLength
                                          ? link.substr(kSchemeLength)
                                          : link.substr(kSchemeLength, slash - kSchemeLength);
    return Base64DecodeToString(text::WideToAnsi(encoded));
}

}  // namespace
}  // namespace vexa::tivola

using namespace vexa::tivola;

extern "C" {

// Returns the number of products marked upgradable, -1 when the exchange failed or its status was
// not 200, and 0 for a null query, an unreadable reply or an exception.
std::int32_t tv_check_upgrade(StoreUpgradeQuery* query) {
    if (!query) {
        return 0;
    }
    return Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        const std::optional<HttpReply> reply =
            StoreRequest(kCheckUpgradePath, UpgradeBody(*query), RequestKind::kUpgradeCheck);
        if (!reply) {
            return 0;
        }
        // Unlike the requests that go through ReplyBody, this one looks at the status, and does so
        // before the body: a valid store reply under status 500 still gives -1.
        if (!reply->transferred || reply->status != 200) {
            return -1;
        }
        const std::unique_ptr<StoreReply> parsed = LoadReply(reply->body);
        if (!parsed) {
            return 0;
        }
        parsed->ReadUpgrades(*query, ReadStoreSettings().passPhrase);
        std::int32_t marked = 0;
        // The count walks the caller's whole list, so a product of a kind that the request left
        // out is counted too once it is marked.
        for (const StoreProduct* product = query->products; product; product = product->next) {
            marked += product->upgradable != 0 ? 1 : 0;
        }
        return marked;
    });
}

// Other kinds are refused before any request is sent.
bool tv_get_package_info(StoreProduct* product) {
    if (!product || product->kind != kStoreDetailProduct) {
        return false;
    }
    return Guarded(false, [&] { return ReadProductDetails(*product); });
}

bool tv_load_themes(std::int32_t startPosition, std::int32_t pageSize, std::int32_t* totalCount,
                    wchar_t** replyText) {
    return Guarded(false, [&] {
        return ReadThemePage(kThemeListPath, ThemeListBody(startPosition, pageSize), totalCount,
                             replyText);
    });
}

bool tv_search_themes(const wchar_t* keyword, std::int32_t* totalCount, wchar_t** replyText) {
    return Guarded(false, [&] {
        // A null keyword is searched as an empty one. When ThemeSearchBody gives no body, as for
        // an over-long keyword, the call fails without a request.
        const std::optional<std::string> body =
            ThemeSearchBody(keyword ? std::wstring_view(keyword) : std::wstring_view());
        return body && ReadThemePage(kThemeSearchPath, *body, totalCount, replyText);
    });
}

// The reply text is handed out without passing through StoreReply::Load, so true does not promise
// the caller well-formed XML.
bool tv_detail_theme(std::int32_t productId, wchar_t** replyText) {
    return Guarded(false, [&] {
        const std::string reply = ReplyBody(kProductDetailPath, ThemeDetailBody(productId));
        if (!HasResponseElement(reply)) {
            return false;
        }
        const std::optional<std::wstring> text = ReplyToXmlText(reply);
        return text && HandOut(*text, replyText);
    });
}

bool tv_download_url(std::int32_t productId, char* address, std::int32_t size) {
    return Guarded(false, [&] {
        const std::optional<std::string> value = DownloadAddress(productId);
        return value && CopyToBuffer(*value, address, size);
    });
}

bool tv_get_theme_info(std::int32_t productId, char* address, std::int32_t addressSize, char* name,
                       std::int32_t nameSize) {
    return Guarded(false, [&] {
        // The address comes first, and the details are requested only once it has been written. A
        // false result can therefore leave a new address beside an old name.
        if (!tv_download_url(productId, address, addressSize)) {
            return false;
        }
        const std::unique_ptr<StoreReply> parsed =
            LoadReply(ReplyBody(kProductDetailPath, ThemeDetailBody(productId)));
        const std::optional<std::string> themeName =
            parsed ? parsed->ReadProductName() : std::nullopt;
        return themeName && CopyToBuffer(*themeName, name, nameSize);
    });
}

bool tv_get_package_infomation(const wchar_t* link, char* address, std::int32_t addressSize,
                               char* name, std::int32_t nameSize, std::int64_t* sizeBytes) {
    if (!link) {
        return false;
    }
    return Guarded(false, [&] {
        const std::wstring_view text(link);
        const std::string decoded = LinkAddress(text);
        // An empty decoded address is no failure here: the buffer stays as it was and the details
        // are still requested. An address that does not fit ends the call before any request.
        if (!decoded.empty() && !CopyToBuffer(decoded, address, addressSize)) {
            return false;
        }
        StoreProduct* product = tv_alloc_product();
        if (!product) {
            return false;
        }
        product->pId = LinkProductId(text);
        // ReadProductDetails is called directly, so the kind test of tv_get_package_info does not
        // apply to this temporary record.
        bool read = ReadProductDetails(*product);
        // Without a product in the reply, appName is null and the name buffer stays untouched, yet
        // the call succeeds.
        if (read && product->appName) {
            read = CopyToBuffer(product->appName, name, nameSize);
        }
        // The record counts in units of 1024 bytes. The cast comes before the multiplication
        // because 2457600 * 1024 is 2516582400, too large for a signed 32-bit integer.
        if (read && sizeBytes) {
            *sizeBytes = static_cast<std::int64_t>(product->fileSize) * 1024;
        }
        // The name has been copied out by now, so the record that owns it can go.
        tv_free_product(product);
        return read;
    });
}

// An empty decoded address is a failure here, unlike in tv_get_package_infomation, since the
// address is the sole result.
bool tv_get_link_address(const wchar_t* link, char* address, std::int32_t addressSize) {
    if (!link) {
        return false;
    }
    return Guarded(false, [&] {
        const std::string decoded = LinkAddress(link);
        return !decoded.empty() && CopyToBuffer(decoded, address, addressSize);
    });
}

}  // extern "C"
