// The reminder toast on the offscreen screen: its texts for a message and for a call, its
// corner, its button, and how long it stays.
#include "app/messages/sms_and_call_remind_dlg.h"

#include <gtest/gtest.h>

#include "app/ui/string_table.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "common/short_msg.h"
#include "common/vm_messages.h"

namespace vexa::app::test {
namespace {

namespace skin = remind_toast_skin;

// Each toast lives on the test's stack, and what it sends is read back through main_.
class RemindToastTest : public MainWindowTest {
  protected:
    // Creates and shows the toast as the main frame does.
    static void Open(CSmsAndCallRemindDlg& toast) {
        // A failed ASSERT returns from Open only; the calling test runs on.
        ASSERT_TRUE(toast.Create());
        // The toast is shown without taking activation from the main window.
        toast.ShowWindow(SW_SHOWNOACTIVATE);
        ASSERT_TRUE(WaitFor([&toast] { return toast.IsWindowVisible() != FALSE; }));
    }

    // Judged by the window handle alone, since the C++ object outlives its window and can still be
    // asked.
    bool IsClosed(const CSmsAndCallRemindDlg& toast) const { return !toast.GetSafeHwnd(); }

    // Left as constructed, because the tests use only its address: as the mark of a message toast
    // and as the value posted.
    ShortMsg message_;
};

TEST_F(RemindToastTest, ShowsTheTextsOfItsKindInTheWorkAreaCorner) {
    const struct {
        bool sms;
        std::wstring caption;
        const wchar_t* tip;
        std::wstring button;
        const char* picture;
    } cases[] = {
        {true, L"信息提醒", L"您有新的短信", L"查看", "sms_remind_toast"},
        {false, L"来电提醒", L"您有新的来电", L"关闭", "call_remind_toast"},
    };
    const RECT work = GetWorkArea();
    for (const auto& c : cases) {
        CSmsAndCallRemindDlg toast;
        // The pointer picks the kind: null gives the call toast, anything else the message toast.
        toast.shortMsg = c.sms ? &message_ : nullptr;
        Open(toast);
        EXPECT_EQ(toast.m_pRoot->GetText(), c.caption);
        EXPECT_EQ(TextOf(toast, skin::kTipText), c.tip);
        EXPECT_EQ(TextOf(toast, skin::kButton), c.button);
        RECT placed{};
        toast.GetWindowRect(&placed);
        EXPECT_EQ(placed.right, work.right);
        EXPECT_EQ(placed.bottom, work.bottom);
        EXPECT_EQ(placed.bottom - placed.top, CSmsAndCallRemindDlg::kHeight);
        // The height is a constant, but the width comes from the loaded layout, so it is compared
        // with the root node.
        EXPECT_EQ(placed.right - placed.left, toast.m_pRoot->GetWidth());
        SaveWindow(toast, c.picture);
    }
    // The captions come from the string table.
    EXPECT_EQ(LoadResString(1023), L"信息提醒");
    EXPECT_EQ(LoadResString(623), L"来电提醒");
}

// A message toast and then a call toast are open together, so neither the kind nor an open toast
// shifts the place.
TEST_F(RemindToastTest, EveryToastTakesTheSamePlace) {
    CSmsAndCallRemindDlg older;
    CSmsAndCallRemindDlg newer;
    older.shortMsg = &message_;
    Open(older);
    Open(newer);
    RECT first{}, second{};
    older.GetWindowRect(&first);
    newer.GetWindowRect(&second);
    EXPECT_EQ(first, second);
    // With a width of 270 the left edge is 800 - 270 = 530; the top at 405 leaves a height of 165.
    EXPECT_EQ(RemindToastRect(RECT{0, 0, 800, 570}, 270), (RECT{530, 405, 800, 570}));
}

TEST_F(RemindToastTest, ViewButtonPostsTheMessageToTheMainWindowAndCloses) {
    CSmsAndCallRemindDlg toast;
    toast.shortMsg = &message_;
    Open(toast);
    ClickNode(toast, NodeOf(toast, skin::kButton));
    EXPECT_TRUE(IsClosed(toast));
    // The window is gone as soon as the click returns, but the post arrives through the message
    // queue and has to be waited for.
    ASSERT_TRUE(WaitFor([this] { return main_.Count(vexa::VM_SHOW_PUSHED_SMS) == 1; }));
    const auto* posted = main_.Last(vexa::VM_SHOW_PUSHED_SMS);
    // The address itself travels, not a copy, so the ShortMsg must outlive the handling of the
    // post.
    EXPECT_EQ(posted->wParam, reinterpret_cast<WPARAM>(&message_));
    EXPECT_EQ(posted->lParam, 0);
}

TEST_F(RemindToastTest, CallToastButtonOnlyCloses) {
    CSmsAndCallRemindDlg toast;
    // shortMsg keeps its default here, which makes this a call toast.
    Open(toast);
    ClickNode(toast, NodeOf(toast, skin::kButton));
    EXPECT_TRUE(IsClosed(toast));
    // An absent post cannot be waited for, so a stray one gets 20 ms to arrive before the count.
    QTest::qWait(20);
    EXPECT_EQ(main_.Count(vexa::VM_SHOW_PUSHED_SMS), 0u);
}

TEST_F(RemindToastTest, DisabledViewButtonDoesNothingWhileCloseStillCloses) {
    CSmsAndCallRemindDlg toast;
    toast.shortMsg = &message_;
    toast.viewEnabled = false;
    Open(toast);
    IPlugin* button = NodeOf(toast, skin::kButton);
    EXPECT_TRUE(button->IsDisabled());
    SaveWindow(toast, "sms_remind_toast_view_disabled");
    ClickNode(toast, button);
    QTest::qWait(20);
    // The close delay is still the default 5000 ms, so after 20 ms only the click could have
    // closed the toast.
    EXPECT_FALSE(IsClosed(toast));
    EXPECT_EQ(main_.Count(vexa::VM_SHOW_PUSHED_SMS), 0u);
    ClickNode(toast, NodeOf(toast, skin::kClose));
    EXPECT_TRUE(IsClosed(toast));
}

TEST_F(RemindToastTest, UntouchedToastClosesByItself) {
    CSmsAndCallRemindDlg toast;
    // The default is checked before it is shortened to 30 ms to keep the test quick.
    EXPECT_EQ(toast.closeDelayMs, 5000u);
    toast.closeDelayMs = 30;
    Open(toast);
    EXPECT_TRUE(WaitFor([&] { return IsClosed(toast); }));
    EXPECT_FALSE(toast.hovered);
}

TEST_F(RemindToastTest, TouchedToastStaysAfterThePointerLeft) {
    CSmsAndCallRemindDlg toast;
    toast.closeDelayMs = 30;
    Open(toast);
    QTest::mouseMove(toast.GetWidget(), QPoint(40, 40));
    EXPECT_TRUE(toast.hovered);
    // The pointer goes back to the main window, well away from the toast.
    QTest::mouseMove(main_.GetWidget(), QPoint(20, 20));
    // Five times the close delay: a countdown still running, or started again when the pointer
    // left, would have closed the toast by now.
    QTest::qWait(150);
    EXPECT_FALSE(IsClosed(toast));
    ClickNode(toast, NodeOf(toast, skin::kClose));
    EXPECT_TRUE(IsClosed(toast));
}

}  // namespace
}  // namespace vexa::app::test
