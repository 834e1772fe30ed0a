// Scroll bars of lists that are filled before their window is shown.
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "outside/qorvel/tests/skin_window.h"

namespace qorvel::test {
namespace {

TEST(ScrollBarOfAHiddenWindow, ShowsOnlyWhenItsListHasSomethingToScroll) {
    for (const int count : {2, 8}) {
        SkinWindow window;
        ASSERT_TRUE(
            window.CreateEx(0, L"skin", L"", WS_POPUP, RECT{100, 100, 400, 340}, nullptr, 0));
        ASSERT_TRUE(TestSkin()->AttachLayout(window.GetSafeHwnd(), L"lists"));
        IPlugin* list = window.Node(L"item_list");
        IPlugin* itemTemplate = window.Node(L"list_item_template");
        for (int i = 0; i < count; ++i) {
            Plugin_SetClonedVisible(Plugin_Clone(itemTemplate, list, list->GetLastChild(), i), 1);
        }
        list->RelayoutItems();
        window.ShowWindow(SW_SHOWNA);
        EXPECT_EQ(Plugin_IsVisible(window.Node(L"vertical_scrollbar")), count == 8 ? 1 : 0)
            << count << " items";
        window.DestroyWindow();
    }
}

// A bar without a target moves through steps that its window sets: a grid of rows.
TEST(SteppedScrollBar, ShowsWhileStepsExceedThePageAndReportsTheStepItMovedTo) {
    SkinWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"skin", L"", WS_POPUP, RECT{100, 100, 200, 220}, nullptr, 0));
    ASSERT_TRUE(TestSkin()->AttachLayout(window.GetSafeHwnd(), L"stepped_bar"));
    window.ShowWindow(SW_SHOWNA);
    IPlugin* bar = window.Node(L"step_bar");
    ScrollBar_SetRange(bar, 3, 3);
    EXPECT_EQ(Plugin_IsVisible(bar), 0);
    ScrollBar_SetRange(bar, 4, 3);
    EXPECT_EQ(Plugin_IsVisible(bar), 1);
    int maximum = 0;
    int page = 0;
    ScrollBar_GetRange(bar, &maximum, &page);
    EXPECT_EQ(maximum, 4);
    EXPECT_EQ(page, 3);
    bar->SetPos(5);  // kept within 0 to maximum - page
    EXPECT_EQ(bar->GetPos(), 1);
    bar->SetPos(0);
    // A click on the track below the thumb moves a page down, as far as the range allows.
    window.events.clear();
    RECT r{};
    bar->GetRect(&r);
    QWidget* widget = window.GetWidget()->childAt(QPoint((r.left + r.right) / 2, r.bottom - 2));
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() - 2));
    EXPECT_EQ(bar->GetPos(), 1);
    const std::vector<RaisedEvent> actions = window.Actions();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().code, PLUGIN_EVENT_SCROLL);
    EXPECT_EQ(actions.back().value1, 1);
    ScrollBar_SetRange(bar, 3, 3);
    EXPECT_EQ(bar->GetPos(), 0);
    window.DestroyWindow();
}

}  // namespace
}  // namespace qorvel::test
