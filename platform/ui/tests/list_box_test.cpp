// The list box: rows, selection by mouse and keys, notifications, scrolling, owner drawing.
#include "platform/ui/list_box.h"

#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/ui/drawing.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::ui::test {
namespace {

// WM_COMMAND carries this ID in the low word of wParam, and Notifications() uses it to pick out
// the list's messages.
constexpr UINT kListId = 7;

// A parent with a list of `rows` rows 20 px high, 100 px (five rows) tall.
class ListBoxTest : public ::testing::Test {
  protected:
    // Some tests call this a second time after destroying the parent, to try another style or row
    // count on the same two objects. A failed ASSERT here ends only this helper, not the test that
    // called it.
    void Open(DWORD style, int rows) {
        ASSERT_TRUE(parent_.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE,
                                     Rect(100, 100, 200, 140), nullptr, 0));
        ASSERT_TRUE(
            list_.Create(WS_CHILD | WS_VISIBLE | style, Rect(10, 10, 150, 100), &parent_, kListId));
        // Many expected numbers rest on this height: 100 / 20 = 5 rows fit, so the top index of a
        // 12-row list ends at 12 - 5 = 7.
        list_.SetItemHeight(0, 20);
        for (int i = 0; i < rows; ++i) {
            list_.AddString((L"行" + std::to_wstring(i)).c_str());
        }
    }
    void TearDown() override {
        parent_.DestroyWindow();
        FlushDeletes();
    }
    // The notification codes the parent got from the list.
    std::vector<WORD> Notifications() const {
        std::vector<WORD> codes;
        for (const Received& r : parent_.received) {
            if (r.message == WM_COMMAND && LOWORD(r.wParam) == kListId) {
                codes.push_back(HIWORD(r.wParam));
            }
        }
        return codes;
    }
    void ClickRow(int row, bool twice = false) {
        // Aims at the middle of the row as scrolled: row 3 with top index 0 gives y = 3 * 20 + 10
        // = 70. The row must be in view, or the point falls outside the list.
        const QPoint at(20, (row - list_.GetTopIndex()) * 20 + 10);
        QTest::mouseClick(list_.GetWidget(), Qt::LeftButton, {}, at);
        if (twice) {
            QTest::mouseDClick(list_.GetWidget(), Qt::LeftButton, {}, at);
        }
    }
    // Turns the wheel over the list; whether the list took the turn (else it goes on to the
    // parent).
    bool Wheel(int notches) {
        const QPoint at(20, 20);
        // Qt counts 120 units of angle to a notch, and a negative angle turns towards later rows.
        QWheelEvent wheel(at, list_.GetWidget()->mapToGlobal(at), QPoint(),
                          QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(list_.GetWidget(), &wheel);
        return wheel.isAccepted();
    }

    RecordingWindow parent_;
    CListBox list_;
};

TEST_F(ListBoxTest, RowsKeepTheirTextsDataAndSelectionThroughInsertsAndDeletes) {
    Open(0, 3);
    EXPECT_EQ(list_.GetCount(), 3);
    EXPECT_EQ(list_.InsertString(1, L"插入"), 1);
    EXPECT_EQ(list_.InsertString(-1, L"末尾"), 4);
    EXPECT_EQ(list_.SetItemData(2, 0x1234), 0);
    EXPECT_EQ(list_.SetCurSel(3), 3);

    std::vector<std::wstring> texts;
    for (int i = 0; i < list_.GetCount(); ++i) {
        std::wstring text;
        const int length = list_.GetText(i, text);
        EXPECT_EQ(length, static_cast<int>(text.size()));
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"行0", L"插入", L"行1", L"行2", L"末尾"}));
    EXPECT_EQ(list_.GetItemData(2), 0x1234u);

    // DeleteString returns the number of rows left, 5 - 1 = 4. Row 3 was selected and becomes row
    // 2, which the next delete removes.
    EXPECT_EQ(list_.DeleteString(0), 4);
    EXPECT_EQ(list_.GetCurSel(), 2) << "the selection follows its row";
    EXPECT_EQ(list_.DeleteString(2), 3);
    EXPECT_EQ(list_.GetCurSel(), -1) << "a deleted selected row leaves no selection";

    std::wstring text = L"old";
    // Three rows are left, so 3 is the first index past the end.
    const struct { int index; } outOfRange[] = {{-1}, {3}, {100}};
    for (const auto& c : outOfRange) {
        EXPECT_EQ(list_.GetText(c.index, text), LB_ERR) << c.index;
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(list_.DeleteString(c.index), LB_ERR) << c.index;
        EXPECT_EQ(list_.SetItemData(c.index, 1), LB_ERR) << c.index;
        EXPECT_EQ(list_.SetCurSel(c.index), LB_ERR) << c.index;
    }
    list_.ResetContent();
    EXPECT_EQ(list_.GetCount(), 0);
    EXPECT_EQ(list_.GetCurSel(), -1);
}

TEST_F(ListBoxTest, ClicksSelectRowsAndTellTheParentOnlyWhenAskedTo) {
    Open(LBS_NOTIFY, 8);
    ClickRow(2);
    EXPECT_EQ(list_.GetCurSel(), 2);
    ClickRow(2);  // the same row again: no change
    ClickRow(3, true);
    EXPECT_EQ(list_.GetCurSel(), 3);
    // Row 2 reports a change once although it is clicked twice; the double click on row 3 reports
    // the change from its first click before LBN_DBLCLK.
    EXPECT_EQ(Notifications(), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_TRUE(WaitFor([this] { return CWnd::GetFocus() == &list_; }))
        << "a click gives the list the focus";

    parent_.received.clear();
    list_.SetCurSel(0);
    EXPECT_TRUE(Notifications().empty()) << "a selection by the program is not notified";
    parent_.DestroyWindow();

    Open(0, 3);
    ClickRow(1);
    EXPECT_EQ(list_.GetCurSel(), 1);
    EXPECT_TRUE(Notifications().empty()) << "a list without LBS_NOTIFY tells nothing";
    // Three rows end at y = 60, so y = 90 hits the empty part of the list.
    QTest::mouseClick(list_.GetWidget(), Qt::LeftButton, {}, QPoint(20, 90));
    EXPECT_EQ(list_.GetCurSel(), 1) << "a click below the rows keeps the selection";
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScrollItIntoView) {
    Open(LBS_NOTIFY, 12);
    // Each step starts from the state the one before left, and the list starts with no selection,
    // so the first Down selects row 0. A page is five rows: PageUp goes from 11 to 6 and pulls the
    // top from 7 to 6, while PageDown goes from 0 to 5 and scrolls just far enough to show it, 5 -
    // 4 = 1.
    const struct {
        Qt::Key key;
        int selected;
        int top;
    } steps[] = {
        {Qt::Key_Down, 0, 0},  {Qt::Key_Down, 1, 0},     {Qt::Key_End, 11, 7},
        {Qt::Key_Down, 11, 7}, {Qt::Key_PageUp, 6, 6},   {Qt::Key_Home, 0, 0},
        {Qt::Key_Up, 0, 0},    {Qt::Key_PageDown, 5, 1},
    };
    list_.SetFocus();
    for (const auto& step : steps) {
        QTest::keyClick(list_.GetWidget(), step.key);
        EXPECT_EQ(list_.GetCurSel(), step.selected) << "key " << step.key;
        EXPECT_EQ(list_.GetTopIndex(), step.top) << "key " << step.key;
    }
    RECT row{};
    // The top index is 1 after the last step, so row 3 starts at (3 - 1) * 20 = 40.
    ASSERT_EQ(list_.GetItemRect(3, &row), 0);
    EXPECT_EQ(row, (RECT{0, 40, 150, 60})) << "rows are placed from the top index";
}

TEST_F(ListBoxTest, TheWheelScrollsALongListAndAShortOneLeavesItToTheParent) {
    Open(0, 12);
    EXPECT_TRUE(Wheel(-1));
    EXPECT_EQ(list_.GetTopIndex(), 3);
    // A notch moves three rows. Five would go from 3 to 18 and stop at 7, the last top index; one
    // notch back gives 4.
    EXPECT_TRUE(Wheel(-5));
    EXPECT_EQ(list_.GetTopIndex(), 7) << "no further than the last row";
    EXPECT_TRUE(Wheel(1));
    EXPECT_EQ(list_.GetTopIndex(), 4);
    parent_.DestroyWindow();

    Open(0, 3);
    EXPECT_FALSE(Wheel(-1)) << "nothing to scroll: the turn goes on to the parent";
    EXPECT_EQ(list_.GetTopIndex(), 0);
}

// An owner-drawn list that paints its rows in colours of its own.
class StripedList : public CListBox {
  public:
    std::vector<DRAWITEMSTRUCT> drawn;

  protected:
    void DrawItem(DRAWITEMSTRUCT* draw) override {
        drawn.push_back(*draw);
        FillSolidRect(*draw->painter, draw->rcItem,
                      (draw->itemState & ODS_SELECTED) ? RGB(200, 0, 0) : RGB(0, 0, 200));
        DrawText(*draw->painter, L"汉字", draw->rcItem, nullptr, RGB(255, 255, 255),
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
};

TEST(OwnerDrawnListBox, DrawsTheRowsInViewThroughDrawItem) {
    RecordingWindow parent;
    ASSERT_TRUE(parent.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE, Rect(0, 0, 200, 100),
                                nullptr, 0));
    StripedList list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, Rect(0, 0, 100, 50), &parent, 3));
    list.SetItemHeight(0, 20);
    for (int i = 0; i < 6; ++i) {
        list.AddString(L"x");
    }
    list.SetItemData(1, 77);
    list.SetCurSel(1);
    // grab() renders the widget right away, so DrawItem has run by the time it returns, without
    // the event loop.
    const QImage image = list.GetWidget()->grab().toImage();
    SaveArtifact(image, QStringLiteral("owner_drawn_list_box"));

    ASSERT_EQ(list.drawn.size(), 3u) << "rows 0 to 2 reach into the 50 px high list";
    EXPECT_EQ(list.drawn[1].itemID, 1u);
    EXPECT_EQ(list.drawn[1].itemData, 77u);
    EXPECT_EQ(list.drawn[1].rcItem, (RECT{0, 20, 100, 40}));
    EXPECT_EQ(list.drawn[1].itemState & ODS_SELECTED, ODS_SELECTED);
    EXPECT_EQ(list.drawn[1].CtlID, 3u);
    // x = 90 lies to the right of the short left-aligned text, so both pixels show the fill: y = 5
    // is in row 0, y = 25 in the selected row 1.
    EXPECT_EQ(image.pixelColor(90, 5), QColor(0, 0, 200));
    EXPECT_EQ(image.pixelColor(90, 25), QColor(200, 0, 0));

    // A plain owner-drawn list leaves its rows to the parent.
    CListBox plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, Rect(100, 0, 100, 50),
                             &parent, 4));
    plain.AddString(L"y");
    plain.GetWidget()->grab();
    // WM_DRAWITEM carries the control ID in wParam, here 4, which tells this list from the striped
    // one with ID 3.
    const Received* draw = parent.Last(WM_DRAWITEM);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->wParam, 4u);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace vexa::ui::test
