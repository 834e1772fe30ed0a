// The messages page's content views as the user drives them: switching from the tree,
// search, captions, selection and grouping; the refresh after pushed messages, sends and
// the refresh button; and deleting behind the progress dialog. Real windows with the
// product skin and real browsers, offscreen, against the simulated phone over Wi-Fi.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/messages/msg_content_view.h"
#include "app/messages/msg_page_views.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/messages/tests/messages_phone.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "common/korlib_callbacks.h"
#include "common/phone_modules.h"
#include "common/vm_messages.h"
#include "phonesim/modules/mms_pdu.h"
#include "platform/base/text_convert.h"
#include "platform/ui/window_bridge.h"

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

namespace skin = message_page_skin;

constexpr int kLoadWaitMs = 60000;
// Message dates are in milliseconds, so this is one minute. Conversations are spaced with it to
// give the tree a known order.
constexpr std::int64_t kMinute = 60000;
constexpr char kFirst[] = "13900000001";
constexpr char kSecond[] = "13900000002";
constexpr char kThird[] = "13900000003";

// The progress dialog that is open now, or null.
CVexaProgressDlg* OpenProgress() {
    // Looks through the visible top-level widgets and turns each into its window object. A widget
    // that belongs to another kind of window, or to none, gives null in the dynamic_cast and is
    // passed over.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* dialog = dynamic_cast<CVexaProgressDlg*>(
                    CWnd::FromHandle(ui::bridge::WindowHandleOf(widget)))) {
                return dialog;
            }
        }
    }
    return nullptr;
}

// The pushed messages the session reported, counted on the push reader's thread.
std::atomic<int> g_pushedMessages{0};
// Does no more than count, because it runs outside the test's thread. The counter is atomic so
// that the test can poll it while the callback increments it.
int CountPushedMessage(int, void*) {
    ++g_pushedMessages;
    return 0;
}

// The fixture plays both the user and the main window. Two timers work while a test is blocked in
// a modal dialog: boxWatch_ answers message boxes and records their texts in boxes_, and
// progressWatch_ keeps the text of the progress dialog. Tests therefore click first and compare
// what was recorded afterwards.
class MessagePageViewsTest : public MessagesPhoneTest {
  protected:
    MessagePageViewsTest() : MessagesPhoneTest("127.0.0.211") {}

    void SetUp() override {
        MessagesPhoneTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                    nullptr, 0));
        AfxSetMainWnd(&frame_);
        // Every message box is recorded and answered, OK unless a test queued other answers.
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] {
            // The timer also fires inside the event loop of a modal box, which is what lets a
            // click that opens a box return. The text is recorded before EndDialog, so a test that
            // sees the box closed also finds its entry in boxes_.
            if (CVexaMessageBoxImpl* box = OpenBox()) {
                boxes_.push_back(box->m_strText);
                int answer = IDOK;
                if (!answers_.empty()) {
                    answer = answers_.front();
                    answers_.pop_front();
                }
                box->EndDialog(answer);
            }
        });
        boxWatch_.start(2);
        // Every test starts from an empty phone and adds its own messages, so the entry counts and
        // captions can be compared with exact numbers.
        RemoveAllSms();
        RemoveAllMms();
    }
    // The timer stops first, so its handler no longer looks for boxes while windows are being
    // destroyed. The page then goes before its parent frame.
    void TearDown() override {
        boxWatch_.stop();
        page_.reset();
        AfxSetMainWnd(nullptr);
        frame_.DestroyWindow();
        app::test::FlushDeletes();
        MessagesPhoneTest::TearDown();
    }

    // `count` messages with `number`, newest `newest` minutes before the sample's end,
    // alternately received and sent.
    std::vector<std::int64_t> AddConversation(const char* number, int count, int newest = 0,
                                              bool firstUnread = false) {
        // The ids come back newest first, so ids[0] is the newest message.
        // AddConversation(kSecond, 3, 10, true) gives messages 10, 11 and 12 minutes before the
        // end: the first received and unread, the second sent, the third received.
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(AddSms(
                number, "信息" + std::to_string(i), phonesim::kSampleEndMs - (newest + i) * kMinute,
                i % 2 ? phonesim::kSmsSent : phonesim::kSmsInbox, !(firstUnread && i == 0)));
        }
        return ids;
    }
    std::int64_t AddMms(const char* from, std::int64_t dateMs, bool unread = false) {
        // The lock is held until the function returns, so the new message is stored and its id
        // read without the phone's threads changing the store in between.
        auto lock = phone_.Store().Lock();
        phonesim::MmsHeaders headers;
        headers.from = from;
        headers.to = "13800000000";
        headers.subject = "彩信";
        // The header counts in seconds while the parameter is in milliseconds, so the part below a
        // second is lost.
        headers.date = dateMs / 1000;
        phonesim::StoredMms message;
        message.box = phonesim::kSmsInbox;
        message.status = unread ? phonesim::kMmsUnread : phonesim::kMmsRead;
        message.body = phonesim::EncodeTextMms(headers, "彩信内容");
        return phone_.Store().Section<phonesim::MmsSection>().Store(std::move(message)).id;
    }
    std::size_t SmsOnPhone(const std::string& number) {
        auto lock = phone_.Store().Lock();
        std::size_t count = 0;
        for (const auto& [id, message] :
             phone_.Store().Section<phonesim::SmsSection>().Messages()) {
            // Messages of every box count, drafts included. The tests rely on this when they check
            // that a draft has left the phone.
            count += message.number == number ? 1 : 0;
        }
        return count;
    }
    std::size_t MmsOnPhone() {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::MmsSection>().Messages().size();
    }

    void OpenPage() {
        // The data is loaded before the page exists, so the page finds filled caches when it is
        // created. OnDataLoaded(1) then reports the load as the main window would.
        LoadPhoneData();
        page_ = std::make_unique<CMessagePage>();
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &frame_, 1));
        page_->OnDataLoaded(1);
        ASSERT_TRUE(WaitBuilt());
    }
    bool WaitBuilt() {
        return WaitFor([&] { return page_->ControlsState() == 1 && page_->ConversationsRoot(); },
                       60000);
    }
    // What the main window does for a forced load of the page's data.
    void AnswerForcedLoad() {
        // Waits for a request with force 1 and ignores unforced ones. The recorded messages are
        // cleared afterwards; otherwise a second refresh in the same test would match the old
        // request and go on before the page had asked.
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& r : frame_.received) {
                if (r.message == VM_LOAD_PAGE_DATA && r.lParam == 1) {
                    return true;
                }
            }
            return false;
        }));
        frame_.received.clear();
        LoadPhoneData();
        page_->OnDataLoaded(1);
        ASSERT_TRUE(WaitBuilt());
    }

    IPlugin* Leaf(int index) const { return page_->FindTreeItem(2, index); }
    // The expander is the root's second child, beside the caption. The root must exist, so this is
    // called after the tree is built.
    IPlugin* Expander() const {
        return page_->ConversationsRoot()->GetFirstChild()->GetNextSibling();
    }
    static bool UnreadShown(IPlugin* leaf) {
        return Plugin_IsVisible(leaf->GetFirstChild()->GetNextSibling()) != 0;
    }
    static std::wstring LeafText(IPlugin* item) {
        IPlugin* caption = item ? item->GetFirstChild() : nullptr;
        return caption && caption->GetText() ? caption->GetText() : L"?";
    }
    void SendEvent(IPlugin* node, int code) {
        // The arguments live on the stack, which is enough because SendMessage returns after the
        // page has handled the event. The event goes straight to the page, so it also arrives when
        // the node is disabled.
        PluginEventArgs args{code, 0, 0};
        page_->SendMessage(WM_PLUGIN_EVENT, reinterpret_cast<WPARAM>(node),
                           reinterpret_cast<LPARAM>(&args));
    }
    // A click on a tree item as the list reports it.
    void ClickTreeItem(IPlugin* item) {
        IPlugin* list = NodeOf(*page_, skin::kTreeList);
        // The event names the list and carries no item. The current item and the focus therefore
        // have to be set before it is sent, so that the page can tell which item was clicked.
        list->SetCurrentItem(item);
        SetFocusPlugin(page_->GetSafeHwnd(), item);
        SendEvent(list, PLUGIN_EVENT_ITEM_CLICK);
    }
    void Search(const std::wstring& text) {
        // Both steps are needed: the box must hold the text, because tests check later that the
        // page emptied it, and the message is what starts the search. The string only has to live
        // until SendMessage returns.
        page_->SearchBox().SetText(text);
        std::wstring posted = text;
        page_->SendMessage(CMessagePage::kSearchTextChanged, reinterpret_cast<WPARAM>(&posted));
    }

    static std::wstring Eval(CMsgContentView& view, const std::wstring& script) {
        // A script that cannot run fails the test here. TryEval is the variant for polling, where
        // a page that is still loading is expected.
        QVariant value;
        EXPECT_TRUE(view.Web().RunScript(script, value)) << vexa::text::WideToUtf8(script);
        return value.toString().toStdWString();
    }
    // Empty while the page cannot run scripts (it is loading).
    static std::wstring TryEval(CMsgContentView& view, const std::wstring& script) {
        QVariant value;
        return view.Web().RunScript(script, value) ? value.toString().toStdWString() : L"";
    }
    static int Count(CMsgContentView& view, const wchar_t* selector) {
        // The selector is placed between single quotes in the script, so quotes inside it have to
        // be double, as in .msg[data-type="1"].
        return std::stoi(Eval(
            view, std::wstring(L"String(document.querySelectorAll('") + selector + L"').length)"));
    }
    // The number of entries the view's page shows once it has finished drawing; -1 while
    // it draws.
    static int DrawnEntries(CMsgContentView& view) {
        // There are three reasons for -1: the script could not run, the page says that it is still
        // drawing or lacks the function, or the view has not yet noted the end of the output. A
        // result of 0 therefore means a finished page without entries, which is how an emptied
        // view can be awaited.
        const std::wstring count =
            TryEval(view,
                    L"String(typeof IsOutputOver == 'function' && IsOutputOver() "
                    L"? document.querySelectorAll('.msg').length : -1)");
        return count.empty() || view.OutputDone() == 0 ? -1 : std::stoi(count);
    }
    // True once the view's page shows `count` entries and the view knows it has drawn.
    static bool WaitEntries(CMsgContentView& view, int count) {
        return WaitFor([&] { return DrawnEntries(view) == count; }, kLoadWaitMs);
    }
    // Marks the loaded page; a reload drops the mark.
    static void Mark(CMsgContentView& view) { Eval(view, L"window.testMark = 1; ''"); }
    static bool Marked(CMsgContentView& view) {
        return Eval(view, L"String(window.testMark === 1)") == L"true";
    }
    static void Tick(CMsgContentView& view, int count) {
        // Clicks the first `count` check boxes, and a click toggles. With three entries and the
        // first one ticked, Tick(view, 3) leaves the first off and the other two on.
        Eval(view, L"Array.prototype.slice.call(document.querySelectorAll('.msg_selector'), 0, " +
                       std::to_wstring(count) + L").forEach(function (s) { s.click(); }); ''");
    }
    std::wstring ProgressText() const { return progressText_; }
    // Records the progress dialog's title and tip while it is open.
    void WatchProgress() {
        QObject::connect(&progressWatch_, &QTimer::timeout, [this] {
            if (CVexaProgressDlg* dialog = OpenProgress()) {
                // The text stays after the dialog has closed, so a test can compare it once the
                // deletion is over.
                progressText_ = dialog->m_strTitle + L"|" + dialog->m_strRemind;
            }
        });
        progressWatch_.start(2);
    }
    // The counts of the SMS delete requests the phone received.
    std::vector<std::uint32_t> SmsDeleteBatches() {
        std::vector<std::uint32_t> counts;
        for (const phonesim::Request& request : phone_.Requests().All()) {
            // Operation 3 of the SMS module is the delete request, and its header tells how many
            // messages it covers. A test clears the request log before the action, so that earlier
            // requests do not count.
            if (request.header.module == module_sms && request.header.operation == 3) {
                counts.push_back(request.header.count);
            }
        }
        return counts;
    }

    DeviceGuardState guard_;
    RecordingWindow frame_;
    std::unique_ptr<CMessagePage> page_;
    QTimer boxWatch_;
    QTimer progressWatch_;
    std::vector<std::wstring> boxes_;
    // Answers are used up from the front, one for each box. When the queue is empty the answer is
    // OK, so a test queues something only to refuse.
    std::deque<int> answers_;
    std::wstring progressText_;
};

// ---------------------------------------------------------------------------------------
// Switching and selection

TEST_F(MessagePageViewsTest, ConversationClicksReloadOnlyForASearchAndMarkUnreadAsRead) {
    AddConversation(kFirst, 3);
    // The second conversation is older than the first, so it is Leaf(1). With the MMS below it
    // holds four entries, and both kinds contain an unread one.
    AddConversation(kSecond, 3, 10, true);
    const std::int64_t unreadMms = AddMms(kSecond, phonesim::kSampleEndMs - 9 * kMinute, true);
    OpenPage();
    // Opening posts a build and the load posts another: the tree lists each item once.
    EXPECT_EQ(page_->FindTreeItem(3, 0), page_->DraftsRoot());
    EXPECT_EQ(page_->FindTreeItem(1, 0), page_->ConversationsRoot());
    // Looking up the item gives back the index it was found by, which would fail if the second
    // build had added the leaves again.
    EXPECT_EQ(page_->FindTreeEntry(Leaf(1)).index, 1);
    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitEntries(*view, 3));
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"与13900000001的所有对话   ━━");
    EXPECT_TRUE(IsShown(*page_, skin::kAddToContactsButton));
    EXPECT_FALSE(IsShown(*page_, skin::kGroupByNumber));

    // The shown conversation again, without a search: nothing happens.
    Mark(*view);
    ClickTreeItem(Leaf(0));
    // A reload would start from the event loop, so the test gives it time before it looks for the
    // mark.
    QTest::qWait(300);
    EXPECT_TRUE(Marked(*view));
    EXPECT_FALSE(page_->IsBusy());

    // With a search: reloaded without it.
    Search(L"信息1");
    // The texts are numbered from 0 to 2, so this search matches exactly one of the three.
    ASSERT_TRUE(WaitEntries(*view, 1));
    EXPECT_EQ(view->SearchText(), L"信息1");
    QTest::qWait(300);
    SaveWindow(*page_, "messages_search");
    ClickTreeItem(Leaf(0));
    EXPECT_EQ(view->SearchText(), L"");
    EXPECT_EQ(page_->SearchBox().GetText(), L"");
    ASSERT_TRUE(WaitEntries(*view, 3));

    // An unread conversation: its mark goes at once, the phone marks SMS and MMS read.
    ASSERT_TRUE(UnreadShown(Leaf(1)));
    ClickTreeItem(Leaf(1));
    // Checked without any waiting: the mark and the unread count change within the click, before
    // the view has loaded the conversation.
    EXPECT_FALSE(UnreadShown(Leaf(1)));
    EXPECT_EQ(view->GetSummary().number, L"13900000002");
    EXPECT_EQ(page_->Summaries().back().unreadCount, 0);
    ASSERT_TRUE(WaitEntries(*view, 4));
    {
        auto lock = phone_.Store().Lock();
        for (const auto& [id, message] :
             phone_.Store().Section<phonesim::SmsSection>().Messages()) {
            // The other messages were stored as read, so checking all of them comes down to the
            // one that was unread.
            EXPECT_TRUE(message.read) << id;
        }
        EXPECT_EQ(phone_.Store().Section<phonesim::MmsSection>().Find(unreadMms)->status,
                  phonesim::kMmsRead);
    }
    EXPECT_EQ(page_->QuickReply()->recipientNumber, L"13900000002");
}

TEST_F(MessagePageViewsTest, DraftsAndAllConversationsDropASearchOnTheWayBackAndRegroup) {
    AddConversation(kFirst, 2);
    AddConversation(kSecond, 2, 10);
    AddSms(kThird, "草稿", phonesim::kSampleEndMs, phonesim::kSmsDraft);
    OpenPage();

    ClickTreeItem(page_->DraftsRoot());
    CMsgPageDraftView* drafts = page_->DraftView();
    ASSERT_NE(drafts, nullptr);
    ASSERT_TRUE(WaitEntries(*drafts, 1));
    // ViewKind is 0 for all conversations, 1 for a single one and 2 for the drafts. CurrentView
    // follows it, and the host of the shown view is the visible one.
    EXPECT_EQ(page_->CurrentView(), drafts);
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"草稿箱");
    EXPECT_FALSE(IsShown(*page_, skin::kAddToContactsButton));
    EXPECT_TRUE(IsShown(*page_, skin::kDraftViewHost));
    EXPECT_FALSE(IsShown(*page_, skin::kConversationViewHost));
    EXPECT_FALSE(IsShown(*page_, skin::kQuickReplyHost))
        << "the compose box is for one conversation";
    Mark(*drafts);
    ClickTreeItem(page_->DraftsRoot());
    QTest::qWait(300);
    EXPECT_TRUE(Marked(*drafts)) << "the drafts shown again are not reloaded";

    // The caption of the conversations root does nothing; its expander opens them all.
    ClickTreeItem(page_->ConversationsRoot());
    EXPECT_EQ(page_->ViewKind(), 2);
    ClickNode(*page_, Expander());
    EXPECT_EQ(page_->ViewKind(), 0);
    CMsgPageTotalConfView* total = page_->TotalView();
    ASSERT_NE(total, nullptr);
    // Two messages from each of the two conversations; the draft is not among them.
    ASSERT_TRUE(WaitEntries(*total, 4));
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"我的所有对话");
    EXPECT_TRUE(IsShown(*page_, skin::kGroupByNumber));
    EXPECT_TRUE(IsShown(*page_, skin::kGroupByTime));
    Search(L"信息1");
    // Each conversation has one message with this text, so two entries remain.
    ASSERT_TRUE(WaitEntries(*total, 2));

    ClickTreeItem(page_->DraftsRoot());
    EXPECT_EQ(page_->SearchBox().GetText(), L"");
    ClickNode(*page_, Expander());
    // Leaving for the drafts empties the search box, but the hidden view may still hold the
    // filtered page. Coming back must drop the search in the view too, or two entries would be
    // shown under an empty search box.
    EXPECT_EQ(total->SearchText(), L"") << "back to all conversations without the search";
    ASSERT_TRUE(WaitEntries(*total, 4));

    // Grouping by day empties the search and marks the chosen button.
    Search(L"信息0");
    ASSERT_TRUE(WaitEntries(*total, 2));
    ClickNode(*page_, NodeOf(*page_, skin::kGroupByTime));
    EXPECT_EQ(total->groupByNumber, 0);
    EXPECT_EQ(page_->SearchBox().GetText(), L"");
    // The button of the grouping in use is disabled and the other one enabled, so the pair shows
    // the current mode.
    EXPECT_FALSE(IsEnabled(*page_, skin::kGroupByTime));
    EXPECT_TRUE(IsEnabled(*page_, skin::kGroupByNumber));
    ASSERT_TRUE(WaitEntries(*total, 4));
    ClickNode(*page_, NodeOf(*page_, skin::kGroupByNumber));
    EXPECT_EQ(total->groupByNumber, 1);
    EXPECT_TRUE(IsEnabled(*page_, skin::kGroupByTime));
    EXPECT_FALSE(IsEnabled(*page_, skin::kGroupByNumber));
}

TEST_F(MessagePageViewsTest, ACaptionNamesTheContactCutToFitAndTheButtonsFollowTheSelection) {
    AddConversation(kFirst, 3);
    std::string longName;
    for (int i = 0; i < 40; ++i) {
        longName += "长";
    }
    AddContact("欧阳", longName, kFirst);
    OpenPage();
    const std::wstring caption = TextOf(*page_, skin::kCaption);
    // rfind with position 0 tests for a prefix: the caption must begin with the family name and
    // the start of the given name. The next check finds the dots directly before the fixed ending,
    // so the name was cut and the ending kept.
    EXPECT_EQ(caption.rfind(L"与欧阳长", 0), 0u) << vexa::text::WideToUtf8(caption);
    EXPECT_NE(caption.find(L"...的所有对话"), std::wstring::npos)
        << vexa::text::WideToUtf8(caption);
    EXPECT_FALSE(IsShown(*page_, skin::kAddToContactsButton)) << "a contact has the number";

    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_TRUE(WaitEntries(*view, 3));
    EXPECT_FALSE(IsEnabled(*page_, skin::kDeleteButton));
    EXPECT_FALSE(IsEnabled(*page_, skin::kExportButton));
    Tick(*view, 1);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(*page_, skin::kDeleteButton); }));
    EXPECT_TRUE(IsEnabled(*page_, skin::kExportButton));
    // One of three ticked is a partial selection. It enables the buttons but does not check the
    // box.
    EXPECT_EQ(NodeOf(*page_, skin::kSelectAll)->GetCheck(), 0);
    Tick(*view, 3);  // the first one off again, the other two on
    // The status is 0 for none, 1 for all and -1 for some. Two of three are ticked here, and the
    // next Tick adds the first one again.
    ASSERT_TRUE(WaitFor([&] { return view->GetSelectorsStatus() == -1; }));
    Tick(*view, 1);
    ASSERT_TRUE(WaitFor([&] { return NodeOf(*page_, skin::kSelectAll)->GetCheck() == 1; }))
        << "all ticked checks the box";

    // The check box clears and selects all through the view.
    ClickNode(*page_, NodeOf(*page_, skin::kSelectAll));
    // The box was checked, so the first click clears the selection and the second one selects
    // everything.
    EXPECT_EQ(view->GetSelectorsStatus(), 0);
    EXPECT_FALSE(IsEnabled(*page_, skin::kDeleteButton));
    ClickNode(*page_, NodeOf(*page_, skin::kSelectAll));
    EXPECT_EQ(view->GetSelectorsStatus(), 1);
    EXPECT_TRUE(IsEnabled(*page_, skin::kDeleteButton));
    EXPECT_EQ(view->GetSelection().size(), 3u);
}

// ---------------------------------------------------------------------------------------
// Refreshing

TEST_F(MessagePageViewsTest, PushedMessagesUpdateALeafOrRebuildTheTreeForANewNumber) {
    AddConversation(kFirst, 3);
    AddConversation(kSecond, 2, 10);
    OpenPage();
    g_pushedMessages = 0;
    session_->SetPushCallback(kPushNewMessages, CountPushedMessage);
    // The phone can push only over an open connection, so the test waits for it before the first
    // message.
    ASSERT_TRUE(phone_.WaitForPushConnection(std::chrono::seconds(2)));
    const auto push = [&](const char* number) {
        phonesim::ShortMessagePush message;
        {
            // The message is received into the phone's store as well, not just pushed, so a later
            // load would find it too. The inner block keeps the lock while the fields are copied
            // from the reference into the store, and releases it before the push.
            auto lock = phone_.Store().Lock();
            const phonesim::StoredSms& stored =
                phone_.Store().Section<phonesim::SmsSection>().Receive(number, "刚到",
                                                                       phonesim::kSampleEndMs);
            message.id = stored.id;
            message.date = stored.date;
            message.status = stored.status;
            message.number = stored.number;
            message.text = stored.text;
        }
        const int before = g_pushedMessages;
        ASSERT_TRUE(phone_.PushShortMessage(message));
        // The page is told only after the session has reported the message. Were it told earlier,
        // the refresh could run before the session knew the message and the counts would be short.
        ASSERT_TRUE(WaitFor([&] { return g_pushedMessages > before; }));
        // As the main window does for a pushed message.
        page_->OnSmsArrived(vexa::text::Utf8ToWide(number));
    };
    int marker = 0;
    page_->ConversationsRoot()->SetUserData(&marker);
    push(kSecond);
    EXPECT_EQ(page_->ConversationsRoot()->GetUserData(), &marker) << "not rebuilt";
    // Five messages plus the pushed one. A known number only changes captions, marks and order, so
    // the root keeps its marker.
    EXPECT_EQ(LeafText(page_->ConversationsRoot()), L"我的对话(6)");
    EXPECT_EQ(LeafText(Leaf(0)), L"13900000002(3)") << "now the newest";
    EXPECT_TRUE(UnreadShown(Leaf(0)));

    push(kThird);
    ASSERT_NE(page_->ConversationsRoot(), nullptr);
    // A new number needs a new leaf, so the tree is built again and the marker is gone with the
    // old root.
    EXPECT_EQ(page_->ConversationsRoot()->GetUserData(), nullptr) << "rebuilt";
    EXPECT_EQ(LeafText(page_->ConversationsRoot()), L"我的对话(7)");
    EXPECT_EQ(LeafText(Leaf(0)), L"13900000003(1)");
    EXPECT_EQ(page_->Summaries().size(), 3u);

    // Two while a send runs: one refresh when it ends.
    page_->SendMessage(CMessagePage::kSendStarting);
    push(kFirst);
    EXPECT_TRUE(page_->IsRefreshPending());
    push(kSecond);
    QTest::qWait(300);
    EXPECT_EQ(LeafText(page_->ConversationsRoot()), L"我的对话(7)") << "nothing yet";
    page_->SendMessage(CMessagePage::kSendFinished);
    ASSERT_TRUE(WaitFor([&] { return !page_->IsRefreshPending(); }, 60000));
    // Both messages are counted, 7 + 2 = 9, although the second arrival started no refresh of its
    // own: the one that waited reads the caches when it runs.
    EXPECT_EQ(LeafText(page_->ConversationsRoot()), L"我的对话(9)");
    session_->SetPushCallback(kPushNewMessages, nullptr);
}

TEST_F(MessagePageViewsTest, TheRefreshButtonKeepsAConversationThatStillExists) {
    AddConversation(kFirst, 2);
    AddConversation(kSecond, 2, 10);
    OpenPage();
    ClickTreeItem(Leaf(1));
    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_TRUE(WaitEntries(*view, 2));

    ClickNode(*page_, NodeOf(*page_, skin::kRefreshButton));
    AnswerForcedLoad();
    EXPECT_EQ(page_->ViewKind(), 1);
    EXPECT_EQ(view->GetSummary().number, L"13900000002");
    // The page selects the conversation by its number after the rebuild. Falling back to the first
    // one would give Leaf(0).
    EXPECT_EQ(NodeOf(*page_, skin::kTreeList)->GetCurrentItem(), Leaf(1));
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_FALSE(page_->IsBusy());

    // Gone from the phone meanwhile: the first conversation is shown instead.
    {
        auto lock = phone_.Store().Lock();
        auto& sms = phone_.Store().Section<phonesim::SmsSection>();
        // The ids are collected first and removed afterwards, because removing an entry while the
        // loop walks over the messages could invalidate the iteration.
        std::vector<std::int64_t> gone;
        for (const auto& [id, message] : sms.Messages()) {
            if (message.number == kSecond) {
                gone.push_back(id);
            }
        }
        for (const std::int64_t id : gone) {
            sms.Remove(id);
        }
    }
    ClickNode(*page_, NodeOf(*page_, skin::kRefreshButton));
    AnswerForcedLoad();
    // The second conversation held the selection, but its number is no longer found, so the page
    // falls back to the first leaf and the view follows.
    EXPECT_EQ(view->GetSummary().number, L"13900000001");
    EXPECT_EQ(NodeOf(*page_, skin::kTreeList)->GetCurrentItem(), Leaf(0));
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"与13900000001的所有对话   ━━");
}

TEST_F(MessagePageViewsTest, SendingAnEditedDraftDeletesItAndANewMessageDeletesNone) {
    AddConversation(kFirst, 2);
    const std::int64_t draft = AddSms(kSecond, "草稿", phonesim::kSampleEndMs, phonesim::kSmsDraft);
    AddSms(kThird, "另一草稿", phonesim::kSampleEndMs - kMinute, phonesim::kSmsDraft);
    OpenPage();
    ClickTreeItem(page_->DraftsRoot());
    ASSERT_TRUE(WaitEntries(*page_->DraftView(), 2));

    // What the SMS edit dialog reports after a send: mode 0 new, 2 an edited draft.
    QuickReplyOutcome outcome;
    outcome.state = 0;
    outcome.number = L"13900000002";
    outcome.draftId = draft;
    page_->SendMessage(CMessagePage::kEditDialogOutcome, reinterpret_cast<WPARAM>(&outcome), 0);
    // With mode 0 the draft id in the outcome is ignored, even though it names an existing draft.
    EXPECT_EQ(page_->Model().draftList.size(), 2u);
    page_->SendMessage(CMessagePage::kEditDialogOutcome, reinterpret_cast<WPARAM>(&outcome), 2);
    EXPECT_EQ(page_->Model().draftList.size(), 1u);
    // Read directly after SendMessage: the draft is already deleted on the phone when the call
    // returns.
    EXPECT_EQ(SmsOnPhone(kSecond), 0u) << "the draft left the phone";
    EXPECT_EQ(page_->DraftsRoot()->GetText(), std::wstring(L"草稿箱(1)"));
    ASSERT_TRUE(WaitEntries(*page_->DraftView(), 1));

    // The page answers an outcome with state -1 with -2, and the mode does not lead to a deletion
    // here.
    outcome.state = -1;
    EXPECT_EQ(
        page_->SendMessage(CMessagePage::kEditDialogOutcome, reinterpret_cast<WPARAM>(&outcome), 2),
        static_cast<LRESULT>(-2))
        << "nothing to report";
}

// ---------------------------------------------------------------------------------------
// Deleting

TEST(MessagePageDeleteHelpers, CollectDeletedComparesIdAndType) {
    // The list stands for what is still there after a reload: an SMS (type 0) with id 5 and an MMS
    // (type 1) with id 7. A message asked for counts as deleted when no entry has both its id and
    // its type, since the two kinds number their messages separately.
    MsgInfoList list;
    for (const auto& [id, type] :
         std::vector<std::pair<std::uint64_t, std::uint32_t>>{{5, 0}, {7, 1}}) {
        MSGINFO entry;
        entry.id = id;
        entry.type = type;
        list.push_back(entry);
    }
    const struct {
        SelectedMessage asked;
        bool gone;
    } cases[] = {
        {{5, 0}, false},  // the SMS is still listed
        {{5, 1}, true},   // an MMS with the same id as a listed SMS is gone
        {{7, 0}, true},  {{7, 1}, false}, {{9, 0}, true},
    };
    for (const auto& c : cases) {
        std::vector<SelectedMessage> result;
        // Each case asks for one message and starts with an empty result, so the size tells
        // directly whether it was taken as gone.
        CMessagePage::CollectDeleted(list, {c.asked}, result);
        EXPECT_EQ(result.size(), c.gone ? 1u : 0u) << c.asked.id << "/" << c.asked.type;
    }
}

TEST_F(MessagePageViewsTest, SixtyFiveSmsGoInBatchesOfThirtyAndTheNeighbourIsShown) {
    AddConversation(kFirst, 65);
    // This conversation starts 100 minutes back, behind the 65 minutes that the first one covers,
    // so it is the second leaf and the neighbour that is shown later.
    AddConversation(kSecond, 2, 100);
    OpenPage();
    WatchProgress();
    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_TRUE(WaitFor([&] { return DrawnEntries(*view) > 0; }, kLoadWaitMs));
    EXPECT_EQ(DrawnEntries(*view), 65);
    ClickNode(*page_, NodeOf(*page_, skin::kSelectAll));
    ASSERT_TRUE(IsEnabled(*page_, skin::kDeleteButton));
    phone_.Requests().Clear();

    ClickNode(*page_, NodeOf(*page_, skin::kDeleteButton));
    // Waits for both ends: the phone has lost the messages and the dialog has closed. The click
    // may return before either.
    ASSERT_TRUE(WaitFor([&] { return SmsOnPhone(kFirst) == 0 && !OpenProgress(); }, kLoadWaitMs));
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"您选择了65条信息，确定要删除所选信息吗？"});
    EXPECT_EQ(ProgressText(), L"删除信息|正在删除信息");
    // 65 = 30 + 30 + 5, so the last request holds the rest.
    EXPECT_EQ(SmsDeleteBatches(), (std::vector<std::uint32_t>{30, 30, 5}));
    // The conversation is gone: its neighbour is shown.
    EXPECT_EQ(page_->ViewKind(), 1);
    EXPECT_EQ(view->GetSummary().number, L"13900000002");
    EXPECT_EQ(page_->Summaries().size(), 1u);
    EXPECT_EQ(NodeOf(*page_, skin::kTreeList)->GetCurrentItem(), Leaf(0));
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"与13900000002的所有对话   ━━");
    ASSERT_TRUE(WaitEntries(*view, 2));
    EXPECT_EQ(view->DeleteMode(), 0);
    EXPECT_FALSE(page_->IsBusy());
    QTest::qWait(300);
    SaveWindow(*page_, "messages_after_delete");

    // The last conversation's last messages: all conversations are shown.
    ClickNode(*page_, NodeOf(*page_, skin::kSelectAll));
    ClickNode(*page_, NodeOf(*page_, skin::kDeleteButton));
    ASSERT_TRUE(WaitFor([&] { return page_->ViewKind() == 0; }, kLoadWaitMs));
    EXPECT_EQ(SmsOnPhone(kSecond), 0u);
    EXPECT_EQ(TextOf(*page_, skin::kCaption), L"我的所有对话");
    ASSERT_NE(page_->TotalView(), nullptr);
    // Zero is a real result here: while the view is drawing, the count is -1 and the wait goes on.
    ASSERT_TRUE(WaitEntries(*page_->TotalView(), 0));
}

TEST_F(MessagePageViewsTest, DeletingAConversationDownTheTreeKeepsTheTreeScrolled) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 30; ++i) {
        // The numbers run from 13900001000 to 13900001029, and each conversation is a minute older
        // than the one before. Leaf(i) therefore belongs to number i and to ids[i].
        const std::string number = "1390000" + std::to_string(1000 + i);
        ids.push_back(AddConversation(number.c_str(), 1, i).front());
    }
    OpenPage();
    IPlugin* scrollBar = NodeOf(*page_, skin::kScrollBar);
    scrollBar->SetScrollPos(200);
    // The position is read back because the bar may limit the value it was given; the later check
    // compares with what was really set.
    const int position = scrollBar->GetScrollPos();
    ASSERT_GT(position, 0) << "the tree is longer than its list";
    ClickTreeItem(Leaf(20));
    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_EQ(view->GetSummary().number, L"13900001020");
    ASSERT_TRUE(WaitEntries(*view, 1));

    const std::wstring link = L"delete_sms_" + std::to_wstring(ids[20]);
    Eval(*view, L"document.getElementById('" + link + L"').click(); ''");
    ASSERT_TRUE(
        WaitFor([&] { return page_->Summaries().size() == 29 && !page_->IsBusy(); }, kLoadWaitMs));
    EXPECT_EQ(view->GetSummary().number, L"13900001021") << "the next one";
    // After the deletion the next conversation has moved up into index 20, so the index stays the
    // same while the number changes to 13900001021.
    EXPECT_EQ(NodeOf(*page_, skin::kTreeList)->GetCurrentItem(), Leaf(20));
    EXPECT_EQ(scrollBar->GetScrollPos(), position);
    ASSERT_TRUE(WaitEntries(*view, 1));

    // The last leaf's conversation: the previous one is shown.
    ClickTreeItem(Leaf(28));
    const std::wstring last =
        L"document.getElementById('delete_sms_" + std::to_wstring(ids[29]) + L"')";
    // An entry count of 1 would also be true of the page shown before, since each conversation has
    // a single message. The test waits for the delete link of this very message instead.
    ASSERT_TRUE(WaitFor([&] { return TryEval(*view, L"String(!!" + last + L")") == L"true"; },
                        kLoadWaitMs));
    Eval(*view, last + L".click(); ''");
    ASSERT_TRUE(
        WaitFor([&] { return page_->Summaries().size() == 28 && !page_->IsBusy(); }, kLoadWaitMs));
    EXPECT_EQ(view->GetSummary().number, L"13900001028");
}

TEST_F(MessagePageViewsTest, AFailedMmsDeleteKeepsItInTheViewAndTellsTheUser) {
    AddConversation(kFirst, 1);
    for (int i = 1; i <= 3; ++i) {
        AddMms(kFirst, phonesim::kSampleEndMs - i * kMinute);
    }
    OpenPage();
    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_TRUE(WaitEntries(*view, 4));
    // Nothing selected: the button tells so (reached while it is still enabled).
    SendEvent(NodeOf(*page_, skin::kDeleteButton), PLUGIN_EVENT_CLICK);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"请选择要删除的信息。"});
    boxes_.clear();

    // The phone refuses every MMS delete.
    phone_.Handlers().Register(module_mms, 3, [](const phonesim::Request&, phonesim::PhoneStore&) {
        return phonesim::Reply{};
    });
    ClickNode(*page_, NodeOf(*page_, skin::kSelectAll));
    ClickNode(*page_, NodeOf(*page_, skin::kDeleteButton));
    // The first box is the confirmation and the second the report. The earlier box does not count
    // because boxes_ was cleared.
    ASSERT_TRUE(WaitFor([&] { return boxes_.size() == 2 && !OpenBox(); }, kLoadWaitMs));
    EXPECT_EQ(boxes_[1], L"部分信息在删除时异常失败。请重试。");
    EXPECT_EQ(SmsOnPhone(kFirst), 0u);
    EXPECT_EQ(MmsOnPhone(), 3u);
    ASSERT_TRUE(WaitEntries(*view, 3)) << "exactly the SMS left the view";
    // Type 1 marks an MMS entry, so the three left are the refused ones and the SMS is the one
    // that went.
    EXPECT_EQ(Count(*view, L".msg[data-type=\"1\"]"), 3);
    EXPECT_EQ(LeafText(Leaf(0)), L"13900000001(3)");
}

TEST_F(MessagePageViewsTest, CancelStopsBeforeTheNextMessageWithoutTheFailureBox) {
    for (int i = 0; i < 6; ++i) {
        AddMms(kFirst, phonesim::kSampleEndMs - i * kMinute);
    }
    AddConversation(kSecond, 1, 100);
    OpenPage();
    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_TRUE(WaitEntries(*view, 6));
    // Each MMS delete takes a while on the phone.
    const phonesim::Handler remove = phone_.Handlers().Find(module_mms, 3);
    // Wraps the handler found before, which still does the deleting. The delay of 150 ms leaves
    // the test time to press Cancel between two messages; six messages take at least 900 ms.
    phone_.Handlers().Register(module_mms, 3,
                               [remove](const phonesim::Request& r, phonesim::PhoneStore& s) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(150));
                                   return remove(r, s);
                               });
    phone_.Requests().Clear();
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        CVexaProgressDlg* dialog = OpenProgress();
        // Cancels once at least two of the six are gone, so the deletion is surely under way. The
        // timer is stopped before the click, so that Cancel is pressed once.
        if (dialog && MmsOnPhone() <= 4) {
            cancel.stop();
            ClickNode(*dialog, GetPluginByName(dialog->GetSafeHwnd(), L"cancel_button"));
        }
    });
    cancel.start(5);
    ClickNode(*page_, NodeOf(*page_, skin::kSelectAll));
    ClickNode(*page_, NodeOf(*page_, skin::kDeleteButton));
    ASSERT_TRUE(WaitFor([&] { return !OpenProgress() && !page_->IsBusy(); }, kLoadWaitMs));
    EXPECT_EQ(boxes_.size(), 1u) << "only the confirmation";
    const std::size_t left = MmsOnPhone();
    EXPECT_GE(left, 1u);
    // No more than 4 can be left, because Cancel waited for that. There may be fewer, since the
    // delete that was running when Cancel was pressed is still carried out.
    EXPECT_LE(left, 4u);
    ASSERT_TRUE(WaitEntries(*view, static_cast<int>(left))) << "the view drops what went";
    EXPECT_EQ(LeafText(Leaf(0)), L"13900000001(" + std::to_wstring(left) + L")");
}

TEST_F(MessagePageViewsTest, OneMessageAndDraftsGoThroughTheSameFlow) {
    const std::vector<std::int64_t> ids = AddConversation(kFirst, 3);
    AddSms(kSecond, "草稿一", phonesim::kSampleEndMs, phonesim::kSmsDraft);
    AddSms(kSecond, "草稿二", phonesim::kSampleEndMs - kMinute, phonesim::kSmsDraft);
    OpenPage();
    CMsgPageConfView* view = page_->ConversationView();
    ASSERT_TRUE(WaitEntries(*view, 3));
    const std::wstring link = L"delete_sms_" + std::to_wstring(ids[1]);
    // Queues one refusal for the first box. The same link is clicked again later, when the queue
    // is empty and the box gets OK.
    answers_ = {IDCANCEL};
    Eval(*view, L"document.getElementById('" + link + L"').click(); ''");
    ASSERT_TRUE(WaitFor([&] { return boxes_.size() == 1 && !page_->IsBusy(); }));
    EXPECT_EQ(boxes_[0], L"确定要删除该条信息吗？");
    EXPECT_EQ(SmsOnPhone(kFirst), 3u) << "cancelled";
    Eval(*view, L"document.getElementById('" + link + L"').click(); ''");
    ASSERT_TRUE(WaitFor([&] { return SmsOnPhone(kFirst) == 2 && !page_->IsBusy(); }, kLoadWaitMs));
    ASSERT_TRUE(WaitEntries(*view, 2));
    EXPECT_EQ(LeafText(Leaf(0)), L"13900000001(2)");

    ClickTreeItem(page_->DraftsRoot());
    CMsgPageDraftView* drafts = page_->DraftView();
    ASSERT_TRUE(WaitEntries(*drafts, 2));
    // Kept to show below that deleting a draft leaves the list of conversation messages as it was.
    const std::size_t conversations = page_->Model().conversationList.size();
    Tick(*drafts, 1);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(*page_, skin::kDeleteButton); }));
    ClickNode(*page_, NodeOf(*page_, skin::kDeleteButton));
    // Both messages of this number are drafts, so the count falls from 2 to 1. Waiting for the
    // page to be free as well makes sure that the tree and the model are up to date before they
    // are compared.
    ASSERT_TRUE(WaitFor([&] { return SmsOnPhone(kSecond) == 1 && !page_->IsBusy(); }, kLoadWaitMs));
    ASSERT_TRUE(WaitEntries(*drafts, 1));
    EXPECT_EQ(page_->Model().draftList.size(), 1u);
    EXPECT_EQ(page_->DraftsRoot()->GetText(), std::wstring(L"草稿箱(1)"));
    EXPECT_EQ(page_->Model().conversationList.size(), conversations);
}

}  // namespace
}  // namespace vexa::messages::test
