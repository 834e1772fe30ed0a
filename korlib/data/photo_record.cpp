/*
 * Turns photo fields into the wire record and back. Reading goes through a temporary ReadRecord
 * that is copied into the photo only once everything has arrived, which is what makes a read all
 * or nothing. The writer and ReadRecord::From must name the same fields in the same order.
 */
#include "korlib/data/photo_record.h"

#include <memory>
#include <utility>

#include "korlib/data/record_reader.h"

std::uint32_t WritePhotoRecord(vexa::ISerializeStream& stream, const vexa::PhotoFields& photo) {
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(photo.id));
    written += stream.WriteString(photo.path.c_str());
    written += stream.WriteInt64(photo.size);
    written += stream.WriteInt32(static_cast<std::int32_t>(photo.width));
    written += stream.WriteInt32(static_cast<std::int32_t>(photo.height));
    written += stream.WriteByte(static_cast<std::uint8_t>(photo.format));
    written += stream.WriteString(photo.thumbPath.c_str());
    return written;
}

namespace {

struct ReadRecord {
    std::int64_t id = 0;
    std::wstring path;
    std::int64_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t format = 0;
    std::wstring thumbPath;

    bool From(RecordReader& reader) {
        // The && chain stops at the first field that fails; the record carries no field tags, so
        // order alone decides which bytes land where.
        return reader.Int64(id) && reader.Text(path) && reader.Int64(size) && reader.Int32(width) &&
               reader.Int32(height) && reader.Byte(format) && reader.Text(thumbPath);
    }
    void Into(vexa::PhotoFields& photo) {
        photo.id = static_cast<std::uint64_t>(id);
        photo.path = std::move(path);
        // Only the low 32 bits stay: a wire size of 4294967301 becomes 5.
        photo.size = static_cast<std::uint32_t>(size);
        photo.width = static_cast<std::uint32_t>(width);
        photo.height = static_cast<std::uint32_t>(height);
        photo.format = static_cast<vexa::Photo::Format>(format);
        photo.thumbPath = std::move(thumbPath);
    }
};

}  // namespace

bool ReadPhotoRecord(RecordReader& reader, vexa::PhotoFields& photo) {
    ReadRecord record;
    if (!record.From(reader)) {
        return false;
    }
    record.Into(photo);
    return true;
}

bool ReadPhotoWithThumbnail(RecordReader& reader, vexa::PhotoFields& photo) {
    ReadRecord record;
    std::unique_ptr<unsigned char[]> thumbnail;
    std::uint32_t size = 0;
    // The thumbnail block is read before Into runs, so a broken block also leaves the record
    // fields untouched.
    if (!record.From(reader) || !reader.Bytes(thumbnail, size)) {
        return false;
    }
    record.Into(photo);
    if (size > 0) {
        photo.thumbnail.Assign(thumbnail.get(), size);
    }
    return true;
}
