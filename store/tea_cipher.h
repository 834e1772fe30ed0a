// The 16-round TEA of the store's download addresses and its chained mode.
//
// The plain stream X of a cipher text of L bytes is: X[0], whose low three bits give the
// filler length f; f filler bytes; two salt bytes; the payload of L - f - 10 bytes; seven
// zero bytes. Block k of the cipher text C deciphers as D_k = TEA^-1(D_(k-1) XOR C_k), and
// X_k = D_k XOR C_(k-1) (with D_(-1) and C_(-1) zero).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::tivola {

using TeaKey = std::array<std::uint32_t, 4>;
using TeaBlock = std::array<std::uint8_t, 8>;

inline constexpr std::uint32_t kTeaDelta = 0x9E3779B9;
inline constexpr int kTeaRounds = 16;

// The key words k0..k3, each big-endian, of 16 key bytes.
TeaKey TeaKeyFromBytes(const std::uint8_t* bytes);

TeaBlock TeaDecipherBlock(const TeaBlock& block, const TeaKey& key);

// The payload, or nothing when L is not a multiple of 8, is below 16, leaves a negative
// payload length or the seven trailing bytes are not zero.
std::optional<std::string> TeaDecipherChained(std::string_view cipher, const TeaKey& key);

}  // namespace vexa::tivola
