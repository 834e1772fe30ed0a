// The product skin holds every layout, node, font and file that the program asks for.
#include <QFileInfo>

#include <gtest/gtest.h>

#include "app/ui/skin_requirements.h"
#include "app/ui/tests/box_driver.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

std::string Narrow(const std::wstring& text) {
    return text::WideToUtf8(text);
}

TEST(ProductSkin, HoldsEverythingTheProgramAsksFor) {
    IStyle* style = LoadStyleW(ProductSkinPath().c_str());
    ASSERT_NE(style, nullptr) << "the product skin does not load: " << Narrow(ProductSkinPath());
    const SkinNeeds& needs = SkinRequirements();
    // An empty list would let the test pass without checking anything.
    ASSERT_FALSE(needs.layouts.empty());
    for (const LayoutNeeds& layout : needs.layouts) {
        // Each layout gets a window of its own, destroyed before the next round, so nodes of one
        // layout cannot answer for another.
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, L"check", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        ASSERT_TRUE(style->AttachLayout(window.GetSafeHwnd(), layout.layout.c_str()))
            << "layout " << Narrow(layout.layout);
        IPlugin* root = GetPluginByName(window.GetSafeHwnd(), layout.layout.c_str());
        // The root must exist before its size is read, hence ASSERT. Sizes, nodes, fonts and files
        // use EXPECT, so one run reports everything that is missing.
        ASSERT_NE(root, nullptr);
        EXPECT_GT(root->GetWidth(), 0) << Narrow(layout.layout);
        EXPECT_GT(root->GetHeight(), 0) << Narrow(layout.layout);
        for (const std::wstring& node : layout.nodes) {
            EXPECT_NE(root->FindChild(node.c_str()), nullptr)
                << "node " << Narrow(node) << " of " << Narrow(layout.layout);
        }
        window.DestroyWindow();
    }
    for (const std::wstring& font : needs.fonts) {
        IResource* resource =
            style->GetResourceManager()->GetResource(font.c_str(), QORVEL_RESOURCE_FONT);
        // A resource entry alone is not enough: it must also yield a font handle.
        EXPECT_TRUE(resource && resource->GetFontHandle()) << "font " << Narrow(font);
    }
    const std::wstring folder = style->GetSkinFolder();
    for (const std::wstring& file : needs.files) {
        // Required files are named relative to the skin's folder.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdWString(folder + L"/" + file)))
            << "file " << Narrow(file);
    }
    // The style was loaded directly, not as the application's skin, so the test gives back its own
    // reference.
    style->Release();
}

}  // namespace
}  // namespace vexa::app::test
