/*
 * Checks a pool's layout once, then extracts strings on request. Decode copies the offset array
 * and keeps a span over the string data; Wide and Utf8 test the index, let Utf8Bytes or Utf16Bytes
 * find the text behind its length prefix, and convert the encoding where needed. Single strings
 * are range-checked at each read, so one bad string does not spoil the others. The span refers to
 * the caller's bytes, which must outlive the pool and its copies.
 */
#include "outside/apsis/string_pool.h"

#include <string_view>

#include "platform/base/text_convert.h"

namespace vexa::apsis {

namespace {

// The eight-byte chunk header plus five 32-bit fields.
constexpr std::size_t kPoolHeaderSize = 28;
constexpr std::uint32_t kUtf8Flag = 0x100;

std::string_view AsChars(ByteSpan bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::optional<StringPool> StringPool::Decode(const Chunk& chunk) {
    if (chunk.type != kChunkStringPool || chunk.headerSize < kPoolHeaderSize) {
        return std::nullopt;
    }
    const ByteSpan bytes = chunk.bytes;
    const std::uint32_t stringCount = ReadU32(bytes, 8);
    const std::uint32_t styleCount = ReadU32(bytes, 12);
    const std::uint32_t flags = ReadU32(bytes, 16);
    const std::uint32_t stringsStart = ReadU32(bytes, 20);
    const std::uint32_t stylesStart = ReadU32(bytes, 24);

    // Both offset arrays must lie between the header and the string data.
    const std::uint64_t offsetsEnd =
        chunk.headerSize + 4 * (static_cast<std::uint64_t>(stringCount) + styleCount);
    // Summed in 64 bits, as 0x40000000 strings times four would wrap to zero in 32. Passing this
    // check also bounds the reserve below by the chunk's size.
    if (offsetsEnd > bytes.size()) {
        return std::nullopt;
    }
    std::size_t dataEnd = bytes.size();
    if (styleCount > 0) {
        if (stylesStart < offsetsEnd || stylesStart > bytes.size()) {
            return std::nullopt;
        }
        // Style data follows the strings and must not be readable as text.
        dataEnd = stylesStart;
    }
    StringPool pool;
    pool.utf8_ = (flags & kUtf8Flag) != 0;
    // Without strings, stringsStart is not examined and data_ stays empty.
    if (stringCount > 0) {
        if (stringsStart < offsetsEnd || stringsStart > dataEnd) {
            return std::nullopt;
        }
        pool.data_ = bytes.subspan(stringsStart, dataEnd - stringsStart);
    }
    pool.offsets_.reserve(stringCount);
    for (std::uint32_t i = 0; i < stringCount; ++i) {
        pool.offsets_.push_back(ReadU32(bytes, chunk.headerSize + 4 * std::size_t{i}));
    }
    return pool;
}

// A UTF-8 string: its length in UTF-16 units, its length in bytes (each one or two bytes,
// the high bit of the first marking two), then the bytes.
std::optional<ByteSpan> StringPool::Utf8Bytes(std::size_t offset) const {
    auto readLength = [this](std::size_t& at) -> std::optional<std::size_t> {
        if (!Fits(data_, at, 1)) {
            return std::nullopt;
        }
        std::size_t length = data_[at++];
        if (length & 0x80) {
            if (!Fits(data_, at, 1)) {
                return std::nullopt;
            }
            // 0x81 0x2C gives 0x012C, or 300.
            length = ((length & 0x7F) << 8) | data_[at++];
        }
        return length;
    };
    // The UTF-16 length is not needed, but reading it moves offset to the byte length.
    if (!readLength(offset)) {
        return std::nullopt;
    }
    const std::optional<std::size_t> byteLength = readLength(offset);
    if (!byteLength || !Fits(data_, offset, *byteLength)) {
        return std::nullopt;
    }
    return data_.subspan(offset, *byteLength);
}

// A UTF-16 string: its length in units (one unit, or two when the high bit is set), then
// the units.
std::optional<ByteSpan> StringPool::Utf16Bytes(std::size_t offset) const {
    if (!Fits(data_, offset, 2)) {
        return std::nullopt;
    }
    std::size_t length = ReadU16(data_, offset);
    offset += 2;
    if (length & 0x8000) {
        if (!Fits(data_, offset, 2)) {
            return std::nullopt;
        }
        // The units 0x8000 0x9C40 give 40000.
        length = ((length & 0x7FFF) << 16) | ReadU16(data_, offset);
        offset += 2;
    }
    if (length > data_.size() / 2 || !Fits(data_, offset, 2 * length)) {
        return std::nullopt;
    }
    return data_.subspan(offset, 2 * length);
}

std::optional<std::wstring> StringPool::Wide(std::uint32_t index) const {
    // This also refuses kNoString, since no pool that fits in a chunk has that many offsets.
    if (index >= offsets_.size()) {
        return std::nullopt;
    }
    if (utf8_) {
        const std::optional<ByteSpan> bytes = Utf8Bytes(offsets_[index]);
        return bytes ? std::optional(text::Utf8ToWide(AsChars(*bytes))) : std::nullopt;
    }
    const std::optional<ByteSpan> bytes = Utf16Bytes(offsets_[index]);
    return bytes ? std::optional(text::Utf16LeToWide(AsChars(*bytes))) : std::nullopt;
}

std::optional<std::string> StringPool::Utf8(std::uint32_t index) const {
    // A UTF-8 pool hands its bytes over unconverted. A bad index falls through to Wide, which
    // refuses it.
    if (utf8_ && index < offsets_.size()) {
        const std::optional<ByteSpan> bytes = Utf8Bytes(offsets_[index]);
        return bytes ? std::optional(std::string(AsChars(*bytes))) : std::nullopt;
    }
    const std::optional<std::wstring> wide = Wide(index);
    return wide ? std::optional(text::WideToUtf8(*wide)) : std::nullopt;
}

}  // namespace vexa::apsis
