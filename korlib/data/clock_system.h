// TClockSystemImpl: the alarm clocks of a session, module 53 requests through the system's
// request target.
#pragma once

#include "common/clock_system.h"
#include "korlib/data/object_cache.h"

class RequestTarget;

class TClockSystemImpl final : public vexa::TClockSystem {
  public:
    // The target must outlive the system.
    explicit TClockSystemImpl(RequestTarget& target);

    vexa::Clock* NewClock() override { return new vexa::Clock; }
    void Clear() override { cache_.Clear(); }
    bool IsLoaded() const override { return cache_.IsLoaded(); }
    bool ListAll() override;
    int GetCount() const override { return cache_.Count(); }
    vexa::Clock* GetAt(int i) const override;
    bool AddClock(vexa::Clock* clock) override;
    bool DeleteAllClocks() override;

  private:
    RequestTarget& target_;
    ObjectCache<vexa::Clock> cache_;
};
