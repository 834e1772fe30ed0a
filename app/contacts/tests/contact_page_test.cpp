// The contacts page, a real window with the product skin on the offscreen screen, against the
// simulated dual-SIM sample phone over a Wi-Fi session. A recording window stands in for the
// main window and receives the page's requests for its data; the tests play the loader.
#include "app/contacts/contact_page.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/node_reading.h"
#include "common/call_record_system.h"
#include "common/vm_messages.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

namespace skin = contact_page_skin;
namespace node = contact_node;

class ContactPageTest : public ContactsSessionTest {
  protected:
    ContactPageTest() : ContactsSessionTest("127.0.0.171", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        host_.MoveWindow(0, 0, 978, 573);
        calls_ = session_->GetCallRecordSystem();
        ASSERT_NE(calls_, nullptr);
    }
    void TearDown() override {
        page_.reset();
        ContactsSessionTest::TearDown();
    }

    void OpenPage() {
        page_ = std::make_unique<CContactPage>();
        page_->SetReloadedFlags(&contactsReloaded_, &callsReloaded_);
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &host_, 1));
        page_->OnConnected();
    }
    // The loader's part: the call log loaded besides the contacts, then the page told.
    void FinishLoad() {
        ASSERT_EQ(calls_->ListAll(), 0);
        page_->OnDataLoaded(1);
        ASSERT_TRUE(WaitFor([&] { return page_->List().RowCount() > 0; }, 5000));
    }
    std::vector<std::pair<WPARAM, LPARAM>> LoadRequests() const {
        std::vector<std::pair<WPARAM, LPARAM>> requests;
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
    EXPECT_TRUE(page_->LoadAnimation().m_hRunEvent.Wait(0));
    EXPECT_FALSE(page_->CallRecordView().IsWindowVisible());
    SaveWindow(*page_, "contact_page_loading");

    // A cancelled load says nothing and leaves the animation running.
    page_->OnDataLoaded(2);
    QTest::qWait(50);
    EXPECT_EQ(OpenBox(), nullptr);
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoading);
    EXPECT_TRUE(page_->LoadAnimation().IsWindowVisible());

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
    EXPECT_EQ(page_->Editor().m_pContact, contacts_->GetContact(contact_store_all, 0));
    SaveWindow(*page_, "contact_page_loaded");
}

TEST_F(ContactPageTest, AFailedLoadSaysSoAndRefreshLoadsAgain) {
    OpenPage();
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    std::wstring boxText;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    page_->OnDataLoaded(0);
    ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }));
    EXPECT_EQ(boxText, L"加载数据失败");
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoadFailed);
    EXPECT_TRUE(Shown(skin::kRefresh));
    EXPECT_FALSE(Enabled(skin::kNewContact));
    EXPECT_FALSE(page_->SearchBox().IsWindowEnabled());
    EXPECT_FALSE(page_->LoadAnimation().IsWindowVisible());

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
    IPlugin* all = page_->Tree().ElementOf(node::kAllContacts);
    page_->OnShow();
    Settle();
    EXPECT_EQ(page_->Tree().ElementOf(node::kAllContacts), all) << "nothing new: kept";
    EXPECT_TRUE(LoadRequests().empty());

    callsReloaded_ = 1;
    page_->OnShow();
    ASSERT_TRUE(WaitFor([&] { return callsReloaded_ == 0; }));
    EXPECT_NE(page_->Tree().ElementOf(node::kAllContacts), all) << "rebuilt from the caches";
    EXPECT_TRUE(LoadRequests().empty());
    Settle();  // the rebuilt tree's node fills the list

    calls_->Clear();
    page_->OnShow();
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    EXPECT_EQ(page_->ToolbarStateNow(), CContactPage::kLoading);
    EXPECT_EQ(page_->List().RowCount(), 0) << "the reload cleared the list";
}

TEST_F(ContactPageTest, CheckedRowsEnableExportAndDelete) {
    OpenPage();
    FinishLoad();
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
    ASSERT_LT(sim1, CContactPage::kDirectFillLimit);
    ASSERT_LT(sim2, CContactPage::kDirectFillLimit);
    ASSERT_GE(contacts_->GetContactCount(contact_store_all), CContactPage::kDirectFillLimit);
    const int waited = page_->WaitedFills();

    // From all contacts to a small node: the old node counts, so the dialog is used.
    page_->SendMessage(CContactPage::kNodeChanged, node::kSim1, node::kAllContacts);
    EXPECT_EQ(page_->WaitedFills(), waited + 1);
    EXPECT_EQ(page_->List().RowCount(), sim1);
    // Between two small nodes the list is filled at once.
    page_->SendMessage(CContactPage::kNodeChanged, node::kSim2, node::kSim1);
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

}  // namespace
}  // namespace vexa::app::test
