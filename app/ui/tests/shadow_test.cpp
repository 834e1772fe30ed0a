/*
 * Checks the window that AttachShadow lays around an owner: its place, what it paints and when it
 * goes. Each test starts with the product skin loaded and a visible owner of 400 by 300 at (100,
 * 100). After the owner has moved, FollowOwner is called before the shadow's place is read. The
 * last test swaps in an empty skin, which leaves the shadow its place but no picture.
 */
#include "app/ui/shadow_dialog.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/ui/tests/box_driver.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

class ShadowTest : public ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(owner_.CreateEx(0, L"owner", L"", WS_POPUP | WS_VISIBLE,
                                    RECT{100, 100, 500, 400}, nullptr, 0));
    }
    void TearDown() override { owner_.DestroyWindow(); }
    CWnd owner_;
};

TEST_F(ShadowTest, LiesAroundItsOwnerAndFollowsIt) {
    std::unique_ptr<CShadowDialog> shadow = AttachShadow(&owner_);
    ASSERT_NE(shadow, nullptr);
    RECT rect{};
    shadow->GetWindowRect(&rect);
    // The shadow reaches 30 px left of the owner, 10 above, 25 right and 44 below: 30 + 400 + 25 =
    // 455 and 10 + 300 + 44 = 354.
    EXPECT_EQ(rect, (RECT{70, 90, 70 + 455, 90 + 354}));
    EXPECT_TRUE(shadow->IsWindowVisible());
    EXPECT_EQ(shadow->GetParent(), &owner_);
    EXPECT_TRUE(shadow->GetExStyle() & WS_EX_TRANSPARENT) << "clicks go through";

    owner_.MoveWindow(160, 130, 400, 300);
    shadow->FollowOwner();
    shadow->GetWindowRect(&rect);
    EXPECT_EQ(rect, (RECT{130, 120, 130 + 455, 120 + 354}));
    owner_.MoveWindow(160, 130, 200, 100);
    shadow->FollowOwner();
    shadow->GetWindowRect(&rect);
    // The margins do not scale with the owner: 200 + 55 and 100 + 54.
    EXPECT_EQ(rect.right - rect.left, 255);
    EXPECT_EQ(rect.bottom - rect.top, 154);

    const HWND handle = shadow->GetSafeHwnd();
    owner_.DestroyWindow();
    EXPECT_FALSE(IsWindow(handle)) << "the shadow goes with its owner";
}

TEST_F(ShadowTest, PaintsOnlyARimAroundTheOwner) {
    std::unique_ptr<CShadowDialog> shadow = AttachShadow(&owner_);
    ASSERT_NE(shadow, nullptr);
    ASSERT_TRUE(shadow->HasImage());
    QImage image(shadow->GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which could otherwise cover the pixels
    // that must stay clear.
    shadow->GetWidget()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Where the owner lies the shadow is clear; just outside it, and below it, it is dark.
    EXPECT_EQ(qAlpha(image.pixel(30 + 200, 10 + 150)), 0);
    EXPECT_EQ(qAlpha(image.pixel(30 + 5, 10 + 5)), 0);
    // The owner's corner is at (30, 10) in the image, so x = 28 is 2 px left of it and y = 312 is
    // 2 px below its bottom edge.
    EXPECT_GT(qAlpha(image.pixel(28, 10 + 150)), 30) << "left rim";
    EXPECT_GT(qAlpha(image.pixel(30 + 200, 10 + 302)), 30) << "bottom rim";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the rim fades out";
}

TEST_F(ShadowTest, WithoutItsPictureItIsPlacedButNeverPainted) {
    vexa::test::TempFolders folders;
    const std::string path = folders.WriteFile("skin/config.xml", "<skin/>");
    ASSERT_TRUE(LoadAppSkin(std::wstring(path.begin(), path.end())));
    std::unique_ptr<CShadowDialog> shadow = AttachShadow(&owner_);
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->HasImage());
    RECT rect{};
    shadow->GetWindowRect(&rect);
    EXPECT_EQ(rect, CShadowDialog::ShadowRect(RECT{100, 100, 500, 400}));
    QImage image(shadow->GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    shadow->GetWidget()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The same pixel is dark in the left rim when the picture is there.
    EXPECT_EQ(qAlpha(image.pixel(28, 160)), 0);
    EXPECT_EQ(AttachShadow(nullptr), nullptr);
}

}  // namespace
}  // namespace vexa::app::test
