// The photo library of a session. Reached through TSession::GetPhotoSystem, owned by the
// session. Photos that ListAll and AddPhoto make belong to the system until Clear, the next
// list, their deletion or the end of the session; callers never make photos of their own
// for it.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/photo.h"

namespace vexa {

class TPhotoSystem {
  public:
    // Slot 0: frees the cache.
    virtual ~TPhotoSystem() = default;
    // Slot 1: frees every cached photo; not loaded.
    virtual void Clear() = 0;
    // Slot 2: empties the cache, then loads every photo record of the phone (no
    // thumbnails). True when the list was read, and also when CancelRequest ended the
    // wait (the cache then stays empty and not loaded).
    virtual bool ListAll() = 0;
    // Slot 3.
    virtual bool IsLoaded() const = 0;
    // Slot 4: deletes a cached photo on the phone; on success it is freed.
    virtual bool DeletePhoto(Photo* photo) = 0;
    // Slot 5: registers a picture file already on the phone as a photo. On success the new
    // photo (with its thumbnail when the phone sent one) joins the cache and, when out is
    // not null, *out receives it; otherwise *out is left alone.
    virtual bool AddPhoto(const wchar_t* path, Photo** out) = 0;
    // Slot 6: writes the photo's record back; the phone renames the picture to the
    // record's path. True when the phone reports that path; the photo is not changed.
    // A failed wait sets err_reply_timeout.
    virtual bool UpdatePhoto(Photo* photo) = 0;
    // Slot 7: ends a running ListAll; nothing when none runs. Called from another thread.
    virtual void CancelRequest() = 0;
    // Slot 8: fetches the photo's record and thumbnail (a short wait). A reply with an
    // empty thumbnail updates the record and keeps the old thumbnail; no reply, or a reply
    // without exactly one record, is false and leaves the photo as it was.
    virtual bool LoadThumbnail(Photo* photo) = 0;
    // Slots 9 and 10: the cached photos in the phone's order; null outside the cache.
    virtual int GetCount() const = 0;
    virtual Photo* GetAt(int i) const = 0;
};

}  // namespace vexa
