/*
 * Validates a chunk's header before its sizes are used for slicing, so that body() on a returned
 * chunk stays in range and ForEachChunk moves on by at least eight bytes each turn.
 */
#include "outside/apsis/chunk_reader.h"

namespace vexa::apsis {

std::optional<Chunk> ReadChunk(ByteSpan bytes, std::size_t offset, std::size_t minHeaderSize) {
    if (!Fits(bytes, offset, kChunkHeaderSize)) {
        return std::nullopt;
    }
    Chunk chunk;
    chunk.type = ReadU16(bytes, offset);
    chunk.headerSize = ReadU16(bytes, offset + 2);
    const std::uint32_t size = ReadU32(bytes, offset + 4);
    if (chunk.headerSize < minHeaderSize || chunk.headerSize < kChunkHeaderSize ||
        size < chunk.headerSize || !Fits(bytes, offset, size)) {
        return std::nullopt;
    }
    chunk.bytes = bytes.subspan(offset, size);
    return chunk;
}

}  // namespace vexa::apsis
