#include <gtest/gtest.h>

#include <QBuffer>

#include "outside/qorvel/tests/skin_window.h"
#include "platform/ui/tests/artifacts.h"

namespace qorvel::test {
namespace {

// Counts the pixels of a rectangle that differ from the colour.
int PixelsOtherThan(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y) != colour ? 1 : 0;
        }
    }
    return count;
}

TEST(Render, ALayoutPaintsItsLooksAndChineseText) {
    SkinWindow window;
    ASSERT_TRUE(window.Open(L"controls"));
    window.Node(L"check")->SetCheck(1);
    window.Node(L"bar")->SetPos(40);
    const QImage image = window.GetWidget()->grab().toImage();
    EXPECT_TRUE(vexa::ui::test::SaveArtifact(image, QStringLiteral("qorvel_controls")));
    ASSERT_EQ(image.size(), QSize(400, 300));

    // The frame: a 2 px border around white.
    EXPECT_EQ(image.pixelColor(0, 150), QColor(0x20, 0x30, 0x40));
    EXPECT_EQ(image.pixelColor(1, 150), QColor(0x20, 0x30, 0x40));
    EXPECT_EQ(image.pixelColor(200, 150), QColor(Qt::white));
    // Chinese text leaves ink: the first radio's label.
    EXPECT_GT(PixelsOtherThan(image, QRect(10, 80, 20, 24), Qt::white), 10);
    EXPECT_EQ(PixelsOtherThan(image, QRect(40, 80, 20, 24), Qt::white), 0);
    // The button's white label on blue, the disabled button grey.
    const QRect ok(10, 10, 80, 30);
    EXPECT_GT(PixelsOtherThan(image, ok.adjusted(20, 6, -20, -6), QColor(0x2d, 0x8c, 0xf0)), 20);
    EXPECT_EQ(image.pixelColor(102, 12), QColor(0xc0, 0xc4, 0xcc));
    // The checked box's SVG drawing: blue beside its white tick.
    EXPECT_EQ(image.pixelColor(17, 55), QColor(0x2d, 0x8c, 0xf0));
    window.Node(L"check")->SetCheck(0);
    EXPECT_EQ(window.GetWidget()->grab().toImage().pixelColor(17, 55), QColor(Qt::white));
    window.DestroyWindow();
}

TEST(Render, ANodeShowsAPictureMadeFromBytesOverItsLook) {
    SkinWindow window;
    ASSERT_TRUE(window.Open(L"controls"));
    IPlugin* page = window.Node(L"page_one");  // 100 by 20 at (10, 140)
    QImage green(300, 60, QImage::Format_ARGB32);
    green.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(green.save(&buffer, "PNG"));
    EXPECT_EQ(Plugin_HasImage(page), 0);
    EXPECT_EQ(Plugin_SetImage(page, "not a picture", 13), 0);
    EXPECT_EQ(Plugin_HasImage(page), 0);
    EXPECT_EQ(Plugin_SetImage(page, png.constData(), static_cast<int>(png.size())), 1);
    EXPECT_EQ(Plugin_HasImage(page), 1);
    QImage shot = window.GetWidget()->grab().toImage();
    // Scaled into the node, to its corners and no further.
    EXPECT_EQ(shot.pixelColor(11, 141), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(108, 158), QColor(Qt::green));
    EXPECT_NE(shot.pixelColor(112, 150), QColor(Qt::green));
    EXPECT_EQ(Plugin_SetImage(page, nullptr, 0), 1);
    EXPECT_EQ(Plugin_HasImage(page), 0);
    shot = window.GetWidget()->grab().toImage();
    EXPECT_NE(shot.pixelColor(50, 150), QColor(Qt::green));
    EXPECT_EQ(Plugin_SetImage(nullptr, png.constData(), static_cast<int>(png.size())), 0);
    window.DestroyWindow();
}

}  // namespace
}  // namespace qorvel::test
