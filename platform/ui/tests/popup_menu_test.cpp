// The small pop-up menus: a command with items opens them as a submenu, and a command chosen
// there reaches the window like any other.
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/ui/tests/recording_window.h"
#include "platform/ui/tray_icon.h"

namespace {

using vexa::ui::test::RecordingWindow;

TEST(PopupMenuTest, ACommandChosenInASubmenuReachesTheWindow) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"menu owner", L"", WS_POPUP | WS_VISIBLE,
                                RECT{10, 10, 210, 110}, nullptr, 0));
    const std::vector<MenuCommand> menu{
        {1, L"预览"},
        {2, L"", false, true},
        {0, L"移动至", false, false, false, {{7, L"a"}, {8, L"b"}}}};
    int keys = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) {
            return;
        }
        // Down to the submenu, open it, down to its second row, choose.
        const Qt::Key sequence[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down,
                                    Qt::Key_Return};
        if (keys < 5) {
            QTest::keyClick(popup, sequence[keys++]);
        }
    });
    driver.start(20);
    QTimer::singleShot(3000, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    EXPECT_EQ(TrackPopupMenu(menu, POINT{20, 20}, window.GetSafeHwnd()), 8u);
    const auto* command = window.Last(WM_COMMAND);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->wParam, 8u);
    window.DestroyWindow();
}

}  // namespace
