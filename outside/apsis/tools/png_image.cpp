/*
 * Builds a PNG in memory: the raw rows are filled first, zlib packs them, and the signature and
 * three chunks are then joined in the order the format demands. A failed compression throws
 * instead of returning an image.
 */
#include "outside/apsis/tools/png_image.h"

#include <zlib.h>

#include <stdexcept>

namespace vexa::apsis {

namespace {

// High byte first, as PNG wants: 48 gives 00 00 00 30. Pixels use it too, so 0x2E7D32FF comes out
// in the order R, G, B, A.
void AppendU32BigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift));
    }
}

// Length, type, data, then the checksum of type and data.
void AppendChunk(std::string& png, const char* type, const std::string& data) {
    AppendU32BigEndian(png, static_cast<std::uint32_t>(data.size()));
    // The length above counts the data alone, while the checksum also covers the four type
    // letters, so both are joined before crc32 runs.
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    AppendU32BigEndian(png, static_cast<std::uint32_t>(crc32(
                                0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace

std::string SolidPng(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
    std::string header;
    AppendU32BigEndian(header, width);
    AppendU32BigEndian(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace

    // Each row: filter type 0, then the pixels.
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back('\0');
        for (std::uint32_t x = 0; x < width; ++x) {
            AppendU32BigEndian(rows, rgba);
        }
    }
    // compressBound gives the worst case; compress2 then lowers packedSize to the bytes used, and
    // the resize below drops the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("cannot compress the image");
    }
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", "");
    return png;
}

}  // namespace vexa::apsis
