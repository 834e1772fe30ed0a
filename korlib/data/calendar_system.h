// TCalendarSystemImpl: the calendar of a session, module 8 requests through the system's
// request target. Nothing here can be cancelled.
#pragma once

#include <memory>

#include "common/calendar_system.h"
#include "korlib/data/object_cache.h"

class RequestTarget;

class TCalendarSystemImpl final : public vexa::TCalendarSystem {
  public:
    // The target must outlive the system.
    explicit TCalendarSystemImpl(RequestTarget& target);

    vexa::Calendar* NewCalendar() override;
    bool IsLoaded() const override { return cache_.IsLoaded(); }
    bool ListAll() override;
    int GetCount() const override { return cache_.Count(); }
    vexa::Calendar* GetAt(int i) const override;
    bool AddCalendar(vexa::Calendar* event) override;
    bool DeleteCalendar(vexa::Calendar* event) override;
    bool UpdateCalendar(vexa::Calendar* event) override;
    bool DeleteAllCalendars() override;
    bool UpdateCalendar(vexa::Calendar* stored, const vexa::Calendar* values) override;

  private:
    // Checks that the event is cached and stored on the phone (20014, 20015).
    bool IsCachedAndStored(const vexa::Calendar* event) const;

    RequestTarget& target_;
    ObjectCache<vexa::Calendar> cache_;
};
