/*
 * Checks where nodes end up: by anchors, by the measure of their text, by setters and by flow
 * containers, and how those places change with the window or with siblings. Tests open the
 * "anchors" or "flows" layout and compare RectOf, which gives window client coordinates as left,
 * top, right, bottom, with rectangles worked out by hand. GetLeft counts from the parent instead.
 * The last two tests cover walking the tree and the life of the binding between a window and its
 * layout.
 */
#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "outside/qorvel/tests/skin_window.h"

namespace qorvel::test {
namespace {

class LayoutTest : public ::testing::Test {
  protected:
    // The binding test has already destroyed its window when this runs, so DestroyWindow is called
    // a second time there.
    void TearDown() override { window_.DestroyWindow(); }
    SkinWindow window_;
};

TEST_F(LayoutTest, AnchorsPlaceNodesAndFollowTheWindowSize) {
    ASSERT_TRUE(window_.Open(L"anchors"));
    IPlugin* root = window_.Node(L"anchors");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetWidth(), 300);
    EXPECT_EQ(root->GetHeight(), 200);
    // The window grows by 200 each way. right_bottom moves the full 200; stretched keeps its left
    // edge and its 15 px gap on the right; centred moves half, from (300 - 100) / 2 = 100 to (500
    // - 100) / 2 = 200. inner sits 3 px inside centred, hence 103 and then 203.
    const struct {
        const wchar_t* name;
        RECT at300x200;
        RECT at500x400;
    } cases[] = {
        {L"fixed", {10, 20, 60, 50}, {10, 20, 60, 50}},
        {L"right_bottom", {250, 175, 290, 195}, {450, 375, 490, 395}},
        {L"stretched", {5, 60, 285, 70}, {5, 60, 485, 70}},
        {L"centred", {100, 80, 200, 120}, {200, 180, 300, 220}},
        {L"inner", {103, 84, 113, 94}, {203, 184, 213, 194}},  // client coordinates of the window
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RectOf(window_.Node(c.name)), c.at300x200) << Narrow(c.name);
    }
    window_.MoveWindow(100, 100, 500, 400);
    EXPECT_EQ(root->GetWidth(), 500) << "the root follows the window";
    for (const auto& c : cases) {
        EXPECT_EQ(RectOf(window_.Node(c.name)), c.at500x400) << Narrow(c.name);
    }
    EXPECT_EQ(window_.Node(L"inner")->GetLeft(), 3) << "left is relative to the parent";
}

TEST_F(LayoutTest, MeasuredNodesTakeTheSizeOfTheirText) {
    ASSERT_TRUE(window_.Open(L"anchors"));
    IPlugin* measure = window_.Node(L"measure");
    // Widths are compared exactly, so family and pixel size here must be those the skin draws this
    // node with.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    EXPECT_EQ(measure->GetWidth(), metrics.horizontalAdvance(QStringLiteral("测量")));
    // The empty text is the edge case: its width is 0, but the height must still be a full line.
    const struct {
        const wchar_t* text;
    } cases[] = {{L""}, {L"是(Y)"}, {L"短信发送失败！请确认对方的号码是否有效，然后重试。"}};
    for (const auto& c : cases) {
        measure->SetMeasureText(c.text);
        EXPECT_EQ(measure->GetWidth(), metrics.horizontalAdvance(QString::fromWCharArray(c.text)));
        EXPECT_EQ(measure->GetHeight(), metrics.height());
        EXPECT_STREQ(measure->GetText(), c.text);
    }
    EXPECT_LE(metrics.height(), 20) << "the message box's line height assumes a 12 px font";
}

TEST_F(LayoutTest, SettersMoveAndSizeANodeWithinItsParent) {
    ASSERT_TRUE(window_.Open(L"anchors"));
    IPlugin* node = window_.Node(L"right_bottom");
    // The node is 40 px wide, so it now spans 7 to 47; top and bottom stay put until SetTop.
    node->SetLeft(7);
    EXPECT_EQ(RectOf(node), (RECT{7, 175, 47, 195})) << "keeps its width, drops the right anchor";
    node->SetTop(9);
    node->SetWidth(11);
    node->SetHeight(13);
    EXPECT_EQ(RectOf(node), (RECT{7, 9, 18, 22}));
    // The arguments act in this order: left, top, right, bottom, centre across, centre down,
    // width, height. Here 20 + 88 = 108 and 30 + 30 = 60.
    node->SetPlacement(20, 30, 0, 0, 0, 0, 88, 30);
    EXPECT_EQ(RectOf(node), (RECT{20, 30, 108, 60}));
    // With left and top at 0, the right and bottom distances decide: 300 - 10 - 50 = 240 and 200 -
    // 20 - 40 = 140.
    node->SetPlacement(0, 0, 10, 20, 0, 0, 50, 40);
    EXPECT_EQ(RectOf(node), (RECT{240, 140, 290, 180})) << "anchored right and bottom";
    // Centring gives (300 - 50) / 2 = 125 and (200 - 40) / 2 = 80.
    node->SetPlacement(0, 0, 0, 0, 1, 1, 50, 40);
    EXPECT_EQ(RectOf(node), (RECT{125, 80, 175, 120})) << "centred";
    // A negative value places the left edge that far from the parent's right edge: 300 - 140 =
    // 160, and likewise 200 - 60 = 140 for the top. GetLeft then returns the resolved 160, not
    // -140. At 500 by 400 the same distances give 360 and 340.
    node->SetLeft(-140);
    node->SetTop(-60);
    EXPECT_EQ(RectOf(node), (RECT{160, 140, 210, 180})) << "negative: from the right and bottom";
    EXPECT_EQ(node->GetLeft(), 160);
    window_.MoveWindow(100, 100, 500, 400);
    EXPECT_EQ(RectOf(node), (RECT{360, 340, 410, 380})) << "and follows the parent's size";
}

TEST_F(LayoutTest, FlowsStackVisibleChildrenAndShareWhatIsLeft) {
    ASSERT_TRUE(window_.Open(L"flows"));
    // Row: padding 5, spacing 10; "second" is hidden and takes no space; "third" takes the
    // rest: 290 - 50 - 40 - 2 * 10 = 180.
    EXPECT_EQ(RectOf(window_.Node(L"first")), (RECT{5, 5, 55, 35}));
    EXPECT_EQ(RectOf(window_.Node(L"third")), (RECT{65, 5, 245, 35}));
    EXPECT_EQ(RectOf(window_.Node(L"fourth")), (RECT{255, 5, 295, 35}));

    // Once shown, "second" takes 60 px and one more gap of 10, so "third" shrinks from 180 to 110
    // and "fourth" does not move.
    Plugin_SetVisible(window_.Node(L"second"), 1);
    EXPECT_EQ(Plugin_IsVisible(window_.Node(L"second")), 1);
    EXPECT_EQ(RectOf(window_.Node(L"second")), (RECT{65, 5, 125, 35}));
    EXPECT_EQ(RectOf(window_.Node(L"third")), (RECT{135, 5, 245, 35})) << "reflowed";

    Plugin_SetVisible(window_.Node(L"first"), 0);
    EXPECT_EQ(Plugin_IsVisible(window_.Node(L"first")), 0);
    EXPECT_EQ(RectOf(window_.Node(L"second")), (RECT{5, 5, 65, 35}));

    // A flow child without a width takes its text's: a longer text pushes its followers on.
    IPlugin* label = window_.Node(L"label");
    const int before = window_.Node(L"after_label")->GetLeft();
    EXPECT_EQ(before, label->GetWidth() + 2);
    label->SetText(L"长得多的标签");
    EXPECT_GT(window_.Node(L"after_label")->GetLeft(), before);
    // Checks the exact place after the label's new width, with the gap of 2, and not merely that
    // it moved.
    EXPECT_EQ(window_.Node(L"after_label")->GetLeft(), label->GetWidth() + 2);

    // Two buttons of 88 with 20 between them, centred in 300: (300 - 196) / 2 = 52.
    EXPECT_EQ(RectOf(window_.Node(L"a")), (RECT{52, 50, 140, 80}));
    EXPECT_EQ(RectOf(window_.Node(L"b")), (RECT{160, 50, 248, 80}));
}

TEST_F(LayoutTest, TreeNavigationFollowsTheDescription) {
    ASSERT_TRUE(window_.Open(L"flows"));
    IPlugin* row = window_.Node(L"row");
    EXPECT_EQ(row->GetFirstChild(), window_.Node(L"first"));
    EXPECT_EQ(row->GetLastChild(), window_.Node(L"fourth"));
    // "second" is hidden at this point; sibling links go by the description and do not skip hidden
    // nodes.
    EXPECT_EQ(window_.Node(L"second")->GetNextSibling(), window_.Node(L"third"));
    EXPECT_EQ(window_.Node(L"second")->GetPrevSibling(), window_.Node(L"first"));
    EXPECT_EQ(window_.Node(L"first")->GetPrevSibling(), nullptr);
    EXPECT_EQ(window_.Node(L"fourth")->GetNextSibling(), nullptr);
    EXPECT_EQ(window_.Node(L"first")->GetParent(), row);
    EXPECT_EQ(window_.Node(L"flows")->FindChild(L"b"), window_.Node(L"b"));
    EXPECT_EQ(row->FindChild(L"b"), nullptr) << "only descendants";
    EXPECT_EQ(window_.Node(L"missing"), nullptr);
}

TEST_F(LayoutTest, ABindingEndsWithItsWindowAndARebindReplacesIt) {
    ASSERT_TRUE(window_.Open(L"flows"));
    // Kept in a local because the checks after DestroyWindow need the handle of the window that is
    // gone.
    const HWND first = window_.GetSafeHwnd();
    ASSERT_TRUE(TestSkin()->AttachLayout(first, L"anchors"));
    EXPECT_EQ(window_.Node(L"row"), nullptr) << "the old layout is gone";
    EXPECT_NE(window_.Node(L"fixed"), nullptr);
    // An unknown layout name is reported by the return value, even though the window itself is
    // alive.
    EXPECT_FALSE(TestSkin()->AttachLayout(first, L"no_such_layout"));
    window_.DestroyWindow();
    EXPECT_EQ(GetPluginByName(first, L"fixed"), nullptr);
    EXPECT_EQ(GetFocusPlugin(first), nullptr);
    EXPECT_FALSE(TestSkin()->AttachLayout(first, L"anchors")) << "bound a dead window";
}

}  // namespace
}  // namespace qorvel::test
