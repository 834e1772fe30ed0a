/*
 * Digests a byte stream that may arrive in pieces of any size. A context goes through init, any
 * number of updates and a final call. Updates gather bytes in the 64-byte buffer and each full
 * buffer is mixed into the state; the bit count alone tells how much of the buffer is in use. The
 * final call pads the stream through the same update path and reads the digest out of the state.
 */
#include "store/md5.h"

#include <algorithm>
#include <cstring>

namespace vexa::tivola {
namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Indexed by round. The amounts lie between 4 and 23, which RotateLeft needs: a rotation by 0
// would shift right by 32, and that is undefined for a 32-bit value.
constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::uint32_t RotateLeft(std::uint32_t value, int bits) {
    return value << bits | value >> (32 - bits);
}

}  // namespace

void Md5Init(Md5Context& context) {
    context.state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    context.bitCount = 0;
    context.buffer.fill(0);
}

void Md5Transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Words are read low byte first whatever the machine's byte order: bytes 01 02 03 04 give
        // 0x04030201.
        words[i] = static_cast<std::uint32_t>(block[i * 4]) |
                   static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
                   static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 |
                   static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t mixed;
        int word;
        if (i < 16) {
            mixed = (b & c) | (~b & d);
            word = i;
        } else if (i < 32) {
            mixed = (d & b) | (~d & c);
            // The later groups take the same sixteen words in another order; here rounds 16, 17
            // and 18 read words 1, 6 and 11.
            word = (5 * i + 1) % 16;
        } else if (i < 48) {
            mixed = b ^ c ^ d;
            word = (3 * i + 5) % 16;
        } else {
            mixed = c ^ (b | ~d);
            word = 7 * i % 16;
        }
        // The registers move one place per round. The old d is kept until the end because a is
        // still needed in the sum for b.
        const std::uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + mixed + kSines[i] + words[word], kShifts[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5Update(Md5Context& context, const std::uint8_t* bytes, std::size_t size) {
    // Must be taken before the count grows, as it is the number of bytes left over from earlier
    // calls.
    std::size_t used = static_cast<std::size_t>(context.bitCount / 8 % 64);
    context.bitCount += static_cast<std::uint64_t>(size) * 8;
    while (size > 0) {
        const std::size_t take = std::min(size, 64 - used);
        std::memcpy(context.buffer.data() + used, bytes, take);
        used += take;
        bytes += take;
        size -= take;
        if (used == 64) {
            Md5Transform(context.state, context.buffer.data());
            used = 0;
        }
    }
}

Md5Digest Md5Final(Md5Context& context) {
    // Saved before padding, since the updates below raise the context's count and the trailer must
    // hold the message length alone.
    const std::uint64_t bitCount = context.bitCount;
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<std::uint8_t>(bitCount >> (8 * i));
    }
    const std::uint8_t padding[64] = {0x80};
    const std::size_t used = static_cast<std::size_t>(bitCount / 8 % 64);
    // Pads until 56 bytes of a block are used, leaving 8 for the length. With 3 bytes used it adds
    // 53; with 60 used there is no room, so 60 more run into a second block.
    Md5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    Md5Update(context, length, 8);
    Md5Digest digest;
    for (int i = 0; i < 16; ++i) {
        digest[i] = static_cast<std::uint8_t>(context.state[i / 4] >> (8 * (i % 4)));
    }
    // Leaves the context ready for a new message.
    Md5Init(context);
    return digest;
}

Md5Digest Md5(std::string_view bytes) {
    Md5Context context;
    Md5Init(context);
    Md5Update(context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return Md5Final(context);
}

}  // namespace vexa::tivola
