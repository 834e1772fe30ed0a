// The store's side of the enciphered download addresses, for the simulated store and the
// tests: chained 16-round TEA encipherment under the MD5 digest of a pass phrase, and base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/tea_cipher.h"

namespace vexa::servicesim {

vexa::tivola::TeaKey StoreKey(std::string_view passPhrase);
vexa::tivola::TeaBlock TeaEncipherBlock(const vexa::tivola::TeaBlock& block,
                                        const vexa::tivola::TeaKey& key);
// Enciphers a whole plain stream (its length a multiple of 8) in the chained mode.
std::string TeaEncipherChained(std::string_view plain, const vexa::tivola::TeaKey& key);
// The plain stream of `payload`: the filler length that makes the whole a multiple of 8 in
// the low bits of the first byte (the other bits, the filler and salt from `noise`), the
// payload, seven zero bytes.
std::string PlainStreamOf(std::string_view payload, std::uint8_t noise = 0x5A);
std::string Base64Encode(std::string_view bytes);

// The file_url value of `address` under `passPhrase`.
std::string EncipherFileUrl(std::string_view address, std::string_view passPhrase,
                            std::uint8_t noise = 0x5A);

}  // namespace vexa::servicesim
