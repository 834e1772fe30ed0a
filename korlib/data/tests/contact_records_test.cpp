// The full and short contact records, byte for byte against the phone simulator's own
// encoder, and how the readers keep, drop, cut and refuse what the phone sends.
#include "korlib/data/contact_records.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/contact.h"
#include "common/contact_group.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "korlib/data/contact_data_row.h"
#include "korlib/data/record_reader.h"
#include "korlib/data/tests/contact_fixtures.h"
#include "korlib/data/tests/record_bytes.h"

namespace {

using namespace vexa::phonesim;
using vexa::Contact;
using vexa::test::DecodedByPhone;
using vexa::test::Fill;
using vexa::test::kFamilyGroupId;
using vexa::test::kFriendsGroupId;
using vexa::test::kStoredContactId;
using vexa::test::Row;
using vexa::test::SerializedBytes;
using vexa::test::StoredContact;

// The groups of a contact system, for the membership rows to resolve against.
class CachedGroups {
  public:
    // Stores a new group under the id and returns it. The map holds pointers, so the reference
    // stays valid while other groups are added. Adding the same id again frees the group that was
    // there.
    vexa::Group& Add(std::uint64_t id) {
        auto group = std::make_unique<vexa::Group>();
        group->SetId(id);
        return *(groups_[id] = std::move(group));
    }
    GroupLookup Lookup() {
        // The returned function refers to this object, which therefore has to outlive it.
        return [this](std::uint64_t id) -> vexa::Group* {
            // Noted before the search, so ids without a group are recorded too. The test of the id
            // texts relies on that: it looks up in an empty cache and reads the ids from here.
            asked_.push_back(id);
            const auto found = groups_.find(id);
            return found == groups_.end() ? nullptr : found->second.get();
        };
    }
    const std::vector<std::uint64_t>& Asked() const { return asked_; }

  private:
    std::map<std::uint64_t, std::unique_ptr<vexa::Group>> groups_;
    std::vector<std::uint64_t> asked_;
};

// Reads one full record from the start of a fresh stream and passes on the reader's verdict. The
// position is checked after refused reads as well, so each test of a broken record also tests that
// the reader did not run past the end.
bool ReadFull(const std::string& bytes, Contact& contact, const GroupLookup& groups) {
    CPackageStream stream;
    Fill(stream, bytes);
    RecordReader reader(stream);
    const bool read = ReadFullContactRecord(reader, contact, groups);
    EXPECT_LE(stream.GetPosition(), stream.GetLength());
    return read;
}

// Compares kind by kind, so that a failure names the category and the row, where a comparison of
// whole records would just say that they differ. The loop counts from kRowName to kRowEvent and
// needs the kinds to be consecutive numbers.
void ExpectSameRows(const PhoneContact& actual, const PhoneContact& expected) {
    for (int kind = kRowName; kind <= kRowEvent; ++kind) {
        SCOPED_TRACE(testing::Message() << "category " << kind);
        const auto k = static_cast<ContactRowKind>(kind);
        // Must stop here on a difference, because the loop below indexes both lists by the
        // expected length.
        ASSERT_EQ(actual.Rows(k).size(), expected.Rows(k).size());
        for (std::size_t i = 0; i < expected.Rows(k).size(); ++i) {
            EXPECT_TRUE(actual.Rows(k)[i] == expected.Rows(k)[i]) << "row " << i;
        }
    }
}

class ContactRecordTest : public ::testing::Test {
  protected:
    // These two are the groups that the membership rows of StoredContact name. A test that needs a
    // row to fail its lookup uses another id, such as 6.
    ContactRecordTest() {
        groups_.Add(kFriendsGroupId);
        groups_.Add(kFamilyGroupId);
    }
    CachedGroups groups_;
};

// A contact built on the PC with every kind of row writes exactly what the phone's own
// encoder writes for the same contact.
TEST(ContactDataRowTest, TextsStayInPlaceWhileOthersChangeAndEveryChangeHasANewVersion) {
    ContactDataRow row;
    // A column that was never set reads as an empty text, not as an error.
    EXPECT_EQ(row.Data(3), L"");
    EXPECT_EQ(row.Label(), L"");
    row.MutableData(5) = L"five";
    // Keeps the address of the characters. Getters hand out such pointers, so a change to another
    // column or to the label must not move this text.
    const wchar_t* five = row.Data(5).c_str();
    std::uint64_t version = row.Version();
    row.MutableData(2) = L"two";
    row.MutableData(15) = L"fifteen";
    row.MutableLabel() = L"label";
    // Versions are only compared for being different; nothing here relies on how they count.
    EXPECT_NE(row.Version(), version);
    EXPECT_EQ(row.Data(5).c_str(), five);
    EXPECT_EQ(row.Data(2), L"two");
    EXPECT_EQ(row.Data(15), L"fifteen");
    EXPECT_EQ(row.Label(), L"label");
    EXPECT_EQ(row.Data(1), L"");

    // A copy is a new row with a version of its own, while being copied does not count as a change
    // of the original. The texts are separate: clearing column 5 in one leaves "five" in the
    // other.
    version = row.Version();
    const ContactDataRow copy(row);
    EXPECT_EQ(row.Version(), version);
    EXPECT_NE(copy.Version(), version);
    EXPECT_EQ(copy.Data(5), L"five");
    EXPECT_EQ(copy.Label(), L"label");
    row.MutableData(5).clear();
    EXPECT_EQ(row.Data(5), L"");
    EXPECT_EQ(copy.Data(5), L"five");
}

TEST_F(ContactRecordTest, FullRecordOfAContactMadeOnThePcMatchesThePhonesEncoding) {
    // The groups are declared before the contact and so are destroyed after it, which matters
    // because the contact refers to them.
    vexa::Group friends;
    friends.SetId(kFriendsGroupId);
    vexa::Group family;
    family.SetId(kFamilyGroupId);

    Contact contact;
    contact.SetId(77);
    const unsigned char photo[] = {0xFF, 0xD8, 0xFF};
    contact.SetIcon(photo, sizeof(photo));
    contact.SetName(vexa::name_given, L"Ann");
    contact.SetName(vexa::name_family, L"\u674E");
    contact.SetName(vexa::name_prefix, L"Dr.");
    contact.SetName(vexa::name_middle, L"Q");
    contact.SetName(vexa::name_suffix, L"Jr.");
    contact.SetName(vexa::name_phonetic_given, L"AN");
    contact.SetName(vexa::name_phonetic_middle, L"K");
    contact.SetName(vexa::name_phonetic_family, L"LI");
    ASSERT_TRUE(contact.SetNickname(L"Annie"));
    ASSERT_TRUE(contact.AddPhone(vexa::phone_mobile, nullptr, L"+8613800138000", nullptr));
    ASSERT_TRUE(contact.AddPhone(vexa::phone_custom, L"Boat", L"555*1#", nullptr));
    ASSERT_TRUE(contact.AddEmail(vexa::email_work, nullptr, L"ann@example.org", nullptr));
    ASSERT_TRUE(contact.AddIM(vexa::im_qq, L"12345", nullptr));
    ASSERT_TRUE(contact.AddAddress(vexa::address_home, nullptr, L"1 Main St", L"Springfield", L"IL",
                                   L"62701", L"USA", nullptr));
    ASSERT_TRUE(contact.AddOrga(vexa::orga_other, nullptr, L"Vexa", L"Engineer", L"R&D", nullptr));
    ASSERT_TRUE(contact.AddWeb(vexa::web_homepage, nullptr, L"https://ann.example.org", nullptr));
    ASSERT_TRUE(contact.AssignToGroup(&friends));
    ASSERT_TRUE(contact.AssignToGroup(&family));
    ASSERT_TRUE(contact.SetRing(L"/sdcard/Ringtones/ann.ogg"));
    contact.SetFavorite(true);
    contact.SetStorage(1);
    contact.SetVoiceMail(true);
    ASSERT_TRUE(contact.AddRemark(L"likes tea"));
    // An empty note is accepted and becomes a row without columns, unlike the e-mail, IM and web
    // texts, which must not be empty.
    ASSERT_TRUE(contact.AddRemark(L""));
    ASSERT_TRUE(contact.SetBirthday(L"1990-01-02"));

    PhoneContact expected;
    expected.id = 77;
    expected.hasPhoto = true;
    expected.photo = "\xFF\xD8\xFF";
    // Rows made on the PC carry row id 0. The PC writes the parts of the name but not the whole
    // name in column 1. The phonetic parts run given, middle, family in columns 7 to 9, while the
    // plain ones have given in 2, family in 3 and middle in 5.
    expected.Rows(kRowName) = {Row(0, 77, 0, "",
                                   {{2, "Ann"},
                                    {3, "\xE6\x9D\x8E"},
                                    {4, "Dr."},
                                    {5, "Q"},
                                    {6, "Jr."},
                                    {7, "AN"},
                                    {8, "K"},
                                    {9, "LI"}})};
    expected.Rows(kRowNickname) = {Row(0, 77, 0, "", {{1, "Annie"}})};
    expected.Rows(kRowPhone) = {Row(0, 77, 2, "", {{1, "+8613800138000"}}),
                                Row(0, 77, 0, "Boat", {{1, "555*1#"}})};
    expected.Rows(kRowEmail) = {Row(0, 77, 2, "", {{1, "ann@example.org"}})};
    // im_qq travels as "4" in column 5, and the type byte stays 0.
    expected.Rows(kRowIm) = {Row(0, 77, 0, "", {{1, "12345"}, {5, "4"}})};
    expected.Rows(kRowAddress) = {
        Row(0, 77, 1, "",
            {{4, "1 Main St"}, {7, "Springfield"}, {8, "IL"}, {9, "62701"}, {10, "USA"}})};
    expected.Rows(kRowOrganisation) = {
        Row(0, 77, 2, "", {{1, "Vexa"}, {4, "Engineer"}, {5, "R&D"}})};
    expected.Rows(kRowWeb) = {Row(0, 77, 1, "", {{1, "https://ann.example.org"}})};
    expected.Rows(kRowMembership) = {Row(0, 77, 0, "", {{1, "3000000000"}}),
                                     Row(0, 77, 0, "", {{1, "5"}})};
    expected.ring = "/sdcard/Ringtones/ann.ogg";
    expected.favourite = 1;
    expected.storage = 1;
    expected.voiceMail = 1;
    expected.Rows(kRowNote) = {Row(0, 77, 0, "", {{1, "likes tea"}}), Row(0, 77, 0, "", {})};
    expected.Rows(kRowEvent) = {Row(0, 77, 0, "", {{1, "1990-01-02"}})};

    // The bytes decide whether the records are the same. The comparison by rows adds the place of
    // a difference when they are not.
    EXPECT_EQ(SerializedBytes(contact), EncodeFullContact(expected));
    ExpectSameRows(DecodedByPhone(contact), expected);
}

TEST_F(ContactRecordTest, APhoneRecordReadsBackToTheSameBytes) {
    const std::string bytes = EncodeFullContact(StoredContact());
    Contact contact;
    ASSERT_TRUE(ReadFull(bytes, contact, groups_.Lookup()));
    // Equal bytes mean that what the PC does not edit also came through, such as the extra column
    // of phone row 12 and the whole name in column 1.
    EXPECT_EQ(SerializedBytes(contact), bytes);

    EXPECT_EQ(contact.GetId(), 77u);
    EXPECT_TRUE(contact.IsLoadDetail());
    EXPECT_EQ(contact.GetIconId(), 900u);
    EXPECT_EQ(contact.GetIconSize(), 10u);
    EXPECT_EQ(contact.GetFullName(), L"Ann Q \u674E, Jr.");  // the middle name decides
    EXPECT_STREQ(contact.GetNickname(), L"Annie");
    ASSERT_EQ(contact.GetPhoneCount(), 3);
    EXPECT_EQ(contact.GetPhone(1)->GetId(), 12u);
    EXPECT_STREQ(contact.GetPhone(1)->GetLabel(), L"Boat");
    EXPECT_EQ(contact.GetIM(0)->GetType(), vexa::im_skype);
    EXPECT_STREQ(contact.GetAddress(0)->GetPostalCode(), L"62701");
    ASSERT_EQ(contact.GetGroupCount(), 2);
    // Memberships keep the order of their rows, and the id beyond 31 bits arrives uncut.
    EXPECT_EQ(contact.GetGroup(0)->GetId(), kFriendsGroupId);
    EXPECT_STREQ(contact.GetRing(), L"/sdcard/Ringtones/ann.ogg");
    EXPECT_TRUE(contact.IsFavorite());
    EXPECT_EQ(contact.GetStorage(), 1);
    EXPECT_TRUE(contact.IsVoiceMail());
    EXPECT_EQ(contact.GetRemarkCount(), 2);
    EXPECT_STREQ(contact.GetBirthday(), L"1990-01-02");
}

// A read starts from nothing: what the contact held before is gone.
TEST_F(ContactRecordTest, AFullReadResetsTheContact) {
    Contact contact;
    contact.SetId(5);
    contact.AddRemark(L"old");
    // Joining and leaving a group leaves a remembered removal in the contact. The read has to
    // clear that as well, which the count at the end checks; otherwise the next record would
    // remove a membership from a different contact.
    ASSERT_TRUE(contact.AssignToGroup(&groups_.Add(8)));
    ASSERT_TRUE(contact.RemoveFromGroup(contact.GetGroup(0)));
    PhoneContact bare;
    bare.id = 6;
    ASSERT_TRUE(ReadFull(EncodeFullContact(bare), contact, groups_.Lookup()));
    EXPECT_EQ(DecodedByPhone(contact), bare);
    EXPECT_EQ(contact.GetDeledGroupCount(), 0);
}

// Deleting a row that the phone knows gives true and remembers it. The record then lists such rows
// after the kept ones of the same kind, in the order of deletion, until ClearDelCache forgets
// them.
TEST_F(ContactRecordTest, RemovedRowsFollowTheRowsOfTheirKind) {
    Contact contact;
    ASSERT_TRUE(ReadFull(EncodeFullContact(StoredContact()), contact, groups_.Lookup()));
    ASSERT_FALSE(contact.DeletePhone(nullptr));
    // Going from the last to the first keeps the indexes valid. It also makes the deletion order
    // 13, 11 differ from the order of the rows, so the expected list below can tell them apart.
    ASSERT_TRUE(contact.DeletePhone(contact.GetPhone(2)));  // row 13
    ASSERT_TRUE(contact.DeletePhone(contact.GetPhone(0)));  // row 11
    ASSERT_TRUE(contact.DeleteEmail(contact.GetEmail(0)));
    ASSERT_TRUE(contact.DeleteIM(contact.GetIM(0)));
    ASSERT_TRUE(contact.DeleteAddress(contact.GetAddress(0)));
    ASSERT_TRUE(contact.DeleteWeb(contact.GetWeb(0)));
    ASSERT_TRUE(contact.DeleteOrga(contact.GetOrga(0)));
    ASSERT_TRUE(contact.RemoveFromGroup(contact.GetGroup(0)));  // friends

    PhoneContact expected = StoredContact();
    // A removed row is a bare one: its row id and the contact's id, with type 0 and no label or
    // columns.
    const auto removed = [](std::int64_t rowId) { return Row(rowId, kStoredContactId, 0, "", {}); };
    expected.Rows(kRowPhone) = {StoredContact().Rows(kRowPhone)[1], removed(13), removed(11)};
    expected.Rows(kRowEmail) = {removed(21)};
    expected.Rows(kRowIm) = {removed(31)};
    expected.Rows(kRowAddress) = {removed(41)};
    expected.Rows(kRowOrganisation) = {};  // the record carries no removed organisations
    expected.Rows(kRowWeb) = {removed(61)};
    // A removed membership carries the id of the group in the place of the row id: 3000000000
    // here, not the 71 of the stored row.
    expected.Rows(kRowMembership) = {StoredContact().Rows(kRowMembership)[1],
                                     removed(kFriendsGroupId)};
    ExpectSameRows(DecodedByPhone(contact), expected);

    contact.ClearDelCache();
    // The kept row stands first, so cutting the list to one leaves row 12. The same holds for the
    // family membership below.
    expected.Rows(kRowPhone).resize(1);
    for (ContactRowKind kind : {kRowEmail, kRowIm, kRowAddress, kRowWeb}) {
        expected.Rows(kind).clear();
    }
    expected.Rows(kRowMembership).resize(1);
    ExpectSameRows(DecodedByPhone(contact), expected);
}

// Which rows of the phone the PC keeps.
TEST_F(ContactRecordTest, RowsOfKindsThePcDoesNotKeepAreDropped) {
    struct Case {
        ContactRowKind kind;
        std::uint8_t type;
        std::pair<int, std::string> column;
        bool kept;
    };
    // Phones, e-mails and web pages are kept or dropped by their type byte: phone type 7 stays and
    // 6 goes. IM rows go by the number in column 5, where 8 is kept, 9, -1 and an empty text are
    // not, and a leading blank is skipped. Addresses and organisations are kept even with type
    // 200. A membership needs a cached group, so "5" stays and "6" goes.
    const std::vector<Case> cases = {
        {kRowPhone, 6, {1, "1"}, false},     {kRowPhone, 7, {1, "1"}, true},
        {kRowPhone, 8, {1, "1"}, false},     {kRowPhone, 10, {1, "1"}, false},
        {kRowPhone, 11, {1, "1"}, true},     {kRowPhone, 12, {1, "1"}, false},
        {kRowPhone, 255, {1, "1"}, false},   {kRowPhone, 0, {1, "1"}, true},
        {kRowEmail, 3, {1, "a"}, true},      {kRowEmail, 4, {1, "a"}, false},
        {kRowIm, 0, {5, "4"}, true},         {kRowIm, 0, {5, "8"}, true},
        {kRowIm, 0, {5, "9"}, false},        {kRowIm, 0, {5, ""}, false},
        {kRowIm, 0, {5, "-1"}, false},       {kRowIm, 0, {5, " 2"}, true},
        {kRowWeb, 3, {1, "u"}, false},       {kRowWeb, 4, {1, "u"}, false},
        {kRowWeb, 6, {1, "u"}, false},       {kRowWeb, 5, {1, "u"}, true},
        {kRowAddress, 200, {4, "s"}, true},  {kRowOrganisation, 200, {1, "c"}, true},
        {kRowMembership, 0, {1, "5"}, true}, {kRowMembership, 0, {1, "6"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << int{c.kind} << " type " << int{c.type}
                                        << " column " << c.column.second);
        PhoneContact phone;
        phone.id = 3;
        // The second row follows the tested one, so a dropped row must still be read to its end
        // for the next to be found.
        phone.Rows(c.kind) = {Row(1, 3, c.type, "", {c.column}), Row(2, 3, 0, "", {})};
        Contact contact;
        ASSERT_TRUE(ReadFull(EncodeFullContact(phone), contact, groups_.Lookup()));
        // A single kind is filled per case, so the sum over all kinds is the number of rows kept
        // of that kind.
        const int count = contact.GetPhoneCount() + contact.GetEmailCount() + contact.GetIMCount() +
                          contact.GetWebCount() + contact.GetAddressCount() +
                          contact.GetOrgaCount() + contact.GetGroupCount();
        // The second row always stays, except as an IM row (no protocol) or a membership
        // (group 0 is not cached).
        const int secondKept = c.kind == kRowIm || c.kind == kRowMembership ? 0 : 1;
        EXPECT_EQ(count, (c.kept ? 1 : 0) + secondKept);
    }
}

TEST_F(ContactRecordTest, TextsFromThePhoneAreCutTo200Characters) {
    std::string chinese;
    for (int i = 0; i < 250; ++i) {
        // One character of three UTF-8 bytes, so that a cut by bytes and a cut by characters give
        // different results.
        chinese += "\xE4\xB8\xAD";
    }
    PhoneContact phone;
    phone.Rows(kRowPhone) = {Row(1, 0, 0, std::string(250, 'L'), {{1, "1"}, {15, chinese}})};
    phone.Rows(kRowName) = {Row(2, 0, 0, "", {{2, std::string(201, 'g')}})};
    Contact contact;
    ASSERT_TRUE(ReadFull(EncodeFullContact(phone), contact, groups_.Lookup()));
    EXPECT_EQ(contact.GetPhone(0)->GetLabel(), std::wstring(200, L'L'));
    EXPECT_EQ(contact.GetFirstName(), std::wstring(200, L'g'));
    const auto rows = DecodedByPhone(contact).Rows(kRowPhone);
    // 200 characters of 3 bytes make 600 bytes, so the limit counts characters and not the bytes
    // of the record. The cut text is also what goes back to the phone.
    EXPECT_EQ(rows[0].data[14], chinese.substr(0, 600));
}

// Membership rows name their group in full decimal, and read back any 64-bit id.
TEST_F(ContactRecordTest, GroupIdsOfMembershipRows) {
    struct Case {
        std::string text;
        std::uint64_t id;
    };
    // Leading blanks and a plus sign are skipped and reading stops at the first character that is
    // no digit, so " +42x" gives 42. "-1" wraps to the largest 64-bit number. Text without digits
    // gives 0, and so does 18446744073709551616, which is one too large, instead of being capped.
    const std::vector<Case> cases = {
        {"5", 5},
        {"3000000000", 3000000000},
        {"4294967296", 4294967296},
        {"18446744073709551615", UINT64_MAX},
        {" +42x", 42},
        {"-1", UINT64_MAX},
        {"abc", 0},
        {"", 0},
        {"18446744073709551616", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Holds no group on purpose: the lookup fails, but it still records the id that was read
        // from the text.
        CachedGroups groups;
        PhoneContact phone;
        phone.Rows(kRowMembership) = {Row(1, 0, 0, "", {{1, c.text}})};
        Contact contact;
        ASSERT_TRUE(ReadFull(EncodeFullContact(phone), contact, groups.Lookup()));
        // The lookup is asked once per row, also when the text is no number and the id comes out
        // as 0.
        ASSERT_EQ(groups.Asked().size(), 1u);
        EXPECT_EQ(groups.Asked()[0], c.id);
    }

    vexa::Group big;
    // The highest bit is set, so a signed conversion would write a negative number. Unsigned it is
    // 9223372036854775808 + 5.
    big.SetId(0x8000000000000005);
    Contact contact;
    ASSERT_TRUE(contact.AssignToGroup(&big));
    EXPECT_EQ(DecodedByPhone(contact).Rows(kRowMembership)[0].Data(1), "9223372036854775813");
    // The row follows the group's current id when it is written.
    big.SetId(2147483647);
    EXPECT_EQ(DecodedByPhone(contact).Rows(kRowMembership)[0].Data(1), "2147483647");
}

TEST_F(ContactRecordTest, BrokenRecordsAreRefused) {
    const std::string good = EncodeFullContact(StoredContact());
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string wrongMarker = good;
    // Index 8 is the marker byte, right behind the first eight bytes of the record.
    wrongMarker[8] = 11;
    std::string wrongBlock = good;
    // The steps add up to 25 bytes in front of the photo and 10 of the photo itself, so the first
    // block begins at byte 35. The check below confirms that the category stands there before it
    // is overwritten; if the layout changes, it fails instead of breaking some other byte.
    const std::size_t firstBlock = 8 + 1 + 4 + 8 + 4 + StoredContact().photo.size();
    ASSERT_EQ(wrongBlock[firstBlock], kRowName);
    wrongBlock[firstBlock] = kRowNickname;
    PhoneContact empty;
    std::string lyingCount = EncodeFullContact(empty);
    // Without a photo the first block begins at byte 13. Its category takes one byte, and the row
    // count follows in four, highest byte first. This makes it 2147483647 rows in a record that
    // holds none.
    lyingCount.replace(8 + 1 + 4 + 1, 4, "\x7F\xFF\xFF\xFF");
    std::string negativeCount = EncodeFullContact(empty);
    negativeCount.replace(8 + 1 + 4 + 1, 4, "\xFF\xFF\xFF\xFF");
    std::string hugeText = EncodeFullContact(empty);
    // Counted from the end: three one-byte values, two empty blocks of 5 bytes each (category and
    // count) and the 4 bytes of the ring's own length, 17 in all.
    const std::size_t ring = hugeText.size() - 3 - 2 * 5 - 4;
    // The length 4 has to be passed because the new bytes begin with a zero, which would otherwise
    // end the text at once. The ring now claims 16777200 bytes.
    hugeText.replace(ring, 4, "\x00\xFF\xFF\xF0", 4);

    const std::vector<Case> cases = {
        {"marker 11", wrongMarker},
        {"nickname block where the names belong", wrongBlock},
        {"row count beyond the bytes", lyingCount},
        {"negative row count", negativeCount},
        {"text length beyond the bytes", hugeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Contact contact;
        EXPECT_FALSE(ReadFull(c.bytes, contact, groups_.Lookup()));
        // A refused record must not leave the contact marked as fully loaded.
        EXPECT_FALSE(contact.IsLoadDetail());
    }
}

// A record that breaks off anywhere is refused, and the reader stays within the bytes.
TEST_F(ContactRecordTest, EveryShortenedRecordIsRefused) {
    const std::string full = EncodeFullContact(StoredContact());
    const std::string brief = EncodeShortContact(StoredContact());
    // Stops one short of the full size, so each length is a real cut. ReadFull itself checks that
    // the reader stayed within the shortened bytes.
    for (std::size_t length = 0; length < full.size(); ++length) {
        Contact contact;
        ASSERT_FALSE(ReadFull(full.substr(0, length), contact, groups_.Lookup())) << length;
    }
    for (std::size_t length = 0; length < brief.size(); ++length) {
        CPackageStream stream;
        Fill(stream, brief.substr(0, length));
        RecordReader reader(stream);
        Contact contact;
        ASSERT_FALSE(ReadShortContactRecord(reader, contact, groups_.Lookup())) << length;
    }
}

// The short reader leaves alone what it does not read: the ring set beforehand survives, where a
// full read would have cleared it. It also leaves the contact marked as not loaded in detail.
TEST_F(ContactRecordTest, ShortRecordIsReadIntoANewContactWithoutReset) {
    PhoneContact phone = StoredContact();
    // A fourth phone of type 6, which the PC does not keep. The count of 3 below shows that the
    // short reader drops the same kinds as the full one.
    phone.Rows(kRowPhone).push_back(Row(14, 77, 6, "", {{1, "pager"}}));
    CPackageStream stream;
    Fill(stream, EncodeShortContact(phone));
    RecordReader reader(stream);

    Contact contact;
    contact.SetRing(L"kept");
    ASSERT_TRUE(ReadShortContactRecord(reader, contact, groups_.Lookup()));
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    EXPECT_EQ(contact.GetId(), 77u);
    EXPECT_FALSE(contact.IsLoadDetail());
    EXPECT_STREQ(contact.GetRing(), L"kept");
    EXPECT_STREQ(contact.GetFirstName(), L"Ann");
    EXPECT_EQ(contact.GetPhoneCount(), 3);
    EXPECT_EQ(contact.GetGroupCount(), 2);
    // StoredContact has an e-mail, but the short read brings none.
    EXPECT_EQ(contact.GetEmailCount(), 0);
    EXPECT_TRUE(contact.IsFavorite());
    EXPECT_EQ(contact.GetStorage(), 1);
}

TEST_F(ContactRecordTest, FlagsAreSetOnlyByTheByte1) {
    PhoneContact phone;
    // Any value other than 1 counts as not set, so 2 and 255 must not be read as true the way a
    // plain test for non-zero would.
    phone.favourite = 2;
    phone.voiceMail = 255;
    Contact contact;
    ASSERT_TRUE(ReadFull(EncodeFullContact(phone), contact, groups_.Lookup()));
    EXPECT_FALSE(contact.IsFavorite());
    EXPECT_FALSE(contact.IsVoiceMail());
}

// The exported readers resolve memberships in the current session's contact system; with
// no session every membership row is dropped and the rest of the record stays.
TEST_F(ContactRecordTest, WithoutASessionMembershipsAreDropped) {
    CPackageStream stream;
    Fill(stream, EncodeFullContact(StoredContact()));
    Contact contact;
    // Goes through the contact's own reader, which takes no lookup from the caller. The read must
    // succeed although neither membership finds a group.
    ASSERT_TRUE(contact.Deserialize(&stream));
    EXPECT_EQ(contact.GetGroupCount(), 0);
    EXPECT_EQ(contact.GetPhoneCount(), 3);

    // The same rule for the short record: both memberships go and the three phones stay.
    CPackageStream brief;
    Fill(brief, EncodeShortContact(StoredContact()));
    Contact listed;
    ASSERT_TRUE(listed.DeserializeSimple(&brief));
    EXPECT_EQ(listed.GetGroupCount(), 0);
    EXPECT_EQ(listed.GetPhoneCount(), 3);
}

}  // namespace
