// The theme packages installed on the phone in a session. Reached through
// TSession::GetThemeSystem, owned by the session. Every theme the system hands out, listed
// or made with NewTheme, belongs to it until the next ListAll or Clear, its deletion or
// the end of the session.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/theme.h"

namespace vexa {

class TThemeSystem {
  public:
    // Slot 0: releases every theme.
    virtual ~TThemeSystem() = default;
    // Slot 1: releases every cached theme; the loaded flag stays as it is.
    virtual void Clear() = 0;
    // Slot 2: empties the cache, then loads the installed themes in the phone's order.
    // False without a phone or when the phone did not answer with a whole list.
    virtual bool ListAll() = 0;
    // Slot 3: a list was loaded.
    virtual bool IsLoaded() const = 0;
    // Slots 4 and 5: GetAt gives null outside 0 .. count - 1.
    virtual int GetCount() const = 0;
    virtual CTheme* GetAt(int i) const = 0;
    // Slot 6: a new empty theme, appended to the cache (the system owns it).
    virtual CTheme* NewTheme() = 0;
    // Slot 7: deletes the theme's file on the phone and releases the theme: 1 done, 0 not
    // (a theme that is not in the cache, no phone, or the file was not deleted).
    virtual int DeleteTheme(CTheme* theme) = 0;
};

}  // namespace vexa
