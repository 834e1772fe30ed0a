// Bounded little-endian reads over the chunked resource formats of an APK (the compiled
// manifest and the resource table). Every chunk starts with the same eight-byte header:
// type, header size and total size. Nothing here reads outside the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vexa::apsis {

using ByteSpan = std::span<const std::uint8_t>;

// Chunk types of the compiled resource formats.
enum ChunkType : std::uint16_t {
    kChunkStringPool = 0x0001,
    kChunkTable = 0x0002,
    kChunkXml = 0x0003,
    kChunkXmlStartNamespace = 0x0100,
    kChunkXmlEndNamespace = 0x0101,
    kChunkXmlStartElement = 0x0102,
    kChunkXmlEndElement = 0x0103,
    kChunkXmlCdata = 0x0104,
    kChunkXmlResourceMap = 0x0180,
    kChunkTablePackage = 0x0200,
    kChunkTableType = 0x0201,
    kChunkTableTypeSpec = 0x0202,
};

constexpr std::size_t kChunkHeaderSize = 8;

// True when [offset, offset + count) lies inside bytes; safe against overflow.
inline bool Fits(ByteSpan bytes, std::size_t offset, std::size_t count) {
    return offset <= bytes.size() && count <= bytes.size() - offset;
}

// Callers check Fits first.
inline std::uint16_t ReadU16(ByteSpan bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::uint32_t ReadU32(ByteSpan bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

struct Chunk {
    std::uint16_t type = 0;
    std::uint16_t headerSize = 0;
    ByteSpan bytes;  // the whole chunk, header included

    ByteSpan body() const { return bytes.subspan(headerSize); }
};

// The chunk that starts at offset, or nothing when its header or its declared size does not
// fit in bytes, or its header is shorter than minHeaderSize.
std::optional<Chunk> ReadChunk(ByteSpan bytes, std::size_t offset,
                               std::size_t minHeaderSize = kChunkHeaderSize);

// Calls visit(chunk) for each chunk laid end to end in bytes; false when a chunk is damaged,
// the chunks do not fill bytes exactly, or visit returns false.
template <typename Visit>
bool ForEachChunk(ByteSpan bytes, Visit&& visit) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::optional<Chunk> chunk = ReadChunk(bytes, offset);
        if (!chunk || !visit(*chunk)) {
            return false;
        }
        offset += chunk->bytes.size();
    }
    return true;
}

}  // namespace vexa::apsis
