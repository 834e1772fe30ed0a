// Scroll bars of lists that are filled before their window is shown.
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

}  // namespace
}  // namespace qorvel::test
