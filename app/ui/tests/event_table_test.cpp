/*
 * Checks how skin events find their handlers and how skinned dialogs use that. An event table
 * pairs a node name and an event code with a member function; DispatchPluginEvent goes through it
 * from the top, runs the first matching row and returns its result, or 0 if no row matches. A
 * dialog binds its layout in OnInitDialog, sends node events through such a table and ends through
 * the handler reached there. The loaded skin outlasts a single test, so each test that needs one
 * loads it and the font test first releases it.
 */
#include "app/ui/skinned_window.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/ui/tests/test_skins.h"

namespace vexa::app::test {
namespace {

// A window with an event table of several rows, run against a bound layout's nodes.
class TableWindow : public CWnd {
  public:
    // Holds what the handlers wrote down. Each handler also returns its own number from 1 to 3,
    // which leaves 0 to mean that no row matched.
    std::vector<std::string> calls;
    LRESULT First(IPlugin*, int, int) {
        calls.push_back("first");
        return 1;
    }
    LRESULT Second(IPlugin*, int value1, int value2) {
        calls.push_back("second " + std::to_string(value1) + " " + std::to_string(value2));
        return 2;
    }
    LRESULT Wildcard(IPlugin* node, int, int) {
        calls.push_back("wildcard " + QString::fromWCharArray(node->GetName()).toStdString());
        return 3;
    }
};

// The order of the rows counts. A click on ok_button also fits o*, but its own row stands higher,
// while off_button falls through to the wildcard. The null name ends the table, so the row below
// it is out of reach.
const PluginEventEntry<TableWindow> kTable[] = {
    {L"ok_button", PLUGIN_EVENT_CLICK, &TableWindow::First},
    {L"ok_button", PLUGIN_EVENT_CLICK, &TableWindow::Second},  // never reached
    {L"check", PLUGIN_EVENT_CHECK, &TableWindow::Second},
    {L"o*", PLUGIN_EVENT_CLICK, &TableWindow::Wildcard},
    {nullptr, 0, nullptr},
    {L"radio_a", PLUGIN_EVENT_CLICK, &TableWindow::First},  // after the end row
};

class EventTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order is fixed: attaching the layout needs both a loaded skin that contains it and
        // the handle of a window that exists.
        ASSERT_TRUE(LoadAppSkin(EngineTestSkinPath()));
        ASSERT_TRUE(window_.CreateEx(0, L"t", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        ASSERT_TRUE(AppStyle()->AttachLayout(window_.GetSafeHwnd(), L"controls"));
    }
    void TearDown() override { window_.DestroyWindow(); }
    LRESULT Dispatch(std::span<const PluginEventEntry<TableWindow>> table, const wchar_t* node,
                     int code, int value1 = 0, int value2 = 0) {
        return DispatchPluginEvent(window_, table, GetPluginByName(window_.GetSafeHwnd(), node),
                                   PluginEventArgs{code, value1, value2});
    }
    TableWindow window_;
};

TEST_F(EventTableTest, TheFirstMatchingRowAloneRunsAndNoRowGivesZero) {
    const struct {
        const wchar_t* node;
        int code;
        LRESULT result;
        const char* call;  // null: no handler runs
    } cases[] = {
        {L"ok_button", PLUGIN_EVENT_CLICK, 1, "first"},
        {L"check", PLUGIN_EVENT_CHECK, 2, "second 4 5"},
        {L"off_button", PLUGIN_EVENT_CLICK, 3, "wildcard off_button"},
        {L"ok_button", PLUGIN_EVENT_RCLICK, 0, nullptr},  // another code
        {L"radio_a", PLUGIN_EVENT_CLICK, 0, nullptr},     // only after the end row
        {L"bar", PLUGIN_EVENT_CLICK, 0, nullptr},
    };
    for (const auto& c : cases) {
        // The cases share one window, so calls left from the case before would spoil the
        // comparison.
        window_.calls.clear();
        // Each case passes the values 4 and 5, but only Second writes them down, which gives
        // "second 4 5" for the check node.
        EXPECT_EQ(Dispatch(kTable, c.node, c.code, 4, 5), c.result);
        if (c.call) {
            EXPECT_EQ(window_.calls, std::vector<std::string>{c.call});
        } else {
            EXPECT_TRUE(window_.calls.empty());
        }
    }
}

TEST_F(EventTableTest, AnEmptyTableIgnoresEveryEvent) {
    const PluginEventEntry<TableWindow> onlyEnd[] = {{nullptr, 0, nullptr}};
    EXPECT_EQ(Dispatch(onlyEnd, L"ok_button", PLUGIN_EVENT_CLICK), 0);
    // An empty span has no end row to stop at, so the search must respect the length of the table
    // as well as the null name.
    EXPECT_EQ(Dispatch({}, L"ok_button", PLUGIN_EVENT_CLICK), 0);
    EXPECT_EQ(DispatchPluginEvent<TableWindow>(window_, kTable, nullptr,
                                               PluginEventArgs{PLUGIN_EVENT_CLICK, 0, 0}),
              0)
        << "no node";
    EXPECT_TRUE(window_.calls.empty());
}

// A dialog bound through the base of the skinned dialogs, with its event table.
class SkinnedDialog : public CSkinDialog {
  public:
    SkinnedDialog() : CSkinDialog(130, nullptr) {}
    // Read when the dialog starts, so a test sets it before DoModal.
    const wchar_t* layout = L"controls";
    IPlugin* root = nullptr;
    // Runs once the dialog is up. When it is empty, nothing is scheduled and the dialog waits for
    // other input.
    std::function<void(SkinnedDialog&)> whenUp;

  protected:
    BOOL OnInitDialog() override {
        // A layout that cannot be bound gives null. The dialog then ends with IDCANCEL, and whenUp
        // is never scheduled.
        root = BindLayout(layout);
        if (!root) {
            return FALSE;
        }
        PlaceOver(root, ReferenceRect(nullptr));
        if (whenUp) {
            // The zero timer fires from the event loop, after this method has returned, so a
            // script that ends the dialog does so while its modal loop is running. The widget as
            // context drops the call if the window goes first.
            QTimer::singleShot(0, GetWidget(), [this] { whenUp(*this); });
        }
        return TRUE;
    }
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override {
        // This table has no end row. It is passed on as a span, which carries its length.
        static const PluginEventEntry<SkinnedDialog> table[] = {
            {L"ok_button", PLUGIN_EVENT_CLICK, &SkinnedDialog::OkNode},
            {L"check", PLUGIN_EVENT_CHECK, &SkinnedDialog::PostCancelNode},
        };
        return DispatchPluginEvent<SkinnedDialog>(*this, table, node, args);
    }
};

// Clicks the middle of a node, so edges at 10 and 90 give 50. The point is relative to the window,
// but Qt wants it relative to the widget that receives the click, hence the mapping. The name must
// belong to a node with a child widget at its middle.
void ClickNode(CWnd& window, const wchar_t* name) {
    RECT r{};
    GetPluginByName(window.GetSafeHwnd(), name)->GetRect(&r);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* target = window.GetWidget()->childAt(at);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window.GetWidget(), at));
}

TEST(SkinDialog, BindsItsLayoutAndEndsThroughItsTable) {
    ASSERT_TRUE(LoadAppSkin(EngineTestSkinPath()));
    SkinnedDialog dialog;
    dialog.whenUp = [](SkinnedDialog& d) {
        RECT rect{};
        d.GetWindowRect(&rect);
        EXPECT_EQ(rect.right - rect.left, 400) << "sized to the root";
        ClickNode(d, L"ok_button");
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The same object runs a second time. OnInitDialog binds the layout again, and the new script
    // reaches the other row of the table.
    dialog.whenUp = [](SkinnedDialog& d) { ClickNode(d, L"check"); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "the posted cancel";
}

TEST(SkinDialog, AMissingLayoutEndsTheDialogAtOnceWithCancel) {
    ASSERT_TRUE(LoadAppSkin(EngineTestSkinPath()));
    SkinnedDialog dialog;
    dialog.layout = L"no_such_layout";
    bool shown = false;
    dialog.whenUp = [&](SkinnedDialog&) { shown = true; };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(shown);
    // Without a skin even a valid layout name cannot be bound, so the dialog ends early in the
    // same way for a different reason.
    ReleaseAppSkin();
    dialog.layout = L"controls";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "no skin loaded at all";
}

TEST(ItemIndex, ReadsTheDecimalIndexAfterTheTemplateName) {
    // The name must be the prefix followed by a decimal index below the count: with a count of 3,
    // check_box2 gives 2 and check_box3 gives -1. A missing number, a sign, a letter, another
    // prefix, a null name and a number too large for an int give -1 too.
    const struct {
        const wchar_t* name;
        std::wstring_view prefix;
        int count;
        int expected;
    } cases[] = {
        {L"check_box0", L"check_box", 3, 0},
        {L"check_box2", L"check_box", 3, 2},
        {L"check_box3", L"check_box", 3, -1},
        {L"check_box", L"check_box", 3, -1},
        {L"check_box-1", L"check_box", 3, -1},
        {L"check_boxx", L"check_box", 3, -1},
        {L"sel_checkbox12", L"sel_checkbox", 20, 12},
        {L"other1", L"check_box", 3, -1},
        {nullptr, L"check_box", 3, -1},
        {L"check_box99999999999", L"check_box", 3, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemIndexFromName(c.name, c.prefix, c.count), c.expected)
            << (c.name ? QString::fromWCharArray(c.name).toStdString() : "(null)");
    }
}

TEST(SkinFont, ComesFromTheSkinElseTheStockFont) {
    // Tests before this one load a skin, and the stock font is expected only while none is loaded.
    ReleaseAppSkin();
    EXPECT_EQ(SkinFont(), GetStockObject(DEFAULT_GUI_FONT));
    ASSERT_TRUE(LoadAppSkin(EngineTestSkinPath()));
    ASSERT_NE(SkinFont(), GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(SkinFont()->font.pixelSize(), 12);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, L"f", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    ApplySkinFont(window);
    // The font has to arrive in two places, the window's own GetFont and the Qt widget that does
    // the drawing.
    EXPECT_EQ(window.GetFont(), SkinFont());
    EXPECT_EQ(window.GetWidget()->font().pixelSize(), 12);
    window.DestroyWindow();
}

}  // namespace
}  // namespace vexa::app::test
