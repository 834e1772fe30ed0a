/*
 * Turns a plain download address into the text that a store reply carries as an enciphered
 * address. EncipherFileUrl runs the whole path: PlainStreamOf pads the address to whole blocks,
 * StoreKey derives the key, TeaEncipherChained enciphers block by block and Base64Encode makes the
 * bytes printable. No state is kept between calls, so equal address, pass phrase and noise give
 * equal text.
 */
#include "servicesim/services/store_cipher.h"

#include "store/md5.h"

namespace vexa::servicesim {
namespace {

using vexa::tivola::TeaBlock;
using vexa::tivola::TeaKey;

std::uint32_t ReadBigEndian(const std::uint8_t* bytes) {
    // Each byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted by 24
    // would run into the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

void WriteBigEndian(std::uint32_t value, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

TeaBlock Xor(const TeaBlock& a, const TeaBlock& b) {
    TeaBlock out;
    for (std::size_t i = 0; i < 8; ++i) {
        out[i] = a[i] ^ b[i];
    }
    return out;
}

}  // namespace

TeaKey StoreKey(std::string_view passPhrase) {
    const vexa::tivola::Md5Digest digest = vexa::tivola::Md5(passPhrase);
    return vexa::tivola::TeaKeyFromBytes(digest.data());
}

TeaBlock TeaEncipherBlock(const TeaBlock& block, const TeaKey& key) {
    std::uint32_t y = ReadBigEndian(block.data());
    std::uint32_t z = ReadBigEndian(block.data() + 4);
    std::uint32_t sum = 0;
    for (int round = 0; round < vexa::tivola::kTeaRounds; ++round) {
        sum += vexa::tivola::kTeaDelta;
        // y is renewed first and z mixes in the new y, so these two lines cannot change places.
        y += ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
        z += ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
    }
    TeaBlock out;
    WriteBigEndian(y, out.data());
    WriteBigEndian(z, out.data() + 4);
    return out;
}

std::string TeaEncipherChained(std::string_view plain, const TeaKey& key) {
    std::string cipher;
    TeaBlock previousPlain{}, previousCipher{}, beforeCipher{};
    // Only whole blocks are enciphered; a rest of fewer than 8 bytes would be dropped, so the
    // caller pads first.
    for (std::size_t offset = 0; offset + 8 <= plain.size(); offset += 8) {
        TeaBlock block;
        for (std::size_t i = 0; i < 8; ++i) {
            block[i] = static_cast<std::uint8_t>(plain[offset + i]);
        }
        // The previous cipher block goes in before the encipherment, the previous plain block and
        // the cipher block before last after it. For the first block all three are zero.
        const TeaBlock out = Xor(
            Xor(TeaEncipherBlock(Xor(block, previousCipher), key), previousPlain), beforeCipher);
        cipher.append(reinterpret_cast<const char*>(out.data()), out.size());
        beforeCipher = previousCipher;
        previousCipher = out;
        previousPlain = block;
    }
    return cipher;
}

std::string PlainStreamOf(std::string_view payload, std::uint8_t noise) {
    // The 10 counts the first byte, two salt bytes and seven closing zeros. A payload of 20 bytes
    // gives 30 % 8 = 6, so filler 2 and a stream of 1 + 4 + 20 + 7 = 32 bytes.
    const std::size_t filler = (8 - (payload.size() + 10) % 8) % 8;
    std::string plain;
    plain += static_cast<char>((noise & 0xF8) | filler);
    for (std::size_t i = 0; i < filler + 2; ++i) {
        plain += static_cast<char>(noise + 17 * (i + 1));
    }
    plain.append(payload);
    plain.append(7, '\0');
    return plain;
}

std::string Base64Encode(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        // A short last group is filled up with "=": the single byte "M" becomes "TQ==".
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

std::string EncipherFileUrl(std::string_view address, std::string_view passPhrase,
                            std::uint8_t noise) {
    return Base64Encode(TeaEncipherChained(PlainStreamOf(address, noise), StoreKey(passPhrase)));
}

}  // namespace vexa::servicesim
