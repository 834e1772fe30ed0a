// Painted row lists: rows of a template with their own part states, painted without a widget
// per row, their clicks and right clicks by row and part, and scrolling through a bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <string>

#include "outside/qorvel/tests/skin_window.h"
#include "platform/ui/tests/artifacts.h"

namespace qorvel::test {
namespace {

// Each test opens its own window on the row_list layout. The list node is looked up by name and
// used only until TearDown destroys the window. Rectangles come back in window coordinates, so the
// helpers can turn a row and part into a point, and a point into the widget that gets the click.
class RowListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Open(L"row_list"));
        rows_ = window_.Node(L"rows");
        ASSERT_NE(rows_, nullptr);
    }
    void TearDown() override { window_.DestroyWindow(); }

    // Adds rows captioned by their index, 第0行, 第1行 and so on, and returns their ids in row order,
    // so ids[i] is the row at index i until something is deleted. One relayout after the loop is
    // enough for the rectangles asked for later.
    std::vector<int> Fill(int count) {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            const int id = RowList_AddRow(rows_);
            EXPECT_GT(id, 0);
            RowList_SetPartText(rows_, id, L"row_text",
                                (L"第" + std::to_wstring(i) + L"行").c_str());
            ids.push_back(id);
        }
        rows_->RelayoutItems();
        return ids;
    }
    // Also works for a part that is hidden, which the click test relies on to aim at a star that
    // isn't shown. If the lookup fails, the test is marked failed but goes on with the point (0,
    // 0).
    QPoint CentreOfPart(int row, const wchar_t* part) {
        RECT r{};
        EXPECT_TRUE(RowList_GetRowRect(rows_, row, part, &r));
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        auto [widget, local] = window_.At(at);
        QTest::mouseClick(widget, button, {}, local);
    }

    SkinWindow window_;
    IPlugin* rows_ = nullptr;
};

TEST_F(RowListTest, RowsKeepTheirOwnPartStatesStartingFromTheTemplate) {
    const auto ids = Fill(3);
    EXPECT_EQ(RowList_GetRowCount(rows_), 3);
    EXPECT_EQ(RowList_GetRowAt(rows_, 1), ids[1]);
    EXPECT_EQ(RowList_GetRowIndex(rows_, ids[2]), 2);
    EXPECT_STREQ(RowList_GetPartText(rows_, ids[1], L"row_text"), L"第1行");
    // A row nobody has changed answers with the template's state: the text 模板, a hidden star and a
    // visible check box. The star shown on ids[0] below must not appear on ids[1], because part
    // states belong to one row.
    const int fresh = RowList_AddRow(rows_);
    EXPECT_STREQ(RowList_GetPartText(rows_, fresh, L"row_text"), L"模板");
    EXPECT_EQ(RowList_IsPartVisible(rows_, fresh, L"row_star"), 0);
    EXPECT_EQ(RowList_IsPartVisible(rows_, fresh, L"row_check"), 1);
    EXPECT_EQ(RowList_SetPartVisible(rows_, ids[0], L"row_star", 1), 1);
    EXPECT_EQ(RowList_IsPartVisible(rows_, ids[0], L"row_star"), 1);
    EXPECT_EQ(RowList_IsPartVisible(rows_, ids[1], L"row_star"), 0);
    // An unknown part and an unknown row are both answered with 0 instead of creating anything.
    EXPECT_EQ(RowList_SetPartText(rows_, ids[0], L"no_such_part", L"x"), 0);
    EXPECT_EQ(RowList_SetPartCheck(rows_, 9999, L"row_check", 1), 0);

    // Four rows become three, and ids[2] moves from index 2 to index 1. Its id still finds it,
    // while the deleted id gives index -1.
    RowList_DeleteRow(rows_, ids[1]);
    EXPECT_EQ(RowList_GetRowCount(rows_), 3);
    EXPECT_EQ(RowList_GetRowIndex(rows_, ids[2]), 1);
    EXPECT_EQ(RowList_GetRowIndex(rows_, ids[1]), -1);
    // This check adds a row that stays, so the list now holds ids[0], ids[2], fresh and the new
    // one. The bulk delete below removes ids[0] and fresh, which leaves two rows with ids[2] at
    // index 0.
    EXPECT_NE(RowList_AddRow(rows_), ids[1]) << "ids are never given twice";
    // Many rows at once, unknown and repeated ids skipped; the others keep their order.
    const int many[] = {ids[0], 9999, fresh, ids[0]};
    RowList_DeleteRows(rows_, many, 4);
    EXPECT_EQ(RowList_GetRowCount(rows_), 2);
    EXPECT_EQ(RowList_GetRowIndex(rows_, ids[2]), 0);
    EXPECT_EQ(RowList_GetRowIndex(rows_, fresh), -1);
    RowList_DeleteAllRows(rows_);
    EXPECT_EQ(RowList_GetRowCount(rows_), 0);
    // The rows are painted by the list: no widget per row.
    EXPECT_LT(window_.GetWidget()->findChildren<QWidget*>().size(), 10);
}

TEST_F(RowListTest, ARowDrawsItsOwnPictureScaledIntoThePartAndGreysADisabledPart) {
    const auto ids = Fill(2);
    // The picture is handed over as encoded bytes with their length, so the red square is first
    // written as a PNG into memory.
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    EXPECT_EQ(RowList_SetPartImage(rows_, ids[1], L"row_star", png.constData(), png.size()), 1);
    // Thirteen is the length of the text. Bytes that don't decode are refused with 0 and leave the
    // part without a picture.
    EXPECT_EQ(RowList_SetPartImage(rows_, ids[0], L"row_star", "not a picture", 13), 0);
    EXPECT_EQ(RowList_HasPartImage(rows_, ids[1], L"row_star"), 1);
    EXPECT_EQ(RowList_HasPartImage(rows_, ids[0], L"row_star"), 0);
    // The template hides the star, so both rows have to show it before the window is grabbed.
    RowList_SetPartVisible(rows_, ids[0], L"row_star", 1);
    RowList_SetPartVisible(rows_, ids[1], L"row_star", 1);
    RECT star{};
    ASSERT_TRUE(RowList_GetRowRect(rows_, ids[1], L"row_star", &star));
    const QImage shot = window_.GetWidget()->grab().toImage();
    // The 64 px picture fills the 20 px part to its corners.
    EXPECT_EQ(shot.pixelColor(star.left + 1, star.top + 1), QColor(Qt::red));
    // The right and bottom edges lie just outside the part, so minus 2 is one pixel in from its
    // last pixel, matching the plus 1 at the other corner.
    EXPECT_EQ(shot.pixelColor(star.right - 2, star.bottom - 2), QColor(Qt::red));
    // Rows are 25 pixels high, so this is the same spot in the row above, whose star is visible
    // but has no picture.
    EXPECT_NE(shot.pixelColor(star.left + 1, star.top + 1 - 25), QColor(Qt::red));
    // Null data with length 0 takes the picture away and counts as success, unlike bytes that
    // can't be decoded.
    EXPECT_EQ(RowList_SetPartImage(rows_, ids[1], L"row_star", nullptr, 0), 1);
    EXPECT_EQ(RowList_HasPartImage(rows_, ids[1], L"row_star"), 0);

    EXPECT_EQ(RowList_IsPartDisabled(rows_, ids[0], L"row_star"), 0);
    EXPECT_EQ(RowList_SetPartDisabled(rows_, ids[0], L"row_star", 1), 1);
    EXPECT_EQ(RowList_IsPartDisabled(rows_, ids[0], L"row_star"), 1);
    EXPECT_EQ(RowList_IsPartDisabled(rows_, ids[1], L"row_star"), 0);
    EXPECT_EQ(RowList_SetPartDisabled(rows_, 9999, L"row_star", 1), 0);
    // A disabled part still reports its clicks.
    Click(CentreOfPart(ids[0], L"row_star"));
    EXPECT_STREQ(RowList_GetEventPart(rows_), L"row_star");
}

TEST_F(RowListTest, ThePointerMovingOntoAnotherPartOfTheRowIsReported) {
    const auto ids = Fill(2);
    RowList_SetPartVisible(rows_, ids[1], L"row_star", 1);
    // Counts the hover events recorded so far. The test compares differences, so events from
    // opening the window don't matter.
    const auto hovers = [&] {
        int n = 0;
        for (const auto& event : window_.events) {
            n += event.code == PLUGIN_EVENT_ITEM_HOVER ? 1 : 0;
        }
        return n;
    };
    // Sends the move straight to the widget with no button held. sendEvent returns after the
    // handler has run, so the event list can be read at once.
    const auto move = [&](QPoint at) {
        auto [widget, local] = window_.At(at);
        QMouseEvent event(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    move(CentreOfPart(ids[1], L"row_text"));
    EXPECT_EQ(RowList_GetHotRow(rows_), ids[1]);
    EXPECT_STREQ(RowList_GetHotPart(rows_), L"row_text");
    // Taken after the first move, so that entering the row isn't counted, only the step from the
    // text to the star.
    const int before = hovers();
    move(CentreOfPart(ids[1], L"row_star"));
    EXPECT_EQ(hovers(), before + 1);
    EXPECT_STREQ(RowList_GetHotPart(rows_), L"row_star");
    move(CentreOfPart(ids[1], L"row_star") + QPoint(1, 0));
    EXPECT_EQ(hovers(), before + 1) << "moving within the part says nothing";
}

TEST_F(RowListTest, ClicksNameTheRowAndThePartAndTickTheBoxAfterwards) {
    const auto ids = Fill(3);
    // Starts at -1, which no check state uses here, so a click event that never arrives can't pass
    // for an unticked box.
    int checkSeen = -1;
    // Runs while the click is still being handled, so it reads the box as the window would find it
    // at that moment: still 0, and 1 once the click has returned.
    window_.onEvent = [&](IPlugin*, const PluginEventArgs& args) -> LRESULT {
        if (args.code == PLUGIN_EVENT_ITEM_CLICK) {
            checkSeen = RowList_GetPartCheck(rows_, args.value1, L"row_check");
        }
        return 0;
    };
    Click(CentreOfPart(ids[1], L"row_check"));
    EXPECT_EQ(RowList_GetEventRow(rows_), ids[1]);
    EXPECT_STREQ(RowList_GetEventPart(rows_), L"row_check");
    EXPECT_EQ(checkSeen, 0) << "the window hears of the click before the box turns";
    EXPECT_EQ(RowList_GetPartCheck(rows_, ids[1], L"row_check"), 1);
    EXPECT_EQ(RowList_GetPartCheck(rows_, ids[0], L"row_check"), 0);

    // A hidden part is not hit: the row itself is.
    Click(CentreOfPart(ids[2], L"row_star"));
    EXPECT_EQ(RowList_GetEventRow(rows_), ids[2]);
    EXPECT_STREQ(RowList_GetEventPart(rows_), L"");
    // With the star shown, the same point now hits the part. A right click raises
    // PLUGIN_EVENT_ROW_CLICK with the row's id in value1.
    RowList_SetPartVisible(rows_, ids[2], L"row_star", 1);
    Click(CentreOfPart(ids[2], L"row_star"), Qt::RightButton);
    EXPECT_STREQ(RowList_GetEventPart(rows_), L"row_star");
    ASSERT_FALSE(window_.events.empty());
    EXPECT_EQ(window_.events.back().code, PLUGIN_EVENT_ROW_CLICK);
    EXPECT_EQ(window_.events.back().value1, ids[2]);
}

// Rows added in bulk: the filler sets a row's parts the first time the row is painted, hit or
// asked for, once, before any change made to it.
TEST_F(RowListTest, RowsAddedInBulkAreFilledOnceWhenFirstShownOrTouched) {
    // Records the ids in the order the filler gets them, so both the number and the order of fills
    // can be checked.
    struct Filled {
        std::vector<int> rows;
    } filled;
    // The filler captures nothing and reaches the record through the context pointer, so that
    // object must live as long as the filler is set. It changes the very row being filled, and
    // those changes must not start another fill.
    RowList_SetFiller(
        rows_,
        [](void* context, IPlugin* list, int row) {
            static_cast<Filled*>(context)->rows.push_back(row);
            RowList_SetPartText(list, row, L"row_text", (L"第" + std::to_wstring(row)).c_str());
            RowList_SetPartVisible(list, row, L"row_star", 1);
        },
        &filled);
    constexpr int kRows = 10000;
    // Returns the id of the first new row; row i of the batch is first + i, so the last one is
    // first + 9999.
    const int first = RowList_AddRows(rows_, kRows);
    ASSERT_GT(first, 0);
    EXPECT_EQ(RowList_GetRowCount(rows_), kRows);
    EXPECT_EQ(RowList_GetRowAt(rows_, kRows - 1), first + kRows - 1) << "consecutive ids";
    rows_->RelayoutItems();
    EXPECT_TRUE(filled.rows.empty()) << "nothing is filled before it is needed";

    window_.GetWidget()->grab();
    EXPECT_EQ(filled.rows, (std::vector<int>{first, first + 1, first + 2, first + 3, first + 4}))
        << "only the rows in view (100 pixels of 25-pixel rows) were painted";
    window_.GetWidget()->grab();
    EXPECT_EQ(filled.rows.size(), 5u) << "a row is filled once";

    // Asking for the text of a row far out of view fills that row alone, the sixth fill.
    const int far = first + 7000;
    EXPECT_EQ(std::wstring(RowList_GetPartText(rows_, far, L"row_text")),
              L"第" + std::to_wstring(far));
    // The seventh fill. The filler shows the star, so it has to run before this change; run later,
    // it would show the star again.
    RowList_SetPartVisible(rows_, far + 1, L"row_star", 0);
    EXPECT_EQ(RowList_IsPartVisible(rows_, far + 1, L"row_star"), 0)
        << "a change to a row that was not filled yet outlasts the fill";
    EXPECT_EQ(filled.rows.size(), 7u);

    // The position lies past the end and is held at 250000 - 100 = 249900, which puts row 9996 at
    // the top. Rows 9996 to 9999 are painted, so the fills go from 7 to 11.
    window_.Node(L"row_bar")->SetPos(kRows * 25);
    const QImage shot = window_.GetWidget()->grab().toImage();
    EXPECT_TRUE(vexa::ui::test::SaveArtifact(shot, QStringLiteral("qorvel_row_list_bulk")));
    EXPECT_EQ(filled.rows.back(), first + kRows - 1) << "the last rows were painted";
    EXPECT_EQ(filled.rows.size(), 11u);

    // Without a filler, rows added in bulk show their template.
    RowList_SetFiller(rows_, nullptr, nullptr);
    // Checks the second row of the pair, since the call returns the first id. Adding no rows gives
    // 0, which is not a valid id.
    const int plain = RowList_AddRows(rows_, 2);
    EXPECT_STREQ(RowList_GetPartText(rows_, plain + 1, L"row_text"), L"模板");
    EXPECT_EQ(RowList_AddRows(rows_, 0), 0);
}

TEST_F(RowListTest, TheBarScrollsTheRowsAndSetsTheirPosition) {
    const auto ids = Fill(40);  // 1000 pixels in a view of 100
    IPlugin* bar = window_.Node(L"row_bar");
    bar->SetPos(500);
    EXPECT_EQ(bar->GetPos(), 500);
    RECT r{};
    // With a null part the rectangle is that of the row. Row 20 starts at 20 * 25 = 500, so at
    // position 500 its top is 0.
    ASSERT_TRUE(RowList_GetRowRect(rows_, ids[20], nullptr, &r));
    EXPECT_EQ(r.top, 0);
    bar->SetPos(5000);
    EXPECT_EQ(bar->GetPos(), 900) << "clamped to the range";
    // Row 1 lies above the view, so the list scrolls back just until its top, 25, is at the upper
    // edge.
    RowList_EnsureVisible(rows_, ids[1]);
    EXPECT_EQ(bar->GetPos(), 25);
    // Row 10 spans 250 to 275 and lies below the view of 25 to 125, so its bottom edge is brought
    // to the lower edge: 275 - 100 = 175.
    RowList_EnsureVisible(rows_, ids[10]);
    EXPECT_EQ(bar->GetPos(), 11 * 25 - 100);
}

}  // namespace
}  // namespace qorvel::test
