// Window animations on the offscreen screen: each kind ends in its end state with the
// window's look as before, takes its time while messages keep arriving, and refuses what
// cannot be animated.
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/ui/tests/recording_window.h"
#include "platform/ui/window_animation.h"
#include "platform/ui/wnd.h"

namespace vexa::ui::test {
namespace {

constexpr DWORD kSlideDown = AW_SLIDE | AW_VER_POSITIVE;

// Gives each test a new pop-up, 120 wide and 80 high at (40, 40). It is created without
// WS_VISIBLE, so it starts hidden and each test decides when it appears.
class WindowAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            window_.CreateEx(0, L"animated", L"", WS_POPUP, Rect(40, 40, 120, 80), nullptr, 0));
    }
    // A test may have destroyed the window already; DestroyWindow then just returns FALSE.
    // FlushDeletes lets the widget go before the next test starts.
    void TearDown() override {
        window_.DestroyWindow();
        FlushDeletes();
    }
    QWidget* Widget() { return window_.GetWidget(); }

    RecordingWindow window_;
};

TEST_F(WindowAnimationTest, EachKindEndsShownOrHiddenWithTheWindowsLookAsBefore) {
    const struct {
        DWORD flags;
        bool shownAfter;
    } cases[] = {
        {AW_BLEND | AW_ACTIVATE, true},
        {AW_BLEND | AW_HIDE, false},
        {kSlideDown | AW_ACTIVATE, true},
        {kSlideDown | AW_HIDE, false},
        {AW_SLIDE | AW_HOR_NEGATIVE, true},
        {AW_HOR_POSITIVE | AW_VER_NEGATIVE | AW_HIDE, false},  // a roll
        {AW_CENTER, true},
        {AW_CENTER | AW_HIDE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Start from the opposite state, because AnimateWindow refuses to show a visible window or
        // hide a hidden one.
        window_.ShowWindow(c.shownAfter ? SW_HIDE : SW_SHOW);
        // Drop the messages of that preparation, so the single WM_SHOWWINDOW counted below comes
        // from the animation.
        window_.received.clear();
        EXPECT_TRUE(AnimateWindow(window_.GetSafeHwnd(), 60, c.flags));
        EXPECT_EQ(window_.IsWindowVisible() != FALSE, c.shownAfter);
        EXPECT_EQ(window_.Count(WM_SHOWWINDOW), 1u);
        EXPECT_DOUBLE_EQ(Widget()->windowOpacity(), 1.0);
        EXPECT_TRUE(Widget()->mask().isEmpty()) << "no part of the window stays cut off";
        RECT placed{};
        window_.GetWindowRect(&placed);
        // Rect takes a width and a height, so the expected edges are 40, 40, 160 and 120: a slide
        // or roll must put the window back where it was.
        EXPECT_EQ(placed, Rect(40, 40, 120, 80));
    }
}

TEST_F(WindowAnimationTest, ReturnsAfterItsTimeWhileMessagesKeepArriving) {
    constexpr UINT kPosted = WM_USER + 7;
    // A posted message waits for the event loop, which next runs inside AnimateWindow. Finding it
    // there afterwards shows that the animation does not block the thread's messages.
    window_.PostMessage(kPosted);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(AnimateWindow(window_.GetSafeHwnd(), 300, AW_BLEND | AW_ACTIVATE));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(window_.Count(kPosted), 1u) << "posted before, handled during the animation";
}

TEST_F(WindowAnimationTest, RefusesWhatCannotBeAnimated) {
    EXPECT_FALSE(AnimateWindow(window_.GetSafeHwnd(), 50, AW_BLEND | AW_HIDE)) << "hidden already";
    window_.ShowWindow(SW_SHOW);
    EXPECT_FALSE(AnimateWindow(window_.GetSafeHwnd(), 50, AW_BLEND)) << "shown already";
    window_.ShowWindow(SW_HIDE);
    EXPECT_FALSE(AnimateWindow(window_.GetSafeHwnd(), 50, AW_SLIDE)) << "a slide needs a direction";
    // The refused calls must leave the window as it was, hidden.
    EXPECT_FALSE(window_.IsWindowVisible());

    RecordingWindow child;
    ASSERT_TRUE(
        child.CreateEx(0, L"child", L"", WS_CHILD, Rect(0, 0, 10, 10), window_.GetSafeHwnd(), 1));
    EXPECT_FALSE(AnimateWindow(child.GetSafeHwnd(), 50, AW_BLEND)) << "a child cannot fade";
    EXPECT_TRUE(AnimateWindow(child.GetSafeHwnd(), 50, kSlideDown)) << "but it can slide";
    // The parent is hidden, so the child cannot be visible on screen; isHidden asks only for the
    // child's own state.
    EXPECT_FALSE(child.GetWidget()->isHidden());

    // Keep the handle, since GetSafeHwnd gives null after the window is destroyed and this case
    // needs a stale handle.
    const HWND gone = window_.GetSafeHwnd();
    window_.DestroyWindow();
    EXPECT_FALSE(AnimateWindow(gone, 50, AW_BLEND));
}

TEST_F(WindowAnimationTest, AWindowDestroyedWhileItFadesEndsTheAnimation) {
    window_.ShowWindow(SW_SHOW);
    window_.SetTimer(1, 20);
    // The 20 ms timer ticks while the 60000 ms fade is running, so the window disappears in the
    // middle of AnimateWindow's own loop. The call must notice this and return FALSE early.
    window_.onMessage = [this](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_TIMER) {
            window_.DestroyWindow();
        }
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(AnimateWindow(window_.GetSafeHwnd(), 60000, AW_BLEND | AW_HIDE));
    EXPECT_LT(clock.elapsed(), 30000) << "not the whole animation";
    EXPECT_EQ(window_.GetSafeHwnd(), nullptr);
}

TEST_F(WindowAnimationTest, AWindowHiddenOnlyWithItsOwnerStaysHiddenWhenAskedToFadeOut) {
    window_.ShowWindow(SW_SHOW);
    RecordingWindow owned;
    ASSERT_TRUE(owned.CreateEx(0, L"owned", L"", WS_POPUP | WS_VISIBLE, Rect(60, 60, 20, 20),
                               window_.GetSafeHwnd(), 0));
    window_.ShowWindow(SW_HIDE);
    // The owned window is already out of sight through its owner, so there is nothing to fade and
    // the call returns FALSE. The request still counts: showing the owner again must not bring the
    // owned window back.
    EXPECT_FALSE(AnimateWindow(owned.GetSafeHwnd(), 50, AW_BLEND | AW_HIDE));
    window_.ShowWindow(SW_SHOW);
    EXPECT_FALSE(owned.IsWindowVisible());
}

}  // namespace
}  // namespace vexa::ui::test
