/*
 * Writes a pool in one pass: header, a table of zero offsets, then the strings, each patching its
 * own offset as it starts. Equal strings are not merged, so an index into the list is also the
 * index in the pool.
 */
#include "outside/apsis/tools/string_pool_encoder.h"

#include "outside/apsis/chunk_reader.h"
#include "platform/base/text_convert.h"

namespace vexa::apsis {

namespace {

constexpr std::uint16_t kPoolHeaderSize = 28;
constexpr std::uint32_t kUtf8Flag = 0x100;

// One or two bytes, the high bit of the first marking two.
void WriteUtf8Length(ChunkWriter& out, std::size_t length) {
    // 300 (0x12C) becomes 81 2C. Two bytes carry lengths up to 0x7FFF.
    if (length > 0x7F) {
        out.U8(static_cast<std::uint8_t>(0x80 | (length >> 8)));
    }
    out.U8(static_cast<std::uint8_t>(length));
}

// One or two units, the high bit of the first marking two.
void WriteUtf16Length(ChunkWriter& out, std::size_t length) {
    if (length > 0x7FFF) {
        out.U16(static_cast<std::uint16_t>(0x8000 | (length >> 16)));
    }
    out.U16(static_cast<std::uint16_t>(length));
}

}  // namespace

void WriteStringPool(ChunkWriter& out, const std::vector<std::string>& strings,
                     PoolEncoding encoding) {
    const std::size_t start = out.BeginChunk(kChunkStringPool, kPoolHeaderSize);
    const auto count = static_cast<std::uint32_t>(strings.size());
    out.U32(count);
    out.U32(0);  // styles
    out.U32(encoding == PoolEncoding::kUtf8 ? kUtf8Flag : 0);
    // The strings begin behind the offsets, counted from the chunk start: three strings give 28 +
    // 12 = 40.
    out.U32(kPoolHeaderSize + 4 * count);
    out.U32(0);
    const std::size_t offsetsAt = out.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        out.U32(0);
    }
    const std::size_t dataAt = out.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        out.PatchU32(offsetsAt + 4 * i, static_cast<std::uint32_t>(out.size() - dataAt));
        // Needed for UTF-8 too, where the first length counts UTF-16 units and the second counts
        // bytes: "é" gives 1 and 2. Neither counts the closing zero.
        const std::string utf16 = text::WideToUtf16Le(text::Utf8ToWide(strings[i]));
        if (encoding == PoolEncoding::kUtf8) {
            WriteUtf8Length(out, utf16.size() / 2);
            WriteUtf8Length(out, strings[i].size());
            out.Bytes(strings[i]);
            out.U8(0);
        } else {
            WriteUtf16Length(out, utf16.size() / 2);
            out.Bytes(utf16);
            out.U16(0);
        }
    }
    // Padding comes before EndChunk so that the chunk size includes it.
    out.PadTo4();
    out.EndChunk(start);
}

}  // namespace vexa::apsis
