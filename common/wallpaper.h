// vexa::Wallpaper: one wallpaper picture on the phone: its phone path, its file size and
// the picture's bytes as the phone sent them with the list (none when it sent none).
// The path getter returns a view into the wallpaper, valid until the path is set again or
// the wallpaper is destroyed; the setter copies, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"

namespace vexa {

struct WallpaperFields;

class KORLIB_API Wallpaper {
  public:
    Wallpaper();
    // Frees the picture's block.
    ~Wallpaper();
    Wallpaper(const Wallpaper&) = delete;
    Wallpaper& operator=(const Wallpaper&) = delete;

    const wchar_t* GetPathName() const;
    void SetPathName(const wchar_t* path);
    std::uint64_t GetFileSize() const;
    void SetFileSize(std::uint64_t size);

    // The picture's bytes: the wallpaper's own block, null when it has none.
    const unsigned char* GetData() const;
    // Takes the block over without copying it: from then on the wallpaper owns it and
    // frees it with delete[], so it must come from new unsigned char[]. The block held
    // before is freed (unless it is the same one). Null leaves the wallpaper without one.
    // The size is set apart with SetDataSize.
    void SetData(unsigned char* bytes);
    // The picture's size in bytes, as set; 0 for none.
    std::uint32_t GetDataSize() const;
    void SetDataSize(std::uint32_t size);

  private:
    friend struct WallpaperAccess;
    WallpaperFields* record_;
};

}  // namespace vexa
