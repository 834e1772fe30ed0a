/*
 * Tests the search box, the edit inside it and the notifications they send. Typing, Enter or
 * SetText commits the trimmed text, which is posted to the window and message set in the box; the
 * edit on its own reports changes and repaints to its parent. A listener window records all of
 * this. Because searches are posted, tests have to let queued events run before looking at them.
 */
#include "app/ui/search_box.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/ui/tests/window_driver.h"
#include "platform/ui/tests/artifacts.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

constexpr UINT kSearchMessage = 1125;

// A window that keeps what the search box and the edit tell it.
class Listener : public CWnd {
  public:
    Listener() {
        EXPECT_TRUE(
            CreateEx(0, L"listener", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr, 0));
    }
    std::vector<std::wstring> searches;
    int changes = 0;
    std::vector<std::wstring> painted;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case kSearchMessage:
                // The parameter points to the text. It is copied at once, so the record does not
                // depend on how long the sender keeps the string.
                searches.push_back(*reinterpret_cast<const std::wstring*>(wParam));
                return 0;
            case CSearchEdit::kChangedMessage:
                ++changes;
                return 0;
            case CSearchEdit::kPaintedMessage:
                painted.push_back(*reinterpret_cast<const std::wstring*>(wParam));
                return 0;
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

class SearchBoxTest : public ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(box.Create(RECT{10, 10, 210, 40}, &listener, 103));
        // The box notifies the window and message given here, which are set separately from its
        // parent.
        box.m_hNotifyWnd = listener.GetSafeHwnd();
        box.m_nNotifyMessage = kSearchMessage;
    }
    void TearDown() override { listener.DestroyWindow(); }

    QWidget* Edit() { return box.m_edit.GetWidget(); }
    void Type(const QString& keys) { QTest::keyClicks(Edit(), keys); }
    // The searches posted since the last call, once they have arrived.
    std::vector<std::wstring> Searches() {
        // Delivers what is queued, then hands the record over and leaves it empty, so that each
        // call reports only the searches since the previous one.
        QCoreApplication::sendPostedEvents();
        return std::exchange(listener.searches, {});
    }

    Listener listener;
    CSearchBox box;
};

using Texts = std::vector<std::wstring>;

TEST_F(SearchBoxTest, EachTypedCharacterCommitsTheTrimmedText) {
    Type(QStringLiteral("ab"));
    EXPECT_EQ(Searches(), (Texts{L"a", L"ab"}));
    Type(QStringLiteral("  "));
    // Two blanks are two changes, and each commits even though the trimmed text stays "ab".
    EXPECT_EQ(Searches(), (Texts{L"ab", L"ab"}));
    EXPECT_EQ(box.GetText(), L"ab  ") << "the edit keeps the blanks";
    // The wide ideographic space and the tab are trimmed like ordinary blanks.
    box.SetText(L"\u3000张三 \t");
    EXPECT_EQ(box.m_strSearch, L"张三");
    EXPECT_EQ(Searches(), (Texts{L"张三"}));
    box.SetText(L"x");
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Searches(), (Texts{L"x", L""})) << "emptying the box is a change too";
}

TEST_F(SearchBoxTest, ClearingPostsNothingAndSettingATextCommitsIt) {
    box.SetText(L"李四");
    // Setting the same text again commits again; there is no comparison with the last search.
    box.SetText(L"李四");
    EXPECT_EQ(Searches(), (Texts{L"李四", L"李四"}));
    box.Clear();
    EXPECT_EQ(box.GetText(), L"");
    // Clearing an already empty box is covered too, and is just as silent.
    box.Clear();
    Type(QStringLiteral("w"));
    box.Clear();
    EXPECT_EQ(Searches(), (Texts{L"w"})) << "only the typed character was a search";
}

TEST_F(SearchBoxTest, EnterCommitsEvenWithoutAChange) {
    Type(QStringLiteral("abc"));
    EXPECT_EQ(Searches().size(), 3u);
    // Return and the keypad's Enter are different keys in Qt, so both are tried.
    QTest::keyClick(Edit(), Qt::Key_Return);
    QTest::keyClick(Edit(), Qt::Key_Enter);
    EXPECT_EQ(Searches(), (Texts{L"abc", L"abc"}));
}

TEST_F(SearchBoxTest, EachNotificationCarriesTheTextOfItsOwnCommit) {
    Type(QStringLiteral("a"));
    box.SetText(L"xyz");  // before the listener has seen the first notification
    // The notification for "a" must still say "a" although the box has changed twice since.
    // Setting an empty text posts nothing, unlike deleting the last character by key.
    box.SetText(L"");
    EXPECT_TRUE(listener.searches.empty()) << "notifications are posted";
    EXPECT_EQ(Searches(), (Texts{L"a", L"xyz"}));
}

TEST_F(SearchBoxTest, TheEditLeavesTheRightOfTheBoxFree) {
    // The edit sits 5 pixels from the left and top and is 40 narrower and 6 lower than the box:
    // 200 by 30 leaves 160 by 24.
    const struct {
        int width;
        int height;
        QRect edit;
    } cases[] = {
        {200, 30, QRect(5, 5, 160, 24)},
        {300, 40, QRect(5, 5, 260, 34)},
        {120, 26, QRect(5, 5, 80, 20)},
    };
    for (const auto& c : cases) {
        box.MoveWindow(10, 10, c.width, c.height);
        EXPECT_EQ(Edit()->geometry(), c.edit) << c.width << "x" << c.height;
    }
}

// Pixels of the hint or of typed text in the edit, left of the part the cursor may take.
int MarkedPixels(QWidget* edit) {
    const QImage image = edit->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Starting at x = 6 leaves out the left edge, where the cursor of an empty edit blinks.
        for (int x = 6; x < image.width(); ++x) {
            count += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(SearchBoxTest, TheHintShowsOnlyWhileTheEditIsEmptyAndUnfocused) {
    EXPECT_EQ(MarkedPixels(Edit()), 0) << "no hint picture yet: plain white";
    box.m_edit.SetHintBitmap(159);
    EXPECT_GT(MarkedPixels(Edit()), 40) << "the hint";
    EXPECT_TRUE(box.m_edit.ShowsHint());
    // Qt gives a widget the focus only in an active window, so the listener is activated first.
    listener.GetWidget()->activateWindow();
    box.m_edit.SetFocus();
    ASSERT_TRUE(WaitFor([&] { return box.m_edit.m_bFocused != 0; }));
    EXPECT_FALSE(box.m_edit.ShowsHint());
    EXPECT_LT(MarkedPixels(Edit()), 10) << "focused: white (a cursor at most)";
    box.SetFocus();
    ASSERT_TRUE(WaitFor([&] { return box.m_edit.m_bFocused == 0; }));
    EXPECT_GT(MarkedPixels(Edit()), 40);
    box.m_edit.m_crText = RGB(255, 0, 0);
    Type(QStringLiteral("1"));
    EXPECT_FALSE(box.m_edit.ShowsHint());
    const QImage typed = Edit()->grab().toImage();
    int red = 0;
    for (int y = 0; y < typed.height(); ++y) {
        for (int x = 0; x < typed.width(); ++x) {
            const QColor c = typed.pixelColor(x, y);
            // Smoothed glyph edges are paler than pure red, so the limits allow for that and only
            // a few pixels are required.
            red += c.red() > 200 && c.green() < 120 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 3) << "the text in its colour on white";
}

TEST(SearchEditAlone, TellsItsParentOfChangesAndRepaints) {
    Listener parent;
    CSearchEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 34}, &parent, 9191));
    QTest::keyClicks(edit.GetWidget(), QStringLiteral("h"));
    EXPECT_EQ(parent.changes, 1);
    QTest::keyClick(edit.GetWidget(), Qt::Key_Backspace);
    EXPECT_EQ(parent.changes, 2) << "to empty is a change";
    // Emptying the edit leaves the previous text in m_strLastText, so it has to be cleared by hand
    // to set up the empty to empty case.
    EXPECT_EQ(edit.m_strLastText, L"h");
    edit.m_strLastText.clear();
    edit.OnTextChanged();
    EXPECT_EQ(parent.changes, 2) << "empty to empty is not";
    edit.SetWindowText(L"你好");
    EXPECT_EQ(parent.changes, 3);
    // Earlier repaints are dropped, so what is found afterwards comes from the grab.
    parent.painted.clear();
    edit.GetWidget()->grab();
    ASSERT_FALSE(parent.painted.empty());
    EXPECT_EQ(parent.painted.back(), L"你好");
    EXPECT_EQ(edit.m_strText, L"你好");
    parent.DestroyWindow();
}

TEST(SearchBoxWithoutItsLayout, CannotBeCreated) {
    vexa::test::TempFolders folders;
    // The skin loads but contains no layout for the box, so Create has to fail, and without
    // leaving an edit window behind.
    const std::string path = folders.WriteFile("skin/config.xml", "<skin/>");
    ASSERT_TRUE(LoadAppSkin(std::wstring(path.begin(), path.end())));
    Listener parent;
    CSearchBox box;
    EXPECT_FALSE(box.Create(RECT{0, 0, 200, 30}, &parent, 1));
    EXPECT_EQ(box.m_edit.GetSafeHwnd(), nullptr);
    parent.DestroyWindow();
    ReleaseAppSkin();
}

TEST_F(SearchBoxTest, RendersTheHintAndTypedChineseText) {
    CSearchBox second;
    ASSERT_TRUE(second.Create(RECT{10, 60, 210, 90}, &listener, 104));
    box.m_edit.SetHintBitmap(159);
    second.m_edit.SetHintBitmap(257);
    second.SetText(L"张三");
    QCoreApplication::sendPostedEvents();
    // Grabbing the listener draws its children too, so one picture holds the box with the hint and
    // the box with text.
    const QImage image = listener.GetWidget()->grab(QRect(0, 0, 220, 100)).toImage();
    EXPECT_TRUE(ui::test::SaveArtifact(image, QStringLiteral("search_boxes")));
    const QRect hint(17, 16, 60, 16);
    int grey = 0;
    for (int y = hint.top(); y <= hint.bottom(); ++y) {
        for (int x = hint.left(); x <= hint.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts darker pixels whose red and blue are close, which tells grey hint text from
            // coloured pixels.
            grey += c.red() < 235 && qAbs(c.red() - c.blue()) < 40 ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 30) << "the hint 搜索联系人";
    EXPECT_GT(InkIn(image, QRect(17, 66, 30, 16)), 20) << "张三";
    int glass = 0;
    for (int y = 17; y < 33; ++y) {
        // The edit ends at x = 10 + 5 + 160 = 175, so this square lies in the part of the box it
        // leaves free.
        for (int x = 184; x < 200; ++x) {
            glass += image.pixelColor(x, y).red() < 200 ? 1 : 0;
        }
    }
    EXPECT_GT(glass, 10) << "the magnifier on the right";
}

}  // namespace
}  // namespace vexa::app::test
