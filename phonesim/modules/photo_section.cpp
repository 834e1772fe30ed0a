/*
 * Keeps the photo library as a vector in the order of adding, searched from the front by id or
 * path, and saves it as JSON with the picture bytes included. Add hands out ids from nextId and
 * derives the thumbnail path from the id, while Load takes both as they were saved. Thumbnail
 * images are not kept: ThumbnailOf decodes and encodes the picture again on each call.
 */
#include "phonesim/modules/photo_section.h"

#include <algorithm>

#include "phonesim/jpeg_codec.h"
#include "phonesim/json_fields.h"
#include "phonesim/modules/sample_pictures.h"

namespace vexa::phonesim {
namespace {

constexpr int kThumbnailQuality = 75;

std::string ThumbnailPathOf(std::int64_t id) {
    return "/sdcard/DCIM/.thumbnails/" + std::to_string(id) + ".jpg";
}

}  // namespace

// Does not look for a photo with the same path, so callers check FindByPath first. The returned
// reference, like the pointers from Find, holds only until photos next changes, since growing the
// vector may move its elements.
const PhonePhoto& PhotoSection::Add(PhonePhoto photo) {
    photo.id = nextId++;
    photo.thumbPath = ThumbnailPathOf(photo.id);
    photos.push_back(std::move(photo));
    return photos.back();
}

PhonePhoto* PhotoSection::Find(std::int64_t id) {
    const auto found = std::find_if(photos.begin(), photos.end(),
                                    [id](const PhonePhoto& p) { return p.id == id; });
    return found == photos.end() ? nullptr : &*found;
}

const PhonePhoto* PhotoSection::FindByPath(const std::string& path) const {
    const auto found = std::find_if(photos.begin(), photos.end(),
                                    [&path](const PhonePhoto& p) { return p.path == path; });
    return found == photos.end() ? nullptr : &*found;
}

bool PhotoSection::Erase(std::int64_t id) {
    return std::erase_if(photos, [id](const PhonePhoto& p) { return p.id == id; }) > 0;
}

// The refuseNextDelete switch is not saved, and Load leaves it as it stands.
void PhotoSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    out["next_id"] = Json::Int64(nextId);
    Json::Value& list = out["photos"] = Json::Value(Json::arrayValue);
    for (const PhonePhoto& photo : photos) {
        Json::Value item;
        item["id"] = Json::Int64(photo.id);
        item["path"] = photo.path;
        item["width"] = photo.width;
        item["height"] = photo.height;
        item["format"] = photo.format;
        item["thumb_path"] = photo.thumbPath;
        item["bytes"] = BytesToJson(photo.bytes);
        list.append(item);
    }
}

bool PhotoSection::Load(const Json::Value& in) {
    std::int64_t next = 0;
    if (!ReadMember(in, "next_id", next) || !in["photos"].isArray()) {
        return false;
    }
    // Filled apart from photos, so a record with a missing or unreadable member fails the load
    // without changing the library.
    std::vector<PhonePhoto> loaded;
    for (const Json::Value& item : in["photos"]) {
        PhonePhoto photo;
        if (!ReadMember(item, "id", photo.id) || !ReadMember(item, "path", photo.path) ||
            !ReadMember(item, "width", photo.width) || !ReadMember(item, "height", photo.height) ||
            !ReadMember(item, "format", photo.format) ||
            !ReadMember(item, "thumb_path", photo.thumbPath) ||
            !BytesFromJson(item["bytes"], photo.bytes)) {
            return false;
        }
        loaded.push_back(std::move(photo));
    }
    photos = std::move(loaded);
    nextId = next;
    return true;
}

void PhotoSection::FillSample(std::uint32_t seed) {
    photos.clear();
    // Starting again at 1 gives the same seed the same ids and thumbnail paths, whatever the
    // section held before.
    nextId = 1;
    // The pictures come back as a copy that lives as long as the loop, so moving paths and bytes
    // out of it leaves the drawn set kept for the seed intact.
    for (SamplePicture& picture : DrawSamplePictures(seed)) {
        PhonePhoto photo;
        photo.path = std::move(picture.path);
        photo.width = picture.width;
        photo.height = picture.height;
        photo.format = kPhotoFormatJpeg;
        photo.bytes = std::move(picture.jpeg);
        Add(std::move(photo));
    }
}

std::string ThumbnailOf(const PhonePhoto& photo) {
    const std::optional<RgbImage> image = DecodeJpeg(photo.bytes);
    if (!image) {
        return {};
    }
    return EncodeJpeg(ScaleToFit(*image, kThumbnailSide), kThumbnailQuality);
}

}  // namespace vexa::phonesim
