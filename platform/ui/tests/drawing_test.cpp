// Painting helpers, and the work area of the screens.
#include "platform/ui/drawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include "platform/ui/geometry.h"
#include "platform/ui/monitor.h"
#include "platform/ui/tests/artifacts.h"

namespace vexa::ui::test {
namespace {

TEST(Drawing, FillsFramesAndWritesTextInsideTheRectangle) {
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is saved and its pixels are read.
        QPainter painter(&image);
        FillSolidRect(painter, RECT{10, 10, 50, 30}, RGB(242, 242, 242));
        FrameRect(painter, RECT{0, 0, 60, 40}, RGB(124, 131, 142));
        DrawText(painter, L"汉字", RECT{10, 10, 50, 30}, nullptr, RGB(0, 0, 0),
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    SaveArtifact(image, QStringLiteral("drawing_helpers"));
    // The rectangle ends at 60 and 40 without including them, so the frame's last corner is pixel
    // (59, 39).
    EXPECT_EQ(image.pixelColor(0, 0), QColor(124, 131, 142));
    EXPECT_EQ(image.pixelColor(59, 39), QColor(124, 131, 142));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << "the frame is one pixel wide";
    // The last pixel of the filled area, which covers 10 to 49 across and 10 to 29 down.
    EXPECT_EQ(image.pixelColor(49, 29), QColor(242, 242, 242));
    EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::white)) << "right and bottom lie outside";
    // Counts pixels darker than mid-grey. The background of 242 is far lighter, so only strokes of
    // the black text count, and the low limit of 10 leaves room for different fonts.
    int dark = 0;
    for (int x = 10; x < 50; ++x) {
        for (int y = 10; y < 30; ++y) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10) << "the Chinese text was drawn";

    const SIZE one = GetTextExtent(nullptr, L"汉");
    const SIZE two = GetTextExtent(nullptr, L"汉汉");
    EXPECT_GT(one.cx, 0);
    // Chinese characters share one width, so two of them take exactly twice the room.
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_GT(one.cy, 0);
    EXPECT_TRUE(LoadPicture(L"/no/such/picture.png").isNull());
}

TEST(Monitor, TheWorkAreaIsThatOfTheScreenHoldingThePointOrTheNearest) {
    const RECT primary = ToRECT(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(GetMonitorWorkArea(POINT{primary.left + 1, primary.top + 1}), primary);
    // Outside every screen, so the nearest one answers; with a single screen that is the primary.
    EXPECT_EQ(GetMonitorWorkArea(POINT{-50000, -50000}), primary);
}

}  // namespace
}  // namespace vexa::ui::test
