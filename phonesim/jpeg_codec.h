// JPEG pictures of the simulated phone, through libjpeg: encoding drawn pictures,
// decoding pictures the phone holds, and the scaled copies its photo library hands out as
// thumbnails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "phonesim/png_writer.h"

namespace vexa::phonesim {

// The JPEG file's bytes (baseline, 4:2:0); empty for an empty image.
std::string EncodeJpeg(const RgbImage& image, int quality);
// The pixels of a JPEG file; nothing when the bytes are not a whole JPEG picture or the
// picture is far larger than a phone takes.
std::optional<RgbImage> DecodeJpeg(std::string_view bytes);
// The picture shrunk by area averaging so that neither side exceeds maxSide, keeping its
// proportions (each side at least 1); a picture that fits already is copied.
RgbImage ScaleToFit(const RgbImage& image, int maxSide);

}  // namespace vexa::phonesim
