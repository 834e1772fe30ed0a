// The process-wide functions of libtivola and the local base64 address setter.
#include "platform/base/text_convert.h"
#include "store/base64.h"
#include "store/owned_text.h"
#include "store/store_http.h"
#include "store/tivola.h"

extern "C" {

bool tv_initialize() {
    vexa::tivola::SetProxy(nullptr, nullptr);
    try {
        // An exception must not cross the C interface, so a failed start of the client is dropped
        // here and the result stays true.
        vexa::tivola::StartHttpClient();
    } catch (...) {
    }
    return true;
}

void tv_cleanup() {
    vexa::tivola::SetProxy(nullptr, nullptr);
}

void tv_set_proxy(const char* address, const char* credentials) {
    try {
        vexa::tivola::SetProxy(address, credentials);
    } catch (...) {
    }
}

bool tv_set_file_url(const wchar_t* base64Address, StoreProduct* product) {
    if (!base64Address || !product) {
        return false;
    }
    try {
        // The wide text is first narrowed to ANSI bytes, which the decoder reads; for example
        // "YWJj" decodes to "abc". The field is replaced only after a non-empty result, so an
        // early return leaves the old address.
        const std::string decoded =
            vexa::tivola::Base64DecodeToString(vexa::text::WideToAnsi(base64Address));
        if (decoded.empty()) {
            return false;
        }
        vexa::tivola::ReplaceText(product->fileUrl, std::string_view(decoded));
        return true;
    } catch (...) {
        return false;
    }
}

}  // extern "C"
