// The storage widget's arithmetic: figures from what the phone reports, capacity texts and
// segment widths.
#include "app/shell/storage_figures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vexa::shell {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(StorageFigures, CapacityTextsSwitchToGigabytesAboveOneGigabyte) {
    const struct {
        double total;
        double free;
        const wchar_t* text;
    } cases[] = {
        {1073741824.0, 0, L"共1024.00M,已用1024.00M,剩余0.00M"},  // exactly 1 GiB: M units
        {1073741825.0, 1073741825.0, L"共1.00G,已用0.00G,剩余1.00G"},
        {8.0 * kGiB, 2.0 * kGiB, L"共8.00G,已用6.00G,剩余2.00G"},
        {300.0 * kMiB, 100.5 * kMiB, L"共300.00M,已用199.50M,剩余100.50M"},
        {0, 0, L"共0.00M,已用0.00M,剩余0.00M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CapacityText(c.total, c.free), c.text) << c.total;
    }
}

TEST(StorageFigures, SegmentWidthsKeepSmallPartsVisibleAndTruncateTheRest) {
    const double large = 64.0 * kGiB;
    const struct {
        int bar;
        double part;
        double total;
        int width;
    } cases[] = {
        {285, 1, large, 1},  // a byte of 64 GiB still shows
        {535, 0, large, 0},  // nothing shows nothing
        {285, large, large, 285},
        {285, large / 3, large, 95},
        {535, 0.999 * large, large, 534},  // truncated, not rounded
        {285, 100, 0, 0},                  // a storage that reports no total draws nothing
        {285, -5, large, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentWidth(c.bar, c.part, c.total), c.width)
            << c.bar << " " << c.part << " " << c.total;
    }
    const double parts[] = {10, 0, 0.001, 30};
    const std::vector<int> widths = SegmentWidths(100, parts, 100);
    EXPECT_EQ(widths, (std::vector<int>{10, 0, 1, 30}));
    EXPECT_EQ(SegmentLefts(11, widths), (std::vector<int>{11, 21, 21, 22}));
}

TEST(StorageFigures, PhoneFiguresAddTheSystemPartAndKeepEveryByte) {
    PhoneStorageDetail detail;
    const std::int64_t system = 1536 * kMiB;
    detail.figures[0] = system;
    detail.figures[1] = 5;  // pictures
    detail.figures[2] = 6;  // video
    detail.figures[3] = 7;  // music
    detail.figures[4] = 8;  // apps
    // 64 GiB of user storage with 29 bytes taken: 3 of them by other files. A 32-bit float
    // could not tell these bytes apart at this size.
    const std::uint64_t reported = 64 * kGiB;
    const PhoneStorageFigures figures = PhoneFiguresFrom(reported, reported - 29, detail);
    EXPECT_EQ(figures.total, static_cast<double>(reported + system));
    EXPECT_EQ(figures.free, static_cast<double>(reported - 29));
    EXPECT_EQ(figures.parts, (std::array<double, 6>{double(system), 5, 6, 7, 8, 3}));
    EXPECT_EQ(SegmentWidth(285, figures.parts[5], figures.total), 1);

    // Parts beyond what the total holds leave no negative "others".
    const PhoneStorageFigures crowded = PhoneFiguresFrom(100, 90, detail);
    EXPECT_EQ(crowded.parts[5], 0);
}

TEST(StorageFigures, SdCardFiguresReorderTheRecordIntoBarOrder) {
    SdCardDetail detail;
    detail.figures[0] = 300;  // music
    detail.figures[1] = 100;  // pictures
    detail.figures[2] = 200;  // video
    detail.figures[3] = 400;  // apps
    const SdCardFigures figures = SdFiguresFrom(5000, 3000, detail);
    EXPECT_EQ(figures.total, 5000);
    EXPECT_EQ(figures.free, 3000);
    EXPECT_EQ(figures.parts, (std::array<double, 5>{100, 200, 300, 400, 1000}));

    // Counts above 2^63 arrive in the signed record as negative numbers.
    detail.figures[0] = -1;
    EXPECT_EQ(SdFiguresFrom(0, 0, detail).parts[2], 18446744073709551615.0);
}

}  // namespace
}  // namespace vexa::shell
