// The ring tones of the phone in a session. Reached through TSession::GetRingSystem, owned
// by the session. Listed and uploaded ring tones belong to the system until the next list,
// Clear, their deletion or the end of the session.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/ring.h"

namespace vexa {

class TRingSystem {
  public:
    // Slot 0: frees the cache.
    virtual ~TRingSystem() = default;
    // Slot 1: frees every cached ring tone.
    virtual void Clear() = 0;
    // Slot 2: empties the cache, then lists the phone's ring tones into it.
    virtual bool ListAll() = 0;
    // Slots 3 and 4: GetAt gives null outside the cache.
    virtual int GetCount() const = 0;
    virtual Ring* GetAt(int i) const = 0;
    // Slot 5: deletes a cached ring tone on the phone; on success it is freed.
    virtual bool DeleteRing(Ring* ring) = 0;
    // Slot 6: makes a cached ring tone the phone's ring tone.
    virtual bool SetDefaultRing(Ring* ring) = 0;
    // Slot 7: copies a local file into the folder "ringtones" of the SD card, or of the
    // phone storage when the card is not mounted or has not room for it, under a name that
    // is free there. The new ring tone (size 0) joins the cache and is handed out through
    // `uploaded`. Uses the storage figures the session's file system last refreshed.
    // `unused` is ignored.
    virtual bool UploadRing(const wchar_t* localPath, Ring** uploaded, void* unused = nullptr) = 0;
};

}  // namespace vexa
