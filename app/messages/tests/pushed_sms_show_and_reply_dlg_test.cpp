// The reply dialog of a pushed message against a Wi-Fi session with the phone simulator: the
// reply buttons that single-SIM and dual-SIM phones get, what the dialog shows, and the
// reply it hands back.
#include "app/messages/pushed_sms_show_and_reply_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/ui/device_operation_guard.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "phonesim/device_profile.h"
#include "platform/base/win_time.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::app::test {
namespace {

namespace skin = pushed_sms_skin;

// The hour is not padded but the minute is, on a 24-hour clock: 9 and 5 give 9:05, and midnight
// gives 0:00.
TEST(ClockText, HourAndTwoDigitMinute) {
    EXPECT_EQ(ClockText(9, 5), L"9:05");
    EXPECT_EQ(ClockText(14, 30), L"14:30");
    EXPECT_EQ(ClockText(0, 0), L"0:00");
    EXPECT_EQ(ClockText(23, 59), L"23:59");
}

// A phone with the given SIM cards, connected over Wi-Fi; the product skin, a main window and
// the main frame's operation guard, as the dialog finds them in the program.
class ReplyDialogTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ReplyDialogTest(bool dualSim, int simMask) : SimulatedWifiSessionTest("127.0.0.183") {
        // The cards are set in the constructor, which gtest runs before SetUp, so the simulated
        // phone already has them when the session connects.
        phonesim::UseSimCards(phone_.Store().device, dualSim, simMask);
    }

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the code below would go on with a session that was never set up.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(LoadAppSkin(ProductSkinPath()));
        ASSERT_TRUE(main_.CreateEx(0, L"main", L"", WS_POPUP | WS_VISIBLE, RECT{50, 50, 650, 450},
                                   nullptr, 0));
        AfxSetMainWnd(&main_);
    }
    // Undoes SetUp in reverse. The main window pointer is cleared before the window is destroyed,
    // so nothing can reach a dead window through it, and pending deletions are flushed before the
    // session is taken down.
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        main_.DestroyWindow();
        FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }

    // Runs the dialog; `script` drives it once it is open.
    INT_PTR Run(CPushedSmsShowAndReplyDlg& dialog,
                const std::function<void(CPushedSmsShowAndReplyDlg&)>& script) {
        // The script has to be registered first, because DoModal does not return until the dialog
        // has ended.
        WhenOpen<CPushedSmsShowAndReplyDlg>(script);
        return dialog.DoModal();
    }

    // Sends real key input to the reply editor. It adds to the text already there, so two calls
    // build one text.
    static void Type(CPushedSmsShowAndReplyDlg& dialog, const QString& text) {
        dialog.m_replyEdit.SetFocus();
        TypeText(dialog.m_replyEdit.GetWidget(), text);
    }

    DeviceGuardState guard_;
    RecordingWindow main_;
};

// One phone and what the dialog should offer for it. In mask, bit 1 stands for a usable SIM 1 and
// bit 2 for a usable SIM 2, so 3 means both and 0 means neither.
struct SimCase {
    const char* name;
    bool dualSim;
    int mask;
    bool replyShown, sim1Shown, sim2Shown;
    bool sim1Enabled, sim2Enabled;
    // The button the user clicks after typing (a disabled one first, where there is one); null:
    // no button can send, so the user closes the dialog.
    const wchar_t* disabledButton;
    const wchar_t* sendButton;
    // The expected replyChoice: 1 for the plain reply button, 2 for SIM 1 and 3 for SIM 2. The 0
    // in the case without a send button is not compared, since that test returns early.
    int choice;
};

// gtest finds this overload by argument lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SimCase& c, std::ostream* out) {
    *out << c.name;
}

class SimButtonsTest : public ReplyDialogTest, public ::testing::WithParamInterface<SimCase> {
  protected:
    // GetParam is static and gtest sets its value before it builds the fixture, so it can be read
    // here although the parameter base is constructed after ReplyDialogTest.
    SimButtonsTest() : ReplyDialogTest(GetParam().dualSim, GetParam().mask) {}
};

TEST_P(SimButtonsTest, ShowsTheButtonsOfThePhonesSimCardsAndRepliesThroughThem) {
    const SimCase& c = GetParam();
    CPushedSmsShowAndReplyDlg dialog;
    dialog.SetNumber(L"13800138000");
    dialog.SetContent(L"今晚一起吃饭吗？");
    bool stillOpen = false;
    // The buttons are checked inside the script, while the dialog is open. The reply is read after
    // Run, from the members of the dialog object, which outlive its window.
    const INT_PTR result = Run(dialog, [&](CPushedSmsShowAndReplyDlg& open) {
        EXPECT_EQ(IsShown(open, skin::kReply), c.replyShown);
        EXPECT_EQ(IsShown(open, skin::kSim1Reply), c.sim1Shown);
        EXPECT_EQ(IsShown(open, skin::kSim2Reply), c.sim2Shown);
        EXPECT_EQ(IsEnabled(open, skin::kSim1Reply), c.sim1Enabled);
        EXPECT_EQ(IsEnabled(open, skin::kSim2Reply), c.sim2Enabled);
        SaveWindow(open, (std::string("pushed_sms_reply_") + c.name).c_str());
        Type(open, QStringLiteral("好的"));
        if (c.disabledButton) {
            // The text is typed before this click, so an empty reply cannot be the reason why the
            // dialog stays open. Only the disabled state of the button can hold it back.
            ClickNode(open, NodeOf(open, c.disabledButton));
            stillOpen = open.IsRunningModal() && !open.HasEnded();
        }
        ClickNode(open, NodeOf(open, c.sendButton ? c.sendButton : skin::kClose));
    });
    if (c.disabledButton) {
        EXPECT_TRUE(stillOpen) << "a disabled button ended the dialog";
    }
    if (!c.sendButton) {
        EXPECT_EQ(result, IDCANCEL);
        return;
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.replyChoice, c.choice);
    EXPECT_EQ(dialog.replyText, L"好的");
}

// A single-SIM phone gets the plain button even when its card is not ready. A dual-SIM phone shows
// both SIM buttons and disables the one without a usable card. For dual_sim_only_sim2 the mask is
// 2: the click on SIM 1 does nothing, then SIM 2 sends and gives choice 3. With mask 0 both are
// disabled, so the user can only close the dialog.
INSTANTIATE_TEST_SUITE_P(
    Phones, SimButtonsTest,
    ::testing::Values(SimCase{"single_sim", false, 1, true, false, false, true, true, nullptr,
                              skin::kReply, 1},
                      SimCase{"single_sim_not_ready", false, 0, true, false, false, true, true,
                              nullptr, skin::kReply, 1},
                      SimCase{"dual_sim_both", true, 3, false, true, true, true, true, nullptr,
                              skin::kSim2Reply, 3},
                      SimCase{"dual_sim_only_sim1", true, 1, false, true, true, true, false,
                              skin::kSim2Reply, skin::kSim1Reply, 2},
                      SimCase{"dual_sim_only_sim2", true, 2, false, true, true, false, true,
                              skin::kSim1Reply, skin::kSim2Reply, 3},
                      SimCase{"dual_sim_none", true, 0, false, true, true, false, false,
                              skin::kSim1Reply, nullptr, 0}),
    [](const ::testing::TestParamInfo<SimCase>& info) { return std::string(info.param.name); });

class DualSimReplyTest : public ReplyDialogTest {
  protected:
    DualSimReplyTest() : ReplyDialogTest(true, 3) {}
};

TEST_F(DualSimReplyTest, ShowsTheSenderTheTimeAndTheMessage) {
    CPushedSmsShowAndReplyDlg dialog;
    // The number is shown just as it was set, with its plus sign, space and dashes.
    dialog.SetNumber(L"+86 138-0013-8000");
    dialog.SetContent(L"第一行\n第二行");
    SYSTEMTIME before{}, after{};
    std::wstring number, time, content;
    // The time is taken before and after the dialog because the minute can change in between. If
    // it opens as 9:05 turns into 9:06, either text is accepted.
    GetLocalTime(&before);
    EXPECT_EQ(Run(dialog,
                  [&](CPushedSmsShowAndReplyDlg& open) {
                      number = TextOf(open, skin::kContact);
                      time = TextOf(open, skin::kTime);
                      content = open.m_contentEdit.GetWindowText();
                      ClickNode(open, NodeOf(open, skin::kClose));
                  }),
              IDCANCEL);
    GetLocalTime(&after);
    EXPECT_EQ(number, L"+86 138-0013-8000");
    EXPECT_EQ(content, L"第一行\n第二行");
    EXPECT_TRUE(time == ClockText(before.wHour, before.wMinute) ||
                time == ClockText(after.wHour, after.wMinute))
        << "the time the dialog opened, not " << QString::fromStdWString(time).toStdString();
    // Closing the dialog leaves the choice at 0, which tells the caller that no reply was made.
    EXPECT_EQ(dialog.replyChoice, 0);
}

TEST_F(DualSimReplyTest, EmptyReplyIsRefusedAndTheDialogStays) {
    CPushedSmsShowAndReplyDlg dialog;
    dialog.SetNumber(L"10086");
    std::wstring boxText;
    bool stillOpen = false;
    const INT_PTR result = Run(dialog, [&](CPushedSmsShowAndReplyDlg& open) {
        // The handler is registered before the click, because it is the click that opens the box.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            boxText = box.m_strText;
            ClickNode(box, box.m_pButton1);
        });
        ClickNode(open, NodeOf(open, skin::kSim1Reply));
        stillOpen = !open.HasEnded();
        Type(open, QStringLiteral("收到"));
        // The same button works once there is text, so the refusal leaves the dialog usable.
        ClickNode(open, NodeOf(open, skin::kSim1Reply));
    });
    EXPECT_EQ(boxText, L"回复内容不能为空");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.replyChoice, 2);
    EXPECT_EQ(dialog.replyText, L"收到");
}

TEST_F(DualSimReplyTest, EnterOnlyBreaksLinesAndEscapeCancels) {
    CPushedSmsShowAndReplyDlg dialog;
    std::wstring typed;
    bool openAfterEnter = false;
    const INT_PTR result = Run(dialog, [&](CPushedSmsShowAndReplyDlg& open) {
        Type(open, QStringLiteral("a"));
        QTest::keyClick(open.m_replyEdit.GetWidget(), Qt::Key_Return);
        Type(open, QStringLiteral("b"));
        // The text is read while the dialog is still open and compared after it has closed.
        typed = open.m_replyEdit.GetWindowText();
        // Enter outside the editors chooses no way to send.
        open.SetFocus();
        QTest::keyClick(open.GetWidget(), Qt::Key_Return);
        // Recorded before Escape is sent, since Escape ends the dialog and would hide whether
        // Enter had already done so.
        openAfterEnter = !open.HasEnded();
        QTest::keyClick(open.GetWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(typed, L"a\nb");
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.replyChoice, 0);
}

}  // namespace
}  // namespace vexa::app::test
