// Two-level item lists (root items whose item holder stacks the leaves), the current and hot
// item, the item references, user data and the scroll position operations.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/qorvel/tests/skin_window.h"

namespace qorvel::test {
namespace {

// Opens the tree layout and finds the list and its two templates. Tests build their items by
// cloning: roots go into the list, leaves into a root's holder. The nodes are used only until
// TearDown destroys the window.
class TreeListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Open(L"tree"));
        list_ = window_.Node(L"tree_list");
        rootTemplate_ = window_.Node(L"root_template");
        leafTemplate_ = window_.Node(L"leaf_template");
    }
    void TearDown() override { window_.DestroyWindow(); }

    // Appends after the last child, so roots stack in the order of the calls. The index ends up in
    // the names of the cloned nodes, as in root_holder0. The clone is made visible and the list
    // laid out again before anyone asks for its rectangle.
    IPlugin* AddRoot(int index, const wchar_t* caption) {
        IPlugin* root = Plugin_Clone(rootTemplate_, list_, list_->GetLastChild(), index);
        root->GetFirstChild()->SetText(caption);
        Plugin_SetClonedVisible(root, 1);
        list_->RelayoutItems();
        return root;
    }
    // Indexes start at 0 in each holder. The relayout is asked of the whole list and not of the
    // holder, because a root grows with its leaves and pushes the roots below it down.
    std::vector<IPlugin*> AddLeaves(IPlugin* holder, int count) {
        std::vector<IPlugin*> leaves;
        for (int i = 0; i < count; ++i) {
            IPlugin* leaf = Plugin_Clone(leafTemplate_, holder, holder->GetLastChild(), i);
            leaf->GetFirstChild()->SetText((L"会话" + std::to_wstring(i)).c_str());
            Plugin_SetClonedVisible(leaf, 1);
            leaves.push_back(leaf);
        }
        list_->RelayoutItems();
        return leaves;
    }

    SkinWindow window_;
    IPlugin* list_ = nullptr;
    IPlugin* rootTemplate_ = nullptr;
    IPlugin* leafTemplate_ = nullptr;
};

TEST_F(TreeListTest, LeavesStackInTheirRootsHolderAndTheRootsGrowWithThem) {
    IPlugin* conversations = AddRoot(0, L"我的对话");
    IPlugin* drafts = AddRoot(1, L"草稿箱");
    IPlugin* holder = list_->GetItemHolder(0);
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->GetName(), L"root_holder0");
    EXPECT_EQ(conversations->GetItemHolder(0), holder) << "an item finds its own holder";
    EXPECT_STREQ(list_->GetItemHolder(1)->GetName(), L"root_holder1");
    // There are only two roots, so index 2 has no holder.
    EXPECT_EQ(list_->GetItemHolder(2), nullptr);
    EXPECT_EQ(leafTemplate_->GetItemHolder(0), nullptr);

    const auto leaves = AddLeaves(holder, 3);
    // The caption takes 24 pixels and each leaf 20, so the root ends at 84. Leaf 0 spans 24 to 44
    // and leaf 2 spans 64 to 84.
    EXPECT_EQ(RectOf(conversations), (RECT{0, 0, 280, 24 + 3 * 20}));
    EXPECT_EQ(RectOf(leaves[0]), (RECT{0, 24, 280, 44}));
    EXPECT_EQ(RectOf(leaves[2]), (RECT{0, 64, 280, 84}));
    EXPECT_EQ(RectOf(drafts).top, 84) << "the next root follows the grown one";
    // A hidden leaf gives up its space: leaf 2 moves up from 64 to 44 and the next root from 84 to
    // 64.
    Plugin_SetClonedVisible(leaves[1], 0);
    list_->RelayoutItems();
    EXPECT_EQ(RectOf(leaves[2]).top, 44);
    EXPECT_EQ(RectOf(drafts).top, 64);
}

TEST_F(TreeListTest, AClickOnALeafMakesTheLeafTheCurrentItem) {
    IPlugin* root = AddRoot(0, L"我的对话");
    const auto leaves = AddLeaves(list_->GetItemHolder(0), 2);
    // The click lands on the caption inside the leaf, so the list has to find the item that
    // contains the node.
    window_.Click(leaves[1]->GetFirstChild());
    EXPECT_EQ(list_->GetCurrentItem(), leaves[1]);
    window_.Click(root->GetFirstChild());
    EXPECT_EQ(list_->GetCurrentItem(), root);
    bool itemClicks = false;
    // The item click is reported with the list as its node, not the leaf or its caption.
    for (const auto& e : window_.Actions()) {
        itemClicks |= e.code == PLUGIN_EVENT_ITEM_CLICK && e.node == list_;
    }
    EXPECT_TRUE(itemClicks);

    // The pointer comes onto a leaf's caption: the leaf is the hot item.
    EXPECT_EQ(list_->GetHotItem(), nullptr);
    // The enter event is built by hand and needs the same point three times: in the widget, in the
    // window and on the screen.
    auto [target, local] = window_.At(SkinWindow::Centre(leaves[0]->GetFirstChild()));
    QEnterEvent enter(QPointF(local), QPointF(target->mapTo(window_.GetWidget(), local)),
                      QPointF(target->mapToGlobal(local)));
    QApplication::sendEvent(target, &enter);
    EXPECT_EQ(list_->GetHotItem(), leaves[0]);
}

TEST_F(TreeListTest, TheCurrentItemIsDrawnCheckedAndReferencesCanBeForgotten) {
    AddRoot(0, L"我的对话");
    const auto leaves = AddLeaves(list_->GetItemHolder(0), 2);
    // Kept from before any change, so the same pixel is sampled each time and the refresh at the
    // end can be compared with it.
    const RECT leaf = RectOf(leaves[1]);
    const auto pixel = [&] {
        return window_.GetWidget()->grab().toImage().pixelColor(leaf.right - 30, leaf.top + 2);
    };
    const QColor normal = pixel();
    list_->SetCurrentItem(leaves[1]);
    EXPECT_EQ(list_->GetCurrentItem(), leaves[1]);
    EXPECT_EQ(pixel(), QColor(0xcc, 0xe8, 0xff));
    list_->SetCurrentItem(leaves[0]);
    EXPECT_EQ(pixel(), normal) << "the earlier current item loses the look";
    // A refused node leaves the current item as it was, whereas null below clears it.
    list_->SetCurrentItem(window_.Node(L"tree_scrollbar"));
    EXPECT_EQ(list_->GetCurrentItem(), leaves[0]) << "a node that is no item is refused";
    list_->SetCurrentItem(nullptr);
    EXPECT_EQ(list_->GetCurrentItem(), nullptr);

    list_->SetCurrentItem(leaves[1]);
    window_.Click(leaves[0]->GetFirstChild());
    // Forgets both references and also takes the checked look away, as the pixel shows. The items
    // themselves stay, and a refresh puts them where they were.
    list_->ResetItemRefs();
    EXPECT_EQ(list_->GetCurrentItem(), nullptr);
    EXPECT_EQ(list_->GetHotItem(), nullptr);
    EXPECT_EQ(pixel(), normal);
    list_->RefreshItems();
    EXPECT_EQ(RectOf(leaves[1]), leaf);
}

TEST_F(TreeListTest, UserDataStaysWithTheNodeAndNotWithItsClones) {
    int value = 7;
    leafTemplate_->SetUserData(&value);
    EXPECT_EQ(leafTemplate_->GetUserData(), &value);
    // Cloned while the data is still set, so null here shows that the pointer is not passed on.
    IPlugin* clone = Plugin_Clone(leafTemplate_, list_, nullptr, 0);
    EXPECT_EQ(clone->GetUserData(), nullptr);
    // The pointer leads to a local variable, and the window outlives this function.
    leafTemplate_->SetUserData(nullptr);
    EXPECT_EQ(leafTemplate_->GetUserData(), nullptr);
}

TEST_F(TreeListTest, TheScrollPositionIsReadAndSetOnTheListOrItsBarWithinTheRange) {
    AddRoot(0, L"我的对话");
    // The content is 24 + 20 * 20 = 424 pixels high in a view of 150, so positions run from 0 to
    // 274.
    const auto leaves = AddLeaves(list_->GetItemHolder(0), 20);  // 24 + 400 in 150
    IPlugin* bar = window_.Node(L"tree_scrollbar");
    EXPECT_EQ(list_->GetScrollPos(), 0);
    list_->SetScrollPos(100);
    EXPECT_EQ(list_->GetScrollPos(), 100);
    // The list and its bar share one position, whichever of them it was set on.
    EXPECT_EQ(bar->GetScrollPos(), 100);
    EXPECT_EQ(RectOf(leaves[0]).top, 24 - 100);
    // An offset is added to the present position: 100 + 50 = 150. The next one, 10000, is held at
    // the end, 274.
    bar->SetScrollOffset(50);
    EXPECT_EQ(list_->GetScrollPos(), 150);
    list_->SetScrollOffset(10000);
    EXPECT_EQ(list_->GetScrollPos(), 424 - 150);
    bar->SetScrollPos(-5);
    EXPECT_EQ(list_->GetScrollPos(), 0);
    EXPECT_EQ(leafTemplate_->GetScrollPos(), 0) << "a plain node scrolls nothing";
}

}  // namespace
}  // namespace qorvel::test
