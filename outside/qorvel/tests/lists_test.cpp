/*
 * Exercises the two kinds of list: an item list filled with clones of a template node, and a list
 * control that holds its rows as text and data. SetUp opens the "lists" layout and fetches the
 * item list and its template; Fill and Wheel then supply content and scrolling for the tests. A
 * clone has to be shown before it takes up room, and positions are read back through RectOf.
 * Clicks and keys are checked by the events they raise and by the current item, focus or selected
 * row they leave.
 */
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>

#include "outside/qorvel/tests/skin_window.h"

namespace qorvel::test {
namespace {

class ListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT here makes the test framework skip the test body, so tests need not
        // check these pointers again.
        ASSERT_TRUE(window_.Open(L"lists"));
        list_ = window_.Node(L"item_list");
        template_ = window_.Node(L"list_item_template");
    }
    void TearDown() override { window_.DestroyWindow(); }

    // Fills the item list as the suite's choosers do: clone, fill, show, relayout.
    std::vector<IPlugin*> Fill(int count) {
        std::vector<IPlugin*> items;
        for (int i = 0; i < count; ++i) {
            // Inserting after the current last child keeps the items in index order. The index
            // starts at 0 on each call, so filling twice gives several clones the same name.
            IPlugin* item = Plugin_Clone(template_, list_, list_->GetLastChild(), i);
            EXPECT_NE(item, nullptr);
            // The last child of an item is its text node, the first its check box.
            item->GetLastChild()->SetText((L"第" + std::to_wstring(i) + L"项").c_str());
            // Needed for each clone, since it starts hidden and hidden items get no room.
            Plugin_SetClonedVisible(item, 1);
            items.push_back(item);
        }
        list_->RelayoutItems();
        return items;
    }
    // Turns the wheel over the node: like the window system's wheel input, the event goes up
    // the widgets until one takes it.
    void Wheel(IPlugin* node, int notches) {
        // The centre is in window coordinates; each widget on the way up gets the point mapped to
        // its own.
        const QPoint at = SkinWindow::Centre(node);
        QWidget* window = window_.GetWidget();
        for (QWidget* w = window_.At(at).first; w; w = w->parentWidget()) {
            // One notch is 120 units of wheel angle; a negative count turns the wheel towards the
            // user and scrolls down.
            QWheelEvent wheel(QPointF(w->mapFrom(window, at)), QPointF(window->mapToGlobal(at)),
                              QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
            // Ends at the first widget that accepts the event, or at the top-level window if none
            // does.
            if (wheel.isAccepted() || w->isWindow()) {
                break;
            }
        }
    }

    SkinWindow window_;
    IPlugin* list_ = nullptr;
    IPlugin* template_ = nullptr;
};

TEST_F(ListsTest, ClonesCarryTheIndexInEveryNameAndTheTemplatesCurrentState) {
    // Changed before cloning, so the checks below can tell a copy of the present state from one of
    // the state the layout describes.
    window_.Node(L"item_text")->SetText(L"模板");
    window_.Node(L"check_box")->SetCheck(1);
    // The third argument is the node the clone is placed behind, which is why it becomes the
    // template's next sibling.
    IPlugin* clone = Plugin_Clone(template_, list_, template_, 7);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), L"list_item_template7");
    EXPECT_STREQ(clone->GetFirstChild()->GetName(), L"check_box7");
    EXPECT_STREQ(clone->GetLastChild()->GetName(), L"item_text7");
    EXPECT_STREQ(clone->GetLastChild()->GetText(), L"模板");
    EXPECT_EQ(clone->GetFirstChild()->GetCheck(), 1);
    EXPECT_EQ(Plugin_IsVisible(clone), 0) << "a clone starts hidden";
    EXPECT_EQ(template_->GetNextSibling(), clone);
    EXPECT_EQ(window_.Node(L"check_box7"), clone->GetFirstChild());
    // The template is unchanged and still found under its own name.
    EXPECT_EQ(window_.Node(L"check_box"), template_->GetFirstChild());
}

TEST_F(ListsTest, ItemsStackFromTheTopWithoutHiddenOnes) {
    const auto items = Fill(3);
    // Items are 30 high with 2 between, so they start every 32 px: 0, 32, 64.
    EXPECT_EQ(RectOf(items[0]), (RECT{0, 0, 280, 30}));
    EXPECT_EQ(RectOf(items[1]), (RECT{0, 32, 280, 62}));
    EXPECT_EQ(RectOf(items[2]), (RECT{0, 64, 280, 94}));
    // Hiding moves the later items up at once, with no call to RelayoutItems.
    Plugin_SetClonedVisible(items[1], 0);
    EXPECT_EQ(RectOf(items[2]), (RECT{0, 32, 280, 62}));
    // The first item's pointer must not be used after this; the third is now the only visible item
    // and moves to the top.
    Plugin_Delete(items[0]);
    EXPECT_EQ(window_.Node(L"list_item_template0"), nullptr);
    EXPECT_EQ(RectOf(items[2]), (RECT{0, 0, 280, 30}));
    // Deleting works on clones only: a node that came from the layout is left alone and is still
    // found.
    Plugin_Delete(template_);
    EXPECT_EQ(window_.Node(L"list_item_template"), template_) << "layout nodes stay";
}

TEST_F(ListsTest, AClickInAnItemTellsTheListFirstWithTheItemAndTheChildClicked) {
    const auto items = Fill(3);
    IPlugin* box = items[1]->GetFirstChild();
    // A snapshot taken inside the handler. Read after the click, current item, focus and check
    // state would show only their final values and say nothing of the order.
    struct Seen {
        std::wstring name;
        int code;
        IPlugin* current;
        IPlugin* focus;
        int check;
    };
    std::vector<Seen> seen;
    window_.onEvent = [&](IPlugin* node, const PluginEventArgs& args) -> LRESULT {
        if (args.code == PLUGIN_EVENT_ITEM_CLICK || args.code == PLUGIN_EVENT_CHECK ||
            args.code == PLUGIN_EVENT_CLICK) {
            seen.push_back({node->GetName(), args.code, list_->GetCurrentItem(),
                            GetFocusPlugin(window_.GetSafeHwnd()), box->GetCheck()});
        }
        return 0;
    };
    window_.Click(box);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, L"item_list");
    EXPECT_EQ(seen[0].code, PLUGIN_EVENT_ITEM_CLICK);
    EXPECT_EQ(seen[0].current, items[1]);
    EXPECT_EQ(seen[0].focus, box);
    EXPECT_EQ(seen[0].check, 0) << "the list hears of the click before the box toggles";
    EXPECT_EQ(seen[1].name, L"check_box1");
    EXPECT_EQ(seen[1].code, PLUGIN_EVENT_CHECK);
    EXPECT_EQ(seen[1].check, 1);

    seen.clear();
    // The text node has no state to toggle, so the second event is a plain CLICK; the list is
    // again told first.
    window_.Click(items[2]->GetLastChild());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].current, items[2]);
    EXPECT_EQ(seen[0].focus, items[2]->GetLastChild());
    EXPECT_EQ(seen[1].code, PLUGIN_EVENT_CLICK);
}

TEST_F(ListsTest, AScrollBarShowsOnlyWhileThereIsSomethingToScroll) {
    IPlugin* bar = window_.Node(L"vertical_scrollbar");
    Fill(3);
    EXPECT_EQ(Plugin_IsVisible(bar), 0);
    const auto more = Fill(5);  // 8 items of 30 with 2 between: 254 in 100
    EXPECT_EQ(Plugin_IsVisible(bar), 1);
    Wheel(list_, -1);
    // One notch moves the items by 30 px. Both fills made a clone of this name, and the lookup
    // gives the first, at the top of the list.
    EXPECT_EQ(RectOf(window_.Node(L"list_item_template0")).top, -30);
    // Ten more notches would be 300 px, but only 254 - 100 = 154 can be scrolled, so the last
    // item's bottom stops at 100.
    Wheel(bar, -10);
    EXPECT_EQ(RectOf(more.back()).bottom, 100) << "scrolled to the end and no further";
    bool scrolled = false;
    for (const auto& e : window_.events) {
        scrolled |= e.code == PLUGIN_EVENT_SCROLL && e.name == L"vertical_scrollbar";
    }
    EXPECT_TRUE(scrolled);
    // The wheel anywhere in the window goes to the focus node.
    SetFocusPlugin(window_.GetSafeHwnd(), list_);
    // The pointer is over the layout's root, not the list, and ten notches up exceed the scrolled
    // distance, so the list stops at 0.
    Wheel(window_.Node(L"lists"), 10);
    EXPECT_EQ(RectOf(window_.Node(L"list_item_template0")).top, 0);
}

TEST_F(ListsTest, AListControlPaintsManyRowsAndReportsTheRowChosen) {
    IPlugin* rows = window_.Node(L"list_ctrl");
    constexpr int kRows = 20000;
    for (int i = 0; i < kRows; ++i) {
        // -1 appends and the new row's index is returned. The data is twice the index, so a mix-up
        // of the two shows.
        EXPECT_EQ(rows->InsertItem(-1, (L"联系人 " + std::to_wstring(i)).c_str(), i * 2), i);
    }
    // Inserting at 0 shifts every row by one: "联系人 0" is now row 1, and the last row, kRows,
    // carries the data of i = kRows - 1. Asking for the text one past it gives null.
    EXPECT_EQ(rows->InsertItem(0, L"最前", -1), 0);
    EXPECT_EQ(rows->GetItemCount(), kRows + 1);
    EXPECT_STREQ(rows->GetItemText(1), L"联系人 0");
    EXPECT_EQ(rows->GetItemData(kRows), (kRows - 1) * 2);
    EXPECT_EQ(rows->GetItemText(kRows + 1), nullptr);
    EXPECT_EQ(rows->GetListArea(), rows);
    EXPECT_EQ(Plugin_IsVisible(window_.Node(L"rows_scrollbar")), 1);

    const RECT area = RectOf(rows);
    // Rows are 20 px high, so 3 * 20 + 5 = 65 falls in row 3.
    window_.ClickAt(QPoint(area.left + 50, area.top + 3 * 20 + 5));
    EXPECT_EQ(rows->GetSelectedItem(), 3);
    Wheel(rows, -1);  // three rows down
    window_.ClickAt(QPoint(area.left + 50, area.top + 5));
    EXPECT_EQ(rows->GetSelectedItem(), 3) << "row 3 is now at the top";
    std::vector<std::pair<int, int>> got;
    for (const auto& e : window_.Actions()) {
        if (e.name == L"list_ctrl") {
            got.emplace_back(e.code, e.value2);
        }
    }
    // Each click gives a selection event and then a row click, with the row in value2. The second
    // click selects the same row again and is still reported in full.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{PLUGIN_EVENT_LISTCTRL_SELECT, 3},
                                                     {PLUGIN_EVENT_ROW_CLICK, 3},
                                                     {PLUGIN_EVENT_LISTCTRL_SELECT, 3},
                                                     {PLUGIN_EVENT_ROW_CLICK, 3}}));

    // Keys move through the rows; Enter chooses.
    window_.events.clear();
    // Row 3 is still selected, so two presses of Down lead to row 5, which Enter then reports.
    SetFocusPlugin(window_.GetSafeHwnd(), rows);
    auto [target, local] = window_.At(QPoint(area.left + 5, area.top + 5));
    QTest::keyClick(target, Qt::Key_Down);
    QTest::keyClick(target, Qt::Key_Down);
    QTest::keyClick(target, Qt::Key_Return);
    ASSERT_FALSE(window_.Actions().empty());
    EXPECT_EQ(window_.Actions().back().value2, 5);

    // Only the rows in view are painted: the picture shows row 3 at the top in the selected look.
    const QImage image = window_.GetWidget()->grab().toImage();
    // Row 5 lies two rows below the top one, so 2 * 20 + 10 = 50 is its middle; near the right
    // edge the short caption does not cover the background.
    EXPECT_EQ(image.pixelColor(area.right - 5, area.top + 2 * 20 + 10), QColor(0xcc, 0xe8, 0xff))
        << "selected row 5 sits third from the top";

    // Emptying the list also resets the selection to -1 and hides the scroll bar.
    rows->DeleteAllItems();
    EXPECT_EQ(rows->GetItemCount(), 0);
    EXPECT_EQ(rows->GetSelectedItem(), -1);
    EXPECT_EQ(Plugin_IsVisible(window_.Node(L"rows_scrollbar")), 0);
}

}  // namespace
}  // namespace qorvel::test
