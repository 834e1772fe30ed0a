// The private record behind vexa::Photo and the photo record on the wire (module 13):
// Int64 id, String path, Int64 size (the low 32 bits are kept), Int32 width, Int32 height,
// Byte format, String thumbnail path. The thumbnail bytes travel apart from the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/photo.h"
#include "common/serialize_stream.h"
#include "korlib/data/byte_block.h"

class RecordReader;

namespace vexa {

struct PhotoFields {
    std::uint64_t id = 0;
    std::wstring path;
    std::uint32_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Photo::Format format = Photo::format_unknown;
    ByteBlock thumbnail;
    std::wstring thumbPath;
};

struct PhotoAccess {
    static PhotoFields& Fields(Photo& photo) { return *photo.record_; }
    static const PhotoFields& Fields(const Photo& photo) { return *photo.record_; }
};

}  // namespace vexa

// The least a photo record takes: both texts empty.
inline constexpr std::size_t kMinPhotoRecordBytes = 8 + 4 + 8 + 4 + 4 + 1 + 4;

std::uint32_t WritePhotoRecord(vexa::ISerializeStream& stream, const vexa::PhotoFields& photo);
// Reads a record into `photo`, all fields or none; the thumbnail bytes stay.
bool ReadPhotoRecord(RecordReader& reader, vexa::PhotoFields& photo);
// Reads a record and the thumbnail block behind it, all or nothing. An empty block keeps
// the photo's thumbnail; a block with bytes replaces it.
bool ReadPhotoWithThumbnail(RecordReader& reader, vexa::PhotoFields& photo);
