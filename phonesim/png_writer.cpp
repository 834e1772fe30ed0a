/*
 * Encodes an RGB image as a PNG file in memory. The rows are gathered into one buffer and deflated
 * as a whole, then the signature and three chunks are joined, with the header first and the end
 * chunk last as the format demands. Failure shows only as an empty string, so callers have to test
 * for that.
 */
#include "phonesim/png_writer.h"

#include <zlib.h>

#include "phonesim/wire_codec.h"

namespace vexa::phonesim {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

// Length, type, data and the CRC of type and data.
void AppendChunk(std::string& png, std::string_view type, std::string_view data) {
    std::string typed(type);
    typed += data;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    // The length counts the data alone, so the end chunk has length 0 although its four type bytes
    // follow. PNG numbers have the highest byte first, and this relies on Int32 writing them that
    // way.
    png += WireWriter()
               .Int32(static_cast<std::int32_t>(data.size()))
               .Raw(typed)
               .Int32(static_cast<std::int32_t>(crc))
               .Take();
}

}  // namespace

std::string EncodePng(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0) {
        return {};
    }
    // Every row starts with its filter byte, 0 (none).
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::string raw;
    // One filter byte more per row: 180 x 320 pixels need (540 + 1) * 320 = 173120 bytes.
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';
        // Takes width * 3 bytes for every row, so pixels must keep the size that matches width and
        // height.
        raw.append(reinterpret_cast<const char*>(&image.pixels[y * rowBytes]), rowBytes);
    }
    // Goes in as the room available, the worst case for this input, and comes back as the length
    // used; hence the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    const std::string header = WireWriter()
                                   .Int32(image.width)
                                   .Int32(image.height)
                                   .Byte(8)  // bits per channel
                                   .Byte(2)  // colour type: RGB
                                   .Byte(0)  // deflate
                                   .Byte(0)  // adaptive filtering
                                   .Byte(0)  // not interlaced
                                   .Take();
    std::string png(kSignature);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace vexa::phonesim
