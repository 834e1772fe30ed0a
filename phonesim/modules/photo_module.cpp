#include "phonesim/modules/photo_module.h"

#include <optional>
#include <string>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/photo_files.h"
#include "phonesim/modules/photo_section.h"
#include "phonesim/modules/reply_helpers.h"
#include "phonesim/modules/summary_counts.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kList = 1,
    kAdd = 2,
    kDelete = 3,
    kUpdate = 4,
    kThumbnail = 55,
};

// The photo record: Int64 id, String path, Int64 size, Int32 width, Int32 height, Byte
// format, String thumbnail path.
WireWriter& EncodePhoto(WireWriter& out, const PhonePhoto& photo) {
    return out.Int64(photo.id)
        .Text(photo.path)
        .Int64(static_cast<std::int64_t>(photo.bytes.size()))
        .Int32(photo.width)
        .Int32(photo.height)
        .Byte(photo.format)
        .Text(photo.thumbPath);
}

// One record, then its thumbnail as a block (empty when none can be made).
Reply PhotoWithThumbnail(const PhonePhoto& photo) {
    WireWriter body;
    EncodePhoto(body, photo).Block(ThumbnailOf(photo));
    return Reply{1, 1, body.Take()};
}

struct AskedPhoto {
    std::int64_t id = 0;
    std::string path;
};

// The id and path of the one record a request carries; the other fields are the phone's.
std::optional<AskedPhoto> DecodeRequestPhoto(const Request& request) {
    WireReader reader(request.body);
    AskedPhoto asked;
    std::int64_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t format = 0;
    std::string thumbPath;
    if (request.header.count != 1 || !reader.Int64(asked.id) || !reader.Text(asked.path) ||
        !reader.Int64(size) || !reader.Int32(width) || !reader.Int32(height) ||
        !reader.Byte(format) || !reader.Text(thumbPath)) {
        return std::nullopt;
    }
    return asked;
}

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const PhotoSection& section = store.Section<PhotoSection>();
    WireWriter body;
    for (const PhonePhoto& photo : section.photos) {
        EncodePhoto(body, photo);
    }
    return Reply{1, static_cast<std::uint32_t>(section.photos.size()), body.Take()};
}

// Registers the JPEG file at the asked path; a path the library holds already gives the
// photo it has. A path without a picture file is refused.
Reply Add(const Request& request, PhoneStore& store) {
    const std::optional<AskedPhoto> asked = DecodeRequestPhoto(request);
    if (!asked || asked->path.empty()) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    PhotoSection& section = store.Section<PhotoSection>();
    if (const PhonePhoto* known = section.FindByPath(asked->path)) {
        return PhotoWithThumbnail(*known);
    }
    std::optional<std::string> bytes = ReadPictureFile(store, asked->path);
    const std::optional<RgbImage> image = bytes ? DecodeJpeg(*bytes) : std::nullopt;
    if (!image) {
        return RefusedRequest();
    }
    PhonePhoto photo;
    photo.path = asked->path;
    photo.width = image->width;
    photo.height = image->height;
    photo.format = kPhotoFormatJpeg;
    photo.bytes = std::move(*bytes);
    return PhotoWithThumbnail(section.Add(std::move(photo)));
}

// Answers with the id deleted, or 0 when the library has no such photo.
Reply Delete(const Request& request, PhoneStore& store) {
    const std::optional<AskedPhoto> asked = DecodeRequestPhoto(request);
    if (!asked) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    PhotoSection& section = store.Section<PhotoSection>();
    const PhonePhoto* photo = section.Find(asked->id);
    if (photo && !section.refuseNextDelete.empty() && photo->path == section.refuseNextDelete) {
        section.refuseNextDelete.clear();
        return Reply{1, 1, WireWriter().Int64(0).Take()};
    }
    const bool erased = section.Erase(asked->id);
    return Reply{1, 1, WireWriter().Int64(erased ? asked->id : 0).Take()};
}

// Renames the picture to the record's path and answers with the record as it then
// stands: a rename to an empty path or onto another picture is not made, so the record
// keeps its old path. An unknown id is answered without a record.
Reply Update(const Request& request, PhoneStore& store) {
    const std::optional<AskedPhoto> asked = DecodeRequestPhoto(request);
    if (!asked) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    PhotoSection& section = store.Section<PhotoSection>();
    PhonePhoto* photo = section.Find(asked->id);
    if (!photo) {
        return Reply{1, 0, {}};
    }
    const PhonePhoto* holder = section.FindByPath(asked->path);
    if (!asked->path.empty() && (!holder || holder == photo)) {
        photo->path = asked->path;
    }
    WireWriter body;
    EncodePhoto(body, *photo);
    return Reply{1, 1, body.Take()};
}

// The record and thumbnail of one photo by its id; an unknown id is answered without a
// record.
Reply Thumbnail(const Request& request, PhoneStore& store) {
    WireReader reader(request.body);
    std::int64_t id = 0;
    if (request.header.count != 1 || !reader.Int64(id)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    const PhonePhoto* photo = store.Section<PhotoSection>().Find(id);
    return photo ? PhotoWithThumbnail(*photo) : Reply{1, 0, {}};
}

}  // namespace

void RegisterPhotoModule(HandlerRegistry& handlers) {
    handlers.Register(module_photo, kList, List);
    handlers.Register(module_photo, kAdd, Add);
    handlers.Register(module_photo, kDelete, Delete);
    handlers.Register(module_photo, kUpdate, Update);
    handlers.Register(module_photo, kThumbnail, Thumbnail);
    RegisterSummaryCounter(module_photo, [](PhoneStore& store) {
        return static_cast<std::int32_t>(store.Section<PhotoSection>().photos.size());
    });
}

}  // namespace vexa::phonesim
