// The phone's settings in a session: lists them, loads one kind, applies one. Reached
// through TSession::GetSettingSystem, owned by the session.
//
// Cached settings belong to the system and are freed by every ListAll, LoadPreference and
// ApplyPreference, which empty the cache first.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include <cstdint>

#include "common/preference.h"

namespace vexa {

class TSettingSystem {
  public:
    // Slot 0: frees the cache.
    virtual ~TSettingSystem() = default;
    // Slot 1: frees every cached setting; the loaded flag stays.
    virtual void Clear() = 0;
    // Slot 2: replaces the cache with every setting of the phone.
    virtual bool ListAll() = 0;
    // Slot 3: set by the first successful ListAll.
    virtual bool IsLoaded() const = 0;
    // Slot 4: writes one setting to the phone; on success its values are freed (a cached
    // setting is freed whole with the cache).
    virtual bool ApplyPreference(Preference* setting) = 0;
    // Slots 5 and 6: reserved.
    virtual bool Reserved5(void* ignored) = 0;
    virtual int Reserved6(void* ignored, void* alsoIgnored) = 0;
    // Slots 7 and 8: the cached settings; GetAt gives null outside them.
    virtual int GetCount() const = 0;
    virtual Preference* GetAt(int i) const = 0;
    // Slot 9: replaces the cache with the phone's setting of one kind.
    virtual bool LoadPreference(std::int32_t kind) = 0;
    // Slot 10: a new empty setting, owned by the caller.
    virtual Preference* NewPreference() = 0;
};

}  // namespace vexa
