// vexa::Group through the exported interface: its name and icon rules, its member list and
// its records, checked against the phone simulator's own codec.
#include "common/contact_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/contact.h"
#include "common/korlib.h"
#include "korlib/data/tests/record_bytes.h"

namespace {

using vexa::Group;
using vexa::phonesim::PhoneGroup;
using vexa::test::Fill;
using vexa::test::SerializedBytes;

// Planted as the last error before a call. If it is still there afterwards, the call reported no
// error.
constexpr int kUntouched = 12345;

// Whether a group is transient follows its id: a new group has id 0 and is transient, and giving
// it id 1 ends that.
TEST(GroupTest, NewGroup) {
    Group group;
    EXPECT_TRUE(group.IsTransient());
    EXPECT_STREQ(group.GetName(), L"");
    EXPECT_EQ(group.GetIcon(), nullptr);
    EXPECT_EQ(group.GetIconSize(), 0u);
    EXPECT_FALSE(group.IsDefaultGrp());
    EXPECT_EQ(group.GetContactCount(), 0);
    group.SetId(1);
    EXPECT_FALSE(group.IsTransient());
}

// Each case first stores "Before", so a refused name must leave the old one in place. The limit is
// inclusive: 200 characters pass and 201 fail, with a different error code than an empty or null
// name.
TEST(GroupTest, NameIsOneTo200Characters) {
    struct Case {
        int length;  // -1: null
        bool accepted;
        int lastError;
    };
    for (const Case& c : {Case{200, true, kUntouched}, Case{1, true, kUntouched},
                          Case{201, false, err_text_too_long}, Case{0, false, err_invalid_param},
                          Case{-1, false, err_invalid_param}}) {
        SCOPED_TRACE(c.length);
        korSetLastError(kUntouched);
        Group group;
        ASSERT_TRUE(group.SetName(L"Before"));
        // The length -1 must not reach the constructor, where it would turn into a huge count;
        // null is passed separately in the call below.
        const std::wstring name(c.length < 0 ? 0 : c.length, L'g');
        EXPECT_EQ(group.SetName(c.length < 0 ? nullptr : name.c_str()), c.accepted);
        EXPECT_EQ(korGetLastError(), c.lastError);
        EXPECT_EQ(group.GetName(), c.accepted ? name : L"Before");
    }
}

// The largest icon kept has 0x7FFFFF bytes, which is 8388607, one less than 8 MiB. One byte more
// also drops the icon that was there before.
TEST(GroupTest, IconIsKeptOnlyWithinItsSizeLimit) {
    const std::vector<unsigned char> bytes(0x800000, 7);
    Group group;
    ASSERT_TRUE(group.SetIcon(bytes.data(), 0x7FFFFF));
    EXPECT_EQ(group.GetIconSize(), 0x7FFFFFu);
    // A different address shows that the group holds a copy, so the caller may free its own bytes.
    EXPECT_NE(group.GetIcon(), bytes.data());
    // The return value is true even though nothing is kept, so a caller has to look at the size to
    // learn whether the icon was stored.
    EXPECT_TRUE(group.SetIcon(bytes.data(), 0x800000));
    EXPECT_EQ(group.GetIcon(), nullptr);
    EXPECT_EQ(group.GetIconSize(), 0u);
}

// Members keep the order in which they were added. A second add of the same contact, an add of
// null and a second removal change nothing, and an index outside the list gives null.
TEST(GroupTest, MemberListHoldsEachContactOnce) {
    vexa::Contact ann, bob;
    Group group;
    group.AddContact(&ann);
    group.AddContact(&bob);
    group.AddContact(&ann);
    group.AddContact(nullptr);
    ASSERT_EQ(group.GetContactCount(), 2);
    EXPECT_EQ(group.GetContact(0), &ann);
    EXPECT_EQ(group.GetContact(1), &bob);
    EXPECT_EQ(group.GetContact(2), nullptr);
    EXPECT_EQ(group.GetContact(-1), nullptr);

    group.RemoveContact(&ann);
    group.RemoveContact(&ann);
    ASSERT_EQ(group.GetContactCount(), 1);
    EXPECT_EQ(group.GetContact(0), &bob);
    group.ClearContacts();
    EXPECT_EQ(group.GetContactCount(), 0);
}

TEST(GroupTest, FinalReleaseFreesTheGroupButNotItsMembers) {
    vexa::Contact member;
    // The group must come from new because FinalRelease frees it. The member lives on the stack
    // and would be destroyed twice if the group freed it too.
    auto* group = new Group;
    group->AddContact(&member);
    ASSERT_TRUE(member.AssignToGroup(group));
    // The contact lets go of the group first, so it holds no pointer to a freed group when it is
    // asked for its count below.
    member.RemoveGroup(group);
    group->FinalRelease();
    EXPECT_EQ(member.GetGroupCount(), 0);
}

TEST(GroupTest, ThePcsRecordHasNoBuiltInFlag) {
    Group group;
    // Eight different bytes, so a cut id or one in the wrong byte order cannot pass.
    group.SetId(0x1122334455667788);
    group.SetName(L"\u5BB6\u4EBA");
    const unsigned char icon[] = {0x89, 'P', 'N', 'G'};
    group.SetIcon(icon, sizeof(icon));
    // Set on purpose: the decoded group below still has false, and the reader is at its end, so
    // the flag was not written.
    group.SetDefaultGrp(true);

    const std::string bytes = SerializedBytes(group);
    vexa::phonesim::WireReader reader(bytes);
    PhoneGroup decoded;
    ASSERT_TRUE(vexa::phonesim::DecodePcGroup(reader, decoded));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(decoded,
              (PhoneGroup{0x1122334455667788, "\x89PNG", "\xE5\xAE\xB6\xE4\xBA\xBA", false}));
}

// Reading is more lenient than SetName: a name of 230 characters is cut to 200 here, where SetName
// would refuse it.
TEST(GroupTest, ThePhonesRecordIsReadWithItsNameCut) {
    PhoneGroup phone{3000000000, "icon", std::string(230, 'n'), true};
    CPackageStream stream;
    Fill(stream, vexa::phonesim::EncodePhoneGroup(phone));
    Group group;
    ASSERT_TRUE(group.Deserialize(&stream));
    // The cut must not leave the other 30 characters in the stream, or the next record would start
    // in the middle of a name.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    EXPECT_EQ(group.GetId(), 3000000000u);
    EXPECT_EQ(group.GetName(), std::wstring(200, L'n'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(group.GetIcon()), group.GetIconSize()),
              "icon");
    EXPECT_TRUE(group.IsDefaultGrp());
}

TEST(GroupTest, AnIncompleteRecordLeavesTheGroupAlone) {
    const std::string bytes = vexa::phonesim::EncodePhoneGroup({9, "", "Friends", true});
    // Tries each length from 0 to one byte less than the record. Id, name and flag must all stay
    // as they were, so none may be taken over before the whole record has been read.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        CPackageStream stream;
        Fill(stream, bytes.substr(0, length));
        Group group;
        group.SetName(L"Before");
        EXPECT_FALSE(group.Deserialize(&stream));
        EXPECT_EQ(group.GetId(), 0u);
        EXPECT_STREQ(group.GetName(), L"Before");
        EXPECT_FALSE(group.IsDefaultGrp());
    }
}

TEST(GroupTest, AnEmptyNameFromThePhoneIsRefused) {
    korSetLastError(kUntouched);
    CPackageStream stream;
    Fill(stream, vexa::phonesim::EncodePhoneGroup({9, "", "", false}));
    Group group;
    // The read succeeds and takes the id; the empty name shows up just in the last error, the same
    // code that SetName gives for an empty text.
    ASSERT_TRUE(group.Deserialize(&stream));
    EXPECT_EQ(group.GetId(), 9u);
    EXPECT_STREQ(group.GetName(), L"");
    EXPECT_EQ(korGetLastError(), err_invalid_param);
}

}  // namespace
