// The wallpapers of the phone in a session. Reached through TSession::GetWallPaperSystem,
// owned by the session. Listed, uploaded and added wallpapers belong to the system until
// the next list, Clear, their deletion or the end of the session.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/wallpaper.h"

namespace vexa {

class TWallPaperSystem {
  public:
    // Slot 0: frees the cache.
    virtual ~TWallPaperSystem() = default;
    // Slot 1: frees every cached wallpaper.
    virtual void Clear() = 0;
    // Slot 2: lists the phone's wallpapers, with their pictures, in place of the cache;
    // without a connection to the phone the cache stays as it was.
    virtual bool ListAll() = 0;
    // Slots 3 and 4: GetAt gives null outside the cache.
    virtual int GetCount() const = 0;
    virtual Wallpaper* GetAt(int i) const = 0;
    // Slot 5: deletes a cached wallpaper on the phone; on success it is freed.
    virtual bool DeleteWallpaper(Wallpaper* wallpaper) = 0;
    // Slot 6: asks the phone to use a cached wallpaper's picture as its wallpaper.
    virtual bool SetWallpaper(Wallpaper* wallpaper) = 0;
    // Slot 7: copies a local picture into the folder "wallpaper" of the SD card, or of the
    // phone storage when the card is not mounted, under a name that is free there; false
    // when neither is mounted. The new wallpaper (no picture) joins the cache and is handed
    // out through `uploaded`. `unused` is ignored.
    virtual bool UploadWallpaper(const wchar_t* localPath, Wallpaper** uploaded,
                                 void* unused = nullptr) = 0;
    // Slot 8: a new empty wallpaper, owned by the caller.
    virtual Wallpaper* NewWallpaper() = 0;
    // Slot 9: appends a wallpaper to the cache, which owns it from then on.
    virtual void AddToCache(Wallpaper* wallpaper) = 0;
};

}  // namespace vexa
