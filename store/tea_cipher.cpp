/*
 * Deciphers chained TEA text into its payload, refusing text whose length or trailer does not fit
 * the format. TeaDecipherChained checks the length, then pulls the plain bytes one at a time from
 * a PlainStream, which deciphers the next block when the current one is used up. The filler length
 * in the first byte decides how many bytes are skipped and how many are kept. The stream checks no
 * bounds itself and relies on these length tests.
 */
#include "store/tea_cipher.h"

namespace vexa::tivola {
namespace {

std::uint32_t ReadBigEndian(const std::uint8_t* bytes) {
    // The casts come before the shifts because a byte would otherwise be promoted to a signed int,
    // where a shift by 24 can reach the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

void WriteBigEndian(std::uint32_t value, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// The caller must make sure that bytes index * 8 to index * 8 + 7 exist.
TeaBlock BlockAt(std::string_view cipher, std::size_t index) {
    TeaBlock block;
    for (std::size_t i = 0; i < 8; ++i) {
        block[i] = static_cast<std::uint8_t>(cipher[index * 8 + i]);
    }
    return block;
}

// Walks the plain stream block by block, deciphering each block only when it is reached.
class PlainStream {
  public:
    // Needs at least one whole block. The text and the key are not copied and must outlive the
    // stream.
    PlainStream(std::string_view cipher, const TeaKey& key) : cipher_(cipher), key_(key) {
        deciphered_ = TeaDecipherBlock(BlockAt(cipher_, 0), key_);
    }

    std::uint8_t Next() {
        if (position_ == 8) {
            NextBlock();
        }
        // The first block has no cipher block before it, so zero stands in for the previous byte.
        const std::uint8_t previous =
            block_ == 0 ? 0 : static_cast<std::uint8_t>(cipher_[(block_ - 1) * 8 + position_]);
        return deciphered_[position_++] ^ previous;
    }

  private:
    void NextBlock() {
        ++block_;
        TeaBlock mixed = BlockAt(cipher_, block_);
        for (std::size_t i = 0; i < 8; ++i) {
            // deciphered_ still holds the block before the XOR with cipher text, which is the
            // value the chaining needs, not the plain bytes that Next returned.
            mixed[i] ^= deciphered_[i];
        }
        deciphered_ = TeaDecipherBlock(mixed, key_);
        position_ = 0;
    }

    std::string_view cipher_;
    const TeaKey& key_;
    TeaBlock deciphered_;
    std::size_t block_ = 0;
    std::size_t position_ = 0;
};

}  // namespace

TeaKey TeaKeyFromBytes(const std::uint8_t* bytes) {
    return {ReadBigEndian(bytes), ReadBigEndian(bytes + 4), ReadBigEndian(bytes + 8),
            ReadBigEndian(bytes + 12)};
}

TeaBlock TeaDecipherBlock(const TeaBlock& block, const TeaKey& key) {
    std::uint32_t y = ReadBigEndian(block.data());
    std::uint32_t z = ReadBigEndian(block.data() + 4);
    // Deciphering starts from the last round's sum, 16 * 0x9E3779B9 modulo 2^32 = 0xE3779B90, and
    // counts down to zero.
    std::uint32_t sum = kTeaDelta * kTeaRounds;
    for (int round = 0; round < kTeaRounds; ++round) {
        // z is undone before y, the reverse of enciphering, because the y step needs the restored
        // z.
        z -= ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
        y -= ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
        sum -= kTeaDelta;
    }
    TeaBlock plain;
    WriteBigEndian(y, plain.data());
    WriteBigEndian(z, plain.data() + 4);
    return plain;
}

std::optional<std::string> TeaDecipherChained(std::string_view cipher, const TeaKey& key) {
    if (cipher.size() % 8 != 0 || cipher.size() < 16) {
        return std::nullopt;
    }
    PlainStream stream(cipher, key);
    const std::size_t filler = stream.Next() & 7;
    // Tested before the subtraction, which is unsigned and would wrap. With 16 bytes, filler 6
    // leaves a payload of 0, while filler 7 needs 17 and is refused.
    if (cipher.size() < filler + 10) {
        return std::nullopt;
    }
    const std::size_t payloadSize = cipher.size() - filler - 10;
    for (std::size_t i = 0; i < filler + 2; ++i) {
        stream.Next();
    }
    std::string payload;
    payload.reserve(payloadSize);
    for (std::size_t i = 0; i < payloadSize; ++i) {
        payload += static_cast<char>(stream.Next());
    }
    // The reads add up to 1 + f + 2 + (L - f - 10) + 7 = L, so the stream ends exactly at the last
    // cipher byte. A wrong key normally shows up here as a byte that is not zero.
    for (int i = 0; i < 7; ++i) {
        if (stream.Next() != 0) {
            return std::nullopt;
        }
    }
    return payload;
}

}  // namespace vexa::tivola
