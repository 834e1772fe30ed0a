/*
 * Checks that a document encoded as a backup decodes to the same document, that damaged bytes are
 * refused, and that the check value matches fixed numbers. SampleDocument feeds the encode and
 * decode tests. LittleEndianLead reads a backup's first four bytes, which must equal
 * BackupCheckValue over everything after them.
 */
#include "phonesim/modules/backup_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::phonesim {
namespace {

Json::Value SampleDocument() {
    Json::Value document(Json::objectValue);
    document["contacts"]["names"].append("张三");
    document["contacts"]["names"].append("Li Si");
    document["count"] = 3;
    return document;
}

std::uint32_t LittleEndianLead(const std::string& backup) {
    std::uint32_t value = 0;
    // Goes from byte 3 down so that byte 0 ends up lowest: 01 02 00 00 gives 0x0201. The unsigned
    // cast keeps a byte of 0x80 or more from setting all the bits above it.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(backup[static_cast<std::size_t>(i)]);
    }
    return value;
}

TEST(BackupCodec, ARestoreWithZerosInPlaceOfTheCheckValueGivesTheDocumentBack) {
    const std::string backup = EncodeBackup(SampleDocument());
    EXPECT_EQ(LittleEndianLead(backup), BackupCheckValue(backup.substr(4)));
    const std::string restored = std::string(4, '\0') + backup.substr(4);
    const std::optional<Json::Value> document = DecodeBackup(restored);
    ASSERT_TRUE(document);
    EXPECT_EQ(*document, SampleDocument());
}

TEST(BackupCodec, DamagedBackupsAreRefused) {
    const std::string backup = EncodeBackup(SampleDocument());
    std::string flipped = backup;
    flipped[backup.size() / 2] ^= 0x01;
    std::string otherVersion = backup;
    otherVersion[4 + 7] = 2;  // the version's last byte, with the CRC left as it was
    // The cut to 11 bytes ends just before the version's last byte, at offset 11.
    for (const std::string& damaged : {flipped, backup.substr(0, backup.size() - 1), backup + "x",
                                       backup.substr(0, 11), std::string(), otherVersion}) {
        EXPECT_FALSE(DecodeBackup(damaged)) << damaged.size();
    }
}

TEST(BackupCodec, TheCheckValueComplementsAfterEvery512ByteBlock) {
    // Values worked out apart from this code; 513 bytes make a second block of one byte.
    const struct {
        std::string data;
        std::uint32_t check;
    } cases[] = {
        {"", 0x2F8AD6D6u},
        {"123456789", 0x643F5E1Du},
        {std::string(512, 'a'), 0x475FC605u},
        {std::string(513, 'a'), 0x229C01ADu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupCheckValue(c.data), c.check) << c.data.size();
    }
}

}  // namespace
}  // namespace vexa::phonesim
