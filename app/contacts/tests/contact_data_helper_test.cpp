// The contacts page's data operations against the simulated sample phone: deleting the checked
// contacts by the phone service's version, cancel and failure, taking contacts out of a group
// or the favourites, new group sets, group create, edit and delete.
#include "app/contacts/contact_data_helper.h"

#include <gtest/gtest.h>

#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_edit_fields.h"
#include "app/contacts/tests/contact_ops_fixture.h"
#include "app/ui/multi_selection_dlg.h"
#include "common/contact.h"
#include "common/contact_group.h"

namespace vexa::app::test {
namespace {

namespace node = contact_node;

// One phone service version and the split it should give: the numbers in requests add up to the 25
// contacts that the test checks, in the order the requests are sent.
struct DeleteCase {
    const char* version;
    std::vector<std::uint32_t> requests;  // records per delete request for 25 contacts
};

// The version goes into the base class constructor, so the simulated phone has it before the test
// body runs. GetParam() can be called that early because GoogleTest sets the parameter before it
// constructs the fixture.
class DeleteByVersionTest : public ContactOpsTest,
                            public ::testing::WithParamInterface<DeleteCase> {
  protected:
    DeleteByVersionTest()
        : ContactOpsTest("127.0.40.1", PhoneSetup{true, 3, 0, GetParam().version}) {}
};

TEST_P(DeleteByVersionTest, DeletesTheCheckedContactsInRequestsTheServiceTakes) {
    CatchProgressDialog();
    // The hook below holds a reference to this flag, so it must not run after the test body has
    // returned.
    bool shot = false;
    page_->DataHelper().m_itemTakenHook = [&](std::size_t taken) {
        if (taken == 1 && !shot) {
            shot = true;
            // The picture is taken through the page's UiCall rather than directly in the hook. The
            // dialog pointer is loaded inside that call and tested, so no picture is saved when no
            // dialog has been caught.
            page_->List().UiCall().Invoke([&] {
                if (CVexaProgressDlg* dialog = progress_.load()) {
                    SaveWindow(*dialog, "contact_delete_progress");
                }
            });
        }
    };
    // Read before the delete, so the later checks depend on the difference of 25 and not on how
    // many sample contacts there are.
    const int before = contacts_->GetContactCount(contact_store_all);
    CheckRows(25);
    // The return value is the number of checked contacts that were not deleted, so 0 means that
    // all 25 are gone.
    EXPECT_EQ(page_->DataHelper().DeleteSelectedContacts(), 0);
    EXPECT_EQ(RequestCounts(kDeleteRequest), GetParam().requests);
    EXPECT_EQ(contacts_->GetContactCount(contact_store_all), before - 25);
    // Exactly two boxes: the question before the delete and the result after it.
    ASSERT_EQ(boxTexts_.size(), 2u);
    EXPECT_EQ(boxTexts_[0], L"您选择了25个联系人，确定要删除所选联系人吗？");
    EXPECT_EQ(boxTexts_[1], L"成功删除25个联系人");
    EXPECT_TRUE(page_->List().CheckedRows().empty());
    EXPECT_EQ(static_cast<int>(page_->List().RowMap().size()), before - 25);
}

// 3.2 and 1.4 both have a minor number other than 0 yet expect different splits, so the major
// number makes the difference here. The round brackets in the last case matter: they build 25
// ones, while braces would build the two elements 25 and 1.
INSTANTIATE_TEST_SUITE_P(Versions, DeleteByVersionTest,
                         ::testing::Values(DeleteCase{"2.0", {10, 10, 5}},
                                           // A minor number other than 0 deletes in batches too.
                                           DeleteCase{"3.2", {10, 10, 5}},
                                           DeleteCase{"1.4", std::vector<std::uint32_t>(25, 1)}));

class DataHelperTest : public ContactOpsTest {
  protected:
    DataHelperTest() : ContactOpsTest("127.0.40.2", PhoneSetup{true, 3, 0, "2.0"}) {}
    CContactDataHelper& Helper() { return page_->DataHelper(); }
};

TEST_F(DataHelperTest, CancelAfterTheTwelfthContactSendsTheTakenRestAndStops) {
    CatchProgressDialog();
    // CatchProgressDialog() has to come first, because the hook uses the caught dialog without
    // testing the pointer.
    Helper().m_itemTakenHook = [&](std::size_t taken) {
        if (taken == 12) {
            progress_.load()->m_bCancelRequested = true;
        }
    };
    CheckRows(25);
    EXPECT_EQ(Helper().DeleteSelectedContacts(), 13);
    // Contacts are sent ten at a time. At the cancel, ten have filled the first request and two
    // are waiting; those two are still sent, not dropped. That makes 12 deleted and 25 - 12 = 13
    // returned.
    EXPECT_EQ(RequestCounts(kDeleteRequest), (std::vector<std::uint32_t>{10, 2}));
    EXPECT_EQ(boxTexts_.back(), L"成功删除12个联系人");
}

TEST_F(DataHelperTest, NothingCheckedStillAsksWithZeroAndNoSaysNo) {
    // The answer holds for both calls. With nothing checked the refusal returns 0, the same value
    // as a full success, so only the second call, with three checked, shows that a refusal returns
    // the whole selection.
    answer_ = IDCANCEL;
    EXPECT_EQ(Helper().DeleteSelectedContacts(), 0);
    CheckRows(3);
    EXPECT_EQ(Helper().DeleteSelectedContacts(), 3);
    // Comparing the whole list also proves that no result box follows a refused question.
    EXPECT_EQ(boxTexts_,
              (std::vector<std::wstring>{L"您选择了0个联系人，确定要删除所选联系人吗？",
                                         L"您选择了3个联系人，确定要删除所选联系人吗？"}));
    EXPECT_TRUE(RequestCounts(kDeleteRequest).empty());
}

// Version 1.0 gets one request per contact, so a failure can fall between two contacts and leave
// the earlier deletes done.
class OneByOneDeleteTest : public ContactOpsTest {
  protected:
    OneByOneDeleteTest() : ContactOpsTest("127.0.40.3", PhoneSetup{true, 3, 0, "1.0"}) {}
};

TEST_F(OneByOneDeleteTest, StopsAtTheFirstFailureAndTellsWhatWasDeleted) {
    CheckRows(5);
    // Kept from before the delete, because rows of deleted contacts lose their check and rows[2]
    // is needed again at the end.
    const std::vector<PbRow> rows = page_->List().CheckedRows();
    // The third one is gone from the phone already: its delete fails.
    DeleteOnPhone(static_cast<std::int64_t>(page_->List().ContactOfRow(rows[2])->GetId()));
    EXPECT_EQ(page_->DataHelper().DeleteSelectedContacts(), 3);
    // Two deletes succeed, the third is sent and fails, and the fourth and fifth are never sent.
    // The return value counts the failed one and the unsent ones: 5 - 2 = 3.
    EXPECT_EQ(RequestCounts(kDeleteRequest), (std::vector<std::uint32_t>{1, 1, 1}));
    EXPECT_EQ(boxTexts_.back(), L"成功删除2个联系人");
    EXPECT_NE(page_->List().ContactOfRow(rows[2]), nullptr) << "its row stays";
}

TEST_F(DataHelperTest, AGroupIsMadeFilledEmptiedAndDeleted) {
    // Eleven characters, one more than a question shows, so the text further down has to be the
    // cut form.
    const std::wstring name = L"一二三四五六七八九十甲";
    vexa::Group* group = contacts_->NewGroup();
    ASSERT_TRUE(Helper().CreateGroup(group, name, nullptr, 0));
    // Read only after CreateGroup has succeeded. The same number then names the group's node in
    // the tree.
    const auto id = static_cast<ContactNodeId>(group->GetId());
    EXPECT_EQ(Helper().GetNodeContactCount(id), 0);

    // Three contacts get the new group as their only group.
    CheckRows(3);
    // The contacts themselves are kept, since the checked rows change in the later steps while the
    // group sets of these three are still to be compared.
    std::vector<vexa::Contact*> chosen;
    for (PbRow row : page_->List().CheckedRows()) {
        chosen.push_back(page_->List().ContactOfRow(row));
    }
    // Registered before ChangeGroupsOfSelected(), which opens the dialog and needs it closed to go
    // on. Each item carries its group's pointer as a number; assigning checked for every item also
    // unticks the other groups, so the new group becomes the only one.
    WhenOpen<CMultiSelectionDlg>([&](CMultiSelectionDlg& dialog) {
        for (MultiSelectItem& item : dialog.m_items) {
            item.checked = item.value == reinterpret_cast<INT_PTR>(group);
        }
        dialog.EndDialog(IDOK);
    });
    Helper().ChangeGroupsOfSelected();
    for (vexa::Contact* contact : chosen) {
        ASSERT_EQ(contact->GetGroupCount(), 1);
        EXPECT_EQ(contact->GetGroup(0), group);
    }
    EXPECT_EQ(Helper().GetNodeContactCount(id), 3);
    EXPECT_EQ(RequestCounts(kUpdateRequest).size(), 3u);

    // Out of the group again, behind a question that cuts the long name.
    page_->TreeSource().AddMissingGroupNodes();
    // The group was made after the page, so its node has to be added to the tree before it can be
    // shown.
    ShowNode(id);
    ASSERT_EQ(page_->List().RowMap().size(), 3u);
    CheckRows(3);
    Helper().RemoveSelectedFromGroup(id);
    ASSERT_FALSE(boxTexts_.empty());
    // The first box of the whole test, which also shows that creating the group and changing the
    // group sets brought up none.
    EXPECT_EQ(boxTexts_.front(),
              L"您选择了3个联系人，确定要将所选联系人移出群组“一二三四五六七八九十...”吗？");
    EXPECT_EQ(Helper().GetNodeContactCount(id), 0);
    // The list is showing this very group, so contacts taken out of it lose their rows, and the
    // editor lets go of its contact as well.
    EXPECT_TRUE(page_->List().RowMap().empty());
    EXPECT_EQ(page_->Editor().m_pContact, nullptr);
    for (vexa::Contact* contact : chosen) {
        EXPECT_EQ(contact->GetGroupCount(), 0);
    }

    // A new name keeps the icon without new bytes; deleting the shown group shows all.
    const unsigned char icon[] = {1, 2, 3};
    // Set directly on the group object, so there are three bytes to lose. The null pointer and
    // zero size in the update below mean "leave the icon alone", not "remove it".
    group->SetIcon(icon, 3);
    ASSERT_TRUE(Helper().UpdateGroup(id, L"同学", nullptr, 0));
    EXPECT_EQ(group->GetIconSize(), 3u);
    EXPECT_EQ(std::wstring(group->GetName()), L"同学");
    ASSERT_TRUE(Helper().DeleteGroup(id));
    Settle();
    // A deleted group gives a value of its own, unlike the 0 that the same call gave for the empty
    // group above.
    EXPECT_EQ(Helper().GetNodeContactCount(id), CContactDataHelper::kUnknownGroupCount);
    EXPECT_EQ(page_->Tree().ElementOf(id), nullptr);
    EXPECT_EQ(page_->Tree().IdOf(page_->Tree().SelectedElement()), node::kAllContacts);
}

TEST_F(DataHelperTest, NothingTickedLeavesTheCheckedContactsUngrouped) {
    std::vector<vexa::Contact*> grouped;
    for (int i = 0; i < contacts_->GetContactCount(contact_store_all) && grouped.size() < 2; ++i) {
        vexa::Contact* contact = contacts_->GetContact(contact_store_all, i);
        if (contact->GetGroupCount() > 0) {
            grouped.push_back(contact);
        }
    }
    ASSERT_EQ(grouped.size(), 2u);
    const int ungrouped = contacts_->GetUngroupedCount();
    CheckContacts({static_cast<std::int64_t>(grouped[0]->GetId()),
                   static_cast<std::int64_t>(grouped[1]->GetId())});
    // The dialog is confirmed as it opened, with no tick set. OK replaces the whole group set with
    // the ticked groups, so an empty choice removes both contacts from all their groups, and
    // without a question.
    WhenOpen<CMultiSelectionDlg>([](CMultiSelectionDlg& dialog) { dialog.EndDialog(IDOK); });
    Helper().ChangeGroupsOfSelected();
    EXPECT_EQ(grouped[0]->GetGroupCount(), 0);
    EXPECT_EQ(grouped[1]->GetGroupCount(), 0);
    EXPECT_EQ(contacts_->GetUngroupedCount(), ungrouped + 2);
    EXPECT_TRUE(boxTexts_.empty());
}

TEST_F(DataHelperTest, AGroupTickedAgainStaysOnThePhone) {
    vexa::Contact* member = nullptr;
    // Looks for a contact with exactly one group, so that ticking this group alone asks for the
    // set it already has.
    for (int i = 0; i < contacts_->GetContactCount(contact_store_phone) && !member; ++i) {
        vexa::Contact* contact = contacts_->GetContact(contact_store_phone, i);
        member = contact->GetGroupCount() == 1 ? contact : nullptr;
    }
    ASSERT_NE(member, nullptr);
    vexa::Group* kept = member->GetGroup(0);
    CheckContacts({static_cast<std::int64_t>(member->GetId())});
    WhenOpen<CMultiSelectionDlg>([&](CMultiSelectionDlg& dialog) {
        for (MultiSelectItem& item : dialog.m_items) {
            item.checked = item.value == reinterpret_cast<INT_PTR>(kept);
        }
        dialog.EndDialog(IDOK);
    });
    Helper().ChangeGroupsOfSelected();
    // Both ids are copied out now, because the contact and group pointers must not be used once
    // the reload has replaced the cache.
    const auto memberId = static_cast<std::int64_t>(member->GetId());
    const std::uint64_t keptId = kept->GetId();
    page_.reset();  // its rows go with the cache that the reload replaces
    ASSERT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
    vexa::Contact* reread = CachedContact(memberId);
    ASSERT_NE(reread, nullptr);
    // Checked on the contact read back from the phone: the object in memory could look right even
    // if the phone had lost the membership.
    ASSERT_EQ(reread->GetGroupCount(), 1);
    EXPECT_EQ(reread->GetGroup(0)->GetId(), keptId);
}

TEST_F(DataHelperTest, FavouritesComeAndGo) {
    vexa::Contact* contact = nullptr;
    for (int i = 0; i < contacts_->GetContactCount(contact_store_phone) && !contact; ++i) {
        vexa::Contact* candidate = contacts_->GetContact(contact_store_phone, i);
        contact = candidate->IsFavorite() ? nullptr : candidate;
    }
    ASSERT_NE(contact, nullptr);
    const int favourites = contacts_->GetFavoriteCount();
    ASSERT_TRUE(Helper().AddToFavorites(contact));
    EXPECT_EQ(Helper().GetNodeContactCount(node::kFavorites), favourites + 1);

    // The removal works on the checked rows, so the favourites have to be on show and the contact
    // checked there first.
    ShowNode(node::kFavorites);
    CheckContacts({static_cast<std::int64_t>(contact->GetId())});
    Helper().RemoveSelectedFromFavorites();
    EXPECT_EQ(boxTexts_.front(), L"您选择了1个联系人，确定要将所选联系人移出收藏夹吗？");
    EXPECT_FALSE(contact->IsFavorite());
    EXPECT_EQ(contacts_->GetFavoriteCount(), favourites);
    EXPECT_EQ(static_cast<int>(page_->List().RowMap().size()), favourites);

    // The phone refuses: the failure is told.
    phonesim::FaultSwitches faults;
    // The connection is reset before a reply arrives, so the request fails without an answer from
    // the phone. The switches are cleared again right after the call.
    faults.end = phonesim::ConnectionEnd::kResetBeforeReply;
    phone_.SetFaults(faults);
    EXPECT_FALSE(Helper().AddToFavorites(contact));
    phone_.SetFaults({});
    EXPECT_EQ(boxTexts_.back(), L"加入收藏夹失败");
}

class SaveRoundTripTest : public ContactOpsTest {
  protected:
    SaveRoundTripTest() : ContactOpsTest("127.0.40.6", PhoneSetup{}) {}
    // Has to run after construction: a base class constructor would not reach this override, and
    // the initialiser of id_ would then set the id back to 0.
    void PreparePhone() override { id_ = AddFullSampleContact(PhoneGroupIds().front()); }
    // Returns a copy made while the store is locked, so a snapshot taken earlier does not follow
    // later changes on the phone. at() throws if the contact is gone.
    phonesim::PhoneContact OnPhoneNow() {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::ContactsSection>().Contacts().at(id_);
    }
    std::int64_t id_ = 0;
};

TEST_F(SaveRoundTripTest, AnEditSavedFromTheEditorIsWhatThePhoneHoldsAndNothingElseChanged) {
    const phonesim::PhoneContact before = OnPhoneNow();
    vexa::Contact* contact = CachedContact(id_);
    ASSERT_NE(contact, nullptr);
    CContactEditCtrl& editor = page_->Editor();
    editor.StartEditContact(*contact);
    editor.m_pContact = contact;
    // Rows count from 0, so this is the second e-mail. It is also the last one, which is why
    // pop_back() gives the expected state below.
    ASSERT_TRUE(editor.RemoveRow(editor.RowKey(field_email, 1)));
    page_->PostMessage(CContactPage::kSaveEdits);
    // The save message is only posted, so the test waits until the editor is no longer modified
    // and a change request has been recorded.
    ASSERT_TRUE(WaitFor([&] { return !editor.m_bModified && !ChangeRequests().empty(); }, 60000));
    Settle();
    EXPECT_EQ(RequestCounts(kUpdateRequest), std::vector<std::uint32_t>{1});
    EXPECT_EQ(ChangeRequests().size(), 1u) << "one update, nothing else";

    // Read again from the phone: the work e-mail is gone, every other row is as it was.
    page_.reset();
    ASSERT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
    phonesim::PhoneContact after = OnPhoneNow();
    ASSERT_EQ(after.Rows(phonesim::kRowEmail).size(), 1u);
    EXPECT_EQ(after.Rows(phonesim::kRowEmail)[0].Data(1), "ming@home.cn");
    phonesim::PhoneContact expected = before;
    expected.Rows(phonesim::kRowEmail).pop_back();
    // Walks the row kinds as consecutive numbers from name to event. The size check comes first
    // and ends the test on a mismatch, which keeps the index valid in both lists.
    for (int kind = phonesim::kRowName; kind <= phonesim::kRowEvent; ++kind) {
        const auto rowKind = static_cast<phonesim::ContactRowKind>(kind);
        ASSERT_EQ(after.Rows(rowKind).size(), expected.Rows(rowKind).size()) << "kind " << kind;
        for (std::size_t i = 0; i < after.Rows(rowKind).size(); ++i) {
            for (int d = 1; d <= 9; ++d) {
                EXPECT_EQ(after.Rows(rowKind)[i].Data(d), expected.Rows(rowKind)[i].Data(d))
                    << "kind " << kind << " row " << i << " data " << d;
            }
        }
    }
}

// Ten characters pass unchanged; the eleventh is replaced by three dots, so the cut name is longer
// than the original.
TEST(ContactDataHelperText, GroupNamesAreCutAfterTenCharacters) {
    EXPECT_EQ(CContactDataHelper::ShortGroupName(L"一二三四五六七八九十"), L"一二三四五六七八九十");
    EXPECT_EQ(CContactDataHelper::ShortGroupName(L"一二三四五六七八九十甲"),
              L"一二三四五六七八九十...");
    EXPECT_EQ(CContactDataHelper::FormatText(L"%d个“%s”", 0, L"x"), L"0个“x”");
}

}  // namespace
}  // namespace vexa::app::test
