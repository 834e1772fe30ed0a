// The conversation views in real browsers, offscreen: a view on its own over a hand-made
// list (item actions, selection, deletions, polling), and the views inside the messages page
// on the simulated phone, with screenshots.
#include "app/messages/msg_content_view.h"

#include <QApplication>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/messages/mms_preview_opener.h"
#include "app/messages/msg_page_views.h"
#include "app/messages/tests/messages_phone.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/device_info_system.h"
#include "common/mms.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::messages::test {
namespace {

using app::test::IsShown;
using app::test::OpenBox;
using app::test::RecordingWindow;
using app::test::SaveWindow;
using app::test::WaitFor;
using app::test::WhenBoxOpens;

namespace skin = message_page_skin;

// Limit for waits on a page that a real browser has to load and draw.
constexpr int kLoadWaitMs = 60000;

// Dates in one fixed month. The braces zero the rest, so seconds and the day of the week stay 0.
SYSTEMTIME At(int day, int hour, int minute) {
    SYSTEMTIME date{};
    date.wYear = 2026;
    date.wMonth = 12;
    date.wDay = static_cast<WORD>(day);
    date.wHour = static_cast<WORD>(hour);
    date.wMinute = static_cast<WORD>(minute);
    return date;
}

// Type 0 gives an SMS and type 1 an MMS, as the page's keys sms_12345 and mms_7 show. The number
// is the same throughout, so the entries form one conversation.
MSGINFO Entry(std::uint64_t id, std::uint32_t type, std::uint32_t status, const wchar_t* text,
              SYSTEMTIME date) {
    MSGINFO entry;
    entry.id = id;
    entry.type = type;
    entry.status = status;
    entry.number = L"13800000001";
    entry.text = text;
    entry.date = date;
    return entry;
}

bool WaitDrawn(CMsgContentView& view) {
    return WaitFor([&] { return view.OutputDone() == 1; }, kLoadWaitMs);
}

// Hands the script's value back as text, so scripts wrap numbers and booleans in String(...). A
// script that fails is reported with its source, and the test runs on.
std::wstring Eval(CMsgContentView& view, const std::wstring& script) {
    QVariant value;
    EXPECT_TRUE(view.Web().RunScript(script, value)) << vexa::text::WideToUtf8(script);
    return value.toString().toStdWString();
}

// The id goes between single quotes and must not hold one. The closing '' gives the script a plain
// result in place of the click's undefined. An id that is not on the page makes the script throw.
void ClickElement(CMsgContentView& view, const std::wstring& id) {
    Eval(view, L"document.getElementById('" + id + L"').click(); ''");
}

TEST(MsgContentViewHelpers, ParseIdsSelectionsAndKeys) {
    // The id is split at the underscores into action, kind and number, with the letter case kept.
    // The number is read as far as it has digits: "12x" gives 12, " 9" gives 9, and a missing one
    // gives 0.
    const struct {
        const wchar_t* id;
        const wchar_t* action;
        const wchar_t* kind;
        std::int64_t number;
    } actions[] = {
        {L"delete_sms_12345", L"delete", L"sms", 12345},
        {L"edit_MMS_7", L"edit", L"MMS", 7},
        {L"open_sms_1", L"open", L"sms", 1},
        {L"send_sms_12x", L"send", L"sms", 12},
        {L"delete_sms_", L"delete", L"sms", 0},
        {L"delete", L"delete", L"", 0},
        {L"resend_mms_-3_x", L"resend", L"mms", -3},
        {L"forward_sms_ 9", L"forward", L"sms", 9},
    };
    for (const auto& a : actions) {
        const ItemAction parsed = ParseItemAction(a.id);
        EXPECT_EQ(parsed.action, a.action) << vexa::text::WideToUtf8(a.id);
        EXPECT_EQ(parsed.kind, a.kind) << vexa::text::WideToUtf8(a.id);
        EXPECT_EQ(parsed.id, a.number) << vexa::text::WideToUtf8(a.id);
    }
    // The page writes the type before the id, and the record holds them the other way round:
    // "0;12;" becomes {12, 0}. The last semicolon may be left out, and ids use the full 64-bit
    // range.
    EXPECT_EQ(ParseSelection(L"0;12;1;7;"), (std::vector<SelectedMessage>{{12, 0}, {7, 1}}));
    EXPECT_EQ(ParseSelection(L"0;9223372036854775807"),
              (std::vector<SelectedMessage>{{9223372036854775807LL, 0}}));
    EXPECT_TRUE(ParseSelection(L"").empty());
    // Type 0 is written as sms and the other two types tried, 1 and 5, as mms.
    EXPECT_EQ(DeletionList({{1, 0}, {2, 1}, {3, 5}}), L"sms_1;mms_2;mms_3;");

    // VK_F1 + 4 is F5. These three keys are ignored whatever the second argument is, while N and F
    // are ignored with true.
    for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_F1 + 4}) {
        EXPECT_TRUE(CMsgContentView::IsIgnoredKey(key, false));
        EXPECT_TRUE(CMsgContentView::IsIgnoredKey(key, true));
    }
    EXPECT_TRUE(CMsgContentView::IsIgnoredKey('N', true));
    EXPECT_TRUE(CMsgContentView::IsIgnoredKey('F', true));
    EXPECT_FALSE(CMsgContentView::IsIgnoredKey('N', false));
    EXPECT_FALSE(CMsgContentView::IsIgnoredKey('C', true));

    // With nothing selected the copy item stays in the menu but is disabled. Selecting all does
    // not depend on a selection.
    const auto empty = CMsgContentView::ContextMenuItems(L"");
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].text, L"复制文字");
    EXPECT_FALSE(empty[0].enabled);
    EXPECT_EQ(empty[1].text, L"文字全选");
    EXPECT_TRUE(empty[1].enabled);
    EXPECT_TRUE(CMsgContentView::ContextMenuItems(L"x")[0].enabled);
}

// One conversation view over a list made by hand; its reports go to a recording window.
class StandaloneViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skin is loaded before the windows that need it. The view gets its list and report
        // target before it is created, and its summary last, after which the page is waited for.
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 600, 400},
                                   nullptr, 0));
        host_.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
            // Keeps just the range of the view's own reports, so the other window messages do not
            // disturb the counts in the tests.
            if (message >= WM_USER + 100 && message <= WM_USER + 130) {
                const auto* record = reinterpret_cast<const SelectedMessage*>(wParam);
                // The wParam is a pointer to a record except in kSelectionChanged, where it is a
                // plain number and must not be read through. The record is copied here, so the
                // tests do not depend on how long the sender keeps it.
                reports_.push_back({message,
                                    message == CMessagePage::kSelectionChanged
                                        ? SelectedMessage{static_cast<std::int64_t>(wParam), 0}
                                        : *record,
                                    static_cast<int>(lParam)});
            }
            return false;
        };
        // Newest first, while the page shows the oldest first. The third text has a quote and a
        // backslash, which would break a page script that did not escape them.
        model_.conversationList = {
            Entry(12345, 0, 1, L"你好", At(16, 9, 5)),
            Entry(7, 1, 1, L"彩信主题", At(15, 13, 40)),
            Entry(3, 0, 0, L"a'b\\c", At(15, 8, 0)),
        };
        view_.SetSource(&model_, nullptr);
        view_.SetReportTarget(&host_);
        ASSERT_TRUE(view_.CreateView(&host_));
        view_.MoveWindow(0, 0, 600, 400);
        view_.ShowWindow(SW_SHOW);
        typCONFERINFO summary;
        summary.number = L"13800000001";
        view_.SetSummary(summary);
        ASSERT_TRUE(WaitDrawn(view_));
    }
    void TearDown() override {
        // The view is a child of the host, so it goes first.
        view_.DestroyWindow();
        host_.DestroyWindow();
    }

    // One report as received. For kSelectionChanged, record.id holds the bare wParam.
    struct Report {
        UINT message;
        SelectedMessage record;
        int lParam;
    };

    DeviceGuardState guard_;
    RecordingWindow host_;
    // Made with two null pointers: the tests fill conversationList by hand and need no phone.
    MessageListModel model_{nullptr, nullptr};
    CMsgPageConfView view_;
    std::vector<Report> reports_;
};

TEST_F(StandaloneViewTest, LoadsThePageFromThePrivateDataFolderAndStopsPolling) {
    EXPECT_EQ(view_.Entries().size(), 3u);
    EXPECT_EQ(view_.PageUrl(), L"app://skin/MsgPage/MsgContentView/ConfView.htm");
    EXPECT_EQ(Eval(view_, L"location.href"), view_.PageUrl());
    // The data file lies in a folder of this user only; the scratch file is gone.
    struct stat info {};
    // The lower nine bits of the mode are the permissions, and 0700 gives them to the owner alone.
    ASSERT_EQ(::stat(view_.DataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(::access((view_.DataFolder() + "/temp.data").c_str(), F_OK), -1);
    EXPECT_EQ(::access(vexa::text::WideToUtf8(view_.ScriptFile()).c_str(), F_OK), 0);
    // rfind from position 0 finds a match at the very start or nowhere, so this checks that the
    // script's path begins with the data folder.
    EXPECT_EQ(view_.ScriptFile().rfind(vexa::text::Utf8ToWide(view_.DataFolder()), 0), 0u);
    int limit = 0;
    // When the setting cannot be read, the limit is 50.
    EXPECT_EQ(view_.LoadLimit(), QLM_GetLoadMessageLimit(&limit) ? limit : 50);
    // The texts arrive as text, not as markup.
    EXPECT_EQ(Eval(view_,
                   L"document.querySelectorAll('.msg').length + '|' + "
                   L"document.querySelector('.msg[data-key=\"sms_3\"] .text').textContent"),
              L"3|a'b\\c");
    EXPECT_EQ(Eval(view_, L"String(IsOutputOver())"), L"true");
}

TEST_F(StandaloneViewTest, ItemActionsAreATableOfPageMessages) {
    ClickElement(view_, L"delete_sms_12345");
    ASSERT_TRUE(WaitFor([&] { return reports_.size() == 1; }, 60000));
    EXPECT_EQ(reports_[0].message, CMessagePage::kDeleteOne);
    EXPECT_EQ(reports_[0].record, (SelectedMessage{12345, 0}));
    EXPECT_EQ(reports_[0].lParam, 1);

    // Element ids the page may make: the kind is compared exactly, the action in any case.
    Eval(view_,
         L"['edit_MMS_7', 'FORWARD_mms_7', 'open_sms_1', 'resend_sms_3', "
         L"'send_sms_4'].forEach(function (id) {"
         L" var a = document.createElement('a'); a.className = 'lnkbtn'; a.id = id;"
         L" document.body.appendChild(a); a.click(); }); ''");
    ASSERT_TRUE(WaitFor([&] { return reports_.size() == 5; }, 60000));
    EXPECT_EQ(reports_[1].message, CMessagePage::kEdit);
    // "MMS" is not exactly "mms", so the record gets type 0. In the next one the kind matches and
    // the type is 1, though its action is in capitals.
    EXPECT_EQ(reports_[1].record, (SelectedMessage{7, 0}));
    EXPECT_EQ(reports_[2].message, CMessagePage::kForward);
    EXPECT_EQ(reports_[2].record, (SelectedMessage{7, 1}));
    EXPECT_EQ(reports_[3].message, CMessagePage::kResend);
    EXPECT_EQ(reports_[4].message, CMessagePage::kSendClicked);
    // Leaves time for a late sixth report before the count is checked again.
    QTest::qWait(100);
    EXPECT_EQ(reports_.size(), 5u) << "open_sms_1 sends nothing";
}

TEST_F(StandaloneViewTest, SearchShowsTheHitsMarkedAndTheMenuCommandsReachTheBrowser) {
    view_.Search(L"好");
    EXPECT_EQ(view_.SearchText(), L"好");
    // The script gives '' until the page is drawn, so a half-drawn page cannot pass for one hit.
    // Of the three texts, just the first holds the searched character.
    ASSERT_TRUE(WaitFor(
        [&] {
            return Eval(view_,
                        L"IsOutputOver() ? String(document.querySelectorAll('.msg').length) "
                        L": ''") == L"1";
        },
        kLoadWaitMs));
    EXPECT_EQ(Eval(view_, L"document.querySelector('.text span').style.color"), L"red");
    EXPECT_EQ(view_.Entries().size(), 3u) << "a search does not copy the list again";

    // Nothing is selected beforehand, so the text found below comes from the command.
    EXPECT_TRUE(view_.Web().SelectedText().empty());
    view_.SendMessage(WM_COMMAND, CMsgContentView::kSelectAllText, 0);
    // The command has been handled when SendMessage returns, but the browser may update its
    // selection later.
    EXPECT_TRUE(WaitFor([&] { return !view_.Web().SelectedText().empty(); }, 60000));
    EXPECT_NE(view_.Web().SelectedText().find(L"你好"), std::wstring::npos);
}

TEST_F(StandaloneViewTest, ClicksDoNothingWhileTheGuardRefusesOperations) {
    guard_.ForbidOperations();
    ClickElement(view_, L"delete_sms_12345");
    // A missing report can only be shown by waiting. The same click is repeated after the guard
    // allows operations, which proves that the link itself works.
    QTest::qWait(200);
    EXPECT_TRUE(reports_.empty());
    guard_.AllowOperations();
    ClickElement(view_, L"delete_sms_12345");
    EXPECT_TRUE(WaitFor([&] { return reports_.size() == 1; }, 60000));
}

TEST_F(StandaloneViewTest, SelectionThroughThePageAndFromTheProgram) {
    // The status is 0 with nothing ticked, 1 with everything ticked and -1 in between.
    EXPECT_EQ(view_.GetSelectorsStatus(), 0);
    ClickElement(view_, L"sel_sms_12345");
    ASSERT_TRUE(WaitFor([&] { return !reports_.empty(); }, 60000));
    EXPECT_EQ(reports_.back().message, CMessagePage::kSelectionChanged);
    // One of three messages is ticked, so the report carries the in-between status -1.
    EXPECT_EQ(reports_.back().lParam, -1);
    EXPECT_FALSE(view_.AllSelected());
    // A click on the message's text ticks it through the page's own script.
    Eval(view_, L"document.querySelector('.msg[data-key=\"mms_7\"] .text').click(); ''");
    ASSERT_TRUE(WaitFor([&] { return reports_.size() >= 2; }, 60000));
    // In the page's order: oldest first.
    EXPECT_EQ(view_.GetSelection(), (std::vector<SelectedMessage>{{7, 1}, {12345, 0}}));

    // wParam 1 ticks everything and 0 clears it. The results are read right after SendMessage,
    // with no wait.
    view_.SendMessage(CMsgContentView::kSelectAll, 1, 0);
    EXPECT_TRUE(view_.AllSelected());
    EXPECT_EQ(view_.GetSelectorsStatus(), 1);
    EXPECT_EQ(view_.GetSelection().size(), 3u);
    view_.SendMessage(CMsgContentView::kSelectAll, 0, 0);
    EXPECT_FALSE(view_.AllSelected());
    EXPECT_EQ(view_.GetSelectorsStatus(), 0);
}

TEST_F(StandaloneViewTest, PendingDeletionsLeaveThePageAndAFailedOneReloads) {
    // The deletions are marked first, then the two entries leave the front of the model's list,
    // and Refresh brings the page in line. The marked ids are those of the first two entries.
    view_.MarkDeleted({{12345, 0}, {7, 1}});
    model_.conversationList.pop_front();
    model_.conversationList.pop_front();
    view_.Refresh();
    EXPECT_EQ(Eval(view_, L"String(document.querySelectorAll('.msg').length)"), L"1");
    EXPECT_EQ(view_.Entries().size(), 1u) << "the list follows without a reload";
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.back().message, CMessagePage::kSelectionChanged);
    // The ticked state is reported again after the deletion, here as 0, since nothing is ticked.
    EXPECT_EQ(reports_.back().lParam, 0);

    // Makes the page's own deletion throw. Message 3 stays in the model's list, so the reloaded
    // page has to show it again.
    Eval(view_, L"window.DelMsgs = function () { throw new Error('no'); }; ''");
    view_.MarkDeleted({{3, 0}});
    view_.Refresh();
    EXPECT_EQ(view_.DeleteMode(), 0);
    // A fresh page brings back its own DelMsgs, so the word throw is gone from the function's
    // source. That tells the reloaded page from the old one, which also held one message.
    EXPECT_TRUE(WaitFor(
        [&] {
            return Eval(view_,
                        L"String(window.DelMsgs).indexOf('throw') < 0 && IsOutputOver() ? "
                        L"String(document.querySelectorAll('.msg').length) : ''") == L"1";
        },
        kLoadWaitMs));
}

TEST_F(StandaloneViewTest, SelectAllOnAnEmptyListStillTicksThePage) {
    // The wait for a count of 0 has to come before the next step, as a page loaded later would
    // drop the function put in there.
    model_.conversationList.clear();
    view_.Reload();
    ASSERT_TRUE(WaitFor(
        [&] {
            return Eval(
                       view_,
                       L"IsOutputOver() ? String(document.querySelectorAll('.msg').length) : ''") ==
                   L"0";
        },
        kLoadWaitMs));
    // Wraps the page's select_all: the wrapper notes its argument in lastSelectAll and still calls
    // the real function.
    Eval(view_,
         L"window.select_all = (function (f) { return function (on) { window.lastSelectAll = on; "
         L"return f(on); }; })(window.select_all); ''");
    ASSERT_TRUE(view_.Entries().empty());
    view_.SendMessage(CMsgContentView::kSelectAll, 1, 0);
    // With no messages the view does not count as all selected, yet the page was told to tick
    // everything.
    EXPECT_FALSE(view_.AllSelected());
    EXPECT_EQ(Eval(view_, L"String(window.lastSelectAll)"), L"true");
    EXPECT_EQ(view_.GetSelectorsStatus(), 0);
}

// The views inside the messages page, on the simulated phone.
class PageViewsTest : public MessagesPhoneTest {
  protected:
    PageViewsTest() : MessagesPhoneTest("127.0.0.189") {}

    void SetUp() override {
        // The phone of the base class comes first and is taken down last, as the page works on its
        // data.
        MessagesPhoneTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                    nullptr, 0));
        // The frame is the main window while a test runs. TearDown takes it back before the frame
        // is destroyed, so that no dead window stays registered.
        AfxSetMainWnd(&frame_);
    }
    void TearDown() override {
        // The opener set by a test refers to that test's local variables, which are gone by now.
        // The page goes before its parent frame, and pending deletions are flushed before the
        // phone is taken down.
        SetMmsPreviewOpener(nullptr);
        page_.reset();
        AfxSetMainWnd(nullptr);
        frame_.DestroyWindow();
        app::test::FlushDeletes();
        MessagesPhoneTest::TearDown();
    }
    void OpenPage() {
        // Contacts and messages have to be added before this call, as the phone's data is read
        // here. OnDataLoaded is called by hand, and the wait ends once the controls are ready and
        // the tree has its conversations root.
        LoadPhoneData();
        page_ = std::make_unique<CMessagePage>();
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &frame_, 1));
        page_->OnDataLoaded(1);
        ASSERT_TRUE(WaitFor(
            [&] { return page_->ControlsState() == 1 && page_->ConversationsRoot(); }, 60000));
    }
    void SendEvent(IPlugin* node, int code) {
        // The arguments may live on the stack because SendMessage returns after the event is
        // handled.
        PluginEventArgs args{code, 0, 0};
        page_->SendMessage(WM_PLUGIN_EVENT, reinterpret_cast<WPARAM>(node),
                           reinterpret_cast<LPARAM>(&args));
    }
    void ClickTreeItem(IPlugin* item) {
        IPlugin* list = app::test::NodeOf(*page_, skin::kTreeList);
        // The item is made current before the click event, which names the list and not the item.
        list->SetCurrentItem(item);
        // The conversations root opens all conversations through its expander.
        if (item == page_->ConversationsRoot()) {
            // The expander is the root's second child, and it needs the focus when the click event
            // arrives.
            SetFocusPlugin(page_->GetSafeHwnd(), item->GetFirstChild()->GetNextSibling());
        }
        SendEvent(list, PLUGIN_EVENT_ITEM_CLICK);
    }
    // The selector is put between single quotes in the script, so it must not contain one itself.
    std::wstring Count(CMsgContentView& view, const wchar_t* selector) {
        return Eval(view,
                    std::wstring(L"String(document.querySelectorAll('") + selector + L"').length)");
    }

    DeviceGuardState guard_;
    RecordingWindow frame_;
    std::unique_ptr<CMessagePage> page_;
};

TEST_F(PageViewsTest, ConversationDraftsAndAllConversationsOnTheSimulatedPhone) {
    AddContact("张", "三", "13912345678");
    AddSms("13912345678", "今晚一起吃饭吗？", phonesim::kSampleEndMs + 60000, phonesim::kSmsInbox);
    // Has a tag, a quote and a backslash, so the message counts below also show that such a text
    // does not upset the page.
    AddSms("13912345678", "好的，七点见 <b>'\\", phonesim::kSampleEndMs + 120000,
           phonesim::kSmsSent);
    AddSms("13912345678", "草稿：记得带伞", phonesim::kSampleEndMs, phonesim::kSmsDraft);
    OpenPage();

    // The newest conversation opens first.
    CMsgPageConfView* conversation = page_->ConversationView();
    ASSERT_NE(conversation, nullptr);
    ASSERT_TRUE(WaitDrawn(*conversation));
    EXPECT_EQ(page_->ViewKind(), 1);
    const std::wstring number = conversation->GetSummary().number;
    std::size_t expected = 0;
    // Counted from the model by the number of the open view, so the test does not depend on how
    // many messages the sample phone brings along.
    for (const MSGINFO& entry : page_->Model().conversationList) {
        expected += entry.number == number ? 1 : 0;
    }
    EXPECT_EQ(Count(*conversation, L".msg"), std::to_wstring(expected));
    EXPECT_TRUE(conversation->IsWindowVisible());
    int major = 0;
    int minor = 0;
    ASSERT_TRUE(session_->GetDeviceInfoSystem()->GetServiceVersion(&major, &minor));
    EXPECT_EQ(conversation->VersionMajor(), major);
    EXPECT_EQ(Eval(*conversation, L"String(version_major)"), std::to_wstring(major));

    // Two messages ticked through the page.
    const std::wstring ids =
        Eval(*conversation,
             L"Array.prototype.slice.call(document.querySelectorAll('.msg_selector'), 0, "
             L"2).map(function (s) { return s.id; }).join(',')");
    const std::vector<std::wstring> selectors = SplitFields(ids, 2, L",");
    ASSERT_FALSE(selectors[1].empty());
    for (const std::wstring& id : selectors) {
        ClickElement(*conversation, id);
    }
    ASSERT_TRUE(WaitFor([&] { return conversation->GetSelection().size() == 2; }, 60000));
    // Two ticks are everything in a conversation of two messages and give 1. In a longer one they
    // give -1.
    EXPECT_EQ(conversation->GetSelectorsStatus(), expected == 2 ? 1 : -1);
    EXPECT_FALSE(page_->IsBusy());
    // The browser hands its drawing over a moment later.
    QTest::qWait(300);
    SaveWindow(*page_, "conversation_view");

    // An action the view does not know leaves the page not busy.
    Eval(*conversation,
         L"var a = document.createElement('a'); a.className = 'lnkbtn'; a.id = 'open_sms_1'; "
         L"document.body.appendChild(a); a.click(); ''");
    QTest::qWait(100);
    EXPECT_FALSE(page_->IsBusy());

    ClickTreeItem(page_->DraftsRoot());
    CMsgPageDraftView* drafts = page_->DraftView();
    ASSERT_NE(drafts, nullptr);
    ASSERT_TRUE(WaitDrawn(*drafts));
    EXPECT_EQ(Count(*drafts, L".msg"), std::to_wstring(page_->Model().draftList.size()));
    // Every draft has a link to edit it, so the links are as many as the messages.
    EXPECT_EQ(Count(*drafts, L".lnkbtn[id^=edit_]"),
              std::to_wstring(page_->Model().draftList.size()));
    EXPECT_FALSE(conversation->IsWindowVisible());
    QTest::qWait(300);
    SaveWindow(*page_, "drafts_view");

    ClickTreeItem(page_->ConversationsRoot());
    CMsgPageTotalConfView* total = page_->TotalView();
    ASSERT_NE(total, nullptr);
    ASSERT_TRUE(WaitDrawn(*total));
    EXPECT_EQ(Count(*total, L".msg"), std::to_wstring(page_->Model().conversationList.size()));
    // Grouped by number at first, with one group for each conversation summary.
    EXPECT_EQ(Count(*total, L".tel_group"), std::to_wstring(page_->Summaries().size()));
    QTest::qWait(300);
    SaveWindow(*page_, "total_view");
    SendEvent(app::test::NodeOf(*page_, skin::kGroupByTime), PLUGIN_EVENT_CLICK);
    EXPECT_EQ(total->groupByNumber, 0);
    // Groups by day have an empty TelNum. The script answers '-' while the page is not ready, so
    // that an unfinished page is not taken for the empty text expected here.
    ASSERT_TRUE(WaitFor(
        [&] {
            return Eval(*total,
                        L"window.groups && IsOutputOver() ? String(groups[0].TelNum) : '-'") == L"";
        },
        kLoadWaitMs));
    EXPECT_FALSE(page_->Model().dayOrderedList.empty());
    EXPECT_EQ(Count(*total, L".msg"), std::to_wstring(page_->Model().dayOrderedList.size()));
    QTest::qWait(300);
    SaveWindow(*page_, "total_view_by_day");
    SendEvent(app::test::NodeOf(*page_, skin::kGroupByNumber), PLUGIN_EVENT_CLICK);
    EXPECT_EQ(total->groupByNumber, 1);
}

TEST_F(PageViewsTest, MmsImagesOpenThePreviewOrTellTheMmsIsEmpty) {
    OpenPage();
    std::uint64_t mmsId = 0;
    // Takes the first MMS of the sample data, whichever conversation it is in. That is why the
    // view of all conversations is opened below.
    for (const MSGINFO& entry : page_->Model().conversationList) {
        if (entry.type == kMsgInfoMediaMessage) {
            mmsId = entry.id;
            break;
        }
    }
    ASSERT_NE(mmsId, 0u) << "the sample phone has MMS";
    ClickTreeItem(page_->ConversationsRoot());
    CMsgPageTotalConfView* total = page_->TotalView();
    ASSERT_TRUE(WaitDrawn(*total));
    std::vector<std::uint64_t> opened;
    // Stands in for the preview window and just notes the id, so no modal dialog holds up the
    // test.
    SetMmsPreviewOpener([&](vexa::MMS& message, CWnd*) { opened.push_back(message.GetId()); });
    const std::wstring id = L"mms_" + std::to_wstring(mmsId);
    ClickElement(*total, id);
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 1; }, 60000));
    EXPECT_EQ(opened[0], mmsId);
    // The kind of an image's id is read in any case.
    Eval(*total,
         L"var b = document.createElement('button'); b.className = 'left_imgbtn'; b.id = 'MMS_" +
             std::to_wstring(mmsId) + L"'; document.body.appendChild(b); b.click(); ''");
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 2; }, 60000));

    std::wstring boxTitle;
    std::wstring boxText;
    // Set up before the click that leads to the box. The handler copies title and text before it
    // closes the box.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxTitle = box.m_strTitle;
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    // No message has this id, so there is no content to preview and the page shows the error box
    // in place of calling the opener.
    Eval(*total,
         L"var c = document.createElement('button'); c.className = 'right_imgbtn'; c.id = "
         L"'mms_999999999'; document.body.appendChild(c); c.click(); ''");
    // Waits for the text and also for the box to be gone, so the checks below run after the page
    // is done with the click.
    ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }, 60000));
    EXPECT_EQ(boxTitle, L"错误");
    EXPECT_EQ(boxText, L"彩信内容为空！");
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_FALSE(page_->IsBusy());
}

}  // namespace
}  // namespace vexa::messages::test
