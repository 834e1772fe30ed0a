/*
 * Turns an enciphered address into plain text through base64, an MD5 key made from the phrase and
 * a chained TEA pass; a step that fails ends it with an empty string.
 */
#include "store/file_url_cipher.h"

#include "store/base64.h"
#include "store/md5.h"
#include "store/tea_cipher.h"

namespace vexa::tivola {

std::string DecryptFileUrl(std::string_view fileUrl, std::string_view passPhrase) {
    if (fileUrl.empty() || passPhrase.empty()) {
        return std::string();
    }
    const std::optional<std::string> cipher = Base64Decode(fileUrl);
    if (!cipher) {
        return std::string();
    }
    const Md5Digest digest = Md5(passPhrase);
    const std::optional<std::string> payload =
        TeaDecipherChained(*cipher, TeaKeyFromBytes(digest.data()));
    if (!payload) {
        return std::string();
    }
    // Without a NUL, find gives npos and the whole payload is kept.
    return payload->substr(0, payload->find('\0'));
}

}  // namespace vexa::tivola
