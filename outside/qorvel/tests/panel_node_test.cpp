// Panel nodes of an item list: each heads the items after it up to the next panel node, which
// the list shows while the panel is open; a click opens or closes it, also when disabled.
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/qorvel/tests/skin_window.h"

namespace qorvel::test {
namespace {

// Whether the node's widget is drawn (its own flag and its list's folding).
bool OnScreen(IPlugin* node) {
    const auto* widget = dynamic_cast<QWidget*>(node);
    return widget != nullptr && widget->isVisible();
}

class PanelNodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Open(L"panel_list"));
        list_ = window_.Node(L"panel_items");
    }
    void TearDown() override { window_.DestroyWindow(); }

    IPlugin* Add(const wchar_t* templateName, const wchar_t* caption) {
        IPlugin* clone =
            Plugin_Clone(window_.Node(templateName), list_, list_->GetLastChild(), index_++);
        clone->GetFirstChild()->SetText(caption);
        Plugin_SetClonedVisible(clone, 1);
        list_->RelayoutItems();
        return clone;
    }

    SkinWindow window_;
    IPlugin* list_ = nullptr;
    int index_ = 0;
};

TEST_F(PanelNodeTest, AClosedPanelHidesItsItemsAndAClickTogglesIt) {
    IPlugin* contacts = Add(L"panel_template", L"联系人");
    IPlugin* all = Add(L"panel_item_template", L"所有联系人");
    IPlugin* phone = Add(L"panel_item_template", L"手机联系人");
    IPlugin* calls = Add(L"panel_template", L"通话记录");
    IPlugin* missed = Add(L"panel_item_template", L"未接电话");
    EXPECT_EQ(contacts->IsExpanded(), 1) << "open unless the skin says otherwise";
    EXPECT_EQ(RectOf(calls).top, 70);
    EXPECT_EQ(all->IsExpanded(), 0) << "only panel nodes open";

    contacts->SetExpanded(0);
    EXPECT_EQ(contacts->IsExpanded(), 0);
    EXPECT_EQ(RectOf(calls).top, 30) << "the closed panel's items take no room";
    EXPECT_FALSE(OnScreen(all));
    EXPECT_FALSE(OnScreen(phone));
    EXPECT_TRUE(OnScreen(missed)) << "the next panel's items stay";
    EXPECT_EQ(Plugin_IsVisible(all), 1) << "the items keep their own visibility";

    // A click opens it again, also while the panel is disabled (not to be chosen).
    contacts->SetDisabled(1);
    window_.Click(contacts->GetFirstChild());
    EXPECT_EQ(contacts->IsExpanded(), 1);
    EXPECT_EQ(RectOf(calls).top, 70);
    EXPECT_TRUE(OnScreen(all));
    window_.Click(contacts);
    EXPECT_EQ(contacts->IsExpanded(), 0);
    EXPECT_EQ(list_->GetCurrentItem(), nullptr) << "a disabled panel is never the list's item";

    // An item hidden by its owner stays hidden when its panel opens.
    Plugin_SetClonedVisible(phone, 0);
    contacts->SetExpanded(1);
    EXPECT_TRUE(OnScreen(all));
    EXPECT_FALSE(OnScreen(phone));
    EXPECT_EQ(RectOf(calls).top, 50);
}

}  // namespace
}  // namespace qorvel::test
