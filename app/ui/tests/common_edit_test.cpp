// The coloured edit: the colour it is drawn on as it gains text and focus and loses them,
// and the flags it keeps.
#include "app/ui/common_edit.h"

#include <QTest>

#include <gtest/gtest.h>

#include "app/ui/tests/popup_driver.h"

namespace vexa::app::test {
namespace {

// edit_ and other_ are siblings under main_, so the focus can move between them and each state of
// the edit can be reached on its own.
class CommonEditTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE, RECT{20, 20, 220, 48}, &main_, 1));
        ASSERT_TRUE(other_.Create(WS_CHILD | WS_VISIBLE, RECT{20, 60, 220, 88}, &main_, 2));
        // The focus starts on the neighbour, because the first check needs an edit that is both
        // empty and unfocused.
        FocusOn(other_);
    }
    void TearDown() override {
        // The children go before the base class tears down main_, their parent.
        edit_.DestroyWindow();
        other_.DestroyWindow();
        MainWindowTest::TearDown();
    }
    // Waits until the focus has really moved. A failed ASSERT here ends just this helper; the
    // calling test runs on.
    void FocusOn(CWnd& window) {
        window.SetFocus();
        ASSERT_TRUE(WaitFor([&window] { return CWnd::GetFocus() == &window; }));
    }
    // The colour the edit is drawn on, right of any text it holds.
    QColor Fill() {
        const QImage image = edit_.GetWidget()->grab().toImage();
        return image.pixelColor(image.width() - 6, image.height() / 2);
    }

    CCommonEdit edit_;
    CEdit other_;
};

const QColor kHighlight(0, 247, 247);

TEST_F(CommonEditTest, HighlightsWhileItHoldsTextOrHasTheFocus) {
    EXPECT_EQ(Fill(), QColor(Qt::black)) << "empty and unfocused: the stock black brush";

    // The focus stays on other_ here, so the text alone brings the highlight.
    TypeText(edit_.GetWidget(), QStringLiteral("a"));
    EXPECT_EQ(edit_.m_strText, L"a");
    EXPECT_EQ(Fill(), kHighlight) << "the first character switches at once";

    QTest::keyClick(edit_.GetWidget(), Qt::Key_Backspace);
    EXPECT_TRUE(edit_.m_bBackspace);
    EXPECT_EQ(edit_.m_strText, L"");
    EXPECT_EQ(Fill(), QColor(Qt::black));

    // The text is empty again, which leaves the focus as the sole reason for the highlight.
    FocusOn(edit_);
    EXPECT_TRUE(edit_.m_bFocus);
    EXPECT_EQ(Fill(), kHighlight) << "focused though empty";
    FocusOn(other_);
    EXPECT_FALSE(edit_.m_bFocus);
    EXPECT_EQ(Fill(), QColor(Qt::black));
}

TEST_F(CommonEditTest, DrawsOnTheColoursItsOwnerChose) {
    edit_.m_crBackground = RGB(250, 240, 200);
    edit_.m_crText = RGB(200, 0, 0);
    edit_.Invalidate();
    EXPECT_EQ(Fill(), QColor(250, 240, 200));
    EXPECT_FALSE(edit_.m_bBackspace);

    // Text set by the program counts as well.
    edit_.SetWindowText(L"13800138000");
    EXPECT_EQ(edit_.m_strText, L"13800138000");
    EXPECT_EQ(Fill(), kHighlight);
    const QImage image = edit_.GetWidget()->grab().toImage();
    bool redInk = false;
    // Looks along the middle row of the left half for one pixel of ink. The limits are loose
    // because glyph edges blend the red 200 with the highlight, and the highlight itself has red
    // 0, so it can't pass.
    for (int x = 0; x < image.width() / 2 && !redInk; ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        redInk = c.red() > 150 && c.green() < 120 && c.blue() < 120;
    }
    EXPECT_TRUE(redInk) << "the text in the owner's colour";
}

}  // namespace
}  // namespace vexa::app::test
