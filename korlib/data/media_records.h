// The private records behind vexa::Ring and vexa::Wallpaper and their records on the wire:
//   ring tone (module 17): String full path, Int64 size;
//   wallpaper (module 16): String path, Int64 file size, Bytes picture (Int32 length, then
//   the bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/ring.h"
#include "common/wallpaper.h"

class CPackageStream;
class RecordReader;

namespace vexa {

struct RingFields {
    std::uint64_t size = 0;
    std::wstring fullPath;
};

struct WallpaperFields {
    std::uint32_t imageSize = 0;
    std::uint64_t fileSize = 0;
    std::wstring path;
    std::unique_ptr<unsigned char[]> image;
};

struct RingAccess {
    static RingFields& Fields(Ring& ring) { return *ring.record_; }
};

struct WallpaperAccess {
    static WallpaperFields& Fields(Wallpaper& wallpaper) { return *wallpaper.record_; }
    static const WallpaperFields& Fields(const Wallpaper& wallpaper) { return *wallpaper.record_; }
};

}  // namespace vexa

// The least a record takes: texts and picture empty.
inline constexpr std::size_t kMinRingRecordBytes = 4 + 8;
inline constexpr std::size_t kMinWallpaperRecordBytes = 4 + 8 + 4;

// Reads one record into a new object; null when the record breaks off.
std::unique_ptr<vexa::Ring> ReadRingRecord(RecordReader& reader);
// The wallpaper keeps the picture's block itself when the record carries one.
std::unique_ptr<vexa::Wallpaper> ReadWallpaperRecord(RecordReader& reader);
void WriteWallpaperRecord(CPackageStream& out, const vexa::Wallpaper& wallpaper);

// Whether the phone's answer names the same path; the phone may change its letter case.
bool SamePhonePath(std::wstring_view a, std::wstring_view b);
