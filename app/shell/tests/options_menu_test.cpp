// The main window's option commands open their dialogs: the settings dialog on
// VM_SHOW_SETTINGS, the feedback form from its button with the thanks after a submission.
#include <gtest/gtest.h>

#include "app/shell/main_frame.h"
#include "app/shell/settings_dlg.h"
#include "app/shell/suggestion_feedback_dlg.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/vm_messages.h"
#include "platform/ui/window_class.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;
using ui::test::FlushDeletes;

// Runs the real main window against the service simulator with no phone attached, so each command
// takes its usual way from the frame to its dialog.
class OptionsMenuTest : public test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        WNDCLASS windowClass;
        windowClass.className = kMainWindowClass;
        // The class has to be registered before CreateEx asks for a window of that name.
        AfxRegisterClass(windowClass);
        frame_ = std::make_unique<CMainFrame>();
        AfxSetMainWnd(frame_.get());
        ASSERT_TRUE(frame_->CreateEx(0, kMainWindowClass, L"VEXA手机祖纳", WS_POPUP | WS_SYSMENU,
                                     RECT{0, 0, 980, 703}, nullptr, 0));
        frame_->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The main window pointer is cleared while the frame still exists; the object is freed
        // after its window, and pending deletions run before the base fixture ends.
        AfxSetMainWnd(nullptr);
        frame_->DestroyWindow();
        frame_.reset();
        FlushDeletes();
        ServiceSimulatorTest::TearDown();
    }

    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(OptionsMenuTest, SettingsOpenCentredOnTheMainWindowWithoutAPhone) {
    bool opened = false;
    // The handler is set before the command is sent and closes the dialog itself. `opened` is
    // checked straight after SendMessage, so the dialog must have come and gone within that call.
    WhenOpen<CSettingsDlg>([&](CSettingsDlg& dialog) {
        opened = true;
        RECT frame{}, placed{};
        frame_->GetWindowRect(&frame);
        dialog.GetWindowRect(&placed);
        // Halves are rounded down, so a difference of 1 is allowed: a frame from 0 to 703 has its
        // centre at 351.
        EXPECT_NEAR((placed.left + placed.right) / 2, (frame.left + frame.right) / 2, 1);
        EXPECT_NEAR((placed.top + placed.bottom) / 2, (frame.top + frame.bottom) / 2, 1);
        EXPECT_TRUE(dialog.Node(L"sd_card_check")->IsDisabled()) << "no phone is connected";
        ClickNode(dialog, dialog.Node(L"close_button"));
    });
    frame_->SendMessage(VM_SHOW_SETTINGS, 0, 0);
    EXPECT_TRUE(opened);
}

TEST_F(OptionsMenuTest, ASubmittedFeedbackIsThanked) {
    std::wstring title, thanks;
    WhenOpen<CSuggestionFeedbackDlg>([&](CSuggestionFeedbackDlg& dialog) {
        // The box handler is nested because the thanks appear in answer to the submit click, while
        // the form is still open. It has to be waiting before that click.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            title = box.m_strTitle;
            thanks = box.m_strText;
            box.EndDialog(IDOK);
        });
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), L"Submit_Btn"));
    });
    ClickNode(*frame_, GetPluginByName(frame_->GetSafeHwnd(), L"IssueFeedbackBtn"));
    EXPECT_EQ(title, L"意见反馈");
    EXPECT_EQ(thanks, L"非常感谢，您的意见已经成功提交，我们会努力把产品做得更好。");
    // The thanks alone would not prove a submission; the simulated service must have received
    // exactly one.
    EXPECT_EQ(services_.Feedback().Submissions().size(), 1u);
}

}  // namespace
}  // namespace vexa::shell
