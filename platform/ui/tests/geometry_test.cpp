/*
 * Checks the rectangle arithmetic and the packing of message parameters with worked numbers. What
 * they share is that right and bottom lie just outside a RECT, whereas a QRect names its last
 * pixel.
 */
#include "platform/ui/geometry.h"
#include "platform/ui/window_types.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, RectEndsOnePixelAfterTheQRectsLastPixel) {
    const RECT r{10, 20, 110, 70};
    const QRect q = ToQRect(r);
    EXPECT_EQ(q.width(), 100);
    EXPECT_EQ(q.height(), 50);
    EXPECT_EQ(q.right(), 109);
    EXPECT_EQ(q.bottom(), 69);
    EXPECT_EQ(ToRECT(q), r);
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    EXPECT_FALSE(PtInRect(&r, POINT{110, 20})) << "right edge lies outside";
    EXPECT_FALSE(PtInRect(&r, POINT{10, 70})) << "bottom edge lies outside";
}

TEST(Geometry, CentringTruncatesTowardZero) {
    // The first case gives 100 + (400 - 250) / 2 = 175 and 100 + (300 - 125) / 2 = 187, dropping
    // the half. In the second, (101 - 250) / 2 is -74.5 and becomes -74; rounding down would give
    // -75.
    const struct {
        RECT area;
        LONG width, height;
        RECT expected;
    } cases[] = {
        {{100, 100, 500, 400}, 250, 125, {175, 187, 425, 312}},
        {{0, 0, 101, 101}, 250, 125, {-74, -12, 176, 113}},  // larger than the area
        {{-50, -50, 50, 50}, 10, 10, {-5, -5, 5, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CenteredRect(c.area, c.width, c.height), c.expected);
    }
}

TEST(Geometry, OffsetInflateAndIntersect) {
    RECT r{0, 0, 10, 10};
    OffsetRect(&r, 5, -3);
    EXPECT_EQ(r, (RECT{5, -3, 15, 7}));
    // Grows on both sides: 5 - 2 = 3 and 15 + 2 = 17 across, -3 - 1 = -4 and 7 + 1 = 8 down.
    InflateRect(&r, 2, 1);
    EXPECT_EQ(r, (RECT{3, -4, 17, 8}));
    RECT out{};
    // "apart" begins at x = 10, the first column outside "a", so the two have no pixel in common.
    const RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, apart{10, 0, 20, 10};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
    EXPECT_FALSE(IntersectRect(&out, &a, &apart)) << "touching edges do not overlap";
    EXPECT_TRUE(out.IsEmpty());
}

TEST(Geometry, MessageParametersPackSignedCoordinates) {
    // Each coordinate gets 16 bits, so -30 comes back right only if the low word is read as
    // signed.
    const LPARAM packed = MAKELPARAM(-30, 70);
    EXPECT_EQ(GET_X_LPARAM(packed), -30);
    EXPECT_EQ(GET_Y_LPARAM(packed), 70);
    EXPECT_EQ(LOWORD(MAKEWPARAM(1, 0x300)), 1);
    EXPECT_EQ(HIWORD(MAKEWPARAM(1, 0x300)), 0x300);
}

}  // namespace
