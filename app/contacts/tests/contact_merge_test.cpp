// The same-name merge: which contacts contain each other, what the union keeps, and the
// merge command on a simulated phone with a few same-name sets.
#include <gtest/gtest.h>

#include "app/contacts/contact_auto_merger.h"
#include "app/contacts/contact_data_helper.h"
#include "app/contacts/hand_merge_dlg.h"
#include "app/contacts/tests/contact_ops_fixture.h"
#include "app/ui/tests/box_driver.h"
#include "common/contact.h"
#include "common/contact_items.h"

namespace vexa::app::test {
namespace {

using Build = std::function<void(vexa::Contact&)>;

// The list is captured by value because it is a temporary that dies with the call, while the
// returned builder runs later. The label and the numbers stay plain pointers, so they must outlive
// the builder, as string literals do.
Build Phones(std::vector<std::pair<int, const wchar_t*>> typed, const wchar_t* label = L"") {
    return [typed, label](vexa::Contact& c) {
        for (const auto& [type, number] : typed) {
            c.AddPhone(static_cast<vexa::PhoneType>(type), label, number, nullptr);
        }
    };
}

// The builders fill empty contacts; merged is what Merge must return for the pair, not the content
// of the union.
struct MergeCase {
    const char* what;
    Build first;
    Build second;
    bool merged;
};

// Phones 1 and 2 hold phone 1, so that pair merges; with phone 1 against phone 2 each side has
// something the other lacks, so it does not. The type and a custom label count as part of a phone,
// while an address is the same under another label. A birthday on one side blocks the merge even
// when the other side is empty.
TEST(ContactAutoMergerTest, OneContactMustContainTheOther) {
    const auto address = [](const wchar_t* label) {
        return [label](vexa::Contact& c) {
            c.AddAddress(vexa::AddressType(1), label, L"长安街1号", L"北京", L"", L"100000",
                         L"中国", nullptr);
        };
    };
    const std::vector<MergeCase> cases{
        {"phones 1, 2 over phone 1", Phones({{2, L"1"}, {2, L"2"}}), Phones({{2, L"1"}}), true},
        {"phone 1 and phone 2", Phones({{2, L"1"}}), Phones({{2, L"2"}}), false},
        {"different custom labels", Phones({{0, L"1"}}, L"a"), Phones({{0, L"1"}}, L"b"), false},
        {"different types", Phones({{2, L"1"}}), Phones({{1, L"1"}}), false},
        {"address labels alone", address(L"家"), address(L"公司"), true},
        {"a birthday on one only", [](vexa::Contact& c) { c.SetBirthday(L"1990-01-02"); },
         [](vexa::Contact&) {}, false},
        {"nothing on either", [](vexa::Contact&) {}, [](vexa::Contact&) {}, true},
    };
    // The contacts are made anew for every row because the merger writes into merged, and data
    // left from one row would leak into the next.
    for (const MergeCase& c : cases) {
        vexa::Contact first, second, merged;
        c.first(first);
        c.second(second);
        EXPECT_EQ(ContactAutoMerger(merged).Merge(first, second), c.merged) << c.what;
    }
}

// The second holds phones 1 and 2 against the first's phone 1, so it is the containing side. The
// nickname, organization, favorite mark and ring are on the first alone and the names differ, yet
// none of this stops the merge.
TEST(ContactAutoMergerTest, TheUnionTakesTheLargerSidesTheFirstsNamesAndTheSecondsPhoto) {
    vexa::Contact first, second, merged;
    vexa::tagCONTACT_FORMATED_NAME name;
    name.familyName = L"周";
    name.givenName = L"明";
    first.SetformatedName(&name);
    first.SetNickname(L"明明");
    first.SetOrganize(L"远景", L"经理", L"销售");
    first.SetFavorite(true);
    first.SetRing(L"/ringtones/a.mp3");
    first.AddPhone(vexa::phone_mobile, L"", L"1", nullptr);
    // The photos differ in length, so the icon size alone tells whose photo the union took: 2
    // bytes for the first, 3 for the second.
    const unsigned char photoA[] = {1, 2};
    const unsigned char photoB[] = {3, 4, 5};
    first.SetIcon(photoA, 2);
    second.SetName(vexa::name_given, L"别名");
    second.AddPhone(vexa::phone_mobile, L"", L"1", nullptr);
    second.AddPhone(vexa::phone_home, L"", L"2", nullptr);
    second.AddRemark(L"老同学");
    second.SetIcon(photoB, 3);
    ASSERT_TRUE(ContactAutoMerger(merged).Merge(first, second));
    EXPECT_EQ(merged.GetFullName(), first.GetFullName());
    // Phone 1 is on both sides and must appear once, giving two phones rather than three. The
    // count is asserted because index 1 is read next.
    ASSERT_EQ(merged.GetPhoneCount(), 2);
    EXPECT_EQ(std::wstring(merged.GetPhone(1)->GetNumber()), L"2");
    EXPECT_EQ(std::wstring(merged.GetNickname()), L"明明");
    std::wstring company, position, department;
    merged.GetOrganize(&company, &position, &department);
    EXPECT_EQ(company + position + department, L"远景经理销售");
    EXPECT_TRUE(merged.IsFavorite());
    EXPECT_EQ(std::wstring(merged.GetRing()), L"/ringtones/a.mp3");
    EXPECT_EQ(merged.GetIconSize(), 3u);
    EXPECT_EQ(merged.GetRemarkCount(), 1);
}

class MergeCommandTest : public ContactOpsTest {
  protected:
    MergeCommandTest() : ContactOpsTest("127.0.46.2", PhoneSetup{true, 3, 0, "2.0"}) {}

    void PreparePhone() override {
        {
            // The lock ends with the inner block, before the first PutContact.
            auto lock = phone_.Store().Lock();
            phone_.Store().Section<phonesim::ContactsSection>().DeleteAllContacts();
        }
        // The second number set lies inside the first, so one automatic merge settles this name.
        PutContact("", "合并甲", {"10001", "10002"});
        PutContact("", "合并甲", {"10001"});
        // These numbers do not overlap, so neither contact contains the other and the pair is left
        // for the dialog.
        PutContact("", "Trail ", {"20001"});
        PutContact("", "Trail", {"20002"});
        PutContact("", "trail", {"20003"});
        // Each set contains the one before it, so the three collapse in two merges: the union of
        // two becomes a source of the next.
        PutContact("", "三连", {"30001"});
        PutContact("", "三连", {"30001", "30002"});
        PutContact("", "三连", {"30001", "30002", "30003"});
        // The last argument is the storage; both contacts go to SIM 1, where an equal name must
        // not form a group.
        PutContact("", "SIM同名", {"40001"}, 1);
        PutContact("", "SIM同名", {"40002"}, 1);
    }
};

TEST_F(MergeCommandTest, ContainedSetsMergeAndTheRestIsLeftForTheHandMerge) {
    const auto groups = FindSameNameGroups(*contacts_);
    ASSERT_EQ(groups.size(), 3u) << "SIM contacts and single names take no part";
    std::vector<std::size_t> sizes;
    for (const auto& group : groups) {
        sizes.push_back(group.size());
        if (group.front()->GetFullName().starts_with(L"Trail")) {
            // A trailing blank is cut; "trail" in other letter case stays apart.
            EXPECT_EQ(group.size(), 2u);
        }
    }
    // The order of the groups is not part of the check, so the sizes are sorted before they are
    // compared.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 3}));

    // The set left is merged by hand: its union in the editor, saved.
    std::wstring remind;
    std::size_t rows = 0;
    std::wstring unitedName;
    // The handler must be set before MergeSameNameContacts is called, since it drives the dialog
    // during that call. It copies the values out so that they can be checked after the dialog is
    // gone.
    WhenOpen<CHandMergeDlg>([&](CHandMergeDlg& dialog) {
        remind = dialog.m_strRemind;
        rows = dialog.List().Rows().size();
        ASSERT_EQ(dialog.Groups().size(), 1u);
        // ChooseGroup gets a pointer to the dialog's own group, not to a copy; the cast is needed
        // because Groups gives const access.
        dialog.ChooseGroup(const_cast<SameNameGroup*>(&dialog.Groups().front()));
        unitedName = dialog.Editor().CurrentFields().givenName;
        SaveWindow(dialog, "hand_merge_dialog");
        dialog.SendMessage(CHandMergeDlg::kSaveMerged);
    });
    page_->DataHelper().MergeSameNameContacts();
    // The 3 counts merges, not contacts or names: one for 合并甲 and two for 三连.
    EXPECT_EQ(remind, L"智能合并3个联系人,以下联系人建议手动合并");
    EXPECT_EQ(rows, 3u) << "two members and a gap";
    EXPECT_EQ(unitedName, L"Trail");
    // Each union is stored before its sources are deleted.
    std::vector<std::uint8_t> expected;
    // Three automatic merges and the one by hand make four, with one create and two deletes
    // apiece, so twelve requests in all.
    for (int merge = 0; merge < 4; ++merge) {
        expected.insert(expected.end(), {kCreateRequest, kDeleteRequest, kDeleteRequest});
    }
    EXPECT_EQ(ChangeRequests(), expected);
    // Eight phone contacts were put in, and each of the four merges turns two into one, which
    // leaves four.
    const auto phone = PhoneContactsIn(0);
    EXPECT_EQ(phone.size(), 4u) << "合并甲, Trail, trail, 三连";
    int threeNumbers = 0;
    for (const auto& contact : phone) {
        threeNumbers += contact.Rows(phonesim::kRowPhone).size() == 3 ? 1 : 0;
    }
    // The union of 三连 is the one contact with three numbers; 合并甲 and Trail have two and trail has
    // one.
    EXPECT_EQ(threeNumbers, 1);
    EXPECT_EQ(contacts_->GetContactCount(contact_store_phone), 4);
}

TEST_F(MergeCommandTest, TheHandMergeClosedWithoutASaveEndsCancelled) {
    std::vector<SameNameGroup> groups = FindSameNameGroups(*contacts_);
    ASSERT_EQ(groups.size(), 3u);
    CHandMergeDlg dialog(groups, contacts_, &host_);
    bool editorShown = false;
    bool editorHidden = false;
    // The handler has to be registered before DoModal, which does not return until the dialog is
    // closed.
    WhenOpen<CHandMergeDlg>([&](CHandMergeDlg& open) {
        auto first = const_cast<SameNameGroup*>(&open.Groups().front());
        open.ChooseGroup(first);
        // Another set replaces the union without a question.
        open.ChooseGroup(const_cast<SameNameGroup*>(&open.Groups().back()));
        editorShown = open.Editor().IsWindowVisible() != FALSE;
        // Cancelling the edit hides the editor but leaves the dialog open, so the close button is
        // still needed to end it.
        open.SendMessage(CHandMergeDlg::kCancelEdit);
        editorHidden = open.Editor().IsWindowVisible() == FALSE;
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), hand_merge_skin::kClose));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(editorHidden);
    // Two unions were shown in the editor, but showing one sends no change to the phone.
    EXPECT_TRUE(ChangeRequests().empty());
}

// The order of the members decides what survives: the name and photo come from the last, the
// nickname from the first. The automatic merge differs in the name, which it takes from its first
// contact.
TEST(HandMergeUnionTest, EqualPhonesAndRemarksAreNotRepeatedAndTheLastPhotoWins) {
    vexa::Contact a, b, united;
    a.SetName(vexa::name_given, L"甲");
    a.SetNickname(L"小甲");
    a.AddPhone(vexa::phone_mobile, L"", L"13800000000", nullptr);
    a.AddRemark(L"同学");
    const unsigned char photoA[] = {1};
    const unsigned char photoB[] = {2, 2};
    a.SetIcon(photoA, 1);
    b.SetName(vexa::name_given, L"乙");
    b.SetNickname(L"小乙");
    b.AddPhone(vexa::phone_mobile, L"", L"13800000000", nullptr);
    b.AddPhone(vexa::phone_home, L"", L"01061234567", nullptr);
    b.AddRemark(L"同学");
    b.AddRemark(L"邻居");
    b.SetIcon(photoB, 2);
    CHandMergeDlg::UniteMembers(united, {&a, &b});
    EXPECT_EQ(united.GetFullName(), L"乙") << "the last member's name parts";
    EXPECT_EQ(std::wstring(united.GetNickname()), L"小甲");
    ASSERT_EQ(united.GetPhoneCount(), 2);
    EXPECT_EQ(std::wstring(united.GetPhone(1)->GetNumber()), L"01061234567");
    // Three remarks were added, but 同学 is on both members and is kept once.
    EXPECT_EQ(united.GetRemarkCount(), 2);
    EXPECT_EQ(united.GetIconSize(), 2u);
}

TEST_F(MergeCommandTest, AContactGoneInAPartialCommitLeavesItsGroupAndIsNotCounted) {
    SameNameGroup pair;
    for (const auto& group : FindSameNameGroups(*contacts_)) {
        if (group.front()->GetFullName() == L"合并甲") {
            pair = group;
        }
    }
    ASSERT_EQ(pair.size(), 2u);
    for (vexa::Contact* member : pair) {
        // The details are loaded while both contacts are still on the phone, before the second one
        // is removed there.
        ASSERT_TRUE(contacts_->LoadDetail(member));
    }
    // The pointer is saved now because the merge shrinks the group, after which pair[1] no longer
    // exists.
    vexa::Contact* second = pair[1];
    // The second one is gone from the phone: the union is stored and the first source
    // deleted, then the second's delete fails.
    DeleteOnPhone(static_cast<std::int64_t>(second->GetId()));
    EXPECT_EQ(page_->DataHelper().MergeGroupAutomatically(pair), 0);
    EXPECT_EQ(pair, SameNameGroup{second}) << "the deleted first one left the group";
    // The failed delete was still sent, so the requests look like those of a complete merge; the
    // returned 0 and the remaining member tell them apart.
    EXPECT_EQ(ChangeRequests(),
              (std::vector<std::uint8_t>{kCreateRequest, kDeleteRequest, kDeleteRequest}));
}

// Both contacts share a number but not a name, which shows that groups are formed by name alone.
class NoSameNameTest : public ContactOpsTest {
  protected:
    NoSameNameTest() : ContactOpsTest("127.0.46.3", PhoneSetup{true, 3, 0, "2.0"}) {}
    void PreparePhone() override {
        {
            auto lock = phone_.Store().Lock();
            phone_.Store().Section<phonesim::ContactsSection>().DeleteAllContacts();
        }
        PutContact("", "甲", {"1"});
        PutContact("", "乙", {"1"});
    }
};

TEST_F(NoSameNameTest, SaysSoWithoutAskingThePhone) {
    page_->DataHelper().MergeSameNameContacts();
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"手机联系人中不存在同名联系人"});
    // This looks at all requests, not just the changes, so even a read from the phone would fail
    // the test.
    EXPECT_TRUE(phone_.Requests().All().empty());
}

}  // namespace
}  // namespace vexa::app::test
