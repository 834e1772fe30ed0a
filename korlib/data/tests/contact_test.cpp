// vexa::Contact through the exported interface: names and display names, the rows it keeps
// for nicknames, organisation, birthday and notes, group memberships, photo and copies.
#include "common/contact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/contact_group.h"
#include "common/korlib.h"
#include "korlib/data/tests/record_bytes.h"

namespace {

using vexa::Contact;
using vexa::phonesim::kRowEvent;
using vexa::phonesim::kRowName;
using vexa::phonesim::kRowNickname;
using vexa::test::DecodedByPhone;

// The last error before the call under test, to see that a refusal without code keeps it.
constexpr int kUntouched = 12345;

class ContactTest : public ::testing::Test {
  protected:
    // A known starting value lets a test tell "no code set" from "code set". Tests that check
    // several calls in a loop set it again for each.
    void SetUp() override { korSetLastError(kUntouched); }
};

// The getters return empty text and not null, and they add the name row as a side effect. Two
// reads must leave one row between them.
TEST_F(ContactTest, ReadingANameOfANewContactAddsOneEmptyNameRow) {
    Contact contact;
    EXPECT_TRUE(contact.IsTransient());
    EXPECT_STREQ(contact.GetFirstName(), L"");
    EXPECT_STREQ(contact.GetLastName(), L"");
    const auto decoded = DecodedByPhone(contact);
    ASSERT_EQ(decoded.Rows(kRowName).size(), 1u);
    // Equal to a default row, so the added row carries no text and no other data.
    EXPECT_EQ(decoded.Rows(kRowName)[0], vexa::phonesim::ContactRow{});
}

TEST_F(ContactTest, SetNameChecksTypeAndLength) {
    struct Case {
        int type;
        std::size_t length;
        bool accepted;
        int lastError;
    };
    // Types 1 to 12 are valid, so 0 and 13 sit just outside either end. The limit is 200
    // characters inclusive: 200 passes and 201 fails with its own code. Empty text is accepted.
    const std::vector<Case> cases = {
        {13, 5, false, err_unknown_name_type},
        {0, 5, false, err_unknown_name_type},
        {1, 201, false, err_text_too_long},
        {1, 200, true, kUntouched},
        {8, 0, true, kUntouched},
        {12, 201, false, err_text_too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", length " << c.length);
        korSetLastError(kUntouched);
        Contact contact;
        const std::wstring text(c.length, L'a');
        // The cast is what lets the numbers outside the enumeration reach SetName.
        EXPECT_EQ(contact.SetName(static_cast<vexa::NameType>(c.type), text.c_str()), c.accepted);
        EXPECT_EQ(korGetLastError(), c.lastError);
    }
}

TEST_F(ContactTest, NameTypesReachTheirParts) {
    Contact contact;
    // The loop relies on the name types being consecutive numbers from 1 to 12. Each text carries
    // its own number, so a part stored in the wrong place shows at once.
    for (int type = vexa::name_given; type <= vexa::name_org_department; ++type) {
        const std::wstring text = L"part" + std::to_wstring(type);
        ASSERT_TRUE(contact.SetName(static_cast<vexa::NameType>(type), text.c_str()));
    }
    vexa::tagCONTACT_FORMATED_NAME name;
    ASSERT_TRUE(contact.GetformatedName(&name));
    EXPECT_EQ(name.givenName, L"part1");
    EXPECT_EQ(name.familyName, L"part2");
    EXPECT_EQ(name.prefix, L"part3");
    EXPECT_EQ(name.middleName, L"part4");
    EXPECT_EQ(name.suffix, L"part5");
    EXPECT_EQ(name.phoneticGivenName, L"part6");
    EXPECT_EQ(name.phoneticFamilyName, L"part8");
    // Types 9 to 12 do not come back through the formatted name. They are read with the getters
    // for the nickname and the organisation.
    EXPECT_STREQ(contact.GetNickname(), L"part9");
    std::wstring company, position, department;
    ASSERT_TRUE(contact.GetOrganize(&company, &position, &department));
    EXPECT_EQ(company, L"part10");
    EXPECT_EQ(position, L"part11");
    EXPECT_EQ(department, L"part12");

    // The phonetic middle name has no place in the structure but lives in data8.
    const auto decoded = DecodedByPhone(contact);
    // The row's data is counted from zero, so data8 is index 7.
    EXPECT_EQ(decoded.Rows(kRowName)[0].data[7], "part7");
}

TEST_F(ContactTest, FormattedNameIsRefusedWholeWhenAPartIsTooLong) {
    Contact contact;
    // The fields come as family, given, prefix, middle, suffix, phonetic family, phonetic given.
    // That is not the order of the name types, where the given name is 1 and the family name 2.
    vexa::tagCONTACT_FORMATED_NAME name{L"Smith", L"John", L"Dr.", L"Q", L"Jr.", L"SMI", L"JON"};
    ASSERT_TRUE(contact.SetformatedName(&name));

    vexa::tagCONTACT_FORMATED_NAME tooLong = name;
    // A valid change goes in front of the one that is too long. If parts were stored one by one,
    // "Jones" would show up in the read below.
    tooLong.familyName = L"Jones";
    tooLong.phoneticGivenName.assign(201, L'x');
    EXPECT_FALSE(contact.SetformatedName(&tooLong));
    // Unlike SetName, which reports err_text_too_long, this call refuses without setting a code.
    EXPECT_EQ(korGetLastError(), kUntouched);
    EXPECT_FALSE(contact.SetformatedName(nullptr));
    EXPECT_FALSE(contact.GetformatedName(nullptr));

    vexa::tagCONTACT_FORMATED_NAME read;
    ASSERT_TRUE(contact.GetformatedName(&read));
    EXPECT_EQ(read.familyName, L"Smith");
    EXPECT_EQ(read.givenName, L"John");
    EXPECT_EQ(read.prefix, L"Dr.");
    EXPECT_EQ(read.middleName, L"Q");
    EXPECT_EQ(read.suffix, L"Jr.");
    EXPECT_EQ(read.phoneticFamilyName, L"SMI");
    EXPECT_EQ(read.phoneticGivenName, L"JON");
}

TEST_F(ContactTest, DisplayNameOrder) {
    struct Case {
        const wchar_t* given;
        const wchar_t* middle;
        const wchar_t* family;
        const wchar_t* suffix;
        const wchar_t* display;
    };
    // Each row gives the four parts and the expected text. With Latin letters the given name leads
    // and spaces separate: John, Smith, Jr. becomes "John Smith, Jr.". With a Chinese family name
    // the family leads and nothing separates them. "#1" also leads, so "abc" with family "#1"
    // gives "#1abc".
    const std::vector<Case> cases = {
        {L"John", L"", L"Smith", L"Jr.", L"John Smith, Jr."},
        {L"John", L"", L"Smith", L"", L"John Smith"},
        {L"Mary", L"Ann", L"Lee", L"", L"Mary Ann Lee"},
        // Chinese characters take two bytes in the ANSI code page: family name first.
        {L"\u4E09", L"", L"\u5F20", L"", L"\u5F20\u4E09"},
        {L"John", L"", L"\u5F20", L"", L"\u5F20John"},
        // Digits and symbols alone keep their order.
        {L"", L"", L"12345", L"", L"12345"},
        {L"abc", L"", L"#1", L"", L"#1abc"},
        // The middle name decides first; its symbols include the backslash.
        {L"A", L"\\", L"B", L"", L"B\\A"},
        {L"A", L"", L"\\", L"", L"A \\"},
        {L"", L"", L"", L"Jr.", L"Jr."},
        {L"", L"", L"", L"", L""},
        // Trailing white space of a part goes, and so do trailing commas after it.
        {L"John ", L"", L"", L",", L"John"},
        {L"", L"Q", L"", L"", L"Q"},
    };
    // One contact for every case: each change of a part shows in the next display name.
    Contact contact;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display);
        // All four parts are set in each round, the empty ones too, or a suffix from an earlier
        // row would turn up in a later name.
        contact.SetName(vexa::name_given, c.given);
        contact.SetName(vexa::name_middle, c.middle);
        contact.SetName(vexa::name_family, c.family);
        contact.SetName(vexa::name_suffix, c.suffix);
        EXPECT_EQ(contact.GetFullName(), c.display);
    }
}

TEST_F(ContactTest, NicknameRowIsMadeOnFirstSet) {
    Contact contact;
    // Null means there is no nickname row; empty text means there is a row with nothing in it.
    // Setting an empty nickname already makes that row.
    EXPECT_EQ(contact.GetNickname(), nullptr);
    ASSERT_TRUE(contact.SetNickname(L""));
    EXPECT_STREQ(contact.GetNickname(), L"");
    ASSERT_TRUE(contact.SetNickname(L"Bob"));
    EXPECT_STREQ(contact.GetNickname(), L"Bob");
    EXPECT_FALSE(contact.SetNickname(std::wstring(201, L'b').c_str()));
    EXPECT_EQ(korGetLastError(), err_text_too_long);
    // Two accepted sets and a refused one still leave one row, so later sets reuse the first.
    EXPECT_EQ(DecodedByPhone(contact).Rows(kRowNickname).size(), 1u);
}

TEST_F(ContactTest, OrganisationLivesInTheFirstOrganisationItem) {
    Contact contact;
    std::wstring company = L"unchanged";
    // With no organisation the call fails and leaves the caller's text alone. Parts that are not
    // wanted may be passed as null.
    EXPECT_FALSE(contact.GetOrganize(&company, nullptr, nullptr));
    EXPECT_EQ(company, L"unchanged");

    // Setting one part makes the whole item, of the work type, with the other texts empty and not
    // null.
    ASSERT_TRUE(contact.SetOrgPosition(L"Engineer"));
    ASSERT_EQ(contact.GetOrgaCount(), 1);
    EXPECT_EQ(contact.GetOrga(0)->GetType(), vexa::orga_work);
    EXPECT_STREQ(contact.GetOrga(0)->GetLabel(), L"");
    EXPECT_STREQ(contact.GetOrga(0)->GetCompany(), L"");
    EXPECT_STREQ(contact.GetOrga(0)->GetPosition(), L"Engineer");

    // SetOrganize replaces all three parts of the same item. The null position therefore clears
    // "Engineer" instead of keeping it.
    ASSERT_TRUE(contact.SetOrganize(L"Vexa", nullptr, L"R&D"));
    EXPECT_EQ(contact.GetOrgaCount(), 1);
    std::wstring position = L"x", department;
    ASSERT_TRUE(contact.GetOrganize(&company, &position, &department));
    EXPECT_EQ(company, L"Vexa");
    EXPECT_EQ(position, L"");
    EXPECT_EQ(department, L"R&D");

    const std::wstring tooLong(201, L'o');
    // The lengths are checked before anything is stored: "Boss" alone would fit, but the position
    // stays empty because the department is too long.
    EXPECT_FALSE(contact.SetOrganize(L"Vexa", L"Boss", tooLong.c_str()));
    EXPECT_EQ(korGetLastError(), err_text_too_long);
    EXPECT_FALSE(contact.SetOrgCompany(tooLong.c_str()));
    EXPECT_STREQ(contact.GetOrga(0)->GetPosition(), L"");
}

TEST_F(ContactTest, Birthday) {
    struct Case {
        const wchar_t* text;
        bool accepted;
        int lastError;
    };
    // The accepted form is four digits, a dash, two digits, a dash and two digits, with nothing
    // after them. A one-digit month, a letter, a trailing space and a full-width digit all fail.
    const std::vector<Case> cases = {
        {L"1990-01-02", true, kUntouched},
        {L"1990-1-02", false, err_invalid_format},
        {L"19900102", false, err_invalid_format},
        {L"1990-01-0a", false, err_invalid_format},
        {L"1990-01-02 ", false, err_invalid_format},
        {L"\uFF11990-01-02", false, err_invalid_format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        korSetLastError(kUntouched);
        // A new contact for each row, so a refused text must leave no birthday at all.
        Contact contact;
        EXPECT_EQ(contact.SetBirthday(c.text), c.accepted);
        EXPECT_EQ(korGetLastError(), c.lastError);
        if (c.accepted) {
            EXPECT_STREQ(contact.GetBirthday(), c.text);
        } else {
            EXPECT_EQ(contact.GetBirthday(), nullptr);
        }
    }
}

TEST_F(ContactTest, EmptyBirthdayClearsTheTextButAddsNoRow) {
    Contact contact;
    // Null and empty text both mean "clear". With no birthday to clear, they succeed without
    // adding a row.
    EXPECT_TRUE(contact.SetBirthday(nullptr));
    EXPECT_TRUE(contact.SetBirthday(L""));
    EXPECT_EQ(contact.GetBirthday(), nullptr);
    EXPECT_TRUE(DecodedByPhone(contact).Rows(kRowEvent).empty());

    ASSERT_TRUE(contact.SetBirthday(L"2001-12-31"));
    ASSERT_TRUE(contact.SetBirthday(L"2002-01-01"));
    ASSERT_TRUE(contact.SetBirthday(L""));
    // Once a row exists, clearing empties its text but keeps the row, so the getter returns empty
    // text where it returned null before.
    EXPECT_STREQ(contact.GetBirthday(), L"");
    EXPECT_EQ(DecodedByPhone(contact).Rows(kRowEvent).size(), 1u);
}

TEST_F(ContactTest, Notes) {
    Contact contact;
    ASSERT_TRUE(contact.AddRemark(L"first"));
    // A null note is stored as an empty one and takes an index of its own.
    ASSERT_TRUE(contact.AddRemark(nullptr));
    ASSERT_TRUE(contact.AddRemark(L"third"));
    EXPECT_FALSE(contact.AddRemark(std::wstring(201, L'n').c_str()));
    EXPECT_EQ(korGetLastError(), err_text_too_long);
    ASSERT_EQ(contact.GetRemarkCount(), 3);
    EXPECT_STREQ(contact.GetRemark(1), L"");
    EXPECT_EQ(contact.GetRemark(3), nullptr);
    EXPECT_EQ(contact.GetRemark(-1), nullptr);

    EXPECT_TRUE(contact.SetRemark(L"second", 1));
    // Index 7 does not exist: the call succeeds and changes nothing. The length is still checked,
    // so text that is too long fails even there.
    EXPECT_TRUE(contact.SetRemark(L"ignored", 7));
    EXPECT_FALSE(contact.SetRemark(std::wstring(201, L'n').c_str(), 7));
    EXPECT_FALSE(contact.RemoveRemark(3));
    // Later notes move down by one: "second" goes from index 1 to 0 and "third" from 2 to 1.
    EXPECT_TRUE(contact.RemoveRemark(0));
    ASSERT_EQ(contact.GetRemarkCount(), 2);
    EXPECT_STREQ(contact.GetRemark(0), L"second");
    EXPECT_STREQ(contact.GetRemark(1), L"third");
}

TEST_F(ContactTest, GroupMemberships) {
    vexa::Group stored;
    stored.SetId(42);
    // This group has no id, which makes it one the phone does not know. It can be joined all the
    // same.
    vexa::Group unsaved;
    Contact contact;
    EXPECT_TRUE(contact.AssignToGroup(&stored));
    // A group can be joined once; the second try is refused and the count stays right.
    EXPECT_FALSE(contact.AssignToGroup(&stored));
    EXPECT_TRUE(contact.AssignToGroup(&unsaved));
    EXPECT_FALSE(contact.AssignToGroup(nullptr));
    ASSERT_EQ(contact.GetGroupCount(), 2);
    EXPECT_EQ(contact.GetGroup(0), &stored);
    EXPECT_EQ(contact.GetGroup(2), nullptr);
    EXPECT_EQ(stored.GetContactCount(), 0);  // the group's own list is the system's business

    // Leaving a group that is not stored is not remembered.
    EXPECT_FALSE(contact.RemoveFromGroup(&unsaved));
    // Both calls return false, though the first one does end the membership: the group count is
    // zero after `stored` has left too. False means there is nothing to tell the phone.
    EXPECT_FALSE(contact.RemoveFromGroup(&unsaved));
    EXPECT_EQ(contact.GetDeledGroupCount(), 0);
    EXPECT_TRUE(contact.RemoveFromGroup(&stored));
    EXPECT_EQ(contact.GetGroupCount(), 0);
    ASSERT_EQ(contact.GetDeledGroupCount(), 1);
    EXPECT_EQ(contact.GetDeledGroup(0), &stored);
    EXPECT_EQ(contact.GetDeledGroup(1), nullptr);

    // Dropping the membership of a deleted group remembers nothing.
    ASSERT_TRUE(contact.AssignToGroup(&stored));
    // The other way out of a group, which leaves no trace. The one entry still remembered comes
    // from the RemoveFromGroup call further up.
    contact.RemoveGroup(&stored);
    EXPECT_EQ(contact.GetGroupCount(), 0);
    EXPECT_EQ(contact.GetDeledGroupCount(), 1);
    contact.ClearDeledGroupList();
    EXPECT_EQ(contact.GetDeledGroupCount(), 0);
}

TEST_F(ContactTest, PhotoIsKeptOnlyWithinItsSizeLimit) {
    // 0x800000 bytes are 8 MiB, the size of the largest case, so SetIcon can read the full length
    // it is told.
    const std::vector<unsigned char> big(0x800000, 0xAB);
    struct Case {
        unsigned size;
        bool kept;
    };
    for (const Case& c :
         {Case{0, false}, Case{1, true}, Case{0x7FFFFF, true}, Case{0x800000, false}}) {
        SCOPED_TRACE(c.size);
        Contact contact;
        // The call reports success even when the photo is not kept, so the size tells the outcome.
        // The largest photo kept has 0x7FFFFF bytes, one less than the limit.
        EXPECT_TRUE(contact.SetIcon(big.data(), c.size));
        EXPECT_EQ(contact.GetIconSize(), c.kept ? c.size : 0u);
        EXPECT_EQ(contact.GetIcon() != nullptr, c.kept);
        if (c.kept) {
            EXPECT_NE(contact.GetIcon(), big.data());  // a copy
        }
    }
    Contact contact;
    EXPECT_TRUE(contact.SetIcon(nullptr, 10));
    EXPECT_EQ(contact.GetIconSize(), 0u);

    // Replacing a photo forgets the phone's photo row; setting the first one does not.
    contact.SetIconId(9);
    // The contact has no photo yet, as the null one above was not kept, so this is a first photo
    // and the id 9 survives. The next call replaces it and the id becomes 0.
    ASSERT_TRUE(contact.SetIcon(big.data(), 3));
    EXPECT_EQ(contact.GetIconId(), 9u);
    ASSERT_TRUE(contact.SetIcon(big.data(), 4));
    EXPECT_EQ(contact.GetIconId(), 0u);
}

TEST_F(ContactTest, FlagsReportAChange) {
    Contact contact;
    // For the two flags the result says whether the value changed, not whether the call worked:
    // setting false on a new contact gives false.
    EXPECT_FALSE(contact.SetFavorite(false));
    EXPECT_TRUE(contact.SetFavorite(true));
    EXPECT_FALSE(contact.SetFavorite(true));
    EXPECT_TRUE(contact.IsFavorite());
    EXPECT_TRUE(contact.SetVoiceMail(true));
    EXPECT_FALSE(contact.SetVoiceMail(true));
    EXPECT_TRUE(contact.IsVoiceMail());
    EXPECT_TRUE(contact.SetRing(L"/sdcard/ring.mp3"));
    EXPECT_FALSE(contact.SetRing(std::wstring(201, L'r').c_str()));
    EXPECT_EQ(korGetLastError(), err_text_too_long);
    // The refused text leaves the earlier ring in place.
    EXPECT_STREQ(contact.GetRing(), L"/sdcard/ring.mp3");
}

// The target starts with a note and a group it has left, to show that the copy treats them
// differently: the note is replaced along with the other data, the removed group stays.
TEST_F(ContactTest, CopyFromIsDeepAndKeepsOnlyTheTargetsRemovedGroups) {
    vexa::Group left;
    left.SetId(5);
    vexa::Group member;
    member.SetId(6);

    Contact target;
    target.SetId(1);
    ASSERT_TRUE(target.AssignToGroup(&left));
    ASSERT_TRUE(target.RemoveFromGroup(&left));
    ASSERT_TRUE(target.AddRemark(L"old note"));

    Contact source;
    source.SetId(2);
    source.SetIconId(30);
    const unsigned char photo[] = {1, 2, 3};
    source.SetIcon(photo, 3);
    // Set again after the photo, so the target must show 31, the value at the time of the copy.
    source.SetIconId(31);
    source.SetName(vexa::name_given, L"Ann");
    vexa::PhoneItem* phone = nullptr;
    // The pointer to the source's own item is kept, so the number can be changed after the copy.
    ASSERT_TRUE(source.AddPhone(vexa::phone_mobile, nullptr, L"123", &phone));
    ASSERT_TRUE(source.AssignToGroup(&member));
    source.SetRing(L"ring");
    source.SetFavorite(true);
    source.SetStorage(2);
    source.SetVoiceMail(true);
    source.SetLoadDetail(true);

    target.CopyFrom(&source);
    phone->SetNumber(L"999");  // the copy does not share the source's items
    source.SetName(vexa::name_given, L"Bob");

    EXPECT_EQ(target.GetId(), 2u);
    EXPECT_EQ(target.GetIconId(), 31u);
    ASSERT_EQ(target.GetIconSize(), 3u);
    EXPECT_NE(target.GetIcon(), source.GetIcon());
    EXPECT_STREQ(target.GetFirstName(), L"Ann");
    ASSERT_EQ(target.GetPhoneCount(), 1);
    EXPECT_NE(target.GetPhone(0), phone);
    EXPECT_STREQ(target.GetPhone(0)->GetNumber(), L"123");
    EXPECT_EQ(target.GetGroup(0), &member);
    EXPECT_EQ(target.GetRemarkCount(), 0);
    EXPECT_STREQ(target.GetRing(), L"ring");
    EXPECT_TRUE(target.IsFavorite());
    EXPECT_EQ(target.GetStorage(), 2);
    EXPECT_TRUE(target.IsVoiceMail());
    // The detail flag is not carried over, although the source has it set.
    EXPECT_FALSE(target.IsLoadDetail());
    ASSERT_EQ(target.GetDeledGroupCount(), 1);
    EXPECT_EQ(target.GetDeledGroup(0), &left);

    // The target's removed membership is gone from what it writes; its items carry its id.
    const auto decoded = DecodedByPhone(target);
    // One membership is written, the one in group 6 that came from the source. Group 5, which the
    // target had left, must not appear.
    ASSERT_EQ(decoded.Rows(vexa::phonesim::kRowMembership).size(), 1u);
    EXPECT_EQ(decoded.Rows(vexa::phonesim::kRowMembership)[0].Data(1), "6");
    EXPECT_EQ(decoded.Rows(vexa::phonesim::kRowPhone)[0].contactId, 2);
}

}  // namespace
