// The contacts page, a real window with the product skin on the offscreen screen, against the
// simulated dual-SIM sample phone over a Wi-Fi session. A recording window stands in for the
// main window and receives the page's requests for its data; the tests play the loader.
#include "app/contacts/contact_page.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/messages/sms_edit_dlg.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/node_reading.h"
#include "common/call_record_system.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_items.h"
#include "common/vm_messages.h"
#include "phonesim/fault_switches.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

namespace skin = contact_page_skin;
namespace node = contact_node;

// Puts the contacts page on a host window that records what is posted to it, so a load request is
// only noted and the test gives the loader's answer. After OpenPage that answer is OnDataLoaded
// with 1 for loaded, 0 for failed or 2 for cancelled; FinishLoad is the short way to the loaded
// state. Effects of a sent command can mostly be checked at once, while posted commands and the
// page's later work need WaitFor or Settle. The save tests at the end build on this fixture and
// answer message boxes from a timer.
class ContactPageTest : public ContactsSessionTest {
  protected:
    ContactPageTest() : ContactsSessionTest("127.0.0.171", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        // A fatal failure in the base SetUp ends only that call, so it is asked for here before
        // the host and the session are used.
        if (HasFatalFailure()) {
            return;
        }
        host_.MoveWindow(0, 0, 978, 573);
        calls_ = session_->GetCallRecordSystem();
        ASSERT_NE(calls_, nullptr);
    }
    void TearDown() override {
        // The page goes first, because the base class then takes down what the page was built on.
        page_.reset();
        ContactsSessionTest::TearDown();
    }

    void OpenPage() {
        page_ = std::make_unique<CContactPage>();
        // The flags are handed over before the window exists, so the page has them from its first
        // message. They belong to the fixture: a test sets one to 1 as the loader would, and the
        // page puts it back to 0 when it rebuilds.
        page_->SetReloadedFlags(&contactsReloaded_, &callsReloaded_);
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &host_, 1));
        page_->OnConnected();
    }
    // The loader's part: the call log loaded besides the contacts, then the page told.
    void FinishLoad() {
        // The call log is filled before the page is told, because the page builds its views from
        // the loaded data.
        ASSERT_EQ(calls_->ListAll(), 0);
        page_->OnDataLoaded(1);
        // Rows above zero are enough here; a test that needs the full count waits for it itself.
        ASSERT_TRUE(WaitFor([&] { return page_->List().RowCount() > 0; }, 60000));
    }
    std::vector<std::pair<WPARAM, LPARAM>> LoadRequests() const {
        std::vector<std::pair<WPARAM, LPARAM>> requests;
        // The requests are those the host has recorded since its list was last cleared, so a test
        // looking for a new one clears it first.
        for (const auto& r : Posted(VM_LOAD_PAGE_DATA)) {
            requests.emplace_back(r.wParam, r.lParam);
        }
        return requests;
    }
    bool Enabled(const wchar_t* name) { return IsEnabled(*page_, name); }
    bool Shown(const wchar_t* name) { return IsShown(*page_, name); }

    std::unique_ptr<CContactPage> page_;
    vexa::TCallRecordSystem* calls_ = nullptr;
    std::atomic<int> contactsReloaded_{0};
    std::atomic<int> callsReloaded_{0};
};

TEST_F(ContactPageTest, LoadsBehindTheLoadingStateThenShowsTheGroupsAndAllContacts) {
    OpenPage();
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    EXPECT_EQ(LoadRequests(), (std::vector<std::pair<WPARAM, LPARAM>>{{kPageContacts, 1}}))
        << "the call log is not loaded yet";
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoading);
    for (const wchar_t* name :
         {skin::kNewContact, skin::kImport, skin::kMerge, skin::kExport, skin::kDelete}) {
        EXPECT_FALSE(Enabled(name)) << text::WideToUtf8(name);
    }
    EXPECT_FALSE(page_->SearchBox().IsWindowEnabled());
    EXPECT_FALSE(Shown(skin::kRefresh));
    EXPECT_TRUE(page_->LoadAnimation().IsWindowVisible());
    // A wait of 0 only reads the event and does not block.
    EXPECT_TRUE(page_->LoadAnimation().m_hRunEvent.Wait(0));
    EXPECT_FALSE(page_->CallRecordView().IsWindowVisible());
    SaveWindow(*page_, "contact_page_loading");

    // A cancelled load says nothing and leaves the animation running.
    page_->OnDataLoaded(2);
    // That no box opens cannot be waited for, so the event loop gets 50 ms in which one would have
    // appeared.
    QTest::qWait(50);
    EXPECT_EQ(OpenBox(), nullptr);
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoading);
    EXPECT_TRUE(page_->LoadAnimation().IsWindowVisible());

    // Both flags start at 0, so they are raised first; otherwise the zeros checked below would
    // prove nothing.
    contactsReloaded_ = callsReloaded_ = 1;
    FinishLoad();
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoaded);
    EXPECT_EQ(contactsReloaded_, 0) << "the rebuild clears the fresh-data flags";
    EXPECT_EQ(callsReloaded_, 0);
    for (const wchar_t* name : {skin::kNewContact, skin::kImport, skin::kMerge}) {
        EXPECT_TRUE(Enabled(name)) << text::WideToUtf8(name);
    }
    EXPECT_FALSE(Enabled(skin::kExport)) << "follows the checked rows";
    EXPECT_FALSE(Enabled(skin::kDelete));
    EXPECT_TRUE(page_->SearchBox().IsWindowEnabled());
    EXPECT_TRUE(Shown(skin::kRefresh));
    EXPECT_FALSE(page_->LoadAnimation().IsWindowVisible());
    // All contacts, with the all-contacts row of the tree selected.
    EXPECT_EQ(page_->CurrentNode(), node::kAllContacts);
    EXPECT_EQ(page_->Tree().IdOf(page_->Tree().SelectedElement()), node::kAllContacts);
    ASSERT_TRUE(WaitFor(
        [&] { return page_->List().RowCount() == contacts_->GetContactCount(contact_store_all); }));
    EXPECT_NE(page_->Tree().ElementOf(node::kSim2), nullptr);
    EXPECT_NE(page_->Tree().ElementOf(node::kAllCalls), nullptr);
    // The list announces its first row, which the editor shows.
    ASSERT_TRUE(WaitFor([&] { return page_->Editor().ShowsPreview(); }));
    // The pointers are compared, not the texts: the editor must hold the very contact of the
    // cache.
    EXPECT_EQ(page_->Editor().m_pContact, contacts_->GetContact(contact_store_all, 0));
    SaveWindow(*page_, "contact_page_loaded");
}

TEST_F(ContactPageTest, AFailedLoadSaysSoAndRefreshLoadsAgain) {
    OpenPage();
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    std::wstring boxText;
    // The script is armed before the failure is reported, so it is ready when the box opens.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    page_->OnDataLoaded(0);
    // The text is set while the box is still open; the second condition waits until it has closed.
    ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }));
    EXPECT_EQ(boxText, L"加载数据失败");
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoadFailed);
    EXPECT_TRUE(Shown(skin::kRefresh));
    EXPECT_FALSE(Enabled(skin::kNewContact));
    EXPECT_FALSE(page_->SearchBox().IsWindowEnabled());
    EXPECT_FALSE(page_->LoadAnimation().IsWindowVisible());

    // The request from OpenPage is still recorded and would satisfy the next wait at once.
    host_.received.clear();
    ClickNode(*page_, NodeOf(*page_, skin::kRefresh));
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    EXPECT_EQ(LoadRequests().front(), (std::pair<WPARAM, LPARAM>{kPageContacts, 1}));
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoading);
}

TEST_F(ContactPageTest, ShowingRebuildsOnlyAfterFreshDataAndReloadsWhatIsMissing) {
    OpenPage();
    FinishLoad();
    Settle();
    host_.received.clear();
    // The pointer of this row stands for the tree as built: the same pointer later means the tree
    // was kept, another one that it was rebuilt.
    IPlugin* all = page_->Tree().ElementOf(node::kAllContacts);
    page_->OnShow();
    Settle();
    EXPECT_EQ(page_->Tree().ElementOf(node::kAllContacts), all) << "nothing new: kept";
    EXPECT_TRUE(LoadRequests().empty());

    // Fresh calls alone are enough for a rebuild; the contacts' flag stays at 0.
    callsReloaded_ = 1;
    page_->OnShow();
    ASSERT_TRUE(WaitFor([&] { return callsReloaded_ == 0; }));
    EXPECT_NE(page_->Tree().ElementOf(node::kAllContacts), all) << "rebuilt from the caches";
    EXPECT_TRUE(LoadRequests().empty());
    Settle();  // the rebuilt tree's node fills the list

    // Only the call log is emptied, yet the page asks for a load again and clears its contact list
    // too, so both kinds of data must be present for it to stay loaded.
    calls_->Clear();
    page_->OnShow();
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoading);
    EXPECT_EQ(page_->List().RowCount(), 0) << "the reload cleared the list";
}

TEST_F(ContactPageTest, CheckedRowsEnableExportAndDelete) {
    OpenPage();
    FinishLoad();
    // The parameter 1 checks all rows and 0 clears them. The message is posted, so the buttons are
    // waited for.
    page_->List().PostMessage(CPbListWnd::kCheckAll, 1, 0);
    ASSERT_TRUE(WaitFor([&] { return Enabled(skin::kExport); }));
    EXPECT_TRUE(Enabled(skin::kDelete));
    page_->List().PostMessage(CPbListWnd::kCheckAll, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !Enabled(skin::kExport); }));
    EXPECT_FALSE(Enabled(skin::kDelete));
}

TEST_F(ContactPageTest, ANodeChangeWaitsBehindTheDialogUnlessBothNodesAreSmall) {
    OpenPage();
    FinishLoad();
    const int sim1 = contacts_->GetContactCount(contact_store_sim1);
    const int sim2 = contacts_->GetContactCount(contact_store_sim2);
    // These three checks secure the premises: both SIM nodes lie below the limit and all contacts
    // reach it. With a sample of other sizes the steps below would not tell the two ways apart.
    ASSERT_LT(sim1, CContactPage::kDirectFillLimit);
    ASSERT_LT(sim2, CContactPage::kDirectFillLimit);
    ASSERT_GE(contacts_->GetContactCount(contact_store_all), CContactPage::kDirectFillLimit);
    // Filling the first node may already have raised this counter, so the steps compare with its
    // value here and not with zero.
    const int waited = page_->WaitedFills();

    // From all contacts to a small node: the old node counts, so the dialog is used.
    page_->SendMessage(CContactPage::kNodeChanged, node::kSim1, node::kAllContacts);
    EXPECT_EQ(page_->WaitedFills(), waited + 1);
    EXPECT_EQ(page_->List().RowCount(), sim1);
    // Between two small nodes the list is filled at once.
    page_->SendMessage(CContactPage::kNodeChanged, node::kSim2, node::kSim1);
    // The counter has not moved since the step before, which shows that this fill did not go
    // through the dialog.
    EXPECT_EQ(page_->WaitedFills(), waited + 1);
    EXPECT_EQ(page_->List().RowCount(), sim2);
    EXPECT_EQ(page_->CurrentNode(), node::kSim2);
    // A group that is gone counts as 101.
    EXPECT_EQ(page_->DataHelper().GetNodeContactCount(9999),
              CContactDataHelper::kUnknownGroupCount);
}

TEST_F(ContactPageTest, ACallRecordNodeSwapsTheListAndEditorForTheCallRecordView) {
    OpenPage();
    FinishLoad();
    page_->SendMessage(CContactPage::kNodeChanged, node::kMissedCalls, node::kAllContacts);
    EXPECT_TRUE(page_->CallViewShown());
    EXPECT_FALSE(page_->List().IsWindowVisible());
    EXPECT_FALSE(page_->Editor().IsWindowVisible());
    // The view keeps the node id itself as its kind.
    EXPECT_EQ(page_->CallRecordView().m_nCurrentKind, node::kMissedCalls);
    EXPECT_EQ(page_->List().RowCount(), 0) << "the contact list is emptied";
    EXPECT_TRUE(Shown(skin::kCallRecordButtons));
    EXPECT_FALSE(Shown(skin::kContactButtons));
    // The view reports that nothing is chosen: its buttons are off.
    ASSERT_TRUE(WaitFor([&] { return !Enabled(skin::kAddNumber); }));
    EXPECT_FALSE(Enabled(skin::kDeleteRecord));
    EXPECT_FALSE(Enabled(skin::kReplyRecord));
    // The refresh button and the load animation move to the call-record view's place.
    IPlugin* place = NodeOf(*page_, skin::kAnimationPlaceCall);
    // The button sits 14 to the left of the placeholder and the animation on its left edge: a
    // placeholder at 100 gives 86 and 100. Going back to the contacts applies the same offset to
    // the other placeholder.
    EXPECT_EQ(NodeOf(*page_, skin::kRefresh)->GetLeft(), place->GetLeft() - 14);
    EXPECT_EQ(NodeOf(*page_, skin::kAnimation)->GetLeft(), place->GetLeft());
    SaveWindow(*page_, "contact_page_call_records");

    page_->SendMessage(CContactPage::kNodeChanged, node::kAllContacts, node::kMissedCalls);
    EXPECT_FALSE(page_->CallViewShown());
    EXPECT_TRUE(page_->List().IsWindowVisible());
    EXPECT_TRUE(page_->Editor().IsWindowVisible());
    EXPECT_TRUE(Shown(skin::kContactButtons));
    EXPECT_EQ(NodeOf(*page_, skin::kRefresh)->GetLeft(),
              NodeOf(*page_, skin::kAnimationPlaceContact)->GetLeft() - 14);
}

TEST_F(ContactPageTest, TheReplyCommandWritesToTheCheckedNumbersOrAsksForThem) {
    OpenPage();
    FinishLoad();
    page_->SendMessage(CContactPage::kNodeChanged, node::kAllCalls, node::kAllContacts);
    CCallRecordWnd& view = page_->CallRecordView();
    // Without a call record the select-all click below would check nothing and the second half
    // would have no recipients.
    ASSERT_FALSE(view.Rows().empty());
    std::wstring boxText;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    // Posted, so the box opens from the event loop that the wait below runs.
    page_->PostMessage(CContactPage::kReplyCommand);
    ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }));
    EXPECT_EQ(boxText, L"请选择收件人！");

    CCallRecordListWnd& list = view.List();
    ClickAt(list, CentreOf(NodeOf(list, vexa::app::call_record_list_skin::kSelectAll)));
    QTest::qWait(30);
    ASSERT_FALSE(list.CheckedRows().empty());
    std::wstring recipients;
    std::wstring title;
    WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
        // The recipients and the title are read while the dialog is open, and Cancel then ends it
        // without sending.
        recipients = dialog.recipientEdit.GetWindowText();
        title = TextOf(dialog, vexa::messages::sms_edit_skin::kLayout);
        dialog.EndDialog(IDCANCEL);
    });
    page_->PostMessage(CContactPage::kReplyCommand);
    ASSERT_TRUE(WaitFor([&] { return !recipients.empty() && !OpenWindowOf<CSmsEditDlg>(); }));
    // The expected text comes from the view's own checked rows, so the test does not depend on the
    // numbers in the sample's call log.
    EXPECT_EQ(recipients, view.GetRecipientsText());
    EXPECT_EQ(title, L"新建信息");
}

TEST_F(ContactPageTest, TypingSearchesTheContactsOrTheCallRecordsOfTheShownView) {
    OpenPage();
    FinishLoad();
    page_->SearchBox().SetText(L"1");
    ASSERT_TRUE(WaitFor([&] {
        // Before the search starts the helper may be idle and the list is already filled, so the
        // count of searches run is what keeps this wait from ending too early.
        return page_->SearchHelper().SearchesRun() >= 1 && page_->SearchHelper().IsIdle() &&
               page_->List().RowCount() > 0;
    }));
    EXPECT_EQ(page_->Tree().SelectedElement(), nullptr) << "a search leaves no node chosen";
    EXPECT_FALSE(page_->Editor().ShowsPreview());

    page_->SendMessage(CContactPage::kNodeChanged, node::kMissedCalls, node::kAllContacts);
    EXPECT_EQ(page_->SearchBox().GetText(), L"") << "a call-record node empties the box";
    // The count is taken after the node change, so only a search started by the typing below can
    // exceed it.
    const int searches = page_->SearchHelper().SearchesRun();
    page_->SearchBox().SetText(L"1");
    ASSERT_TRUE(WaitFor([&] {
        return page_->SearchHelper().SearchesRun() > searches && page_->SearchHelper().IsIdle() &&
               page_->CallRecordView().SearchFinished();
    }));
    // The text was typed under the missed calls, but the result is shown under all calls: a search
    // leaves the narrower node.
    EXPECT_EQ(page_->CurrentNode(), node::kAllCalls);
    EXPECT_EQ(page_->CallRecordView().m_nCurrentKind, node::kAllCalls);
    EXPECT_FALSE(page_->CallRecordView().Rows().empty());
}

// The save road: the editor's save message, the wait dialog around the store, the failure
// texts, and the stored contact shown under its storage's node as the current row.
TEST_F(ContactPageTest, AContactWithEveryKindOfRowIsEditedInThePagesEditor) {
    // The contact joins the phone's first group, which is the one group counted at the end. It is
    // added before the page opens, so the page starts with it.
    const std::int64_t id = AddFullSampleContact(PhoneGroupIds().at(0));
    OpenPage();
    FinishLoad();
    CContactEditCtrl& editor = page_->Editor();
    vexa::Contact* contact = CachedContact(id);
    ASSERT_NE(contact, nullptr);
    editor.ShowSelection(contact, 1);
    ASSERT_TRUE(editor.ShowsPreview());
    // Key events need an active window, so the host takes the focus and the test waits for it
    // before typing.
    host_.SetFocus();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == host_.GetWidget(); }));

    // The user clicks the home number in the preview, adds a digit and presses Enter; then
    // removes the work e-mail.
    const int home = editor.RowKey(field_phone, 1);
    // Rows count from 0, so index 1 is the second number; the first one must come through
    // unchanged.
    ClickNode(editor, editor.RowPart(home, contact_edit_skin::kRowText));
    ASSERT_TRUE(editor.IsEditingInline());
    // End puts the cursor behind the last digit, so the 9 is appended: 01061234567 becomes
    // 010612345679.
    QTest::keyClick(editor.EditBox().GetWidget(), Qt::Key_End);
    TypeText(editor.EditBox().GetWidget(), QStringLiteral("9"));
    QTest::keyClick(editor.EditBox().GetWidget(), Qt::Key_Return);
    Settle();
    ClickNode(editor, editor.RowPart(editor.RowKey(field_email, 1), contact_edit_skin::kRowRemove));
    Settle();
    EXPECT_TRUE(editor.m_bModified);

    std::unique_ptr<vexa::Contact> written(contacts_->NewContact());
    // The edits go into a new contact and not into the cached one, so the result can be checked
    // field by field without a save. Rows that nobody touched must be carried over as well.
    ASSERT_TRUE(editor.WriteToContact(*written));
    std::vector<std::wstring> phones;
    for (int i = 0; i < written->GetPhoneCount(); ++i) {
        phones.emplace_back(written->GetPhone(i)->GetNumber());
    }
    EXPECT_EQ(phones, (std::vector<std::wstring>{L"13912345678", L"010612345679"}));
    ASSERT_EQ(written->GetEmailCount(), 1);
    EXPECT_EQ(std::wstring(written->GetEmail(0)->GetEmail()), L"ming@home.cn");
    EXPECT_EQ(written->GetWebCount(), 1);
    EXPECT_EQ(written->GetAddressCount(), 1);
    EXPECT_EQ(written->GetIMCount(), 1);
    EXPECT_EQ(std::wstring(written->GetBirthday()), L"1990-05-17");
    ASSERT_EQ(written->GetRemarkCount(), 1);
    EXPECT_EQ(std::wstring(written->GetRemark(0)), L"老同学");
    EXPECT_EQ(std::wstring(written->GetNickname()), L"明明");
    EXPECT_EQ(written->GetGroupCount(), 1);
}

class ContactPageSaveTest : public ContactPageTest {
  protected:
    void SetUp() override {
        ContactPageTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        OpenPage();
        FinishLoad();
        // The first node's fill is settled before a test begins, so late loading work does not mix
        // with the save; the box timer starts only after that.
        Settle();
        WhenBoxes();
    }
    // Answers every message box with `answer` and keeps its text.
    void WhenBoxes() {
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = OpenBox()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(answer_);
            }
        });
        boxPoll_.start(5);
    }
    void Edit(const wchar_t* family, const wchar_t* given, const wchar_t* number) {
        page_->Editor().EditFields({family, given, number});
    }
    vexa::Contact* CurrentContact() {
        // The row is looked up at each call, because a save can refill the list and move the
        // current row.
        return page_->List().ContactOfRow(page_->List().CurrentRow());
    }
    bool ShowsStored(ContactNodeId storageNode, const std::wstring& name) {
        // The page's node, the tree's selection, the list's current row and the editor must all
        // point to the stored contact. They need not change together, so the tests poll this as
        // one condition; the null check comes before the name is read.
        vexa::Contact* current = CurrentContact();
        return page_->CurrentNode() == storageNode &&
               page_->Tree().IdOf(page_->Tree().SelectedElement()) == storageNode && current &&
               current->GetFullName() == name && page_->Editor().m_pContact == current;
    }

    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
    // Read at the moment a box is answered, so a test can change it until the box opens.
    int answer_ = IDOK;
};

TEST_F(ContactPageSaveTest, ANewContactIsStoredAndShownUnderItsStorageNode) {
    const int before = contacts_->GetContactCount(contact_store_all);
    // The user had chosen a group; the saved SIM 2 contact moves the tree to SIM 2.
    page_->SendMessage(CContactPage::kNodeChanged, contacts_->GetGroup(0)->GetId(),
                       node::kAllContacts);
    page_->Editor().StartNewContact(2);
    // The number is typed with a dash and a blank and is expected back as 13700001111, so
    // separators are removed on the way to the store.
    Edit(L"测", L"试", L"137-0000 1111");
    page_->PostMessage(CContactPage::kSaveEdits);
    ASSERT_TRUE(WaitFor([&] { return ShowsStored(node::kSim2, L"测试"); }, 60000));
    EXPECT_EQ(contacts_->GetContactCount(contact_store_all), before + 1);
    EXPECT_EQ(CurrentContact()->GetStorage(), 2);
    EXPECT_EQ(std::wstring(CurrentContact()->GetPhone(0)->GetNumber()), L"13700001111");
    EXPECT_FALSE(page_->Editor().m_bModified);
    EXPECT_TRUE(boxTexts_.empty());
    SaveWindow(*page_, "contact_page_saved");
}

TEST_F(ContactPageSaveTest, FailuresShowTheirTextAndKeepTheEdits) {
    // Nothing to store: invalid input, without asking the phone.
    page_->Editor().StartNewContact(0);
    // With both names and the number empty there is nothing to store.
    Edit(L"", L"", L"");
    page_->PostMessage(CContactPage::kSaveEdits);
    ASSERT_TRUE(WaitFor([&] { return !boxTexts_.empty(); }));
    EXPECT_EQ(boxTexts_.back(), L"无效输入，不能保存");

    // The phone refuses the update of a shown contact.
    ASSERT_TRUE(WaitFor([&] { return CurrentContact() != nullptr; }, 60000));
    vexa::Contact* shown = CurrentContact();
    page_->Editor().ShowContact(shown);
    Edit(L"王", L"改", L"13900000000");
    phonesim::FaultSwitches faults;
    // The connection is reset before the phone replies, so the request fails. The faults are taken
    // away after each failure, so that they hit only the save under test.
    faults.end = phonesim::ConnectionEnd::kResetBeforeReply;
    phone_.SetFaults(faults);
    page_->PostMessage(CContactPage::kSaveEdits);
    // The texts add up over the test, so a size of 2, and later 3, means that exactly one new box
    // has come.
    ASSERT_TRUE(WaitFor([&] { return boxTexts_.size() == 2; }, 60000));
    EXPECT_EQ(boxTexts_.back(), L"修改联系人失败");
    phone_.SetFaults({});

    // The phone refuses a new contact.
    page_->Editor().StartNewContact(0);
    Edit(L"新", L"人", L"13900000001");
    phone_.SetFaults(faults);
    page_->PostMessage(CContactPage::kSaveEdits);
    ASSERT_TRUE(WaitFor([&] { return boxTexts_.size() == 3; }, 60000));
    EXPECT_EQ(boxTexts_.back(), L"创建联系人失败");
    phone_.SetFaults({});
    // The failed save leaves the typed family name in the editor, so the user can try again.
    EXPECT_EQ(page_->Editor().CurrentFields().familyName, L"新") << "the edits stay";
}

TEST_F(ContactPageSaveTest, NoToTheSaveQuestionDropsTheEditsAndShowsTheChosenNode) {
    page_->Editor().StartNewContact(0);
    Edit(L"丢", L"弃", L"13500000000");
    // Set before the node change, because the question opens and is answered while SendMessage is
    // still running.
    answer_ = IDNO;
    const int before = contacts_->GetContactCount(contact_store_all);
    page_->SendMessage(CContactPage::kNodeChanged, node::kSim1, node::kAllContacts);
    ASSERT_EQ(boxTexts_.size(), 1u);
    EXPECT_EQ(boxTexts_.back(), L"是否保存联系人?");
    EXPECT_EQ(page_->CurrentNode(), node::kSim1);
    // The dropped contact was never stored, so the count is the same as before the question.
    EXPECT_EQ(contacts_->GetContactCount(contact_store_all), before);
    EXPECT_FALSE(page_->Editor().m_bModified);
    // The flag is asked of the class and not of a page, so a value left set could reach beyond
    // this page.
    EXPECT_FALSE(CContactPage::SaveQuestionFlag());
}

TEST_F(ContactPageSaveTest, YesToTheSaveQuestionSavesAndShowsTheStorageNodeInstead) {
    page_->Editor().StartNewContact(1);
    Edit(L"保", L"存", L"13600000000");
    answer_ = IDYES;
    // The node asked for is the favourites, but the contact belongs to storage 1, so the page must
    // end on the SIM 1 node. The wait is needed because the stored contact is shown only after the
    // save is done.
    page_->SendMessage(CContactPage::kNodeChanged, node::kFavorites, node::kAllContacts);
    ASSERT_EQ(boxTexts_.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return ShowsStored(node::kSim1, L"保存"); }, 60000))
        << "the chosen node is not shown";
    EXPECT_FALSE(page_->Editor().m_bModified);
    EXPECT_FALSE(CContactPage::SaveQuestionFlag());
}

}  // namespace
}  // namespace vexa::app::test
