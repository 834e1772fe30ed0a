// The contact list and its filler over the simulator's sample phone: rows and captions of
// each node, checking, the letter buttons and the scroll letter, the context menu, the star,
// large fills (scrolling to the contact to select, relayout points, fills from a worker, a
// disconnect during a fill), and a picture of the tree and the list filled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QWheelEvent>

#include <atomic>
#include <memory>
#include <thread>

#include "app/contacts/group_tree_data_source.h"
#include "app/contacts/pb_list_helper.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/contacts/vexa_tree_ctrl.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "outside/jotter/jotter.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

namespace node = contact_node;
namespace skin = pb_list_skin;

// A list that notes how many rows it had at each relayout, and can act at one of them.
class CountingList : public CPbListWnd {
  public:
    // Notes the count and runs the hook before the base class lays the rows out. A test can
    // therefore act at a known row count in the middle of a fill.
    void RefreshRows() override {
        relayouts.push_back(RowCount());
        if (onRelayout) {
            onRelayout(RowCount());
        }
        CPbListWnd::RefreshRows();
    }
    std::vector<int> relayouts;
    std::function<void(int rows)> onRelayout;
};

// Holds the list window, with the host as its page, and the helper that fills it. Derived fixtures
// pass another phone setup and address to run the same tools on a phone with one SIM card or with
// many contacts.
class ContactListTest : public ContactsSessionTest {
  protected:
    explicit ContactListTest(PhoneSetup setup = {}, const char* address = "127.0.0.137")
        : ContactsSessionTest(address, setup) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        // If the session did not come up, contacts_ and host_ cannot be relied on, so the list is
        // not created.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(list_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{200, 0, 640, 580},
                                   host_.GetSafeHwnd(), 101));
        CPbListWnd::Targets targets;
        // The host plays the contacts page. What the list tells its page arrives there and is read
        // with Posted or answered through onMessage.
        targets.page = host_.GetSafeHwnd();
        list_.SetTargets(targets);
        helper_ = std::make_unique<CPbListHelper>(&list_, contacts_);
    }
    void TearDown() override {
        // The list goes before the base fixture closes the session its rows refer to and takes
        // down its parent window.
        list_.DestroyWindow();
        ContactsSessionTest::TearDown();
    }

    IPlugin* Rows() { return list_.RowList(); }
    PbRow RowAt(int index) { return RowList_GetRowAt(Rows(), index); }
    std::wstring PartText(PbRow row, const wchar_t* part) {
        // A part without text gives null, which must not reach the std::wstring constructor.
        const wchar_t* text = RowList_GetPartText(Rows(), row, part);
        return text ? text : L"";
    }
    bool Shown(PbRow row, const wchar_t* part) {
        return RowList_IsPartVisible(Rows(), row, part) != 0;
    }
    bool Checked(PbRow row) { return RowList_GetPartCheck(Rows(), row, skin::kCheck) != 0; }
    std::wstring Caption() { return NodeOf(list_, skin::kCaption)->GetText(); }
    bool AllSelected() { return NodeOf(list_, skin::kAllSelect)->GetCheck() != 0; }
    // Clicks a part of a row (the whole row for null), bringing it into view first.
    void ClickRow(PbRow row, const wchar_t* part, Qt::MouseButton button = Qt::LeftButton) {
        // A row outside the visible part has no place where a click could hit it, so the list
        // scrolls first and the rectangle is taken afterwards.
        RowList_EnsureVisible(Rows(), row);
        RECT rect{};
        ASSERT_TRUE(RowList_GetRowRect(Rows(), row, part, &rect));
        ClickAt(list_, CentreOf(rect) + (part ? QPoint() : QPoint(60, 0)), button);
    }
    vexa::Contact* PostedContact(const ui::test::Received& r) {
        return reinterpret_cast<vexa::Contact*>(r.wParam);
    }
    static IPlugin* NodeOf(CWnd& window, const wchar_t* name) {
        return GetPluginByName(window.GetSafeHwnd(), name);
    }

    // Declared before helper_, so the helper, which holds a plain pointer to the list, is
    // destroyed first.
    CountingList list_;
    std::unique_ptr<CPbListHelper> helper_;
};

TEST(ContactRowTexts, NamesNumbersAndLetters) {
    ASSERT_EQ(LKW_Init(), 1);
    vexa::Contact contact;
    // A contact without a name still gets a text to show, but one without numbers gets an empty
    // string.
    EXPECT_EQ(CPbListWnd::NameText(contact), L"无姓名");
    EXPECT_EQ(CPbListWnd::NumbersText(contact), L"");
    ASSERT_TRUE(contact.AddPhone(vexa::phone_mobile, nullptr, L"123", nullptr));
    ASSERT_TRUE(contact.AddPhone(vexa::phone_home, nullptr, L"456", nullptr));
    EXPECT_EQ(CPbListWnd::NumbersText(contact), L"123, 456");
    ASSERT_TRUE(contact.SetName(vexa::name_given, L"伟"));
    ASSERT_TRUE(contact.SetName(vexa::name_family, L"张"));
    EXPECT_EQ(CPbListWnd::NameText(contact), contact.GetFullName());

    struct Case {
        std::wstring name;
        wchar_t letter;
    };
    // A Chinese name counts under the first letter of its pinyin, and a Latin letter is made upper
    // case. A digit or sign stands for itself, and an empty name gives 0. The placeholder for a
    // missing name therefore counts under W.
    for (const Case& c : std::vector<Case>{{L"张伟", L'Z'},
                                           {L"alice", L'A'},
                                           {L"Bob", L'B'},
                                           {L"3号楼", L'3'},
                                           {L"#", L'#'},
                                           {L"无姓名", L'W'},
                                           {L"", 0}}) {
        EXPECT_EQ(CPbListWnd::FirstLetterOf(c.name), c.letter) << c.name.size();
    }
}

TEST_F(ContactListTest, FillsANodeInTheCachesOrderWithNamesNumbersAndStars) {
    helper_->FillForNode(node::kAllContacts, nullptr);
    const int count = contacts_->GetContactCount(vexa::contact_store_all);
    ASSERT_EQ(RowList_GetRowCount(Rows()), count);
    EXPECT_EQ(list_.RowCount(), count);
    int favourites = 0;
    for (int i = 0; i < count; ++i) {
        // Row i must stand for contact i of the cache. Other tests rely on this when they work out
        // the expected row from an index.
        vexa::Contact* contact = contacts_->GetContact(vexa::contact_store_all, i);
        const PbRow row = RowAt(i);
        ASSERT_EQ(list_.ContactOfRow(row), contact) << i;
        EXPECT_EQ(PartText(row, skin::kName), CPbListWnd::NameText(*contact)) << i;
        EXPECT_EQ(PartText(row, skin::kNumbers), CPbListWnd::NumbersText(*contact)) << i;
        EXPECT_EQ(Shown(row, skin::kFavorite), contact->IsFavorite()) << i;
        // Exactly one of the two star marks is visible: the check above ties one to IsFavorite,
        // and this one ties the other to its opposite.
        EXPECT_NE(Shown(row, skin::kNotFavorite), contact->IsFavorite()) << i;
        EXPECT_FALSE(Checked(row));
        favourites += contact->IsFavorite() ? 1 : 0;
    }
    // Without at least one favourite the loop would never have seen a filled star.
    EXPECT_GT(favourites, 0) << "the sample phone has favourites";
    EXPECT_EQ(Caption(), L"所有联系人");
    // The first row is current and announced.
    EXPECT_EQ(list_.CurrentRow(), RowAt(0));
    EXPECT_TRUE(Shown(RowAt(0), skin::kSelectionMark));
    // The notice to the page is posted, so the queue has to run before the messages are looked at.
    Settle();
    ASSERT_FALSE(Posted(1027).empty());
    EXPECT_EQ(PostedContact(Posted(1027).back()),
              contacts_->GetContact(vexa::contact_store_all, 0));
    // Here lParam is 1, for a new current row. After a change of the checks the same message comes
    // with 0, as the test of the all-select box shows.
    EXPECT_EQ(Posted(1027).back().lParam, 1);
}

TEST_F(ContactListTest, EachNodeHasItsCaptionAndContacts) {
    // Takes any group the phone has, so the case below compares with the group's own name and
    // count and not with fixed values.
    vexa::Group* group = contacts_->GetGroup(0);
    ASSERT_NE(group, nullptr);
    struct Case {
        ContactNodeId id;
        std::wstring caption;
        int rows;
    };
    const std::vector<Case> cases{
        {node::kPhoneMemory, L"手机联系人", contacts_->GetContactCount(vexa::contact_store_phone)},
        {node::kSim1, L"SIM卡1联系人", contacts_->GetContactCount(vexa::contact_store_sim1)},
        {node::kSim2, L"SIM卡2联系人", contacts_->GetContactCount(vexa::contact_store_sim2)},
        {node::kFavorites, L"常用", contacts_->GetFavoriteCount()},
        {node::kUngrouped, L"未分组", contacts_->GetUngroupedCount()},
        {static_cast<ContactNodeId>(group->GetId()), group->GetName(), group->GetContactCount()},
        {node::kAllCalls, L"全部通话", 0},
        {node::kMissedCalls, L"未接电话", 0},
        {node::kDialledCalls, L"已拨电话", 0},
        {987654, L"全选", 0},  // a group the cache does not hold
    };
    for (const Case& c : cases) {
        // Fills the list with all contacts before the case runs. A node that has no contacts must
        // then really clear the rows and replace the caption, and cannot pass on an already empty
        // list.
        helper_->FillForNode(node::kAllContacts, nullptr);
        helper_->FillForNode(c.id, nullptr);
        EXPECT_EQ(Caption(), c.caption) << c.id;
        EXPECT_EQ(RowList_GetRowCount(Rows()), c.rows) << c.id;
        // The last row is compared, as an offset in the node's contacts would show there. A node
        // without rows has no last row to ask for.
        if (c.rows > 0) {
            EXPECT_EQ(list_.ContactOfRow(RowAt(c.rows - 1)), helper_->ContactAt(c.id, c.rows - 1));
        }
    }
    // The roots leave the list alone; -1 empties it.
    helper_->FillForNode(node::kFavorites, nullptr);
    // The root only groups the nodes below it, so the caption of the favourites filled just before
    // has to stay.
    helper_->FillForNode(node::kContactsRoot, nullptr);
    EXPECT_EQ(Caption(), L"常用");
    helper_->FillForNode(node::kNone, nullptr);
    EXPECT_EQ(RowList_GetRowCount(Rows()), 0);
    EXPECT_EQ(Caption(), L"全选");
}

TEST_F(ContactListTest, AllSelectFollowsTheRowsChecked) {
    helper_->FillForNode(node::kSim2, nullptr);
    const int count = RowList_GetRowCount(Rows());
    // The steps below use the rows 0, 1 and 2.
    ASSERT_GE(count, 3);
    for (int i = 0; i < count; ++i) {
        ClickRow(RowAt(i), skin::kCheck);
    }
    // The box does not follow within the click itself. The list posts kChecksChanged to itself and
    // updates the box when that message is handled, so the queue must run first.
    Settle();
    EXPECT_EQ(list_.CheckedRows().size(), static_cast<size_t>(count));
    EXPECT_TRUE(AllSelected());
    ClickRow(RowAt(1), skin::kCheck);
    Settle();
    EXPECT_FALSE(AllSelected());
    EXPECT_EQ(list_.CheckedRows().size(), static_cast<size_t>(count - 1));
    // The page hears of the checks with the current row's contact.
    EXPECT_EQ(Posted(1027).back().lParam, 0);

    // The all-select box checks every row, and unchecks them.
    ClickAt(list_, CentreOf(NodeOf(list_, skin::kAllSelect)));
    Settle();
    // Row 1 was unchecked just before. All rows being checked now shows that the box sets every
    // row to one state; had it turned each row over, only row 1 would be checked.
    EXPECT_EQ(list_.CheckedRows().size(), static_cast<size_t>(count));
    EXPECT_TRUE(Checked(RowAt(1)));
    ClickAt(list_, CentreOf(NodeOf(list_, skin::kAllSelect)));
    Settle();
    EXPECT_TRUE(list_.CheckedRows().empty());

    // An empty list never checks it.
    helper_->FillForNode(node::kAllCalls, nullptr);
    // The message is posted by hand, because an empty list has no row whose click could cause it.
    // Zero checked out of zero rows must not count as all of them.
    list_.PostMessage(CPbListWnd::kChecksChanged, 0, 0);
    Settle();
    EXPECT_FALSE(AllSelected());

    // A click beside the boxes makes the row current.
    helper_->FillForNode(node::kSim2, nullptr);
    ClickRow(RowAt(2), nullptr);
    Settle();
    EXPECT_EQ(list_.CurrentRow(), RowAt(2));
    // The fill made row 0 current, so the mark has to leave it when row 2 takes over. At no time
    // may both rows carry it.
    EXPECT_FALSE(Shown(RowAt(0), skin::kSelectionMark));
    EXPECT_TRUE(Shown(RowAt(2), skin::kSelectionMark));
    EXPECT_EQ(PostedContact(Posted(1027).back()), helper_->ContactAt(node::kSim2, 2));
}

TEST_F(ContactListTest, LetterButtonsJumpToTheFirstContactOfTheLetter) {
    helper_->FillForNode(node::kAllContacts, nullptr);
    const int count = RowList_GetRowCount(Rows());
    for (wchar_t letter : {L'Z', L'W', L'L'}) {
        int expected = -1;
        // Stops at the first row whose name counts under the letter. The expected row is worked
        // out from the displayed names with the same function the list offers.
        for (int i = 0; i < count && expected < 0; ++i) {
            if (CPbListWnd::FirstLetterOf(PartText(RowAt(i), skin::kName)) == letter) {
                expected = i;
            }
        }
        ASSERT_GE(expected, 0) << char(letter);
        // The buttons are numbered from A as 0, so L is 11, W is 22 and Z is 25.
        IPlugin* button =
            NodeOf(list_, (L"letter_button" + std::to_wstring(letter - L'A')).c_str());
        ASSERT_NE(button, nullptr);
        ClickAt(list_, CentreOf(button));
        RECT row{}, rows{};
        // The whole row must lie inside the list's rectangle after the jump. It need not be at the
        // top, which could not be reached for a row near the end.
        ASSERT_TRUE(RowList_GetRowRect(Rows(), RowAt(expected), nullptr, &row));
        Rows()->GetRect(&rows);
        EXPECT_GE(row.top, rows.top) << char(letter);
        EXPECT_LE(row.bottom, rows.bottom) << char(letter);
        EXPECT_EQ(list_.CurrentRow(), RowAt(0)) << "the jump leaves the current row";
    }
    // A letter that no name begins with leaves the list where it is.
    helper_->FillForNode(node::kSim2, nullptr);
    // Starts from the top, so that a jump to any later row would show as a changed position.
    list_.SetScrollPosition(0);
    const int before = list_.ScrollPosition();
    ClickAt(list_, CentreOf(NodeOf(list_, L"letter_button23")));  // X
    EXPECT_EQ(list_.ScrollPosition(), before);
    SaveWindow(list_, "contact_list_letters");
}

TEST_F(ContactListTest, ScrollingShowsTheLetterOfTheRowPassingBy) {
    helper_->FillForNode(node::kAllContacts, nullptr);
    IPlugin* show = NodeOf(list_, skin::kFirstLetterShow);
    // Position 120: the third row.
    PluginEventArgs args{PLUGIN_EVENT_SCROLL, 120, 0};
    // Sends the event the scroll bar would send, with the bar as its source. Rows are 50 pixels
    // high, so 120 / 50 = 2.4 lies within the row of index 2.
    list_.SendMessage(WM_PLUGIN_EVENT, reinterpret_cast<WPARAM>(NodeOf(list_, skin::kScrollBar)),
                      reinterpret_cast<LPARAM>(&args));
    EXPECT_TRUE(Plugin_IsVisible(show));
    EXPECT_EQ(std::wstring(show->GetText()),
              std::wstring(1, CPbListWnd::FirstLetterOf(PartText(RowAt(2), skin::kName))));
    // The letter goes away by a timer. The long limit only keeps a slow machine from failing the
    // test, as the wait ends once the letter is hidden.
    EXPECT_TRUE(WaitFor([&] { return !Plugin_IsVisible(show); }, 60000)) << "gone after 500 ms";

    // The wheel over the rows: one notch scrolls three rows (150 pixels, the third row again).
    RECT rows{};
    Rows()->GetRect(&rows);
    const QPoint at = CentreOf(rows);
    // The event goes to the child widget under the pointer, where Qt would deliver it, and not
    // straight to the list.
    QWidget* target = list_.GetWidget()->childAt(at);
    ASSERT_NE(target, nullptr);
    // An angle of -120 is one notch towards the user and scrolls down.
    QWheelEvent wheel(target->mapFrom(list_.GetWidget(), at), list_.GetWidget()->mapToGlobal(at),
                      QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &wheel);
    EXPECT_EQ(list_.ScrollPosition(), 150);
    EXPECT_TRUE(Plugin_IsVisible(show));
    SaveWindow(list_, "contact_list_scroll_letter");
    // At 150 three whole rows have gone by. The letter is that of the last of them, index 2, and
    // not of index 3, which is now at the top.
    EXPECT_EQ(std::wstring(show->GetText()),
              std::wstring(1, CPbListWnd::FirstLetterOf(PartText(RowAt(2), skin::kName))));
}

TEST_F(ContactListTest, AContextClickOnAnUncheckedRowChecksOnlyItAndTheMenuTellsThePage) {
    helper_->FillForNode(node::kAllContacts, nullptr);
    // Three other rows are checked beforehand, to show that the context click takes their checks
    // away.
    for (int i : {0, 1, 2}) {
        ClickRow(RowAt(i), skin::kCheck);
    }
    Settle();
    ASSERT_EQ(list_.CheckedRows().size(), 3u);
    struct Choice {
        int downs;
        UINT message;
    };
    for (const Choice& choice :
         {Choice{1, 1034}, Choice{2, 1033}, Choice{3, 1035}, Choice{4, 1037}}) {
        // The open menu holds up the click that opened it, so the keys that choose an entry are
        // arranged before the click is made. The entry is reached by its place: one press of Down
        // is the first.
        Soon([&] {
            ASSERT_TRUE(
                WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
            QWidget* menu = QApplication::activePopupWidget();
            for (int i = 0; i < choice.downs; ++i) {
                QTest::keyClick(menu, Qt::Key_Down);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // In the first round row 5 is unchecked, so it becomes the only checked row. In the later
        // rounds it is checked already, and the selection has to stay as it is.
        ClickRow(RowAt(5), nullptr, Qt::RightButton);
        Settle();
        ASSERT_EQ(Posted(choice.message).size(), 1u) << choice.message;
    }
    ASSERT_EQ(list_.CheckedRows().size(), 1u);
    EXPECT_EQ(list_.CheckedRows()[0], RowAt(5));
    EXPECT_FALSE(Checked(RowAt(0)));
    EXPECT_EQ(list_.CurrentRow(), RowAt(0)) << "the current row stays";
}

TEST_F(ContactListTest, TheStarAsksThePageBeforeItTurns) {
    helper_->FillForNode(node::kAllContacts, nullptr);
    // Looks for the first row without a filled star. 0 is no valid row, so it stands for "not
    // found" here.
    PbRow plain = 0;
    for (int i = 0; i < RowList_GetRowCount(Rows()) && !plain; ++i) {
        plain = Shown(RowAt(i), skin::kNotFavorite) ? RowAt(i) : 0;
    }
    ASSERT_NE(plain, 0);
    LRESULT answer = 0;
    vexa::Contact* asked = nullptr;
    // Answers the two star messages in the page's place and leaves the others to the host. The
    // lambda refers to answer, so changing that variable later changes the reply.
    host_.onMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message == 1038 || message == 1039) {
            asked = reinterpret_cast<vexa::Contact*>(wParam);
            result = answer;
            return true;
        }
        return false;
    };
    // The page answers 0 (it refills the list itself): the marks stay.
    ClickRow(plain, skin::kNotFavorite);
    Settle();
    // The page must be asked about the contact of the clicked row, even when it then answers 0.
    EXPECT_EQ(asked, list_.ContactOfRow(plain));
    EXPECT_TRUE(Shown(plain, skin::kNotFavorite));
    EXPECT_FALSE(Shown(plain, skin::kFavorite));
    // The page took it: the star turns, and back.
    answer = 1;
    ClickRow(plain, skin::kNotFavorite);
    Settle();
    EXPECT_TRUE(Shown(plain, skin::kFavorite));
    EXPECT_FALSE(Shown(plain, skin::kNotFavorite));
    ClickRow(plain, skin::kFavorite);
    Settle();
    // 1039 is the message for taking the star away. It was sent once, by the single click on the
    // filled star, so the two clicks on the empty star did not use it.
    EXPECT_EQ(host_.Count(1039), 1u);
    EXPECT_TRUE(Shown(plain, skin::kNotFavorite));
    // The handler refers to local variables of this test, so it is removed before they go. A
    // message during TearDown would otherwise reach dead variables.
    host_.onMessage = nullptr;
}

TEST_F(ContactListTest, TreeAndListFilledWithTheSamplePhone) {
    // The tree takes the 200 pixels left of the list, so the picture of the host shows both side
    // by side.
    CVexaTreeCtrl tree;
    ASSERT_TRUE(tree.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 580},
                              host_.GetSafeHwnd(), 100));
    CGroupTreeDataSource source(contacts_);
    source.SetTree(&tree);
    source.Build(node::kAllContacts);
    helper_->FillForNode(node::kAllContacts, nullptr);
    ClickRow(RowAt(1), skin::kCheck);
    // Further down, where the Chinese names are.
    ClickAt(list_, CentreOf(NodeOf(list_, L"letter_button22")));  // W
    Settle();
    SaveWindow(host_, "contacts_tree_and_list");
    // The window is closed here because its object is a local of this test, while its parent lives
    // on until TearDown.
    tree.DestroyWindow();
}

// The same list on a phone with one SIM card, where the caption needs no number to tell the cards
// apart.
class SingleSimListTest : public ContactListTest {
  protected:
    SingleSimListTest() : ContactListTest(PhoneSetup{false, 1, 0}, "127.0.0.140") {}
};

TEST_F(SingleSimListTest, TheSimNodeIsCaptionedAsTheOnlySim) {
    helper_->FillForNode(node::kSim1, nullptr);
    EXPECT_EQ(Caption(), L"SIM卡联系人");
    EXPECT_EQ(RowList_GetRowCount(Rows()), contacts_->GetContactCount(vexa::contact_store_sim1));
    // A node without contacts now loses its caption.
    helper_->ResetCaptionIfEmpty(node::kSim1);
    // The caption is reset only for a node without contacts, so the expected text depends on what
    // the SIM card of this phone holds.
    EXPECT_EQ(Caption(),
              contacts_->GetContactCount(vexa::contact_store_sim1) ? L"SIM卡联系人" : L"全选");
    // The calls node has no contacts in any case, so here the caption must fall back to the
    // neutral text.
    helper_->ResetCaptionIfEmpty(node::kAllCalls);
    EXPECT_EQ(Caption(), L"全选");
}

// A phone with enough contacts that a fill passes all the set relayout points, the last of which
// comes after row 1001.
class LargeListTest : public ContactListTest {
  protected:
    LargeListTest() : ContactListTest(PhoneSetup{true, 3, 900}, "127.0.0.138") {}
};

TEST_F(LargeListTest, SelectsTheGivenContactScrollsToItAndRelayoutsAtTheSetPoints) {
    const int count = contacts_->GetContactCount(vexa::contact_store_all);
    ASSERT_EQ(count, 1200);
    vexa::Contact* wanted = contacts_->GetContact(vexa::contact_store_all, 750);
    helper_->FillForNode(node::kAllContacts, wanted);
    EXPECT_EQ(list_.ContactOfRow(list_.CurrentRow()), wanted);
    // The wanted row is scrolled to the top: index 750 times 50 pixels is 37500.
    EXPECT_EQ(list_.ScrollPosition(), 37500);
    // The two ranges below start at fixed places in the vector, which must therefore hold at least
    // five entries.
    ASSERT_GE(list_.relayouts.size(), 5u);
    // Clear relayouts the empty list first; the fill then after rows 1, 10, 501 and 1001,
    // and at its end.
    const std::vector<int> during(list_.relayouts.begin() + 1, list_.relayouts.begin() + 5);
    EXPECT_EQ(during, (std::vector<int>{1, 10, 501, 1001}));
    for (size_t i = 5; i < list_.relayouts.size(); ++i) {
        EXPECT_EQ(list_.relayouts[i], 1200);
    }
    // A contact that is not in the node: no current row, nothing checked.
    helper_->FillForNode(node::kSim2, wanted);
    // The wanted contact belongs to the node of all contacts at index 750 and is not found in this
    // one. The list then makes no row current, unlike a fill with null, which takes the first.
    EXPECT_EQ(list_.CurrentRow(), 0);
    EXPECT_TRUE(list_.CheckedRows().empty());
}

TEST_F(LargeListTest, AWorkerFillsThroughTheListsThreadAndADisconnectStopsIt) {
    // Written by the worker and read by the test's thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        helper_->FillForNode(node::kAllContacts, nullptr);
        done = true;
    });
    // The worker's rows are added on the list's own thread, which is this one. It has to keep
    // handling events while it waits; a bare join here would leave both threads waiting for each
    // other.
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 60000));
    worker.join();
    EXPECT_EQ(RowList_GetRowCount(Rows()), 1200);
    EXPECT_EQ(list_.CurrentRow(), RowAt(0));

    // The phone goes after 501 rows: the fill stops there, with no current row.
    list_.onRelayout = [&](int rows) {
        // 501 is one of the set relayout points, so the hook is sure to see this count while the
        // fill is still running.
        if (rows == 501) {
            session_->Close();
        }
    };
    // Reset before the second worker starts, or the wait below would end at once on the first
    // worker's result.
    done = false;
    std::thread second([&] {
        helper_->FillForNode(node::kAllContacts, nullptr);
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 60000));
    second.join();
    // The 501 rows added before the disconnect remain for now; none of the other 699 follows.
    EXPECT_EQ(RowList_GetRowCount(Rows()), 501);
    EXPECT_EQ(list_.CurrentRow(), 0);
    // Once the session is gone the rows hand out no contact: they are dropped first.
    EXPECT_EQ(list_.ContactOfRow(RowAt(0)), nullptr);
    // The one lookup above emptied both the list and its map. No row is left through which a
    // contact of the closed session could be reached.
    EXPECT_EQ(RowList_GetRowCount(Rows()), 0);
    EXPECT_TRUE(list_.RowMap().empty());
}

// Covers the failure path of adding a row: the caller gets 0, the map gets no entry for a row that
// does not exist, and the log tells of the failed clone.
TEST(ContactListWithoutSkin, AddsNoRowWhenTheRowsCannotBeMadeTwice) {
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    CPbListWnd list;  // never created: no row list to add to
    vexa::Contact contact;
    EXPECT_EQ(list.AddContactRow(&contact), 0);
    EXPECT_TRUE(list.RowMap().empty());
    // Closes the log so that its text is complete in the file before it is read.
    LOG_Free();
    const std::string log = vexa::test::TempFolders::ReadFile(
        folders.programFolder() + "/log/" + program_invocation_short_name + ".log");
    EXPECT_NE(log.find("Clone plugin failed PbListWnd:"), std::string::npos);
}

}  // namespace
}  // namespace vexa::app::test
