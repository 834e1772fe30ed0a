// The messages page, a real window on the offscreen screen with the product skin, against
// the simulated phone over a Wi-Fi session. A recording window stands in for the main
// window and receives the page's requests for its data.
#include "app/messages/message_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/messages/message_text_helpers.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/messages/tests/messages_phone.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "common/short_msg.h"
#include "common/vm_messages.h"
#include "platform/base/text_convert.h"

namespace vexa::messages::test {
namespace {

using app::test::ClickNode;
using app::test::IsEnabled;
using app::test::IsShown;
using app::test::NodeOf;
using app::test::OpenBox;
using app::test::RecordingWindow;
using app::test::SaveWindow;
using app::test::TextOf;
using app::test::WaitFor;
using app::test::WhenBoxOpens;

namespace skin = message_page_skin;

// This is 86,400,000 milliseconds. The LL suffix makes the product 64-bit, so multiples of it do
// not overflow: 25 days would already exceed a 32-bit int.
constexpr std::int64_t kDay = 24LL * 3600 * 1000;

// Creates the page as a child of frame_, which is also set as the main window, so the page's
// requests end up in frame_.received. No one answers them by itself: a test plays the main window
// by calling LoadPhoneData and then OnDataLoaded with 1 for loaded, 0 for failed or 2 for
// cancelled.
class MessagePageTest : public MessagesPhoneTest {
  protected:
    MessagePageTest() : MessagesPhoneTest("127.0.0.187") {}

    // A failed ASSERT here keeps the test body from running, but TearDown still runs, so TearDown
    // has to cope with a page_ that was never created. The frame becomes the main window before a
    // test can open the page, because opening may send a request at once.
    void SetUp() override {
        MessagesPhoneTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                    nullptr, 0));
        AfxSetMainWnd(&frame_);
    }
    // The order matters: the page goes first, while its parent window and the reloaded flags still
    // exist. The main window pointer is cleared before the frame is destroyed, so it does not
    // point to a dead window.
    void TearDown() override {
        page_.reset();
        AfxSetMainWnd(nullptr);
        frame_.DestroyWindow();
        app::test::FlushDeletes();
        MessagesPhoneTest::TearDown();
    }

    // The flags are handed over before Create, so the page has them from its first build on. The
    // page and the fixture share them: a test sets one to announce a reload, and the page's build
    // sets it back to 0.
    void OpenPage() {
        page_ = std::make_unique<CMessagePage>();
        page_->SetReloadedFlags(&smsReloaded_, &mmsReloaded_);
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &frame_, 1));
    }
    // ControlsState is 0 while loading, 1 when the tree is ready and 2 after a failed load. The
    // root is checked as well because the tests dereference it right after this wait.
    bool WaitUntilBuilt() {
        return WaitFor(
            [&] { return page_->ControlsState() == 1 && page_->ConversationsRoot() != nullptr; },
            60000);
    }
    // The page's data requests that reached the main window: (page type, force).
    std::vector<std::pair<WPARAM, LPARAM>> LoadRequests() const {
        std::vector<std::pair<WPARAM, LPARAM>> requests;
        for (const auto& r : frame_.received) {
            if (r.message == VM_LOAD_PAGE_DATA) {
                requests.emplace_back(r.wParam, r.lParam);
            }
        }
        return requests;
    }
    // Type 2 stands for the conversation leaves. An index past the last leaf gives null, which
    // LeafCaptions uses as its end condition.
    IPlugin* Leaf(int index) const { return page_->FindTreeItem(2, index); }
    // The text sits in the item's first child. A missing item or text gives "?", so a wrong tree
    // fails the comparison instead of crashing the test.
    static std::wstring Caption(IPlugin* item) {
        IPlugin* caption = item ? item->GetFirstChild() : nullptr;
        return caption && caption->GetText() ? caption->GetText() : L"?";
    }
    // The unread mark is the leaf's second child. Nothing is checked for null here, so the leaf
    // must exist.
    static bool UnreadShown(IPlugin* leaf) {
        return Plugin_IsVisible(leaf->GetFirstChild()->GetNextSibling()) != 0;
    }
    // The texts that the shown nodes of the content area show: none while the page loads
    // or after a failed load.
    std::vector<std::wstring> ContentAreaTexts() {
        std::vector<std::wstring> texts;
        // A std::function, because the lambda has to call itself. A hidden node is skipped before
        // the recursion, so visible children under a hidden parent do not count as shown.
        const std::function<void(IPlugin*)> collect = [&](IPlugin* node) {
            for (IPlugin* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
                if (!Plugin_IsVisible(child)) {
                    continue;
                }
                if (child->GetText() && *child->GetText()) {
                    texts.emplace_back(child->GetText());
                }
                collect(child);
            }
        };
        if (IPlugin* area = NodeOf(*page_, L"message_views_area")) {
            collect(area);
        }
        return texts;
    }
    std::vector<std::wstring> LeafCaptions() const {
        std::vector<std::wstring> captions;
        for (int i = 0; Leaf(i); ++i) {
            captions.push_back(Caption(Leaf(i)));
        }
        return captions;
    }
    // Three conversations of five messages each, a day apart, one of them with an unread
    // message, and one draft.
    void UseThreeConversations() {
        // The sample messages go first, so that the counts in the captions are exactly those of
        // the messages added below.
        RemoveAllSms();
        RemoveAllMms();
        const char* numbers[] = {"13900000001", "13900000002", "13900000003"};
        for (int n = 0; n < 3; ++n) {
            for (int i = 0; i < 5; ++i) {
                // The unread message is the newest one of 13900000002, and a received one because
                // i is even. Conversation n ends n + 1 days before the sample's end and its
                // messages lie a minute apart, so 13900000001 is the newest conversation and
                // 13900000003 the oldest.
                const bool unread = n == 1 && i == 0;
                AddSms(numbers[n], "第" + std::to_string(i) + "条",
                       phonesim::kSampleEndMs - (n + 1) * kDay - i * 60000,
                       i % 2 ? phonesim::kSmsSent : phonesim::kSmsInbox, !unread);
            }
        }
        // The draft is newer than every message above and has a number of its own. If drafts were
        // counted as conversations, it would show up as an extra leaf at the top.
        AddSms("13900000009", "草稿", phonesim::kSampleEndMs, phonesim::kSmsDraft);
    }

    DeviceGuardState guard_;
    RecordingWindow frame_;
    std::unique_ptr<CMessagePage> page_;
    // The flags are declared after page_ and would therefore be destroyed before it. TearDown
    // resets page_ while they still exist, so the page's pointers to them stay valid.
    std::atomic<int> smsReloaded_{0};
    std::atomic<int> mmsReloaded_{0};
};

TEST_F(MessagePageTest, LoadsThePhoneDataBehindTheLoadingStateAndThenShowsTheTree) {
    OpenPage();
    EXPECT_EQ(g_messagePage, page_.get());
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    EXPECT_EQ(LoadRequests(), (std::vector<std::pair<WPARAM, LPARAM>>{{kPageMessages, 0}}));
    // Loading: the toolbar is off, refresh hidden, the animation runs.
    EXPECT_EQ(page_->ControlsState(), 0);
    for (const wchar_t* node : {skin::kNewMessageButton, skin::kNewMmsButton, skin::kImportButton,
                                skin::kExportButton, skin::kDeleteButton, skin::kSearch}) {
        EXPECT_FALSE(IsEnabled(*page_, node)) << vexa::text::WideToUtf8(node);
    }
    EXPECT_FALSE(IsShown(*page_, skin::kRefreshButton));
    EXPECT_TRUE(IsShown(*page_, skin::kLoadingAnimation));
    EXPECT_TRUE(page_->LoadingAnimation().IsWindowVisible());
    IPlugin* background = NodeOf(page_->LoadingAnimation(), L"static_wnd_bkg");
    ASSERT_NE(background, nullptr);
    EXPECT_STREQ(background->GetStyle(), L"style_rect_239");
    for (const wchar_t* node :
         {skin::kAddToContactsButton, skin::kSelectAll, skin::kGroupByNumber, skin::kGroupByTime}) {
        EXPECT_FALSE(IsShown(*page_, node)) << vexa::text::WideToUtf8(node);
    }
    EXPECT_TRUE(page_->IsBusy());
    EXPECT_EQ(ContentAreaTexts(), std::vector<std::wstring>{});
    SaveWindow(*page_, "messages_page_loading");

    // A cancelled load keeps the page loading, silently.
    page_->OnDataLoaded(2);
    // A message box or a state change could also come from a posted message, so the event loop
    // runs for a moment before the test checks that nothing happened.
    QTest::qWait(50);
    EXPECT_EQ(OpenBox(), nullptr);
    EXPECT_EQ(page_->ControlsState(), 0);
    EXPECT_TRUE(page_->LoadingAnimation().IsWindowVisible());

    LoadPhoneData();
    // This is what a finished reload leaves behind. Both flags are set before OnDataLoaded, so the
    // zeros checked later prove that the build cleared them.
    smsReloaded_ = mmsReloaded_ = 1;
    page_->OnDataLoaded(1);
    ASSERT_TRUE(WaitUntilBuilt());
    EXPECT_FALSE(page_->IsBusy());
    EXPECT_EQ(smsReloaded_, 0) << "the build clears the reloaded flags";
    EXPECT_EQ(mmsReloaded_, 0);
    for (const wchar_t* node : {skin::kNewMessageButton, skin::kImportButton, skin::kSearch}) {
        EXPECT_TRUE(IsEnabled(*page_, node)) << vexa::text::WideToUtf8(node);
    }
    EXPECT_FALSE(IsEnabled(*page_, skin::kExportButton)) << "follows the selection";
    EXPECT_TRUE(IsShown(*page_, skin::kRefreshButton));
    EXPECT_FALSE(page_->LoadingAnimation().IsWindowVisible());

    const MessageListModel& model = page_->Model();
    // The number in the root's caption counts messages, not conversations: with three
    // conversations of five messages it is 15.
    EXPECT_EQ(Caption(page_->ConversationsRoot()),
              L"我的对话(" + std::to_wstring(model.conversationList.size()) + L")");
    EXPECT_EQ(page_->DraftsRoot()->GetText(),
              L"草稿箱(" + std::to_wstring(model.draftList.size()) + L")");
    ASSERT_EQ(page_->Summaries().size(), model.conversationSummaries.size());
    // Together these two lines prove that there are exactly as many leaves as summaries: the last
    // index exists and the next one does not.
    EXPECT_NE(Leaf(static_cast<int>(page_->Summaries().size()) - 1), nullptr);
    EXPECT_EQ(Leaf(static_cast<int>(page_->Summaries().size())), nullptr);
    // The first conversation is selected and named in the caption.
    IPlugin* list = NodeOf(*page_, skin::kTreeList);
    EXPECT_EQ(list->GetCurrentItem(), Leaf(0));
    const typCONFERINFO& first = page_->Summaries().front();
    // Without a contact the display name equals the number, and the caption then ends in spaces
    // and a dash. With a contact this ending is missing.
    EXPECT_EQ(TextOf(*page_, skin::kCaption),
              L"与" + first.displayName + L"的所有对话" +
                  (first.displayName == first.number ? L"   ━━" : L""));
    EXPECT_TRUE(IsShown(*page_, skin::kConversationViewHost));
    EXPECT_FALSE(IsShown(*page_, skin::kTotalViewHost));
    EXPECT_EQ(page_->ViewKind(), 1);
    // The compose box under it, addressed to the shown conversation.
    ASSERT_NE(page_->QuickReply(), nullptr);
    EXPECT_TRUE(page_->QuickReply()->useRecipientNumber);
    EXPECT_EQ(page_->QuickReply()->recipientNumber, page_->Summaries().front().number);
}

TEST_F(MessagePageTest, AFailedLoadShowsTheFailedStateAndRefreshLoadsAgainForced) {
    OpenPage();
    std::wstring boxText;
    // The answer is registered before OnDataLoaded, so it works whether the box opens inside that
    // call or later from the event loop.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    page_->OnDataLoaded(0);
    ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }));
    EXPECT_EQ(boxText, L"加载数据失败");
    EXPECT_EQ(page_->ControlsState(), 2);
    EXPECT_TRUE(IsShown(*page_, skin::kRefreshButton));
    EXPECT_FALSE(IsEnabled(*page_, skin::kNewMessageButton));
    EXPECT_FALSE(page_->LoadingAnimation().IsWindowVisible());
    EXPECT_EQ(ContentAreaTexts(), std::vector<std::wstring>{});
    SaveWindow(*page_, "messages_page_failed");

    // Drops the unforced request made on opening. What arrives from here on comes from the click
    // and must carry force 1.
    frame_.received.clear();
    ClickNode(*page_, NodeOf(*page_, skin::kRefreshButton));
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    EXPECT_EQ(LoadRequests(), (std::vector<std::pair<WPARAM, LPARAM>>{{kPageMessages, 1}}));
    EXPECT_EQ(page_->ControlsState(), 0);
}

TEST_F(MessagePageTest, ShowingRebuildsFromTheCachesOnlyAfterTheMessagesWereReloaded) {
    LoadPhoneData();
    OpenPage();
    ASSERT_TRUE(WaitUntilBuilt());
    EXPECT_TRUE(LoadRequests().empty()) << "the caches are loaded";
    // The marker's address is stored on the root node. A rebuild creates a new root whose user
    // data is null, so the address survives exactly as long as the tree was not rebuilt.
    int marker = 0;
    page_->ConversationsRoot()->SetUserData(&marker);

    page_->OnShow();
    QTest::qWait(50);
    EXPECT_EQ(page_->ConversationsRoot()->GetUserData(), &marker) << "no rebuild";

    // One flag is enough to cause the rebuild; the SMS flag stays 0 here.
    mmsReloaded_ = 1;
    page_->OnShow();
    ASSERT_TRUE(WaitFor([&] {
        return page_->ConversationsRoot() && page_->ConversationsRoot()->GetUserData() == nullptr;
    }));
    EXPECT_EQ(mmsReloaded_, 0);
    EXPECT_TRUE(LoadRequests().empty()) << "rebuilt without asking the phone";

    // An unforced request is dropped while the caches are loaded, and a forced one reaches the
    // main window regardless.
    page_->RequestPageData(false);
    QTest::qWait(30);
    EXPECT_TRUE(LoadRequests().empty());
    page_->RequestPageData(true);
    ASSERT_TRUE(WaitFor([&] { return !LoadRequests().empty(); }));
    EXPECT_EQ(LoadRequests().front(), (std::pair<WPARAM, LPARAM>{kPageMessages, 1}));
}

TEST_F(MessagePageTest, TheTreeCountsMessagesMarksUnreadAndSortsBothWays) {
    UseThreeConversations();
    // The contact has the number with the country prefix while the messages have it without, so
    // the lookup must match both forms.
    AddContact("王", "小明", "+8613900000003");
    LoadPhoneData();
    OpenPage();
    ASSERT_TRUE(WaitUntilBuilt());
    const std::wstring wang = DisplayNameForNumber(L"13900000003", session_->GetContactSystem());
    // Were the contact not found, the display name would fall back to the number and the name
    // checks below would prove nothing.
    ASSERT_NE(wang, L"13900000003");

    EXPECT_EQ(Caption(page_->ConversationsRoot()), L"我的对话(15)");
    EXPECT_EQ(page_->DraftsRoot()->GetText(), std::wstring(L"草稿箱(1)"));
    // Newest first.
    const std::vector<std::wstring> byTime = {L"13900000001(5)", L"13900000002(5)", wang + L"(5)"};
    EXPECT_EQ(LeafCaptions(), byTime);
    EXPECT_FALSE(UnreadShown(Leaf(0)));
    EXPECT_TRUE(UnreadShown(Leaf(1)));
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"时间↓");
    SaveWindow(*page_, "messages_page_tree");

    // The sort menu: by name, then by count, then by time again; always descending.
    const auto& menu = page_->SortMenu().Items();
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, L"按时间排序");
    EXPECT_EQ(menu[1].text, L"按姓名排序");
    EXPECT_EQ(menu[2].text, L"按总数排序");
    EXPECT_TRUE(page_->SortMenu().IsChecked(CMessagePage::kSortByTime));
    page_->SendMessage(WM_COMMAND, CMessagePage::kSortByName, 0);
    EXPECT_EQ(LeafCaptions(),
              (std::vector<std::wstring>{wang + L"(5)", L"13900000002(5)", L"13900000001(5)"}))
        << "Chinese after digits, descending";
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"姓名↓");
    EXPECT_TRUE(page_->SortMenu().IsChecked(CMessagePage::kSortByName));
    EXPECT_FALSE(page_->SortMenu().IsChecked(CMessagePage::kSortByTime));
    page_->SendMessage(WM_COMMAND, CMessagePage::kSortByCount, 0);
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"总数↓");
    // With five messages in each conversation the count decides nothing, so the order falls back
    // to time, newest first.
    EXPECT_EQ(LeafCaptions(), byTime) << "equal counts: by time";
    page_->SendMessage(WM_COMMAND, CMessagePage::kSortByTime, 0);
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"时间↓");
    EXPECT_EQ(LeafCaptions(), byTime);

    // The menu under its button shows the check mark at the current key; choosing "by name"
    // sorts by name.
    bool timeChecked = false;
    bool nameChecked = true;
    // The click below does not return while the menu is open. The timer fires inside the menu's
    // own event loop, reads the check marks and picks the second entry with the Return key.
    QTimer::singleShot(50, [&] {
        auto* menuWidget = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menuWidget, nullptr);
        ASSERT_EQ(menuWidget->actions().size(), 3);
        timeChecked = menuWidget->actions()[0]->isChecked();
        nameChecked = menuWidget->actions()[1]->isChecked();
        menuWidget->setActiveAction(menuWidget->actions()[1]);
        QTest::keyClick(menuWidget, Qt::Key_Return);
    });
    ClickNode(*page_, NodeOf(*page_, skin::kSortMenuButton));
    EXPECT_TRUE(timeChecked);
    EXPECT_FALSE(nameChecked);
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"姓名↓");
    page_->SendMessage(WM_COMMAND, CMessagePage::kSortByTime, 0);
    EXPECT_EQ(LeafCaptions(), byTime);

    // The direction button, twice: the order and the caption come back.
    ClickNode(*page_, NodeOf(*page_, skin::kSortButton));
    EXPECT_TRUE(page_->SortAscending());
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"时间↑");
    EXPECT_EQ(LeafCaptions(), (std::vector<std::wstring>(byTime.rbegin(), byTime.rend())));
    ClickNode(*page_, NodeOf(*page_, skin::kSortButton));
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"时间↓");
    EXPECT_EQ(LeafCaptions(), byTime);

    // Choosing the time key while ascending sorts descending; an unknown command only
    // rewrites the leaves.
    ClickNode(*page_, NodeOf(*page_, skin::kSortButton));
    page_->SendMessage(WM_COMMAND, CMessagePage::kSortByTime, 0);
    EXPECT_FALSE(page_->SortAscending());
    EXPECT_EQ(LeafCaptions(), byTime);
    // The changed text acts as a marker: when the old caption is back, the unknown command has
    // rewritten the leaf, while the sort key and direction are as before.
    Leaf(0)->GetFirstChild()->SetText(L"改过");
    page_->SendMessage(WM_COMMAND, 4242, 0);
    EXPECT_EQ(LeafCaptions(), byTime);
    EXPECT_EQ(TextOf(*page_, skin::kSortButton), L"时间↓");
}

TEST_F(MessagePageTest, AClickOnATreeItemSelectsItAndNamesItInTheCaption) {
    UseThreeConversations();
    LoadPhoneData();
    OpenPage();
    ASSERT_TRUE(WaitUntilBuilt());
    IPlugin* list = NodeOf(*page_, skin::kTreeList);
    ClickNode(*page_, Leaf(2)->GetFirstChild());
    EXPECT_EQ(list->GetCurrentItem(), Leaf(2));
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"与13900000003的所有对话   ━━");
    EXPECT_FALSE(page_->IsBusy());
    ClickNode(*page_, page_->DraftsRoot());
    EXPECT_EQ(list->GetCurrentItem(), page_->DraftsRoot());
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"草稿箱");
    // The direction button keeps the selection on the drafts.
    ClickNode(*page_, NodeOf(*page_, skin::kSortButton));
    EXPECT_EQ(list->GetCurrentItem(), page_->DraftsRoot());
}

TEST_F(MessagePageTest, ALeafShowsTheNameOfAContactAddedForItsNumber) {
    UseThreeConversations();
    LoadPhoneData();
    OpenPage();
    ASSERT_TRUE(WaitUntilBuilt());
    EXPECT_EQ(Caption(Leaf(1)), L"13900000002(5)");
    AddContact("李", "雷", "13900000002");
    // The contact was added on the phone only. The session's contacts are loaded again first,
    // because the page takes the name from them.
    ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);
    std::wstring number = L"+8613900000002";
    // The page receives a pointer to the local string and normalises it in place. That works
    // because SendMessage returns only after the message is handled.
    page_->SendMessage(CMessagePage::kContactAdded, reinterpret_cast<WPARAM>(&number));
    EXPECT_EQ(number, L"13900000002") << "the prefix is dropped";
    const std::wstring li = DisplayNameForNumber(number, session_->GetContactSystem());
    EXPECT_EQ(Caption(Leaf(1)), li + L"(5)");
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"与13900000001的所有对话   ━━")
        << "another conversation is shown";
    EXPECT_FALSE(page_->UpdateConversationName(L"13911111111")) << "no contact: no change";

    // A contact for the shown conversation's number names it in the caption too.
    AddContact("韩", "梅梅", "13900000001");
    ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);
    number = L"13900000001";
    page_->SendMessage(CMessagePage::kContactAdded, reinterpret_cast<WPARAM>(&number));
    const std::wstring han = DisplayNameForNumber(number, session_->GetContactSystem());
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"与" + han + L"的所有对话");
    EXPECT_FALSE(IsShown(*page_, skin::kAddToContactsButton));
}

TEST_F(MessagePageTest, AnArrivingSmsUpdatesItsLeafOrAddsOneAndWaitsWhileThePageIsBusy) {
    UseThreeConversations();
    LoadPhoneData();
    OpenPage();
    ASSERT_TRUE(WaitUntilBuilt());
    const auto arrive = [&](const wchar_t* number) {
        ShortMsg* message = session_->GetShortMsgSystem()->NewShortMsg();
        // The list size makes the ids differ: 900015 for the first arrival and, once the page has
        // refreshed, 900016 for the second.
        message->SetId(900000 + static_cast<std::uint64_t>(page_->Model().conversationList.size()));
        message->SetNumber(number);
        message->SetMessage(L"新信息");
        message->SetStatus(ShortMsg::kInbox);
        message->SetReadStatus(false);
        message->SetDateLong(static_cast<std::uint64_t>(phonesim::kSampleEndMs));
        // The message goes into the session's cache and not onto the phone. A refresh that
        // rebuilds from the cache finds it without a load request.
        session_->GetShortMsgSystem()->AddToCache(message);
    };
    arrive(L"13900000003");
    page_->OnSmsArrived(L"13900000003");
    EXPECT_EQ(Caption(page_->ConversationsRoot()), L"我的对话(16)");
    EXPECT_EQ(Caption(Leaf(0)), L"13900000003(6)") << "now the newest";
    EXPECT_TRUE(UnreadShown(Leaf(0)));

    // While the page is busy the refresh waits until it is free again.
    page_->SendMessage(CMessagePage::kSendStarting);
    arrive(L"13900000004");
    page_->OnSmsArrived(L"13900000004");
    EXPECT_TRUE(page_->IsRefreshPending());
    // This number was never put into the cache, so it cannot become a leaf either way. The final
    // count of 17 is the 16 from before plus 13900000004.
    page_->OnSmsArrived(L"13900000005");  // dropped: one refresh waits already
    QTest::qWait(300);
    EXPECT_EQ(Leaf(3), nullptr) << "nothing yet";
    page_->SendMessage(CMessagePage::kSendFinished);
    ASSERT_TRUE(WaitFor([&] { return !page_->IsRefreshPending(); }, 60000));
    EXPECT_EQ(Caption(page_->ConversationsRoot()), L"我的对话(17)");
    EXPECT_EQ(LeafCaptions().size(), 4u) << "a new conversation";
}

TEST_F(MessagePageTest, DestroyingThePageEndsAWaitingRefreshWithoutRefreshing) {
    UseThreeConversations();
    LoadPhoneData();
    OpenPage();
    ASSERT_TRUE(WaitUntilBuilt());
    page_->SendMessage(CMessagePage::kSendStarting);
    page_->OnSmsArrived(L"13900000001");
    ASSERT_TRUE(page_->IsRefreshPending());
    QTest::qWait(250);  // the thread is in its wait

    std::wstring boxText;
    // DestroyWindow waits for the refresh thread and reports through this box when the wait takes
    // too long. Without an answer prepared here the box would keep the call from returning.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    QElapsedTimer timer;
    timer.start();
    page_->DestroyWindow();
    EXPECT_LT(timer.elapsed(), 30000) << "the refresh thread would wait for ever";
    EXPECT_EQ(boxText, L"WaitForRefreshThread is in dead loop!");
    EXPECT_EQ(page_->GetSafeHwnd(), nullptr);
    EXPECT_EQ(g_messagePage, nullptr) << "no pointer to a page that is gone";
    QTest::qWait(300);
    // A refresh that ran would have cleared the flag. It can still be read because DestroyWindow
    // ended the window, while page_ keeps the object.
    EXPECT_TRUE(page_->IsRefreshPending()) << "the refresh never ran";
}

}  // namespace
}  // namespace vexa::messages::test
