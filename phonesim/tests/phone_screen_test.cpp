// The simulated phone's screen pictures: a well-formed PNG (checked chunk by chunk and
// inflated with zlib) whose pixels are the painted screen, and a screen that changes from
// frame to frame.
#include "phonesim/phone_screen.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "phonesim/wire_codec.h"

namespace vexa::phonesim {
namespace {

// One PNG chunk without its length and CRC, which Chunks has already checked and dropped.
struct Chunk {
    std::string type;
    std::string data;
};

// The chunks of a PNG file, each checked against its CRC; empty when the file is broken.
std::vector<Chunk> Chunks(const std::string& png) {
    if (!png.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) {
        return {};
    }
    // Skips the 8 bytes of the signature. PNG stores its numbers with the high byte first, and the
    // reader takes them in that order.
    WireReader reader(std::string_view(png).substr(8));
    std::vector<Chunk> chunks;
    while (!reader.AtEnd()) {
        std::int32_t length = 0;
        std::string typeAndData;
        std::int32_t crc = 0;
        std::uint8_t byte = 0;
        if (!reader.Int32(length)) {
            return {};
        }
        // The length counts the data only, while the CRC covers type and data, so both are read
        // together: an IHDR with 13 bytes of data gives 17 here, an IEND without data gives 4.
        for (std::int32_t i = 0; i < length + 4; ++i) {
            if (!reader.Byte(byte)) {
                return {};
            }
            typeAndData += static_cast<char>(byte);
        }
        // Int32 yields a signed number, so it is cast before it is compared with zlib's unsigned
        // result.
        if (!reader.Int32(crc) || static_cast<std::uint32_t>(crc) !=
                                      crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()),
                                            static_cast<uInt>(typeAndData.size()))) {
            return {};
        }
        chunks.push_back({typeAndData.substr(0, 4), typeAndData.substr(4)});
    }
    return chunks;
}

TEST(PhoneScreenTest, PictureIsAPngOfThePaintedScreen) {
    const ScreenContent content{"09:41:07", 12};
    const std::vector<Chunk> chunks = Chunks(RenderPhoneScreen(content));
    // Must stop the test here when it fails, as the chunks are indexed below; a broken file gives
    // none.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    WireReader header(chunks[0].data);
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t colour = 0;
    ASSERT_TRUE(header.Int32(width) && header.Int32(height) && header.Byte(depth) &&
                header.Byte(colour));
    EXPECT_EQ(width, kPhoneScreenWidth);
    EXPECT_EQ(height, kPhoneScreenHeight);
    EXPECT_EQ(depth, 8);
    // Colour type 2 is plain RGB. With 8 bits a channel that makes the three bytes per pixel used
    // below.
    EXPECT_EQ(colour, 2);

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Each row has one filter byte in front of its pixels, hence the + 1. A picture 2 pixels wide
    // would take 7 bytes a row.
    std::string raw((rowBytes + 1) * height, '\0');
    // uncompress takes the room available in `rawSize` and puts the number of bytes written there,
    // so the check after it also catches a picture with rows missing.
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(chunks[1].data.data()),
                         static_cast<uLong>(chunks[1].data.size())),
              Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    const RgbImage painted = PaintPhoneScreen(content);
    for (int y = 0; y < height; ++y) {
        // Filter 0 means that the row's bytes are the pixels themselves, so they can be compared
        // directly. At a width of 2, row 1 would start at raw byte 8 and at pixel byte 6.
        ASSERT_EQ(raw[y * (rowBytes + 1)], '\0');
        ASSERT_EQ(
            raw.compare(y * (rowBytes + 1) + 1, rowBytes,
                        reinterpret_cast<const char*>(&painted.pixels[y * rowBytes]), rowBytes),
            0)
            << "row " << y;
    }
}

TEST(PhoneScreenTest, TheScreenChangesWithTheClockAndTheFrame) {
    const RgbImage first = PaintPhoneScreen({"09:41:07", 1});
    // Changes the frame alone, then the clock alone, then nothing: either one must alter the
    // pixels, and the same content must paint the same screen.
    EXPECT_NE(first.pixels, PaintPhoneScreen({"09:41:07", 2}).pixels);
    EXPECT_NE(first.pixels, PaintPhoneScreen({"09:41:08", 1}).pixels);
    EXPECT_EQ(first.pixels, PaintPhoneScreen({"09:41:07", 1}).pixels);
}

TEST(PhoneScreenTest, AnEmptyImageHasNoPicture) {
    // A width of zero is enough to get an empty string, whatever the height; PNG does not allow a
    // picture without columns.
    EXPECT_TRUE(EncodePng(RgbImage(0, 5)).empty());
}

}  // namespace
}  // namespace vexa::phonesim
