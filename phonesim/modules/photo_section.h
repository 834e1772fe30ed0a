// The simulated phone's photo library: each picture with the id the phone gave it, its
// path, its dimensions and the picture file's bytes. Thumbnails are made from the bytes
// when they are asked for. The sample phone holds a few hundred small JPEG pictures in
// several albums (folders) of the phone storage and the memory card.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

// The image-format codes of this phone's library.
inline constexpr std::uint8_t kPhotoFormatUnknown = 0;
inline constexpr std::uint8_t kPhotoFormatJpeg = 1;

// Thumbnails fit in a square of this many pixels.
inline constexpr int kThumbnailSide = 96;

struct PhonePhoto {
    std::int64_t id = 0;
    std::string path;  // UTF-8
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t format = kPhotoFormatUnknown;
    std::string thumbPath;
    std::string bytes;  // the picture file

    bool operator==(const PhonePhoto&) const = default;
};

struct PhotoSection : StoreSection {
    static constexpr const char* kName = "photos";

    std::vector<PhonePhoto> photos;
    std::int64_t nextId = 1;
    // Fault switch: the next delete of the photo at exactly this path is refused, once.
    std::string refuseNextDelete;

    // Gives the photo the next id and its thumbnail path.
    const PhonePhoto& Add(PhonePhoto photo);
    PhonePhoto* Find(std::int64_t id);
    const PhonePhoto* FindByPath(const std::string& path) const;
    bool Erase(std::int64_t id);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

// The photo's thumbnail as a JPEG file; empty when its bytes are no picture.
std::string ThumbnailOf(const PhonePhoto& photo);

}  // namespace vexa::phonesim
