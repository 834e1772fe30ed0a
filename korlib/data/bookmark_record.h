// The private record behind vexa::Bookmark and the bookmark record on the wire (module 12):
// Int64 id, String title, String url, Int32 visits, Int64 last access, Int64 created
// (milliseconds since 1970-01-01 UTC), Bytes favicon, Bytes thumbnail, Bytes touch icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/bookmark.h"
#include "common/serialize_stream.h"
#include "korlib/data/byte_block.h"

class RecordReader;

namespace vexa {

struct BookmarkFields {
    std::uint64_t id = 0;
    std::wstring title;
    std::wstring url;
    std::uint32_t visits = 0;
    std::int64_t lastAccess = 0;
    std::int64_t created = 0;
    ByteBlock favIcon;
    ByteBlock thumbIcon;
    ByteBlock touchIcon;
    bool folder = false;
    std::wstring parentPath;
    std::wstring fullPath;
};

struct BookmarkAccess {
    static BookmarkFields& Fields(Bookmark& bookmark) { return *bookmark.record_; }
    static const BookmarkFields& Fields(const Bookmark& bookmark) { return *bookmark.record_; }
};

}  // namespace vexa

// A bookmark's pictures are kept only when their size lies above 0 and below this.
inline constexpr std::uint32_t kBookmarkIconSizeLimit = 0x1000000;
// The least a bookmark record takes: texts and pictures empty.
inline constexpr std::size_t kMinBookmarkRecordBytes = 8 + 4 + 4 + 4 + 8 + 8 + 3 * 4;

// Copies a picture, or empties the block when its size is out of bounds.
void AssignBookmarkIcon(ByteBlock& icon, const unsigned char* bytes, std::uint32_t size);

std::uint32_t WriteBookmarkRecord(vexa::ISerializeStream& stream,
                                  const vexa::BookmarkFields& bookmark);
// The delete request's record: id, title and url; visits, times and pictures empty.
std::uint32_t WriteBookmarkKey(vexa::ISerializeStream& stream,
                               const vexa::BookmarkFields& bookmark);
// Reads the nine fields of a record into `bookmark`, all or none; the PC-only fields stay.
bool ReadBookmarkRecord(RecordReader& reader, vexa::BookmarkFields& bookmark);
