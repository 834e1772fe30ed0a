// A watch on the input of the whole thread.
#include "platform/ui/input_watch.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/tests/recording_window.h"

namespace vexa::ui::test {
namespace {

TEST(InputWatch, SeesPressesWheelAndKeysOfEveryWindowWithoutTakingThem) {
    RecordingWindow first, second;
    ASSERT_TRUE(
        first.CreateEx(0, L"a", L"", WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(
        second.CreateEx(0, L"b", L"", WS_POPUP | WS_VISIBLE, Rect(200, 0, 100, 100), nullptr, 0));
    // Declared before the watch, whose callback holds a reference to it: locals go in reverse
    // order, so the vector outlives the watch even when an ASSERT leaves the test early.
    std::vector<MSG> seen;
    auto watch = std::make_unique<InputWatch>([&seen](const MSG& msg) { seen.push_back(msg); });

    QTest::mouseClick(first.GetWidget(), Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseClick(second.GetWidget(), Qt::RightButton, {}, QPoint(7, 8));
    // The second window starts at x = 200, so the local point (3, 3) is (203, 3) on the screen; an
    // angle of -120 is one notch towards the user.
    QWheelEvent wheel(QPointF(3, 3), QPointF(203, 3), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(second.GetWidget(), &wheel);
    QTest::keyClick(first.GetWidget(), Qt::Key_Escape);

    // The first three entries are checked by index and the key as the last one, so further
    // messages may come between wheel and key but not earlier. Stopping here on a shorter list
    // keeps the indexing within bounds.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(seen[0].hwnd, first.GetSafeHwnd());
    EXPECT_EQ(seen[0].pt.x, 5);
    EXPECT_EQ(seen[1].message, WM_RBUTTONDOWN);
    EXPECT_EQ(seen[1].hwnd, second.GetSafeHwnd());
    EXPECT_EQ(seen[2].message, WM_MOUSEWHEEL);
    EXPECT_EQ(seen.back().message, WM_KEYDOWN);
    EXPECT_EQ(seen.back().wParam, VK_ESCAPE);
    EXPECT_EQ(first.Count(WM_LBUTTONDOWN), 1u) << "the window still gets its input";
    EXPECT_EQ(first.Count(WM_KEYDOWN), 1u);

    watch.reset();
    const size_t before = seen.size();
    QTest::mouseClick(first.GetWidget(), Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(seen.size(), before) << "a watch ends with its object";
    first.DestroyWindow();
    second.DestroyWindow();
}

}  // namespace
}  // namespace vexa::ui::test
