// The alarm clocks of a session. Reached through TSession::GetClockSystem, owned by the
// session. Listed clocks belong to the system until Clear, the next list, DeleteAll or the
// end of the session; a clock handed to AddClock becomes the system's when the phone stored
// it and stays the caller's otherwise.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/clock.h"

namespace vexa {

class TClockSystem {
  public:
    // Slot 0: frees the cache.
    virtual ~TClockSystem() = default;
    // Slot 1: a new empty clock, owned by the caller.
    virtual Clock* NewClock() = 0;
    // Slot 2: frees the cache; not loaded.
    virtual void Clear() = 0;
    // Slots 3 to 6. GetAt outside the cache sets 20021 and gives null.
    virtual bool IsLoaded() const = 0;
    virtual bool ListAll() = 0;
    virtual int GetCount() const = 0;
    virtual Clock* GetAt(int i) const = 0;
    // Slot 7: stores a new clock; on success it takes the phone's record and joins the
    // cache.
    virtual bool AddClock(Clock* clock) = 0;
    // Slot 8: deletes every alarm clock of the phone and empties the cache.
    virtual bool DeleteAllClocks() = 0;
};

}  // namespace vexa
