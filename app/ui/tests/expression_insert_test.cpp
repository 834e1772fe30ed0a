// The emoticon picker driven like a user: where it opens, what each emoticon inserts, and
// the ways it closes without a choice.
#include "app/ui/expression_insert_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

namespace skin = expression_skin;

// The quick-reply box's emoticon button, in screen coordinates.
constexpr RECT kAnchor{100, 400, 124, 424};

// Pixels of the area that are clearly not the panel's white or the buttons' pale blue.
int DrawnPixels(const QImage& image, IPlugin* node) {
    // The node's rectangle is used directly as image coordinates, so the image must show the whole
    // window at one pixel per unit.
    RECT r{};
    node->GetRect(&r);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts if its darkest channel is below 180. White has 255 there and a pale
            // blue such as (200, 220, 255) has 200, so neither counts, while an orange of (250,
            // 200, 60) does because of its 60.
            count += std::min({c.red(), c.green(), c.blue()}) < 180 ? 1 : 0;
        }
    }
    return count;
}

class ExpressionInsertTest : public MainWindowTest {
  protected:
    static void Click(CExpressionInsertDlg& open, const wchar_t* node) {
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), node));
    }
};

TEST_F(ExpressionInsertTest, EachEmoticonEndsWithItsText) {
    // The dialogs are anchored alike, so the rectangle of the last one is checked once, after the
    // loop.
    RECT placed{};
    for (const skin::Emoticon& emoticon : skin::kEmoticons) {
        CExpressionInsertDlg dialog;
        dialog.m_rcAnchor = kAnchor;
        // The script must be in place before DoModal, which returns only when the dialog has
        // ended.
        WhenOpen<CExpressionInsertDlg>([&](CExpressionInsertDlg& open) {
            open.GetWindowRect(&placed);
            // Holding the mouse capture brings clicks outside the picker to it as well. Once it
            // has closed, the capture must be free again.
            EXPECT_EQ(CWnd::GetCapture(), &open);
            Click(open, emoticon.node);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_strResult, emoticon.text);
    }
    // The picker is 188 wide and 152 high. Its left edge is the anchor's 100, and its bottom meets
    // the anchor's top at 400, so its own top is 400 - 152 = 248.
    EXPECT_EQ(placed, (RECT{100, 248, 288, 400})) << "on top of the button, left edges aligned";
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(ExpressionInsertTest, TheChosenTextIsAppendedExactly) {
    // These texts contain brackets, quotes and a backslash, which must reach the message as they
    // are, without escaping.
    const struct {
        const wchar_t* node;
        std::wstring appended;
    } cases[] = {
        {L"hanbaobao_btn", L"好的(|0|)"},
        {L"xiuse_btn", L"好的\"^_^\""},
        {L"kafei_btn", L"好的\\_/7"},
    };
    for (const auto& c : cases) {
        std::wstring message = L"好的";
        CExpressionInsertDlg dialog;
        dialog.m_rcAnchor = kAnchor;
        WhenOpen<CExpressionInsertDlg>([&](CExpressionInsertDlg& open) { Click(open, c.node); });
        // The message grows only on IDOK, so a picker closed without a choice leaves it as it was.
        if (dialog.DoModal() == IDOK) {
            message += dialog.m_strResult;
        }
        EXPECT_EQ(message, c.appended);
    }
}

TEST_F(ExpressionInsertTest, EveryEmoticonIsDrawn) {
    CExpressionInsertDlg dialog;
    dialog.m_rcAnchor = kAnchor;
    WhenOpen<CExpressionInsertDlg>([&](CExpressionInsertDlg& open) {
        const QImage shown = open.GetWidget()->grab().toImage();
        SaveWindow(open, "insert_expression_dialog");
        for (const skin::Emoticon& emoticon : skin::kEmoticons) {
            // An empty button shows only white and pale blue and so counts next to nothing. More
            // than 40 darker pixels mean that a picture is there.
            EXPECT_GT(DrawnPixels(shown, GetPluginByName(open.GetSafeHwnd(), emoticon.node)), 40)
                << text::WideToUtf8(emoticon.node);
        }
        // No emoticon is clicked in this test, so the script has to end the dialog itself for
        // DoModal to return.
        open.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(ExpressionInsertTest, ClosesWithoutAChoiceOnAClickOutsideOrAlt) {
    const struct {
        const char* name;
        std::function<void(CExpressionInsertDlg&)> act;
    } cases[] = {
        {"a click on the main window",
         [this](CExpressionInsertDlg&) { ClickAt(main_, QPoint(500, 40)); }},
        {"a click on the panel's background, then Alt",
         [](CExpressionInsertDlg& open) {
             // This point lies inside the panel but on no button. The click must leave the picker
             // open, so that Alt is what closes it.
             ClickAt(open, QPoint(2, 2));
             EXPECT_FALSE(open.HasEnded()) << "the background keeps it open";
             Key(open, Qt::Key_Alt);
         }},
    };
    for (const auto& c : cases) {
        CExpressionInsertDlg dialog;
        dialog.m_rcAnchor = kAnchor;
        WhenOpen<CExpressionInsertDlg>([&](CExpressionInsertDlg& open) { c.act(open); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.name;
        // A cancelled picker must also leave its result empty, for a caller that looks at the text
        // and not at the return value.
        EXPECT_TRUE(dialog.m_strResult.empty()) << c.name;
        EXPECT_EQ(CWnd::GetCapture(), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace vexa::app::test
