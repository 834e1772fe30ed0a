/*
 * Checks the geometry of a crop frame and how it is painted, without opening a window. Frames are
 * built from plain rectangles; their handles are compared directly, probed with points, or painted
 * onto an image whose pixels are then read back. The painting tests keep the painter in an inner
 * block, so that it has finished before the pixels are examined. Because the image starts in one
 * known colour, an untouched pixel can be told from a painted one.
 */
#include "app/ui/crop_frame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The handles are stored beside the rectangle, so they are rebuilt after it is set; a new frame
// would otherwise be tested with stale ones.
CropFrame FrameAt(RECT rect) {
    CropFrame frame;
    frame.rect = rect;
    frame.RebuildHandles();
    return frame;
}

TEST(CropFrame, HandlesSitOnTheCornersAndEdgeMiddles) {
    // Handles are 4 by 4 pixels. The middles are (10 + 110) / 2 = 60 and (10 + 70) / 2 = 40, so
    // the top one spans 58 to 62. On the right and bottom they centre on the last pixel, 109 or
    // 69; only the bottom-right one lies a pixel further right, at 108 to 112.
    const CropFrame frame = FrameAt(RECT{10, 10, 110, 70});
    const std::map<int, RECT> expected = {
        {CropFrame::kTopLeft, {8, 8, 12, 12}},     {CropFrame::kLeft, {8, 38, 12, 42}},
        {CropFrame::kBottomLeft, {8, 67, 12, 71}}, {CropFrame::kTopRight, {107, 8, 111, 12}},
        {CropFrame::kRight, {107, 38, 111, 42}},   {CropFrame::kBottomRight, {108, 67, 112, 71}},
        {CropFrame::kTop, {58, 8, 62, 12}},        {CropFrame::kBottom, {58, 67, 62, 71}},
    };
    EXPECT_EQ(frame.handles, expected);
}

TEST(CropFrame, HitTestFindsTheHandleOrTheArea) {
    // Handles are tried before the area: (10, 40) lies in the frame too, but the left handle gets
    // it. In the frame from 10 to 13 the left handle covers x 8 to 12 and the right one 10 to 14,
    // so both hold (11, 25) and the left one wins.
    const struct {
        RECT frame;
        POINT point;
        int code;
    } cases[] = {
        {{10, 10, 110, 70}, {10, 40}, CropFrame::kLeft},
        {{10, 10, 110, 70}, {8, 38}, CropFrame::kLeft},     // left and top edges belong to it
        {{10, 10, 110, 70}, {12, 40}, CropFrame::kInside},  // its right edge does not
        {{10, 10, 110, 70}, {60, 40}, CropFrame::kInside},
        {{10, 10, 110, 70}, {200, 40}, CropFrame::kOutside},
        {{10, 10, 110, 70}, {110, 40}, CropFrame::kRight},  // right handle reaches past R
        {{10, 10, 110, 70}, {111, 69}, CropFrame::kBottomRight},
        {{10, 10, 110, 70}, {9, 9}, CropFrame::kTopLeft},
        {{10, 10, 110, 70}, {60, 69}, CropFrame::kBottom},
        // A frame a few pixels wide: the handles overlap and the lowest code wins.
        {{10, 10, 12, 12}, {10, 10}, CropFrame::kTopLeft},
        {{10, 10, 12, 12}, {11, 11}, CropFrame::kTopLeft},
        {{10, 10, 13, 40}, {11, 25}, CropFrame::kLeft},
    };
    for (const auto& c : cases) {
        const CropFrame frame = FrameAt(c.frame);
        EXPECT_EQ(frame.HitTest(c.point), c.code) << c.point.x << "," << c.point.y;
    }
}

class CropFrameDrawing : public ::testing::Test {
  protected:
    // A QImage made from a size alone has undefined content, so it must be filled before pixels
    // can be compared.
    void SetUp() override { image.fill(QColor(10, 20, 30)); }
    QColor At(int x, int y) const { return image.pixelColor(x, y); }
    QImage image{200, 120, QImage::Format_ARGB32};
};

TEST_F(CropFrameDrawing, TheOutlineIsDottedBlueOnWhiteWithFilledHandles) {
    const CropFrame frame = FrameAt(RECT{20, 20, 120, 80});
    {
        QPainter painter(&image);
        frame.DrawOutline(painter);
    }
    const QColor blue(0, 128, 255);
    int blueDots = 0;
    int whiteDots = 0;
    // These 20 pixels avoid the handles: the top-left one ends at 22 and the top one starts at 68.
    // Blue and white must add up to 20, so no ground shows through the gaps.
    for (int x = 30; x < 50; ++x) {
        blueDots += At(x, 20) == blue ? 1 : 0;
        whiteDots += At(x, 20) == QColor(Qt::white) ? 1 : 0;
    }
    EXPECT_GT(blueDots, 0);
    EXPECT_GT(whiteDots, 0);
    EXPECT_EQ(blueDots + whiteDots, 20) << "a dotted line on an opaque white ground";
    EXPECT_NE(At(119, 50), QColor(10, 20, 30)) << "the right side runs at R - 1";
    // The frame's right edge, 120, is exclusive, and y 30 is clear of the right handle, which
    // spans 48 to 52.
    EXPECT_EQ(At(120, 30), QColor(10, 20, 30));
    EXPECT_EQ(At(18, 18), blue) << "top-left handle";
    EXPECT_EQ(At(119, 78), blue) << "bottom-right handle";
    EXPECT_EQ(At(60, 50), QColor(10, 20, 30)) << "the inside is left alone";
}

TEST_F(CropFrameDrawing, DrawDimsWhatLiesOutsideTheFrame) {
    const CropFrame frame = FrameAt(RECT{50, 30, 150, 90});
    {
        QPainter painter(&image);
        frame.Draw(painter, RECT{0, 0, 200, 120});
    }
    // The pixel left of the frame serves as the reference; those to the right, above and below
    // must match it, so the dimming is even on all four sides. Its red should be near 10 + 90 *
    // 150 / 255 = 62, with 2 allowed for rounding in the blend.
    const QColor dimmed = At(10, 60);
    EXPECT_NE(dimmed, QColor(10, 20, 30));
    for (const QPoint p : {QPoint(190, 60), QPoint(100, 10), QPoint(100, 110)}) {
        EXPECT_EQ(At(p.x(), p.y()), dimmed) << p.x() << "," << p.y();
    }
    // 0x96646464 over (10, 20, 30): 150/255 of grey 100.
    EXPECT_NEAR(dimmed.red(), 10 + (100 - 10) * 150 / 255, 2);
    EXPECT_EQ(At(100, 60), QColor(10, 20, 30)) << "the frame itself stays clear";
    // This pixel is the corner of the top-left handle and lies outside the frame. Its pure blue
    // shows that the handles are painted after the dimming, which would have tinted them.
    EXPECT_EQ(At(48, 28), QColor(0, 128, 255)) << "then the outline and handles";
}

TEST_F(CropFrameDrawing, TheHighlightIsSolidYellowWithoutHandles) {
    const CropFrame frame = FrameAt(RECT{20, 20, 120, 80});
    {
        QPainter painter(&image);
        frame.DrawHighlight(painter);
    }
    const QColor yellow(255, 255, 0);
    // Samples across the top and bottom sides, away from the corners. A solid line must be yellow
    // at each step, where a dotted one would show gaps.
    for (int x = 25; x < 115; x += 7) {
        EXPECT_EQ(At(x, 20), yellow);
        EXPECT_EQ(At(x, 21), yellow) << "3 pixels wide";
        EXPECT_EQ(At(x, 79), yellow);
    }
    EXPECT_EQ(At(20, 50), yellow);
    EXPECT_EQ(At(119, 50), yellow);
    EXPECT_EQ(At(70, 50), QColor(10, 20, 30));
    // The line covers 19 to 21, so (18, 18) could be blue only if a handle had been drawn there.
    EXPECT_NE(At(18, 18), QColor(0, 128, 255)) << "no handles";
}

}  // namespace
