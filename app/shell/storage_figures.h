// The storage widget's figures and the arithmetic behind its bars and capacity texts, apart
// from any window so that it can be checked on its own. Byte counts are kept in double: a
// 64-bit count keeps every byte up to 8 PiB there, and the widths and texts are computed in
// floating point anyway.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace vexa::shell {

// The phone storage: total, free, and the drawn parts in bar order system, pictures, video,
// music, apps, others.
struct PhoneStorageFigures {
    double total = 0;
    double free = 0;
    std::array<double, 6> parts{};
};

// The SD card: total, free, and the drawn parts in bar order pictures, video, music, apps,
// others.
struct SdCardFigures {
    double total = 0;
    double free = 0;
    std::array<double, 5> parts{};
};

struct StorageFigures {
    PhoneStorageFigures phone;
    SdCardFigures sd;
};

// The phone's figures from what the file system reports: the reported total leaves out the
// system part, so it is added; others is what the total holds beyond free space and the
// named parts (never below 0).
PhoneStorageFigures PhoneFiguresFrom(std::uint64_t reportedTotal, std::uint64_t free,
                                     const PhoneStorageDetail& detail);
// The SD card's figures; its detail record lists music, pictures, video, apps.
SdCardFigures SdFiguresFrom(std::uint64_t total, std::uint64_t free, const SdCardDetail& detail);

// "共…,已用…,剩余…": in G units when the total is above 1 GiB, else in M units.
std::wstring CapacityText(double total, double free);

// The bar lengths in pixels with and without an SD card.
inline constexpr int kBarLengthWithSdCard = 285;
inline constexpr int kBarLengthWithoutSdCard = 535;

// The pixel width of a part of a bar: barLength × part ÷ total; a width between 0 and 1 is
// widened to 1 so that a small non-empty part stays visible, any other is truncated. A total
// of 0 (a storage that reports nothing) and a negative width give 0.
int SegmentWidth(int barLength, double part, double total);
std::vector<int> SegmentWidths(int barLength, std::span<const double> parts, double total);

// The lefts of segments placed side by side from `firstLeft`.
std::vector<int> SegmentLefts(int firstLeft, std::span<const int> widths);

}  // namespace vexa::shell
