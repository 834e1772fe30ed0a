/*
 * Pins the 24-byte message header at fixed offsets: command at 0, the two arguments at 4 and 8,
 * data length at 12, checksum at 16 and magic at 20. Encoded headers are checked byte by byte and
 * then fed to the decoder, whole or with one part broken.
 */
#include "phonesim/adb/adb_message.h"

#include <gtest/gtest.h>

#include "phonesim/adb/byte_order.h"

namespace vexa::phonesim::adb {
namespace {

TEST(AdbMessageTest, HeaderCarriesTheWordsLittleEndianWithTheMagic) {
    const auto header = EncodeHeader(Command::Write, 7, 0x01020304, "ab", true);
    EXPECT_EQ(std::string(header.data(), 4), "WRTE");
    EXPECT_EQ(LoadLittleEndian32(&header[4]), 7u);
    EXPECT_EQ(std::string(&header[8], 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(LoadLittleEndian32(&header[12]), 2u);
    EXPECT_EQ(LoadLittleEndian32(&header[16]), static_cast<std::uint32_t>('a' + 'b'));
    // The magic is the command with its bits inverted; 0x45545257 is "WRTE" read as a
    // little-endian word.
    EXPECT_EQ(LoadLittleEndian32(&header[20]), 0x45545257u ^ 0xffffffffu);

    const auto decoded = DecodeHeader(header.data(), 2);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->command, static_cast<std::uint32_t>(Command::Write));
    EXPECT_EQ(decoded->arg1, 0x01020304u);
    EXPECT_EQ(decoded->dataLength, 2u);
}

TEST(AdbMessageTest, ChecksumIsZeroWhenNotAskedFor) {
    const auto header = EncodeHeader(Command::Okay, 1, 2, "xyz", false);
    EXPECT_EQ(LoadLittleEndian32(&header[16]), 0u);
    // Bytes count as unsigned: 255 + 255 = 510, where signed chars would give -2.
    EXPECT_EQ(DataChecksum("\xff\xff"), 510u);
}

TEST(AdbMessageTest, DecodeRefusesBrokenHeaders) {
    auto header = EncodeHeader(Command::Open, 1, 0, std::string(100, 'x'), false);
    EXPECT_FALSE(DecodeHeader(header.data(), 99).has_value()) << "longer than the limit";
    EXPECT_TRUE(DecodeHeader(header.data(), 100).has_value());

    header[20] ^= 1;
    EXPECT_FALSE(DecodeHeader(header.data(), 100).has_value()) << "magic does not match";

    // The magic fits the command here, so the refusal can only come from the command itself.
    char unknown[kHeaderSize] = {};
    StoreLittleEndian32(unknown, 0x434e5953);  // SYNC, which no peer of ours sends
    StoreLittleEndian32(unknown + 20, 0x434e5953u ^ 0xffffffffu);
    EXPECT_FALSE(DecodeHeader(unknown, 100).has_value());
}

}  // namespace
}  // namespace vexa::phonesim::adb
