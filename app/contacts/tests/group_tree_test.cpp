// The group tree and its data source over the simulator's sample phone: what the tree holds
// for each SIM layout, the counts and their refresh, groups added and renamed later, and the
// user's clicks and hovering.
#include <gtest/gtest.h>
#include <QWidget>

#include "app/contacts/group_tree_data_source.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/contacts/vexa_tree_ctrl.h"
#include "common/contact_group.h"

namespace vexa::app::test {
namespace {

namespace node = contact_node;

// Puts the tree inside the fixture's host window and makes that window its notify target, so
// Posted() shows what the tree tells the page. The nodes are not built here: each test calls Build
// with the node it wants selected at the start.
class GroupTreeTest : public ContactsSessionTest {
  protected:
    explicit GroupTreeTest(PhoneSetup setup = {}) : ContactsSessionTest("127.0.0.136", setup) {}

    // The base goes first because it loads contacts_ and creates host_, both used below. A failed
    // ASSERT there only leaves the base's own function, so the failure is asked for again before
    // going on.
    void SetUp() override {
        ContactsSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // 200 wide in a host of 700: a point such as (450, 300) in the host is off the tree, which
        // the hover tests use to take the pointer away.
        ASSERT_TRUE(tree_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 580},
                                   host_.GetSafeHwnd(), 100));
        tree_.SetNotifyTarget(host_.GetSafeHwnd());
        source_.Rebind(contacts_);
        source_.SetTree(&tree_);
    }
    // The child window goes before the base destroys its parent.
    void TearDown() override {
        tree_.DestroyWindow();
        ContactsSessionTest::TearDown();
    }

    std::wstring TextOfNode(ContactNodeId id) {
        IPlugin* text = CVexaTreeCtrl::TextOf(tree_.ElementOf(id));
        return text && text->GetText() ? text->GetText() : L"<none>";
    }
    // A row's text with its count: "常用" and 4 give "常用(4)".
    static std::wstring Counted(const std::wstring& name, int count) {
        return name + L"(" + std::to_wstring(count) + L")";
    }
    // The upper edge of a row; the tests only compare these with one another, to tell the order of
    // rows and whether they moved.
    int Top(IPlugin* element) {
        RECT r{};
        element->GetRect(&r);
        return r.top;
    }
    // A group of the phone: the first built-in one, or the first of the user's.
    vexa::Group* GroupWhere(bool builtIn) {
        for (int i = 0; i < contacts_->GetGroupCount(); ++i) {
            if (contacts_->GetGroup(i)->IsDefaultGrp() == builtIn) {
                return contacts_->GetGroup(i);
            }
        }
        // Null when the phone has no group of that kind.
        return nullptr;
    }
    // A group's row goes by the group's own id, so groups and fixed nodes are looked up alike
    // through ElementOf.
    static ContactNodeId IdOf(const vexa::Group* group) {
        return static_cast<ContactNodeId>(group->GetId());
    }
    // Creates the group in the contact system only; the test then asks the data source for its
    // row. The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns
    // a value.
    vexa::Group* CreateGroup(const wchar_t* name) {
        vexa::Group* group = contacts_->NewGroup();
        group->SetName(name);
        EXPECT_TRUE(contacts_->CreateGroup(group));
        return group;
    }
    void Click(QPoint at) { ClickAt(tree_, at); }

    // Declared before source_, which is given its address, so the tree is destroyed after it.
    CVexaTreeCtrl tree_;
    CGroupTreeDataSource source_;
};

TEST_F(GroupTreeTest, BuildsTheNodesOfTheLoadedContactsWithTheirCountsInOrder) {
    source_.Build(node::kAllContacts);
    // At least one group, or the loop over the groups below would check nothing.
    ASSERT_GE(contacts_->GetGroupCount(), 1);

    EXPECT_EQ(TextOfNode(node::kContactsRoot), L"联系人");
    // The expected counts are read from the cache, so the test does not depend on how many
    // contacts the sample phone has.
    EXPECT_EQ(TextOfNode(node::kAllContacts),
              Counted(L"所有联系人", contacts_->GetContactCount(vexa::contact_store_all)));
    EXPECT_EQ(TextOfNode(node::kPhoneMemory),
              Counted(L"手机联系人", contacts_->GetContactCount(vexa::contact_store_phone)));
    EXPECT_EQ(TextOfNode(node::kSim1),
              Counted(L"SIM卡1联系人", contacts_->GetContactCount(vexa::contact_store_sim1)));
    EXPECT_EQ(TextOfNode(node::kSim2),
              Counted(L"SIM卡2联系人", contacts_->GetContactCount(vexa::contact_store_sim2)));
    EXPECT_EQ(TextOfNode(node::kFavorites), Counted(L"常用", contacts_->GetFavoriteCount()));
    EXPECT_EQ(TextOfNode(node::kUngrouped), Counted(L"未分组", contacts_->GetUngroupedCount()));
    EXPECT_EQ(TextOfNode(node::kCallRecordRoot), L"通话记录");
    EXPECT_EQ(TextOfNode(node::kAllCalls), L"全部通话");
    EXPECT_EQ(TextOfNode(node::kDialledCalls), L"已拨电话");

    // Top to bottom: fixed rows, the groups in the cache's order, the add-group row, then the
    // call records (dialled, received, missed, all).
    std::vector<IPlugin*> order{
        tree_.ElementOf(node::kContactsRoot), tree_.ElementOf(node::kAllContacts),
        tree_.ElementOf(node::kPhoneMemory),  tree_.ElementOf(node::kSim1),
        tree_.ElementOf(node::kSim2),         tree_.ElementOf(node::kFavorites),
        tree_.ElementOf(node::kUngrouped)};
    for (int i = 0; i < contacts_->GetGroupCount(); ++i) {
        vexa::Group* group = contacts_->GetGroup(i);
        IPlugin* element = tree_.ElementOf(IdOf(group));
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(TextOfNode(IdOf(group)), Counted(group->GetName(), group->GetContactCount()));
        EXPECT_STREQ(CVexaTreeCtrl::TextOf(element)->GetStyle(), L"style_tree_ctrl_text");
        order.push_back(element);
    }
    // The add-group row has an accessor of its own, unlike the rows found by id.
    order.push_back(tree_.AddGroupElement());
    for (ContactNodeId id : {node::kCallRecordRoot, node::kDialledCalls, node::kReceivedCalls,
                             node::kMissedCalls, node::kAllCalls}) {
        order.push_back(tree_.ElementOf(id));
    }
    // Each row must begin strictly below the one before. With two groups the list has 7 + 2 + 1 +
    // 5 = 15 rows, which makes 14 comparisons.
    for (size_t i = 1; i < order.size(); ++i) {
        ASSERT_NE(order[i], nullptr) << i;
        EXPECT_LT(Top(order[i - 1]), Top(order[i])) << "row " << i;
    }
    // The node passed to Build is the one selected. Below, an unknown id gives no element, and no
    // element gives kNone.
    EXPECT_EQ(tree_.SelectedElement(), tree_.ElementOf(node::kAllContacts));
    EXPECT_EQ(tree_.ElementOf(987654), nullptr);
    EXPECT_EQ(tree_.IdOf(nullptr), node::kNone);
    EXPECT_TRUE(tree_.ElementOf(node::kContactsRoot)->IsDisabled());
    SaveWindow(tree_, "contacts_group_tree");
}

TEST_F(GroupTreeTest, CountsFollowTheCacheAndAGroupNameWithABracketSurvives) {
    source_.Build(node::kAllContacts);
    // The name has brackets of its own, so finding the count by the first bracket would lose
    // "(大学)" at the next refresh.
    vexa::Group* friends = CreateGroup(L"同学(大学)");
    source_.AddGroupNode(friends);
    const ContactNodeId id = IdOf(friends);
    EXPECT_EQ(TextOfNode(id), L"同学(大学)(0)");
    // Created after the build: after the existing groups, just before the add-group row.
    EXPECT_EQ(tree_.AddGroupElement()->GetPrevSibling(), tree_.ElementOf(id));
    // The new group is taken to be last in the cache, so count - 2 is the one before it: with five
    // groups, index 3 against index 4.
    EXPECT_GT(Top(tree_.ElementOf(id)),
              Top(tree_.ElementOf(IdOf(contacts_->GetGroup(contacts_->GetGroupCount() - 2)))));

    // This changes the cache only; the row's text follows at the refresh.
    friends->AddContact(contacts_->GetContact(vexa::contact_store_all, 0));
    source_.RefreshGroupCounts();
    EXPECT_EQ(TextOfNode(id), L"同学(大学)(1)");
    // The wider refresh covers the groups too, and must leave a count that is already right as it
    // is.
    source_.RefreshAllCounts();
    EXPECT_EQ(TextOfNode(id), L"同学(大学)(1)");

    // A contact deleted on the phone: every count that held it follows.
    const int all = contacts_->GetContactCount(vexa::contact_store_all);
    // Both counts are taken before the deletion, since the expected texts are one less than these.
    const int phone = contacts_->GetContactCount(vexa::contact_store_phone);
    vexa::Contact* gone = contacts_->GetContact(vexa::contact_store_phone, phone - 1);
    // Were it the contact just added to the group, the group would lose its only member and the
    // "(1)" expected after the rename would be wrong.
    ASSERT_NE(gone, friends->GetContact(0));
    ASSERT_TRUE(contacts_->DeleteContact(gone));
    source_.RefreshAllCounts();
    EXPECT_EQ(TextOfNode(node::kAllContacts), Counted(L"所有联系人", all - 1));
    EXPECT_EQ(TextOfNode(node::kPhoneMemory), Counted(L"手机联系人", phone - 1));
    // Whether the deleted contact was in a group is not known here, so this count is read afresh
    // rather than worked out as one less.
    EXPECT_EQ(TextOfNode(node::kUngrouped), Counted(L"未分组", contacts_->GetUngroupedCount()));

    // Renaming alone leaves the row's text to UpdateGroupNode, which must bring the new name and
    // keep the count of 1.
    ASSERT_TRUE(friends->SetName(L"老同学"));
    source_.UpdateGroupNode(id);
    EXPECT_EQ(TextOfNode(id), L"老同学(1)");
    source_.UpdateGroupNode(987654);  // no such node: nothing changes

    // A name too long for the row is shortened before its count; the tip tells it whole.
    const std::wstring longName(40, L'长');
    vexa::Group* wide = CreateGroup(longName.c_str());
    source_.AddGroupNode(wide);
    const std::wstring shown = TextOfNode(IdOf(wide));
    // The ending "...(0)" takes 6 characters and the whole must stay under 40, so at most 33
    // characters of the name can be left.
    EXPECT_TRUE(shown.ends_with(L"...(0)")) << shown.size();
    EXPECT_TRUE(shown.starts_with(L"长长长"));
    EXPECT_LT(shown.size(), longName.size());
    // A refresh writes the text again and must shorten the name again too.
    source_.RefreshGroupCounts();
    EXPECT_TRUE(TextOfNode(IdOf(wide)).ends_with(L"...(0)"));
    MoveTo(tree_, CentreOf(tree_.ElementOf(IdOf(wide))));
    ASSERT_TRUE(WaitFor([&] { return tree_.HoverTip().IsWindowVisible() != FALSE; }));
    EXPECT_EQ(tree_.HoverTip().m_strText, longName);
    MoveTo(host_, QPoint(450, 300));

    // Imported groups get their rows once.
    vexa::Group* imported = CreateGroup(L"导入");
    source_.AddMissingGroupNodes();
    source_.AddMissingGroupNodes();
    ASSERT_NE(tree_.ElementOf(IdOf(imported)), nullptr);
    // Both neighbours are checked because a second row for the group would break one of them: it
    // would stand either between the found row and the add-group row, or between the found row and
    // the wide group's.
    EXPECT_EQ(tree_.AddGroupElement()->GetPrevSibling(), tree_.ElementOf(IdOf(imported)));
    EXPECT_EQ(tree_.ElementOf(IdOf(imported))->GetPrevSibling(), tree_.ElementOf(IdOf(wide)));
}

// The source was bound to the contacts in SetUp, yet once the session is closed Build must add no
// rows, not even the add-group row.
TEST_F(GroupTreeTest, WithoutASessionBuildsNothing) {
    bridge_->CloseSession();
    source_.Build(node::kAllContacts);
    EXPECT_EQ(tree_.ElementOf(node::kAllContacts), nullptr);
    EXPECT_EQ(tree_.AddGroupElement(), nullptr);
}

// The tree posts two messages. 1025 tells of a new selection, with the new node in wParam and the
// previous one in lParam. 1026 is a group command: wParam is 1 for add, 2 for edit and 3 for
// delete, and lParam is the group's id.
TEST_F(GroupTreeTest, ClicksTellTheHostOfNewRowsAndGroupCommandsOnly) {
    source_.Build(node::kAllContacts);
    vexa::Group* user = GroupWhere(false);
    ASSERT_NE(user, nullptr);
    IPlugin* row = tree_.ElementOf(IdOf(user));

    Click(CentreOf(row));
    // The notice is posted, not sent, so the event loop must turn before the host has recorded it.
    Settle();
    ASSERT_EQ(Posted(1025).size(), 1u);
    EXPECT_EQ(static_cast<ContactNodeId>(Posted(1025)[0].wParam), IdOf(user));
    EXPECT_EQ(static_cast<ContactNodeId>(Posted(1025)[0].lParam), node::kAllContacts);
    EXPECT_EQ(tree_.SelectedElement(), row);

    Click(CentreOf(row));  // the selected row again
    Settle();
    // Still one: choosing the row that is already selected posts nothing.
    EXPECT_EQ(Posted(1025).size(), 1u);

    // The buttons show while the row is hovered; a click on delete keeps the selection.
    tree_.Select(tree_.ElementOf(node::kPhoneMemory));
    MoveTo(tree_, CentreOf(row));
    // The buttons follow the row's text as siblings, edit first and then delete.
    IPlugin* edit = CVexaTreeCtrl::TextOf(row)->GetNextSibling();
    IPlugin* remove = edit->GetNextSibling();
    // The button appears some time after the pointer arrives, so the click has to wait for it.
    ASSERT_TRUE(WaitFor([&] { return Plugin_IsVisible(remove) != 0; }));
    Click(CentreOf(remove));
    Settle();
    ASSERT_EQ(Posted(1026).size(), 1u);
    EXPECT_EQ(Posted(1026)[0].wParam, 3u);
    EXPECT_EQ(static_cast<ContactNodeId>(Posted(1026)[0].lParam), IdOf(user));
    EXPECT_EQ(tree_.SelectedElement(), tree_.ElementOf(node::kPhoneMemory));
    // Still one: neither Select called from code nor the click on the button posted a selection.
    EXPECT_EQ(Posted(1025).size(), 1u);

    Click(CentreOf(edit));
    Settle();
    ASSERT_EQ(Posted(1026).size(), 2u);
    EXPECT_EQ(Posted(1026)[1].wParam, 2u);

    Click(CentreOf(tree_.AddGroupElement()));
    Settle();
    ASSERT_EQ(Posted(1026).size(), 3u);
    EXPECT_EQ(Posted(1026)[2].wParam, 1u);
    // Adding concerns no existing group, so the id is -1.
    EXPECT_EQ(static_cast<ContactNodeId>(Posted(1026)[2].lParam), -1);

    // Top nodes cannot be chosen.
    Click(CentreOf(tree_.ElementOf(node::kCallRecordRoot)));
    Settle();
    EXPECT_EQ(Posted(1025).size(), 1u);
}

// A click on a top node folds or unfolds its own rows and leaves the selection alone. The position
// of the call-record root serves as the measure, since it lies below everything the contacts root
// can fold.
TEST_F(GroupTreeTest, TheTopNodesOpenAndCloseTheirRowsWithoutBeingChosen) {
    source_.Build(node::kAllContacts);
    IPlugin* contactsRoot = tree_.ElementOf(node::kContactsRoot);
    IPlugin* callsRoot = tree_.ElementOf(node::kCallRecordRoot);
    ASSERT_NE(contactsRoot, nullptr);
    EXPECT_EQ(contactsRoot->IsExpanded(), 1);
    EXPECT_EQ(callsRoot->IsExpanded(), 1);
    // isVisible is also false when a parent widget is hidden, so a row folded away with its
    // container counts as not shown, as does a missing one.
    auto shown = [](IPlugin* element) {
        const auto* widget = dynamic_cast<QWidget*>(element);
        return widget != nullptr && widget->isVisible();
    };
    // Taken while everything is open: folding must move this root up, and unfolding must bring it
    // back to exactly this place.
    const int openTop = Top(callsRoot);

    // Closing the contacts root folds its rows, the groups and the add-group row away.
    Click(CentreOf(contactsRoot));
    Settle();
    EXPECT_EQ(contactsRoot->IsExpanded(), 0);
    for (ContactNodeId id :
         {node::kAllContacts, node::kPhoneMemory, node::kUngrouped, IdOf(GroupWhere(false))}) {
        EXPECT_FALSE(shown(tree_.ElementOf(id))) << id;
    }
    EXPECT_FALSE(shown(tree_.AddGroupElement()));
    EXPECT_LT(Top(callsRoot), openTop);
    // The other root's rows stay open.
    EXPECT_TRUE(shown(tree_.ElementOf(node::kAllCalls)));
    SaveWindow(tree_, "contacts_group_tree_folded");

    // The call-record root folds its own rows; opening the contacts root brings them back.
    Click(CentreOf(callsRoot));
    Settle();
    EXPECT_FALSE(shown(tree_.ElementOf(node::kAllCalls)));
    Click(CentreOf(contactsRoot));
    Settle();
    EXPECT_EQ(contactsRoot->IsExpanded(), 1);
    EXPECT_TRUE(shown(tree_.ElementOf(node::kAllContacts)));
    // The call-record root is still folded here, but its own rows lie below it and do not affect
    // its place.
    EXPECT_EQ(Top(callsRoot), openTop);
    // The selected row was hidden for a while and is still the selected one.
    EXPECT_EQ(tree_.SelectedElement(), tree_.ElementOf(node::kAllContacts));
    EXPECT_TRUE(Posted(1025).empty()) << "a top node is never chosen";
}

// Two calls give one message, because the second finds the node already selected. Build's own
// selection posts nothing, or there would be two.
TEST_F(GroupTreeTest, SelectingAllContactsTellsTheHostOnlyWhenItChanges) {
    source_.Build(node::kPhoneMemory);
    tree_.SelectAllContacts();
    tree_.SelectAllContacts();
    Settle();
    ASSERT_EQ(Posted(1025).size(), 1u);
    EXPECT_EQ(static_cast<ContactNodeId>(Posted(1025)[0].wParam), node::kAllContacts);
    EXPECT_EQ(static_cast<ContactNodeId>(Posted(1025)[0].lParam), node::kPhoneMemory);
}

TEST_F(GroupTreeTest, HoverShowsTheButtonsAGroupAllowsAndTipsWithoutCounts) {
    source_.Build(node::kAllContacts);
    vexa::Group* builtIn = GroupWhere(true);
    vexa::Group* user = GroupWhere(false);
    ASSERT_TRUE(builtIn && user);
    struct Case {
        IPlugin* row;
        bool edit, remove;
        std::wstring tip;
    };
    // A built-in group can be edited but not deleted, a user's group allows both, and the other
    // rows have no buttons. The tips are the bare names, though the rows themselves show a count
    // or, for the add-group row, a plus sign.
    const std::vector<Case> cases{
        {tree_.ElementOf(IdOf(builtIn)), true, false, builtIn->GetName()},
        {tree_.ElementOf(IdOf(user)), true, true, user->GetName()},
        {tree_.ElementOf(node::kAllContacts), false, false, L"所有联系人"},
        {tree_.AddGroupElement(), false, false, L"添加分组"},
    };
    for (const Case& c : cases) {
        MoveTo(host_, QPoint(450, 300));  // off the tree
        // The previous row's tip must be gone first, or the wait for this row's tip could end at
        // once on the old one.
        ASSERT_TRUE(WaitFor([&] { return !tree_.HoverTip().IsWindowVisible(); }, 60000));
        MoveTo(tree_, CentreOf(c.row) + QPoint(-40, 0));
        ASSERT_TRUE(WaitFor([&] { return tree_.HoverRow() == c.row; })) << c.tip;
        IPlugin* edit = CVexaTreeCtrl::TextOf(c.row)->GetNextSibling();
        // A row without buttons has no sibling after its text; both pointers are then null and the
        // checks below read as not visible.
        IPlugin* remove = edit ? edit->GetNextSibling() : nullptr;
        EXPECT_EQ(edit && Plugin_IsVisible(edit), c.edit) << c.tip;
        EXPECT_EQ(remove && Plugin_IsVisible(remove), c.remove) << c.tip;
        ASSERT_TRUE(WaitFor([&] { return tree_.HoverTip().IsWindowVisible() != FALSE; })) << c.tip;
        EXPECT_EQ(tree_.HoverTip().m_strText, c.tip);
        if (c.edit) {
            MoveTo(tree_, CentreOf(edit));
            // Moving from the row to its button changes the tip from the group's name to the
            // button's own.
            EXPECT_TRUE(WaitFor([&] { return tree_.HoverTip().m_strText == L"编辑"; }));
        }
    }
    // The buttons go once the pointer has left the row.
    IPlugin* userRow = tree_.ElementOf(IdOf(user));
    MoveTo(tree_, CentreOf(userRow));
    ASSERT_TRUE(WaitFor([&] { return tree_.HoverRow() == userRow; }));
    MoveTo(host_, QPoint(450, 300));
    IPlugin* edit = CVexaTreeCtrl::TextOf(userRow)->GetNextSibling();
    EXPECT_TRUE(WaitFor([&] { return !Plugin_IsVisible(edit); }, 60000));
}

// Works on plain strings, so it needs no phone or window. In "同学(大学)(3)" the last opening bracket
// is at index 6 and the six characters before it remain; in "(无)" it is at index 0, where a cut
// would leave nothing, so the text stays whole.
TEST(TreeTexts, TipsAndCountsCutAtTheLastBracketUnlessItOpensTheText) {
    EXPECT_EQ(CVexaTreeCtrl::WithoutCount(L"所有联系人(12)"), L"所有联系人");
    EXPECT_EQ(CVexaTreeCtrl::WithoutCount(L"同学(大学)(3)"), L"同学(大学)");
    EXPECT_EQ(CVexaTreeCtrl::WithoutCount(L"(无)"), L"(无)");
    EXPECT_EQ(CVexaTreeCtrl::WithoutCount(L"家人"), L"家人");
    EXPECT_EQ(CVexaTreeCtrl::FixedRowTip(L"(only)", false), L"(only)");
    EXPECT_EQ(CVexaTreeCtrl::FixedRowTip(L"常用(4)", false), L"常用");
    // With true, the leading "+ " is dropped as well.
    EXPECT_EQ(CVexaTreeCtrl::FixedRowTip(L"+ 添加分组", true), L"添加分组");
}

// One phone layout and the SIM rows it must give. In the mask, 1 is the first card and 2 the
// second, so 3 is both and 0 is none.
struct SimLayout {
    const char* name;
    bool dualSim;
    int mask;
    const wchar_t* sim1;  // the text of the -19 row, null when there is none
    const wchar_t* sim2;
};

// Lets the test framework print a case by its name instead of its bytes; it is found because it is
// in the same namespace as the type.
void PrintTo(const SimLayout& c, std::ostream* out) {
    *out << c.name;
}

class SimLayoutTest : public GroupTreeTest, public ::testing::WithParamInterface<SimLayout> {
  protected:
    // The parameter is already set when the test object is constructed, so it can shape the phone
    // before SetUp connects to it.
    SimLayoutTest() : GroupTreeTest(PhoneSetup{GetParam().dualSim, GetParam().mask, 0}) {}
};

TEST_P(SimLayoutTest, ShowsARowPerSimCardThePhoneHas) {
    const SimLayout& c = GetParam();
    source_.Build(node::kAllContacts);
    // A refresh straight after the build must cope with SIM rows that are not there, and must not
    // add them.
    source_.RefreshAllCounts();
    auto expect = [&](ContactNodeId id, const wchar_t* name, unsigned store) {
        // No name means no row at all, not a row with a count of zero.
        if (!name) {
            EXPECT_EQ(tree_.ElementOf(id), nullptr) << id;
            return;
        }
        EXPECT_EQ(TextOfNode(id), Counted(name, contacts_->GetContactCount(store))) << id;
    };
    expect(node::kSim1, c.sim1, vexa::contact_store_sim1);
    expect(node::kSim2, c.sim2, vexa::contact_store_sim2);
    // The favourites come right after the last SIM row there is: after kSim2 for "dual_only_sim2",
    // after kSim1 for "single_ready", and after the phone memory for "dual_none".
    EXPECT_EQ(tree_.ElementOf(node::kFavorites)->GetPrevSibling(),
              tree_.ElementOf(c.sim2   ? node::kSim2
                              : c.sim1 ? node::kSim1
                                       : node::kPhoneMemory));
}

// A single-SIM phone uses the kSim1 node, but its label has no card number. The names end up in
// the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Phones, SimLayoutTest,
    ::testing::Values(SimLayout{"dual_both", true, 3, L"SIM卡1联系人", L"SIM卡2联系人"},
                      SimLayout{"dual_only_sim1", true, 1, L"SIM卡1联系人", nullptr},
                      SimLayout{"dual_only_sim2", true, 2, nullptr, L"SIM卡2联系人"},
                      SimLayout{"dual_none", true, 0, nullptr, nullptr},
                      SimLayout{"single_ready", false, 1, L"SIM卡联系人", nullptr},
                      SimLayout{"single_not_ready", false, 0, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<SimLayout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa::app::test
