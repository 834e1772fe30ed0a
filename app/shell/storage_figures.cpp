/*
 * Turns reported byte counts into bar parts, capacity texts and pixel positions for the phone and
 * the SD card. Both figure builders put the detail record into drawing order with a zero in the
 * last slot, then fill that slot from what the others leave of the total. Segment widths are
 * computed from those parts first, because the lefts are running sums of the widths.
 */
#include "app/shell/storage_figures.h"

#include <cstdio>
#include <iterator>
#include <numeric>

#include "app/ui/string_table.h"

namespace vexa::shell {
namespace {

constexpr double kGigabyte = 1073741824.0;
constexpr double kMegabyte = 1048576.0;
constexpr UINT kGigabyteTextId = 337;  // "共%.2fG,已用%.2fG,剩余%.2fG"
constexpr UINT kMegabyteTextId = 338;  // "共%.2fM,已用%.2fM,剩余%.2fM"

double Bytes(std::int64_t reported) {
    // The phone reports unsigned counts; the record carries them in signed fields.
    return static_cast<double>(static_cast<std::uint64_t>(reported));
}

double Others(double total, double free, std::span<const double> named) {
    const double rest = total - free - std::accumulate(named.begin(), named.end(), 0.0);
    return rest > 0 ? rest : 0;
}

}  // namespace

PhoneStorageFigures PhoneFiguresFrom(std::uint64_t reportedTotal, std::uint64_t free,
                                     const PhoneStorageDetail& detail) {
    PhoneStorageFigures figures;
    const double system = Bytes(detail.figures[0]);
    // Because the system part is also among the subtracted parts, it cancels out of others: with
    // 100 reported, 20 system, 40 free and 50 in the four middle parts, the total is 120 and
    // others is 120 - 40 - 20 - 50 = 10.
    figures.total = static_cast<double>(reportedTotal) + system;
    figures.free = static_cast<double>(free);
    figures.parts = {system,
                     Bytes(detail.figures[1]),
                     Bytes(detail.figures[2]),
                     Bytes(detail.figures[3]),
                     Bytes(detail.figures[4]),
                     0};
    figures.parts[5] = Others(figures.total, figures.free, std::span(figures.parts).first(5));
    return figures;
}

SdCardFigures SdFiguresFrom(std::uint64_t total, std::uint64_t free, const SdCardDetail& detail) {
    SdCardFigures figures;
    figures.total = static_cast<double>(total);
    figures.free = static_cast<double>(free);
    // Music comes first in the record but third in the bar.
    const double music = Bytes(detail.figures[0]);
    figures.parts = {Bytes(detail.figures[1]), Bytes(detail.figures[2]), music,
                     Bytes(detail.figures[3]), 0};
    figures.parts[4] = Others(figures.total, figures.free, std::span(figures.parts).first(4));
    return figures;
}

std::wstring CapacityText(double total, double free) {
    // Exactly 1 GiB still counts as megabytes and shows as 1024.00.
    const bool gigabytes = total > kGigabyte;
    const double unit = gigabytes ? kGigabyte : kMegabyte;
    const std::wstring format = LoadResString(gigabytes ? kGigabyteTextId : kMegabyteTextId);
    wchar_t text[128];
    if (std::swprintf(text, std::size(text), format.c_str(), total / unit, (total - free) / unit,
                      free / unit) < 0) {
        return {};
    }
    return text;
}

int SegmentWidth(int barLength, double part, double total) {
    if (!(total > 0)) {
        return 0;
    }
    const double width = barLength * part / total;
    // On a 285 pixel bar, 3 of 1000 gives 0.855 and becomes 1, while 10 of 1000 gives 2.85 and
    // becomes 2, so the widths need not add up to the bar length.
    if (width > 0 && width < 1) {
        return 1;
    }
    return width > 0 ? static_cast<int>(width) : 0;
}

std::vector<int> SegmentWidths(int barLength, std::span<const double> parts, double total) {
    std::vector<int> widths;
    widths.reserve(parts.size());
    for (double part : parts) {
        widths.push_back(SegmentWidth(barLength, part, total));
    }
    return widths;
}

std::vector<int> SegmentLefts(int firstLeft, std::span<const int> widths) {
    std::vector<int> lefts;
    lefts.reserve(widths.size());
    int left = firstLeft;
    // From 10, widths 5, 0 and 3 give lefts 10, 15 and 15.
    for (int width : widths) {
        lefts.push_back(left);
        left += width;
    }
    return lefts;
}

}  // namespace vexa::shell
