/*
 * Checks the arithmetic behind the picture view with fixed numbers, without a window or a phone.
 * Sizes pass through three stages: the original picture, a working size capped at 1024, and a
 * rectangle in client coordinates, with the scale giving client pixels per working pixel. Some
 * results reappear as later inputs: 3000 x 2000 becomes 1024 x 682, which is shown as 600 x 399,
 * from which the first crop frame is cut. The tests share no state. The last one covers the rule
 * for picture names and the trimming of text.
 */
#include "app/pictures/ui/picture_geometry.h"

#include <gtest/gtest.h>

#include "app/pictures/ui/picture_name_rule.h"
#include "platform/base/text_trim.h"

namespace vexa::pictures {
namespace {

// Takes position and size, while RECT holds edges: R(200, 150, 200, 100) is {200, 150, 400, 250}.
RECT R(LONG l, LONG t, LONG w, LONG h) {
    return RECT{l, t, l + w, t + h};
}

void ExpectRect(const RECT& expected, const RECT& actual) {
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.bottom, actual.bottom);
}

TEST(PictureGeometry, WorkingSizeCapsTheLongerSideAt1024) {
    struct Case {
        int w, h, ww, wh;
    } cases[] = {{3000, 2000, 1024, 682}, {1000, 3000, 341, 1024},  {1024, 1024, 1024, 1024},
                 {800, 600, 800, 600},    {2048, 2048, 1024, 1024}, {5000, 10, 1024, 2}};
    // The shorter side is scaled along and truncated: 2000 * 1024 / 3000 = 682.67 gives 682.
    // Pictures within 1024 keep their size.
    for (const Case& c : cases) {
        const SIZE size = WorkingSizeOf(c.w, c.h);
        EXPECT_EQ(size.cx, c.ww) << c.w << "x" << c.h;
        EXPECT_EQ(size.cy, c.wh) << c.w << "x" << c.h;
    }
}

TEST(PictureGeometry, FitShrinksLargePicturesAndCentresSmallOnes) {
    struct Case {
        int ww, wh, cw, ch;
        RECT expected;
    } cases[] = {
        {1024, 682, 600, 400, R(0, 0, 600, 399)},
        {200, 100, 600, 400, R(200, 150, 200, 100)},
        {341, 1024, 600, 400, R(233, 0, 133, 400)},  // height-bound: w = trunc(400 / r)
    };
    for (const Case& c : cases) {
        double scale = 0;
        ExpectRect(c.expected, FitToView(c.ww, c.wh, c.cw, c.ch, scale));
        // The scale comes from the truncated width, not from the ideal ratio: the third case gives
        // 133 / 341, slightly less than 400 / 1024.
        EXPECT_DOUBLE_EQ(scale, static_cast<double>(c.expected.Width()) / c.ww);
    }
}

TEST(PictureGeometry, ZoomStepsGrowSmallWidthsAndStopAtTheLimits) {
    // Ten percent of a width below 10 truncates to nothing, so such widths grow by one pixel or
    // zooming in would never get going.
    for (int w = 1; w <= 9; ++w) {
        EXPECT_EQ(GrowSmallWidth(w), w + 1) << w;
    }
    RECT out{};
    ASSERT_TRUE(ZoomStepRect(R(0, 0, 5, 5), 100, 1.0, true, out));
    EXPECT_EQ(out.Width(), 6);
    ASSERT_TRUE(ZoomStepRect(R(100, 100, 100, 50), 100, 2.0, true, out));
    // The corner moves by half the size change, truncated: the height grows by 5, so the top goes
    // up by 2 to 98. Shrinking by 5 moves it down to 102.
    ExpectRect(R(95, 98, 110, 55), out);  // about the old centre
    ASSERT_TRUE(ZoomStepRect(R(100, 100, 100, 50), 100, 2.0, false, out));
    ExpectRect(R(105, 102, 90, 45), out);
    // Ten times and a tenth of the working width are the limits.
    EXPECT_TRUE(ZoomStepRect(R(0, 0, 909, 909), 100, 1.0, true, out));
    // For a working width of 100 the upper limit is 1000: 909 grows to 999, but 910 would reach
    // 1001.
    EXPECT_FALSE(ZoomStepRect(R(0, 0, 910, 910), 100, 1.0, true, out));
    // The lower limit is 10: 12 shrinks to 10, while 10 would become 9.
    EXPECT_TRUE(ZoomStepRect(R(0, 0, 12, 12), 100, 1.0, false, out));
    EXPECT_FALSE(ZoomStepRect(R(0, 0, 10, 10), 100, 1.0, false, out));
}

TEST(PictureGeometry, WheelZoomsInAboveFiftyOutBelowAndOnlyShowsThePercentAtFifty) {
    const RECT client = R(0, 0, 600, 400);
    const RECT shown = R(200, 150, 200, 100);
    struct Case {
        int delta;
        LONG width;
        const wchar_t* percent;
    } cases[] = {{120, 220, L"110%"}, {-120, 181, L"90%"}, {30, 181, L"90%"}, {50, 200, L"100%"}};
    // Stepping out divides by 1.1: 200 / 1.1 = 181.8 gives 181, shown as 90%. A delta of 30 steps
    // out although it is positive, since 50 is the dividing line.
    for (const Case& c : cases) {
        const WheelZoom zoom = WheelZoomStep(shown, 200, 2.0, c.delta, client);
        EXPECT_FALSE(zoom.dropped) << c.delta;
        EXPECT_EQ(zoom.rect.Width(), c.width) << c.delta;
        EXPECT_EQ(zoom.percent, c.percent) << c.delta;
    }
    // A step out that would leave the picture out of sight is dropped whole.
    const WheelZoom away = WheelZoomStep(R(-300, 0, 303, 100), 303, 3.0, -120, client);
    // The picture spans -300 to 3. Shrunk to 275 about its centre, its right edge would fall to
    // about -11, left of the view.
    EXPECT_TRUE(away.dropped);
    EXPECT_TRUE(away.percent.empty());
    // Beyond ten times the percentage is clamped and the picture keeps its size.
    const WheelZoom big = WheelZoomStep(R(0, 0, 1000, 1000), 100, 1.0, 120, client);
    // Not applied differs from dropped: the rectangle stays as it was, but there is still a
    // percentage to show.
    EXPECT_FALSE(big.applied);
    EXPECT_EQ(big.percent, L"1000%");
    EXPECT_EQ(big.rect.Width(), 1000);
}

TEST(PictureGeometry, QuarterTurnsKeepTheCentreAndActualSizeCentresOnIt) {
    ExpectRect(R(250, 100, 100, 200), TurnAboutCentre(R(200, 150, 200, 100)));
    ExpectRect(R(200, 150, 200, 100), TurnAboutCentre(TurnAboutCentre(R(200, 150, 200, 100))));
    // The top is (399 - 682) / 2 = -141.5, truncated towards zero.
    ExpectRect(R(-212, -141, 1024, 682), ActualSizeRect(R(0, 0, 600, 399), 1024, 682));
}

TEST(PictureGeometry, CropFrameStartsAsTheLargestCentredSquareAndRefusesSmallFrames) {
    ExpectRect(R(100, 0, 399, 399), InitialCropFrame(R(0, 0, 600, 399), 600, 400, 1.0));
    ExpectRect(R(233, 133, 133, 133), InitialCropFrame(R(233, 0, 133, 400), 600, 400, 1.0));
    const RECT shown = R(0, 0, 300, 300);
    // At a scale of 0.5, 30 client pixels are 60 working pixels.
    EXPECT_TRUE(IsCropFrameAcceptable(R(10, 10, 30, 30), shown, 0.5));
    // 29 / 0.5 is 58 working pixels, below the minimum of 60 for a side.
    EXPECT_FALSE(IsCropFrameAcceptable(R(10, 10, 29, 30), shown, 0.5));
    EXPECT_TRUE(IsCropFrameAcceptable(R(0, 0, 60, 60), shown, 1.0));
    EXPECT_FALSE(IsCropFrameAcceptable(R(0, 0, 59, 60), shown, 1.0));
    EXPECT_FALSE(IsCropFrameAcceptable(R(-1, 0, 100, 100), shown, 1.0));  // outside
    EXPECT_FALSE(IsCropFrameAcceptable(R(250, 0, 60, 60), shown, 1.0));
    const RECT source = CropSourceOf(R(20, 30, 40, 50), R(10, 10, 200, 200), 0.5);
    EXPECT_EQ(source.left, 20);
    EXPECT_EQ(source.top, 40);
    // Right and bottom carry the width and height here, not edges: 40 / 0.5 = 80 and 50 / 0.5 =
    // 100. Left and top are measured from the shown picture's corner: (20 - 10) / 0.5 = 20.
    EXPECT_EQ(source.right, 80);
    EXPECT_EQ(source.bottom, 100);
}

TEST(PictureNameRule, LeadingOrTrailingDotsAndForbiddenCharactersBreakIt) {
    struct Case {
        const wchar_t* name;
        bool breaks;
    } cases[] = {{L"holiday", false}, {L".hidden", true}, {L"name.", true},    {L"name...", true},
                 {L"a/b", true},      {L"a\\b", true},    {L"a*b", true},      {L"a:b", true},
                 {L"a?b", true},      {L"a<b", true},     {L"a>b", true},      {L"a|b", true},
                 {L"a\"b", true},     {L"a.b", false},    {L" .album", false}, {L"相册", false},
                 {L"", false}};
    // Dots count only as the first or last character, so "a.b" and " .album" pass. An empty name
    // passes too, so callers must check for that themselves.
    for (const Case& c : cases) {
        EXPECT_EQ(BreaksPictureNameRule(c.name), c.breaks) << c.name;
    }
    EXPECT_EQ(vexa::text::TrimWhitespace(L"  a b \t"), L"a b");
    EXPECT_EQ(vexa::text::TrimWhitespace(L"   "), L"");
}

}  // namespace
}  // namespace vexa::pictures
