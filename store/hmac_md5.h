// HMAC (RFC 2104) over MD5 with 64-byte blocks, and the lowercase hexadecimal form of a
// digest: the account service signs its requests this way.
#pragma once

#include <string>
#include <string_view>

#include "store/md5.h"

namespace vexa::tivola {

Md5Digest HmacMd5(std::string_view key, std::string_view message);
// 32 lowercase hexadecimal digits.
std::string DigestHex(const Md5Digest& digest);

}  // namespace vexa::tivola
