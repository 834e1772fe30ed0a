// Module 16 (wallpapers) of the simulated phone: the files in the folder "wallpaper" of
// each mounted storage area. The wallpaper record: String path, Int64 file size, Bytes
// picture.
//   1  list: one record per wallpaper; the picture is the file itself when it is a PNG or
//      JPEG picture of at most kMaxListedPicture bytes, else empty
//   3  delete (one record): removes a listed wallpaper; one text, the path
//   9  set (one record): a PNG or JPEG picture anywhere on the phone becomes its
//      wallpaper; one text, the path. Not taken: a picture taller than the screen or
//      wider than three screens (the screen of the phone's device profile, 480:800 when
//      it tells none)
// A path the phone cannot take is answered with no record.
#pragma once

#include <cstddef>

namespace vexa::phonesim {

class HandlerRegistry;

inline constexpr std::size_t kMaxListedPicture = 256 * 1024;

void RegisterWallpaperModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim
