// Feeds arbitrary bytes, as a phone's photo reply would bring them, to the reader of a
// photo record with its thumbnail block. A reply that was read must not have read past its
// body, and the photo read must write itself back to a record that reads again to the same
// photo; one that was not read leaves the photo as it was.
#include <cstdint>
#include <cstdlib>

#include "common/package_stream.h"
#include "korlib/data/photo_record.h"
#include "korlib/data/record_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool SamePhoto(const vexa::PhotoFields& a, const vexa::PhotoFields& b) {
    return a.id == b.id && a.path == b.path && a.size == b.size && a.width == b.width &&
           a.height == b.height && a.format == b.format && a.thumbPath == b.thumbPath;
}

void CheckRoundTrip(const vexa::PhotoFields& photo) {
    CPackageStream stream;
    Check(WritePhotoRecord(stream, photo) == stream.GetLength());
    stream.SeekToBegin();
    RecordReader reader(stream);
    vexa::PhotoFields again;
    Check(ReadPhotoRecord(reader, again));
    Check(stream.GetPosition() == stream.GetLength());
    Check(SamePhoto(again, photo));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    CPackageStream body;
    body.Write(data, size);
    body.SeekToBegin();
    vexa::PhotoFields photo;
    const unsigned char old[] = {7};
    photo.thumbnail.Assign(old, sizeof old);
    RecordReader reader(body);
    if (ReadPhotoWithThumbnail(reader, photo)) {
        CheckRoundTrip(photo);
        Check(photo.thumbnail.Size() > 0);
    } else {
        Check(SamePhoto(photo, vexa::PhotoFields{}));
        Check(photo.thumbnail.Size() == 1 && photo.thumbnail.Data()[0] == 7);
    }
    Check(body.GetPosition() <= body.GetLength());
    return 0;
}
