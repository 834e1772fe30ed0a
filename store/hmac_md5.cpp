/*
 * Computes a keyed digest in two MD5 passes: the first covers the inner pad and the message, the
 * second the outer pad and the first digest. Digests can then be spelled out as hexadecimal text.
 */
#include "store/hmac_md5.h"

#include <array>
#include <cstdint>

namespace vexa::tivola {
namespace {

constexpr std::size_t kBlockSize = 64;

Md5Digest Md5Of(const std::array<std::uint8_t, kBlockSize>& pad, const std::uint8_t* bytes,
                std::size_t size) {
    Md5Context context;
    Md5Init(context);
    Md5Update(context, pad.data(), pad.size());
    Md5Update(context, bytes, size);
    return Md5Final(context);
}

}  // namespace

Md5Digest HmacMd5(std::string_view key, std::string_view message) {
    // Starts as zeros, so a key shorter than the block is zero-padded and an empty key is valid.
    std::array<std::uint8_t, kBlockSize> block{};
    // A key of exactly 64 bytes is used directly; from 65 bytes on, its 16-byte digest stands in
    // for it.
    if (key.size() > kBlockSize) {
        const Md5Digest hashed = Md5(key);
        std::copy(hashed.begin(), hashed.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<std::uint8_t, kBlockSize> inner{};
    std::array<std::uint8_t, kBlockSize> outer{};
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        inner[i] = static_cast<std::uint8_t>(block[i] ^ 0x36);
        outer[i] = static_cast<std::uint8_t>(block[i] ^ 0x5c);
    }
    const Md5Digest innerDigest =
        Md5Of(inner, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    return Md5Of(outer, innerDigest.data(), innerDigest.size());
}

std::string DigestHex(const Md5Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first, so 0x3a is written "3a".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

}  // namespace vexa::tivola
