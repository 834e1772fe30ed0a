// MD5 as RFC 1321 defines it: the key of the store's enciphered download addresses is the
// digest of a pass phrase.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa::tivola {

using Md5Digest = std::array<std::uint8_t, 16>;

struct Md5Context {
    std::array<std::uint32_t, 4> state;
    std::uint64_t bitCount;
    std::array<std::uint8_t, 64> buffer;
};

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const std::uint8_t* bytes, std::size_t size);
Md5Digest Md5Final(Md5Context& context);
// One 64-byte block into the state.
void Md5Transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block);

Md5Digest Md5(std::string_view bytes);

}  // namespace vexa::tivola
