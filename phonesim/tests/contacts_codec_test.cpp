// The simulator's contact and group records: what it encodes it decodes again, and a
// record that breaks off or carries the wrong marker is refused.
#include "phonesim/modules/contacts_codec.h"

#include <gtest/gtest.h>

namespace {

using namespace vexa::phonesim;

PhoneContact Sample() {
    PhoneContact contact;
    contact.id = 12;
    contact.hasPhoto = true;
    contact.photoRowId = 3;
    contact.photo = "jpeg";
    // Puts one row under each kind, counting from kRowName to kRowEvent, so a kind that the codec
    // skipped would make the decoded contact differ from this one.
    for (int kind = kRowName; kind <= kRowEvent; ++kind) {
        ContactRow row;
        row.rowId = kind;
        row.contactId = 12;
        row.type = static_cast<std::uint8_t>(kind);
        row.label = "label";
        // Fills the first and the fifteenth column and leaves those between empty, so a column
        // lost or shifted on the way shows up in the comparison.
        row.Data(1) = "text " + std::to_string(kind);
        row.Data(15) = "last";
        contact.Rows(static_cast<ContactRowKind>(kind)).push_back(row);
    }
    contact.ring = "ring";
    contact.favourite = 1;
    contact.storage = 2;
    contact.voiceMail = 1;
    return contact;
}

TEST(ContactsCodecTest, FullRecordDecodesToWhatWasEncoded) {
    const std::string bytes = EncodeFullContact(Sample());
    WireReader reader(bytes);
    PhoneContact decoded;
    ASSERT_TRUE(DecodeFullContact(reader, decoded));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(decoded, Sample());

    // Tries every proper prefix, from no bytes at all to one byte short. Only the return value
    // counts here, so it does not matter what a refused record leaves in `decoded`.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        WireReader shortened(std::string_view(bytes).substr(0, length));
        ASSERT_FALSE(DecodeFullContact(shortened, decoded)) << length;
    }
    std::string wrongMarker = bytes;
    // Offset 8 is the first byte after an eight-byte id. The length stays whole, so a refusal can
    // only come from the changed byte.
    wrongMarker[8] = 11;
    WireReader marked(wrongMarker);
    EXPECT_FALSE(DecodeFullContact(marked, decoded));
}

TEST(ContactsCodecTest, ShortRecordCarriesNamesNumbersAndGroups) {
    const std::string bytes = EncodeShortContact(Sample());
    WireReader reader(bytes);
    std::int64_t id = 0;
    ASSERT_TRUE(reader.Int64(id));
    EXPECT_EQ(id, 12);
    for (std::uint8_t expected : {kRowName, kRowPhone, kRowMembership}) {
        std::uint8_t code = 0;
        std::int32_t count = 0;
        // `&&` works from left to right, so the reads follow the order of the bytes; the same
        // holds for the chained reads below.
        ASSERT_TRUE(reader.Byte(code) && reader.Int32(count));
        EXPECT_EQ(code, expected);
        ASSERT_EQ(count, 1);
        std::int64_t ids[2];
        std::uint8_t type;
        std::string text;
        ASSERT_TRUE(reader.Int64(ids[0]) && reader.Int64(ids[1]) && reader.Byte(type));
        // Sixteen texts for each row: its label and the fifteen data columns. Reading one too few
        // would leave the next kind's code in the wrong place.
        for (int i = 0; i < 16; ++i) {
            ASSERT_TRUE(reader.Text(text));
        }
    }
    std::uint8_t favourite = 0, storage = 0;
    ASSERT_TRUE(reader.Byte(favourite) && reader.Byte(storage));
    EXPECT_EQ(favourite, 1);
    EXPECT_EQ(storage, 2);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ContactsCodecTest, GroupRecords) {
    // The phone's record ends with the built-in flag; the PC's record has none.
    const std::string phone = EncodePhoneGroup({5, "icon", "Friends", true});
    // 36 bytes: 8 for the id, 4 + 4 for "icon" with its length, 4 + 7 for "Friends" with its
    // length, 8 more, and 1 for the flag.
    EXPECT_EQ(phone.size(), 8u + 4 + 4 + 4 + 7 + 4 + 4 + 1);
    EXPECT_EQ(phone.back(), '\x01');
    // Dropping the flag turns the phone's 36 bytes into the PC's 35, which is why the decoded
    // group below is not built-in although the encoded one was.
    const std::string pc = phone.substr(0, phone.size() - 1);
    WireReader reader(pc);
    PhoneGroup group;
    ASSERT_TRUE(DecodePcGroup(reader, group));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(group, (PhoneGroup{5, "icon", "Friends", false}));
    WireReader shortened(std::string_view(pc).substr(0, pc.size() - 1));
    EXPECT_FALSE(DecodePcGroup(shortened, group));
}

}  // namespace
