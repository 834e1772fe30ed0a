// Pictures from the phone are read with a bound on the memory a decoder may take, and
// scaled while they are read where the format allows it, so that a damaged or hostile file
// can neither exhaust memory nor stop a window.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <string>

namespace vexa::pictures {

// The most memory, in megabytes, that decoding one picture may allocate.
inline constexpr int kPictureAllocationLimitMb = 256;
inline constexpr int kThumbnailAllocationLimitMb = 16;

// The picture file scaled while reading to at most 1024 pixels on its longer side;
// `fileSize` receives the file's own size. A null image when it cannot be read (a GIF gives
// its first frame).
QImage ReadWorkingPicture(const std::wstring& path, QSize* fileSize = nullptr);

// Thumbnail bytes decoded under the thumbnail limit; a null image for damaged bytes.
QImage DecodeThumbnail(const unsigned char* bytes, std::size_t size);

}  // namespace vexa::pictures
