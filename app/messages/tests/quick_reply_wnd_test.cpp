// The compose box, a real window on the offscreen screen with the product skin, hosted by a
// recording parent, against the simulated phone with one or two SIM cards.
#include "app/messages/quick_reply_wnd.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/messages/sms_counter.h"
#include "app/messages/tests/messages_phone.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/expression_insert_dlg.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "phonesim/device_profile.h"

namespace vexa::messages::test {
namespace {

using app::test::ClickNode;
using app::test::IsEnabled;
using app::test::IsShown;
using app::test::RecordingWindow;
using app::test::SaveWindow;
using app::test::TextOf;
using app::test::WaitFor;
using app::test::WhenBoxOpens;

namespace skin = quick_reply_skin;

// Holds the compose box in a host window that records the messages its child sends. Tests
// therefore see three sides of an action: the boxes shown to the user, the notifications to the
// parent and what the phone has stored.
class QuickReplyTest : public MessagesPhoneTest {
  protected:
    QuickReplyTest(bool dualSim, int mask) : MessagesPhoneTest("127.0.0.149") {
        phonesim::UseSimCards(phone_.Store().device, dualSim, mask);
    }

    void SetUp() override {
        MessagesPhoneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The phone is emptied before ListAll reads it, so each test starts with no messages on
        // either side and can compare exact counts.
        RemoveAllSms();
        ASSERT_EQ(session_->GetShortMsgSystem()->ListAll(), 0);
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 120},
                                   nullptr, 0));
        AfxSetMainWnd(&host_);
        box_ = std::make_unique<CQuickReplyWnd>();
        ASSERT_TRUE(box_->Create(RECT{0, 0, 640, 120}, &host_, 1));
        // Without a pause between recipients the tests run fast. The two tests that have to step
        // in between messages set 300 ms themselves.
        box_->SetRecipientPauseMs(0);
    }
    void TearDown() override {
        // The box goes first because it is a child of the host window. The host is destroyed only
        // after the main window pointer no longer refers to it.
        box_.reset();
        AfxSetMainWnd(nullptr);
        host_.DestroyWindow();
        app::test::FlushDeletes();
        MessagesPhoneTest::TearDown();
    }

    // Sets the text through the control's own call, without key events. Tests about keys use
    // QTest::keyClick on the editor instead.
    void Type(const std::wstring& text) { box_->SetText(text); }
    // Runs the action; every message box it opens is answered with OK and its text kept.
    std::vector<std::wstring> Boxes(const std::function<void()>& action) {
        std::vector<std::wstring> texts;
        // A handler serves one box, so it registers itself again after each answer. The function
        // is a named variable so that the lambda inside can refer to it.
        std::function<void()> arm = [&] {
            WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
                texts.push_back(box.m_strTitle + L"|" + box.m_strText);
                box.EndDialog(IDOK);
                arm();
            });
        };
        arm();
        action();
        // Stop polling for further boxes.
        for (QObject* child : qApp->children()) {
            if (auto* timer = qobject_cast<QTimer*>(child)) {
                timer->stop();
                // The deletion is deferred because the list of children is being walked at this
                // moment.
                timer->deleteLater();
            }
        }
        return texts;
    }
    // Returns copies made under the store's lock, so a test can look at them after the lock is
    // released, even while the simulator goes on working.
    std::vector<phonesim::StoredSms> Stored() {
        auto lock = phone_.Store().Lock();
        std::vector<phonesim::StoredSms> all;
        for (const auto& [id, message] :
             phone_.Store().Section<phonesim::SmsSection>().Messages()) {
            all.push_back(message);
        }
        return all;
    }
    // The outcome travels as a pointer in wParam of the recorded message. Null means that the box
    // has reported no outcome yet, so tests assert on the pointer before they read a field.
    const QuickReplyOutcome* LastOutcome() const {
        const auto* r = host_.Last(CQuickReplyWnd::kOutcome);
        return r ? reinterpret_cast<const QuickReplyOutcome*>(r->wParam) : nullptr;
    }

    DeviceGuardState guard_;
    RecordingWindow host_;
    std::unique_ptr<CQuickReplyWnd> box_;
};

class SingleSimQuickReplyTest : public QuickReplyTest {
  protected:
    SingleSimQuickReplyTest() : QuickReplyTest(false, 1) {}
};

class DualSimQuickReplyTest : public QuickReplyTest {
  protected:
    DualSimQuickReplyTest() : QuickReplyTest(true, 3) {}
};

// A phone with one SIM slot and no usable card, which still has the single send button.
class NoSimQuickReplyTest : public QuickReplyTest {
  protected:
    NoSimQuickReplyTest() : QuickReplyTest(false, 0) {}
};

TEST_F(SingleSimQuickReplyTest, ShowsTheSingleSendButtonAndCountsTheText) {
    EXPECT_TRUE(IsShown(*box_, skin::kSingleSimLayout));
    EXPECT_FALSE(IsShown(*box_, skin::kDualSimLayout));
    // An empty text counts as 0 messages with 160 characters left, the size of one SMS in the
    // 7-bit alphabet.
    EXPECT_EQ(TextOf(*box_, skin::kCounter), L"剩余160字，共0条短信");
    ASSERT_EQ(box_->sendModeMenu.size(), 2u);
    EXPECT_EQ(box_->sendModeMenu[0].text, L"按Ctrl+Enter发送");
    EXPECT_TRUE(box_->sendModeMenu[0].checked);
    EXPECT_EQ(box_->sendModeMenu[1].text, L"按Enter发送");
    Type(L"你好");
    // Chinese text needs 16-bit characters, which lowers the limit of one SMS to 70. The two
    // characters typed leave 68. The test waits for the text because the counter may change a
    // little later than the edit.
    EXPECT_TRUE(WaitFor([&] { return TextOf(*box_, skin::kCounter) == L"剩余68字，共1条短信"; }));
    SaveWindow(host_, "compose_box_single_sim");
}

TEST_F(DualSimQuickReplyTest, ShowsOneSendButtonPerSimCard) {
    EXPECT_FALSE(IsShown(*box_, skin::kSingleSimLayout));
    EXPECT_TRUE(IsShown(*box_, skin::kDualSimLayout));
    EXPECT_TRUE(IsEnabled(*box_, skin::kSim1Send));
    EXPECT_TRUE(IsEnabled(*box_, skin::kSim2Send));
    Type(L"hello");
    SaveWindow(host_, "compose_box_dual_sim");
}

TEST_F(DualSimQuickReplyTest, Sim2SendsToTheConversationWithItsSimByte) {
    box_->SetSingleRecipient(L"10086");
    Type(L"hello");
    const auto boxes = Boxes([&] { ClickNode(*box_, app::test::NodeOf(*box_, skin::kSim2Send)); });
    ASSERT_EQ(boxes, (std::vector<std::wstring>{L"发送短信|发送成功。"}));
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "10086");
    EXPECT_EQ(stored[0].status, phonesim::kSmsSent);
    // The storage value shows which card was used: the SIM 2 button must give 3.
    EXPECT_EQ(stored[0].storage, 3);
    ASSERT_NE(LastOutcome(), nullptr);
    EXPECT_EQ(LastOutcome()->state, 0);
    EXPECT_EQ(LastOutcome()->number, L"10086");
    EXPECT_EQ(box_->GetText(), L"");
    EXPECT_EQ(host_.Count(CQuickReplyWnd::kSendStarting), 1u);
    // The end of sending is waited for instead of read at once, because the notification can
    // arrive after the click has returned.
    EXPECT_TRUE(WaitFor([&] { return host_.Count(CQuickReplyWnd::kSendFinished) == 1; }));
}

// Each case breaks one or more rules and expects a single box, which shows which check comes
// first. The first case has a bad number and no text, and the number is what gets reported, so
// numbers are checked before the text.
TEST_F(SingleSimQuickReplyTest, ValidatesInOrderBeforeSending) {
    struct Case {
        std::wstring number, text, box;
    };
    // Boxes joins title and text with a bar, so an expected string that begins with the bar
    // belongs to a box without a title.
    const std::vector<Case> cases = {
        {L"138 0000", L"", L"|收件人的号码无效，请重新输入。"},
        {L"138-0000", L"x", L"|收件人的号码无效，请重新输入。"},
        {L"", L"x", L"|请选择收件人！"},
        {L"10086", L"", L"|请输入短信内容"},
    };
    for (const Case& c : cases) {
        box_->SetSingleRecipient(c.number);
        Type(c.text);
        EXPECT_EQ(Boxes([&] { box_->Send(); }), std::vector<std::wstring>{c.box}) << c.number;
    }
    EXPECT_TRUE(Stored().empty());
    // The parent must not be told that sending starts when validation has refused the message.
    EXPECT_EQ(host_.Count(CQuickReplyWnd::kSendStarting), 0u);
}

TEST_F(SingleSimQuickReplyTest, OneFailedSendKeepsTheTextAndReportsNothingSent) {
    box_->SetSingleRecipient(L"+");  // a number without digits: the phone cannot send it
    Type(L"hello");
    EXPECT_EQ(
        Boxes([&] { box_->Send(); }),
        std::vector<std::wstring>{L"发送失败|短信发送失败！请确认对方的号码是否有效，然后重试。"});
    ASSERT_NE(LastOutcome(), nullptr);
    // State -1 goes with nothing sent. The text stays in the box so that the user can correct the
    // number and try again.
    EXPECT_EQ(LastOutcome()->state, -1);
    EXPECT_EQ(box_->GetText(), L"hello");
}

TEST_F(SingleSimQuickReplyTest, SeveralRecipientsListTheFailedNumbers) {
    box_->useRecipientNumber = false;
    box_->useRecipientList = true;
    // The bad number is in the middle on purpose: the recipient after it must still get the
    // message.
    box_->recipientList = {L"10086", L"+", L"10010"};
    Type(L"hello");
    EXPECT_EQ(Boxes([&] { box_->Send(); }),
              std::vector<std::wstring>{L"发送失败|发送给以下联系人的短信失败：\n+.\n"
                                        L"请确认对方的电话号码是否有效，然后重试。"});
    ASSERT_NE(LastOutcome(), nullptr);
    // A partial success counts as sent: the state is 0, sentCount is 2 of 3 and the text is
    // cleared, unlike when a single send fails.
    EXPECT_EQ(LastOutcome()->state, 0);
    EXPECT_EQ(LastOutcome()->sentCount, 2);
    EXPECT_EQ(box_->GetText(), L"");
    int sent = 0;
    for (const auto& message : Stored()) {
        // Only messages with the sent status are counted, so a stored copy of the failed one would
        // not change the result.
        sent += message.status == phonesim::kSmsSent ? 1 : 0;
    }
    EXPECT_EQ(sent, 2);
}

TEST_F(NoSimQuickReplyTest, TheSendButtonAsksForASimCard) {
    box_->SetSingleRecipient(L"10086");
    Type(L"hello");
    // The click handler is called directly because the missing card is checked there, and the node
    // argument plays no part in this case.
    EXPECT_EQ(Boxes([&] { box_->OnSendClicked(nullptr, 0, 0); }),
              std::vector<std::wstring>{L"|无法发送，请插入SIM卡"});
    EXPECT_TRUE(Stored().empty());
}

TEST_F(SingleSimQuickReplyTest, EnterBreaksTheLineUntilTheEnterModeIsChosen) {
    box_->SetSingleRecipient(L"10086");
    Type(L"hi");
    box_->editor.SetFocus();
    QWidget* editor = box_->editor.GetWidget();
    // In the default mode plain Enter only adds a line break, and the same text is then sent with
    // Ctrl+Enter.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(Stored().empty());
    EXPECT_NE(box_->GetText().find(L'\n'), std::wstring::npos);

    const auto ctrlEnter =
        Boxes([&] { QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier); });
    EXPECT_EQ(ctrlEnter, std::vector<std::wstring>{L"发送短信|发送成功。"});
    EXPECT_EQ(Stored().size(), 1u);

    // Chooses the other mode through the menu command. The two menu entries exclude each other, so
    // both check marks are verified.
    box_->OnCommand(CQuickReplyWnd::kEnterSendsCommand, 0);
    EXPECT_TRUE(box_->enterSends);
    EXPECT_TRUE(box_->sendModeMenu[1].checked);
    EXPECT_FALSE(box_->sendModeMenu[0].checked);
    Type(L"again");
    // The focus is set again because the send before this opened a box.
    box_->editor.SetFocus();
    EXPECT_EQ(Boxes([&] { QTest::keyClick(editor, Qt::Key_Return); }),
              std::vector<std::wstring>{L"发送短信|发送成功。"});
    EXPECT_EQ(Stored().size(), 2u);
}

// With two cards a key press does not say which one to use, so the send key does nothing. The text
// must stay exactly the same, which also rules out an added line break.
TEST_F(DualSimQuickReplyTest, SendKeysAreSwallowedWithoutSending) {
    box_->SetSingleRecipient(L"10086");
    Type(L"hi");
    box_->editor.SetFocus();
    QTest::keyClick(box_->editor.GetWidget(), Qt::Key_Return, Qt::ControlModifier);
    // Gives a send that was merely delayed time to show up before the store is checked.
    QTest::qWait(50);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(box_->GetText(), L"hi");
}

TEST_F(SingleSimQuickReplyTest, TheLengthNoticeShowsOncePerRecipient) {
    box_->SetSingleRecipient(L"10086");
    const auto first = Boxes([&] {
        // Fills the text to exactly kSmsMaxChars. The wait is inside the action so that a notice
        // that opens with a delay is still caught by Boxes.
        Type(std::wstring(kSmsMaxChars, L'a'));
        QTest::qWait(300);
    });
    EXPECT_EQ(first, std::vector<std::wstring>{L"提示|已达到最大字符数。"});
    const auto again = Boxes([&] {
        // Different letters make this a real change of the text, so the missing second notice is
        // not just the result of setting the same text again.
        Type(std::wstring(kSmsMaxChars, L'b'));
        QTest::qWait(300);
    });
    EXPECT_TRUE(again.empty());
}

// Drafts

TEST_F(SingleSimQuickReplyTest, SavingStoresOneDraftForTheConversation) {
    box_->SetSingleRecipient(L"10086");
    Type(L"later");
    EXPECT_EQ(Boxes([&] { box_->OnSaveClicked(nullptr, 0, 0); }),
              std::vector<std::wstring>{L"保存短信|成功保存到草稿箱。"});
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "10086");
    EXPECT_EQ(stored[0].status, phonesim::kSmsDraft);
    ASSERT_NE(LastOutcome(), nullptr);
    // State 1 marks an outcome that comes from saving a draft, in contrast to 0 and -1 from
    // sending.
    EXPECT_EQ(LastOutcome()->state, 1);
    EXPECT_EQ(box_->GetText(), L"");
}

TEST_F(SingleSimQuickReplyTest, ANewMessageWithoutRecipientsStoresOneDraftWithoutNumber) {
    // The list is switched on but left empty, which is a new message with no one chosen yet.
    // Saving must still keep the text, as one draft with an empty number.
    box_->useRecipientList = true;
    Type(L"no one yet");
    EXPECT_EQ(Boxes([&] { box_->OnSaveClicked(nullptr, 0, 0); }),
              std::vector<std::wstring>{L"保存短信|成功保存到草稿箱。"});
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "");
}

TEST_F(SingleSimQuickReplyTest, AnEditedDraftForTwoUpdatesTheFirstAndAddsTheSecond) {
    const std::int64_t id =
        AddSms("10086", "old", phonesim::NowMilliseconds(), phonesim::kSmsDraft);
    // Reads the phone again after the draft was added, so that the session knows the message that
    // is about to be edited.
    ASSERT_EQ(session_->GetShortMsgSystem()->ListAll(), 0);
    // Puts the box into editing an existing draft, with draftId naming it. The first recipient
    // then takes over that draft and keeps its id, while the second gets a new message.
    box_->editMode = 2;
    box_->draftId = static_cast<std::uint64_t>(id);
    box_->useRecipientList = true;
    box_->recipientList = {L"10010", L"10000"};
    Type(L"new text");
    EXPECT_EQ(Boxes([&] { box_->OnSaveClicked(nullptr, 0, 0); }),
              std::vector<std::wstring>{L"保存短信|成功保存到草稿箱。"});
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].number, "10010");
    EXPECT_EQ(stored[0].text, "new text");
    EXPECT_EQ(stored[1].number, "10000");
    EXPECT_EQ(stored[1].status, phonesim::kSmsDraft);
}

TEST_F(SingleSimQuickReplyTest, ARefusedDraftOfThreeIsCountedAndTheTextKept) {
    // The pause leaves room between two drafts for the 5 ms timer to switch the fault on or off.
    box_->SetRecipientPauseMs(300);
    box_->useRecipientList = true;
    box_->recipientList = {L"10086", L"10010", L"10000"};
    Type(L"to three");
    // The phone's reply to the second draft is broken: faults on after the first is stored,
    // off again after the second.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        phonesim::FaultSwitches faults;
        // The number of stored drafts decides: with 1 stored, the reply to the second is garbled.
        // The phone stores that draft all the same, the count becomes 2 and the fault ends, so the
        // third one succeeds. The report is 2 saved and 1 failed.
        faults.garbageBody = Stored().size() == 1;
        phone_.SetFaults(faults);
    });
    watch.start(5);
    const auto boxes = Boxes([&] { box_->OnSaveClicked(nullptr, 0, 0); });
    watch.stop();
    phone_.SetFaults({});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"保存失败|成功保存2条短信，1条失败。"});
    // After a partial failure the text is kept when saving drafts, whereas a partly failed send
    // clears it.
    EXPECT_EQ(box_->GetText(), L"to three");
    ASSERT_NE(LastOutcome(), nullptr);
    EXPECT_EQ(LastOutcome()->state, 1);
}

TEST_F(SingleSimQuickReplyTest, ARefusedGuardIsReportedToTheDialog) {
    // With this flag the parent gets a message when the operation guard refuses. Saving and
    // sending are each refused once, which gives the count of 2 below.
    box_->reportRefusedOperation = true;
    box_->SetSingleRecipient(L"10086");
    Type(L"x");
    guard_.ForbidOperations();
    box_->OnSaveClicked(nullptr, 0, 0);
    EXPECT_FALSE(box_->Send());
    guard_.AllowOperations();
    EXPECT_TRUE(WaitFor([&] { return host_.Count(CQuickReplyWnd::kOperationRefused) == 2; }));
    EXPECT_TRUE(Stored().empty());
}

TEST_F(SingleSimQuickReplyTest, CancelAfterTheFirstOfThreeReportsTheCounts) {
    box_->SetRecipientPauseMs(300);
    box_->useRecipientList = true;
    box_->recipientList = {L"10086", L"10010", L"10000"};
    Type(L"hello");
    // Cancelled while the first message waits for its turn (the dialog names its number):
    // it still goes, the rest do not.
    app::test::WhenOpen<CVexaProgressDlg>([](CVexaProgressDlg& dialog) {
        // The dialog may open before it names a number, so its text is polled until 10086 appears.
        // Returning true ends the polling.
        app::test::PollDuringThisTest([&dialog] {
            // Both the node and its text can be null, and wcsstr must not be given a null pointer.
            const wchar_t* shown = dialog.m_pRemindNode ? dialog.m_pRemindNode->GetText() : nullptr;
            if (!shown || !std::wcsstr(shown, L"10086")) {
                return false;
            }
            dialog.m_bCancelRequested = true;
            return true;
        });
    });
    // The recipients that were not reached count as failed: of three, 1 is sent and 2 are reported
    // as failed.
    EXPECT_EQ(Boxes([&] { box_->Send(); }),
              std::vector<std::wstring>{L"发送短信|1条短信发送成功,2条短信发送失败。"});
    EXPECT_EQ(Stored().size(), 1u);
    ASSERT_NE(LastOutcome(), nullptr);
    EXPECT_EQ(LastOutcome()->state, 0);
    EXPECT_EQ(LastOutcome()->sentCount, 1);
}

TEST_F(SingleSimQuickReplyTest, AChosenEmoticonIsAppendedAtTheEnd) {
    Type(L"hi");
    // Registered before the insert call, which opens the dialog that this handler has to click in.
    app::test::WhenOpen<CExpressionInsertDlg>([](CExpressionInsertDlg& dialog) {
        ClickNode(dialog, app::test::NodeOf(dialog, app::expression_skin::kEmoticons[0].node));
    });
    box_->OnInsertExpression(app::test::NodeOf(*box_, skin::kInsertExpression), 0, 0);
    EXPECT_EQ(box_->GetText(), std::wstring(L"hi") + app::expression_skin::kEmoticons[0].text);
}

TEST_F(SingleSimQuickReplyTest, ChosenContactsAreAppendedLastChosenFirst) {
    Type(L"call ");
    // The chooser is replaced by a function that returns two contacts at once. Each is written as
    // name, number in angle brackets and a semicolon, and the second contact comes first in the
    // text.
    box_->SetContactChooser([] {
        return std::optional<std::vector<SelectedRecipient>>(
            std::vector<SelectedRecipient>{{L"张三", L"138"}, {L"李四", L"139"}});
    });
    box_->OnInsertContact(nullptr, 0, 0);
    EXPECT_EQ(box_->GetText(), L"call 李四<139>;张三<138>;");
    // An empty optional stands for a cancelled choice, and the text must stay as it was.
    box_->SetContactChooser([] { return std::optional<std::vector<SelectedRecipient>>(); });
    box_->OnInsertContact(nullptr, 0, 0);
    EXPECT_EQ(box_->GetText(), L"call 李四<139>;张三<138>;");
}

TEST_F(SingleSimQuickReplyTest, TheInsertButtonsShowTheirTips) {
    const auto moveTo = [&](const wchar_t* name) {
        RECT r{};
        app::test::NodeOf(*box_, name)->GetRect(&r);
        // The point lies 2 pixels inside the button's top left corner, because a point on the edge
        // might not count as a hit.
        box_->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 2, r.top + 2));
    };
    const auto shownTip = [] {
        auto* tip = app::test::OpenWindowOf<CToolTipWnd>();
        // Without an open tip the result is an empty string, so the comparison fails with a
        // readable message instead of a crash.
        return tip && tip->m_pTextNode ? std::wstring(tip->m_pTextNode->GetText()) : std::wstring();
    };
    moveTo(skin::kInsertExpression);
    EXPECT_EQ(shownTip(), L"插入表情");
    // Moving straight from one button to the next must change the tip's text.
    moveTo(skin::kInsertContact);
    EXPECT_EQ(shownTip(), L"插入联系人");
}

}  // namespace
}  // namespace vexa::messages::test
