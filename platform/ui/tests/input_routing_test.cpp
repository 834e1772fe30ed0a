// Input on its way to windows: message filters, mouse capture and the popup loop.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/ui/popup_loop.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::ui::test {
namespace {

// Writes down every message offered to its filter and, when told to, holds back key presses. TRUE
// from the filter means the message goes no further; key releases and mouse messages pass even
// then.
class FilteringWindow : public RecordingWindow {
  public:
    std::vector<UINT> filtered;
    bool swallowKeys = false;
    BOOL PreTranslateMessage(MSG* msg) override {
        filtered.push_back(msg->message);
        return swallowKeys && msg->message == WM_KEYDOWN;
    }
};

TEST(InputRouting, FiltersRunFromTheChildUpToItsTopLevelWindow) {
    FilteringWindow parent, child;
    ASSERT_TRUE(
        parent.CreateEx(0, L"p", L"", WS_POPUP | WS_VISIBLE, Rect(0, 0, 200, 100), nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, L"c", L"", WS_CHILD | WS_VISIBLE, Rect(10, 10, 50, 50),
                               parent.GetSafeHwnd(), 1));
    QTest::keyClick(child.GetWidget(), Qt::Key_Down);
    EXPECT_EQ(child.filtered, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    // The parent's filter sees the child's keys although the messages are addressed to the child.
    EXPECT_EQ(parent.filtered, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    const Received* down = child.Last(WM_KEYDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, VK_DOWN);

    parent.swallowKeys = true;
    // Forgets the Down key from above, which would otherwise be counted as a key that got through.
    child.received.clear();
    QTest::keyClick(child.GetWidget(), Qt::Key_A);
    EXPECT_EQ(child.Count(WM_KEYDOWN), 0u) << "a swallowed key reached its window";
    // The character is made from the key press, so holding back WM_KEYDOWN also keeps WM_CHAR
    // away.
    EXPECT_EQ(child.Count(WM_CHAR), 0u);

    // The filter still swallows key presses here, but a click is not affected and arrives in the
    // child's own coordinates.
    QTest::mouseClick(child.GetWidget(), Qt::LeftButton, {}, QPoint(4, 6));
    const Received* press = child.Last(WM_LBUTTONDOWN);
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(GET_X_LPARAM(press->lParam), 4);
    EXPECT_EQ(GET_Y_LPARAM(press->lParam), 6);
    EXPECT_EQ(parent.Count(WM_LBUTTONDOWN), 0u) << "a child's click went on to its parent";
    parent.DestroyWindow();
}

TEST(InputRouting, CaptureSendsMouseInputElsewhereToTheCaptureWindow) {
    RecordingWindow holder, other;
    ASSERT_TRUE(
        holder.CreateEx(0, L"h", L"", WS_POPUP | WS_VISIBLE, Rect(100, 100, 50, 50), nullptr, 0));
    ASSERT_TRUE(
        other.CreateEx(0, L"o", L"", WS_POPUP | WS_VISIBLE, Rect(300, 100, 50, 50), nullptr, 0));
    holder.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &holder);
    QTest::mouseClick(other.GetWidget(), Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(other.Count(WM_LBUTTONDOWN), 0u);
    const Received* press = holder.Last(WM_LBUTTONDOWN);
    ASSERT_NE(press, nullptr);
    // The click is at 300 + 10 = 310 on the screen and the holder starts at 100, so x is 210, far
    // outside its width of 50. Down it is 100 + 20 - 100 = 20.
    EXPECT_EQ(GET_X_LPARAM(press->lParam), 210);
    EXPECT_EQ(GET_Y_LPARAM(press->lParam), 20);

    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    QTest::mouseClick(other.GetWidget(), Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(other.Count(WM_LBUTTONDOWN), 1u);
    // Taken again so that the holder is destroyed while it has the capture; the next click must
    // then reach the other window.
    holder.SetCapture();
    holder.DestroyWindow();
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "a destroyed window kept the capture";
    QTest::mouseClick(other.GetWidget(), Qt::LeftButton, {}, QPoint(10, 20));
    // One click from after the release and one from now; the first click of the test went to the
    // holder.
    EXPECT_EQ(other.Count(WM_LBUTTONDOWN), 2u);
    other.DestroyWindow();
}

// Sets up an active main window and a popup that is a child of the desktop, so the popup's
// position of 150, 200 is in screen coordinates. The tests send input to one of them while the
// popup loop runs and look at where it arrives.
class PopupLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(main_.CreateEx(0, L"main", L"", WS_POPUP | WS_VISIBLE, Rect(100, 100, 400, 300),
                                   nullptr, 0));
        main_.GetWidget()->activateWindow();
        QApplication::setActiveWindow(main_.GetWidget());
        ASSERT_TRUE(popup_.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"popup", L"",
                                    WS_CHILD | WS_VISIBLE, Rect(150, 200, 120, 80),
                                    GetDesktopWindow(), 101));
    }
    // Runs after every test, so DestroyWindow also meets windows that were never created, such as
    // other_ in most tests, or that the test has already destroyed.
    void TearDown() override {
        popup_.DestroyWindow();
        main_.DestroyWindow();
        other_.DestroyWindow();
        FlushDeletes();
    }
    // Runs the loop with `during` called once it runs; the popup's handler for `endOn` sets
    // the done flag.
    PopupLoopEnd Run(UINT endOn, const std::function<void()>& during) {
        done_ = false;
        popup_.onMessage = [this, endOn](UINT m, WPARAM, LPARAM, LRESULT&) {
            if (m == endOn) {
                done_ = true;
            }
            // False lets the popup handle the message as usual after the flag is set.
            return false;
        };
        // Queued before the loop starts and fired once it processes events, so the input arrives
        // while the loop is in charge.
        QTimer::singleShot(0, during);
        // Sets the done flag after 400 ms, so that a loop whose awaited input never comes ends
        // instead of hanging the test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] { done_ = true; });
        guard.start(400);
        return RunPopupLoop(
            popup_, [this] { return done_; }, &main_);
    }

    RecordingWindow main_, popup_, other_;
    bool done_ = false;
};

TEST_F(PopupLoopTest, ClickInsideThePopupThatSetsDoneEndsTheLoop) {
    EXPECT_EQ(
        Run(WM_LBUTTONDOWN,
            [this] { QTest::mouseClick(popup_.GetWidget(), Qt::LeftButton, {}, QPoint(3, 4)); }),
        PopupLoopEnd::Done);
    EXPECT_EQ(GET_X_LPARAM(popup_.Last(WM_LBUTTONDOWN)->lParam), 3);
}

TEST_F(PopupLoopTest, ClicksElsewhereReachThePopupInItsClientCoordinates) {
    EXPECT_EQ(
        Run(WM_LBUTTONDOWN,
            [this] { QTest::mouseClick(main_.GetWidget(), Qt::LeftButton, {}, QPoint(20, 30)); }),
        PopupLoopEnd::Done);
    EXPECT_EQ(main_.Count(WM_LBUTTONDOWN), 0u);
    const Received* press = popup_.Last(WM_LBUTTONDOWN);
    ASSERT_NE(press, nullptr);
    // The main window starts at 100, 100, so the click at 20, 30 is at 120, 130 on the screen.
    // Seen from the popup at 150, 200 that is -30, -70; the negative values tell the popup that
    // the click lies outside it.
    EXPECT_EQ(GET_X_LPARAM(press->lParam), 120 - 150);
    EXPECT_EQ(GET_Y_LPARAM(press->lParam), 130 - 200);
}

TEST_F(PopupLoopTest, KeysGoToThePopup) {
    EXPECT_EQ(Run(WM_KEYDOWN, [this] { QTest::keyClick(main_.GetWidget(), Qt::Key_Down); }),
              PopupLoopEnd::Done);
    // The key was sent to the main window's widget, yet only the popup may receive it.
    EXPECT_EQ(main_.Count(WM_KEYDOWN), 0u);
    EXPECT_EQ(popup_.Last(WM_KEYDOWN)->wParam, VK_DOWN);
}

TEST_F(PopupLoopTest, AnotherActiveWindowEndsTheLoopWithoutDeliveringAnything) {
    ASSERT_TRUE(other_.CreateEx(0, L"other", L"", WS_POPUP | WS_VISIBLE, Rect(600, 100, 100, 100),
                                nullptr, 0));
    // Showing the other window may have made it active, so the main window is made active again;
    // the switch during the loop is then a real change.
    QApplication::setActiveWindow(main_.GetWidget());
    EXPECT_EQ(Run(WM_LBUTTONDOWN, [this] { QApplication::setActiveWindow(other_.GetWidget()); }),
              PopupLoopEnd::ActivationLost);
    EXPECT_EQ(popup_.Count(WM_LBUTTONDOWN), 0u);
}

TEST_F(PopupLoopTest, APopupThatIsDestroyedEndsTheLoop) {
    // The test sends no WM_NULL itself, so it is the popup's destruction that has to end the loop,
    // and it is reported as Quit rather than Done.
    EXPECT_EQ(Run(WM_NULL, [this] { popup_.DestroyWindow(); }), PopupLoopEnd::Quit);
}

}  // namespace
}  // namespace vexa::ui::test
