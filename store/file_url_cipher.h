// The store's enciphered download addresses: base64 of a chained 16-round TEA cipher text
// under the MD5 digest of a pass phrase shared with the store.
#pragma once

#include <string>
#include <string_view>

namespace vexa::tivola {

// The plain address (up to its first NUL) of a file_url value in the ANSI code page; empty
// when the value or the phrase is empty or the value does not decipher.
std::string DecryptFileUrl(std::string_view fileUrl, std::string_view passPhrase);

}  // namespace vexa::tivola
