/*
 * Converts ring-tone and wallpaper records between the wire and their objects. Fields are read
 * into local variables first, and the object is made only once they are all there, so a record
 * that breaks off never gives a half-filled object.
 */
#include "korlib/data/media_records.h"

#include "common/package_stream.h"
#include "korlib/data/record_reader.h"
#include "platform/base/text_compare.h"

std::unique_ptr<vexa::Ring> ReadRingRecord(RecordReader& reader) {
    std::wstring path;
    std::int64_t size = 0;
    // The order of the reads is the order on the wire, and the first one that fails stops the
    // rest.
    if (!reader.Text(path) || !reader.Int64(size)) {
        return nullptr;
    }
    auto ring = std::make_unique<vexa::Ring>();
    vexa::RingFields& fields = vexa::RingAccess::Fields(*ring);
    fields.fullPath = std::move(path);
    fields.size = static_cast<std::uint64_t>(size);
    return ring;
}

std::unique_ptr<vexa::Wallpaper> ReadWallpaperRecord(RecordReader& reader) {
    std::wstring path;
    std::int64_t fileSize = 0;
    std::unique_ptr<unsigned char[]> image;
    std::uint32_t imageSize = 0;
    if (!reader.Text(path) || !reader.Int64(fileSize) || !reader.Bytes(image, imageSize)) {
        return nullptr;
    }
    auto wallpaper = std::make_unique<vexa::Wallpaper>();
    vexa::WallpaperFields& fields = vexa::WallpaperAccess::Fields(*wallpaper);
    fields.path = std::move(path);
    fields.fileSize = static_cast<std::uint64_t>(fileSize);
    // Without a picture the block stays null and its size 0, so the two agree.
    if (image && imageSize > 0) {
        fields.image = std::move(image);
        fields.imageSize = imageSize;
    }
    return wallpaper;
}

void WriteWallpaperRecord(CPackageStream& out, const vexa::Wallpaper& wallpaper) {
    const vexa::WallpaperFields& fields = vexa::WallpaperAccess::Fields(wallpaper);
    out.WriteString(fields.path.c_str());
    out.WriteInt64(static_cast<std::int64_t>(fields.fileSize));
    // The size is set apart from the block: only a block that is there goes out.
    out.WriteBytes(fields.image.get(), fields.image ? fields.imageSize : 0);
}

// Only letter case is forgiven: "/Music/A.mp3" matches "/music/a.mp3", but not "/music//a.mp3".
bool SamePhonePath(std::wstring_view a, std::wstring_view b) {
    return vexa::text::EqualsIgnoringCase(a, b);
}
