// The combo boxes' drop-down list, driven like a user: rows clicked, keys, clicks outside,
// another window becoming active.
#include "app/ui/combo_popup_list.h"

#include <gtest/gtest.h>

#include "app/ui/tests/popup_driver.h"
#include "platform/ui/geometry.h"

namespace vexa::app::test {
namespace {

// A limit of -1 shows at most 5 rows, so 12 entries give a height of 5 x 21 + 5 = 110 and the list
// ends at 210. A limit adds no empty rows: 6 entries with limit 8 give 6 x 21 + 5 = 131. Dropped
// up, y is the bottom edge, so 2 entries start at 500 - 47 = 453. With no entries just the fixed 5
// remains.
TEST(ComboPopupList, ItsRectangleFollowsTheEntriesTheRowLimitAndTheDirection) {
    const struct {
        int count;
        int maxRows;
        BOOL dropUp;
        int y;
        RECT expected;
    } cases[] = {
        {3, -1, FALSE, 100, RECT{10, 100, 130, 168}},   // 3 x 21 + 5
        {12, -1, FALSE, 100, RECT{10, 100, 130, 210}},  // 5 rows
        {12, 3, FALSE, 100, RECT{10, 100, 130, 210}},   // a limit up to 5 counts as 5
        {12, 8, FALSE, 100, RECT{10, 100, 130, 273}},   // 8 x 21 + 5
        {6, 8, FALSE, 100, RECT{10, 100, 130, 231}},   {2, -1, TRUE, 500, RECT{10, 453, 130, 500}},
        {0, -1, FALSE, 100, RECT{10, 100, 130, 105}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVexaComboPopupList::PopupRect(10, 120, c.y, c.dropUp, c.count, c.maxRows),
                  c.expected)
            << c.count << " entries, limit " << c.maxRows;
    }
}

class ComboPopupListTest : public MainWindowTest {
  protected:
    // The names repeat after five, and the appended index keeps them distinct. Entry i carries the
    // data 100 + i, so data and index cannot be mistaken for each other.
    void AddEntries(CVexaComboPopupList& list, int count) {
        const wchar_t* names[] = {L"手机", L"住宅电话", L"工作电话", L"传真", L"其他"};
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(list.AddItem(names[i % 5] + std::to_wstring(i), 100 + i), i);
        }
    }
    // The centre of a row of the open list, in the list window's client coordinates.
    static QPoint RowPoint(CVexaComboPopupList& list, int row) {
        RECT rect{};
        list.m_pList->GetRect(&rect);
        // Counts rows as they lie on screen, not entries: in a scrolled list, row 0 is the first
        // visible entry. The 10 is about half of the row height of 21.
        return QPoint(rect.left + 20, rect.top + row * CVexaComboPopupList::kRowHeight + 10);
    }
};

TEST_F(ComboPopupListTest, ClickingARowChoosesItAndClosesTheList) {
    CVexaComboPopupList list;
    AddEntries(list, 3);
    HWND shown = nullptr;
    RECT placed{};
    LoopGuard guard([&list] { list.m_bDone = TRUE; });
    // TrackPopup below returns only when the list is done, so whatever is to happen to the open
    // list has to be queued before the call.
    Soon([&] {
        shown = list.GetSafeHwnd();
        list.GetWindowRect(&placed);
        EXPECT_EQ(QApplication::activeWindow(), main_.GetWidget())
            << "the owner's window stays the active one";
        SaveWindow(list, "combo_popup_list");
        ClickAt(list, RowPoint(list, 1));
    });
    EXPECT_EQ(list.TrackPopup(100, 160, 200, FALSE), 1);
    EXPECT_EQ(placed, (RECT{100, 200, 260, 268}));
    EXPECT_FALSE(IsWindow(shown)) << "the list window is gone once the choice is made";
    EXPECT_EQ(list.m_items[1].data, 101);
}

TEST_F(ComboPopupListTest, ClosesWithoutAChoiceOnAClickOutsideOnEscAndOnAnotherActiveWindow) {
    RecordingWindow other;
    ASSERT_TRUE(other.CreateEx(0, L"other", L"", WS_POPUP | WS_VISIBLE, RECT{700, 50, 800, 150},
                               nullptr, 0));
    ActivateMain();
    const struct {
        const char* name;
        std::function<void(CVexaComboPopupList&)> act;
    } cases[] = {
        {"click outside",
         [this](CVexaComboPopupList&) {
             QTest::mouseClick(main_.GetWidget(), Qt::LeftButton, {}, QPoint(20, 20));
         }},
        {"click on the frame beside the rows",
         [](CVexaComboPopupList& list) { list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(0, 0)); }},
        {"Esc",
         [this](CVexaComboPopupList&) { QTest::keyClick(main_.GetWidget(), Qt::Key_Escape); }},
        {"another window", [&other](CVexaComboPopupList&) { other.SetFocus(); }},
    };
    for (const auto& c : cases) {
        CVexaComboPopupList list;
        AddEntries(list, 4);
        SCOPED_TRACE(c.name);
        LoopGuard guard([&list] { list.m_bDone = TRUE; });
        Soon([&] { c.act(list); });
        EXPECT_EQ(list.TrackPopup(100, 160, 200, FALSE), -1) << c.name;
        // The count is not cleared between the cases, so 0 says that no click has reached the main
        // window so far: the one that closes the list is swallowed.
        EXPECT_EQ(main_.Count(WM_LBUTTONDOWN), 0u) << c.name << ": the click went on";
        // A case may have made another window active, and the next list is meant to open while the
        // main window is the active one.
        ActivateMain();
    }
    other.DestroyWindow();
}

TEST_F(ComboPopupListTest, KeysMoveThroughTheRowsAndEnterChooses) {
    CVexaComboPopupList list;
    AddEntries(list, 8);
    LoopGuard guard([&list] { list.m_bDone = TRUE; });
    Soon([this] {
        // Three Downs from no chosen row reach row 2, Up goes back to row 1 and Return takes it. A
        // list that opened with row 0 chosen would give 2.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}) {
            QTest::keyClick(main_.GetWidget(), key);
        }
    });
    EXPECT_EQ(list.TrackPopup(100, 160, 200, FALSE), 1);
    EXPECT_EQ(main_.Count(WM_KEYDOWN), 0u) << "the keys went to the list";
}

TEST_F(ComboPopupListTest, FitsItsWidthToTheEntriesWhenAsked) {
    const struct {
        std::wstring entry;
        int minWidth;
        bool widerThanMinimum;
    } cases[] = {
        {L"短", 150, false},
        {L"一个非常非常非常非常非常长的联系人分组名称", 60, true},
    };
    for (const auto& c : cases) {
        CVexaComboPopupList list;
        list.AddItem(c.entry, 0);
        list.m_bFitWidth = TRUE;
        list.m_nMinWidth = c.minWidth;
        RECT placed{};
        int itemsWidth = 0;
        LoopGuard guard([&list] { list.m_bDone = TRUE; });
        Soon([&] {
            list.GetWindowRect(&placed);
            itemsWidth = list.m_nItemsWidth;
            // Ends TrackPopup without a choice. The sizes are taken before this, while the list
            // window still exists.
            list.m_bDone = TRUE;
        });
        // The width 40 passed here is below both minimums, so the widths seen can only come from
        // the fitting: 150 for the short entry and the measured m_nItemsWidth for the long one.
        list.TrackPopup(100, 40, 200, TRUE);
        if (c.widerThanMinimum) {
            EXPECT_GT(itemsWidth, c.minWidth);
            EXPECT_EQ(placed.Width(), itemsWidth);
        } else {
            EXPECT_EQ(placed.Width(), c.minWidth);
        }
        EXPECT_EQ(placed.bottom, 200) << "dropped up, the list ends at the anchor";
    }
}

TEST_F(ComboPopupListTest, ALongListScrollsUnderTheWheelAndKeepsItsChoice) {
    CVexaComboPopupList list;
    AddEntries(list, 20);
    // The limit has to be above 5 to make a difference, since smaller ones count as 5.
    list.m_nMaxRows = 6;
    LoopGuard guard([&list] { list.m_bDone = TRUE; });
    Soon([&] {
        RECT rect{};
        list.GetWindowRect(&rect);
        EXPECT_EQ(rect.Height(), 6 * 21 + 5);
        // Wheel over the main window: the list takes it and scrolls.
        QWheelEvent wheel(QPointF(20, 20), main_.GetWidget()->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // An angle delta of -120 is one wheel notch down. It moves the list by three entries, so
        // the click on screen row 0 below chooses entry 3.
        QApplication::sendEvent(main_.GetWidget(), &wheel);
        ClickAt(list, RowPoint(list, 0));
    });
    EXPECT_EQ(list.TrackPopup(100, 160, 200, FALSE), 3) << "three rows scrolled by one notch";
}

}  // namespace
}  // namespace vexa::app::test
