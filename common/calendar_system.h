// The calendar of a session: lists, adds, updates and deletes the phone's events. Reached
// through TSession::GetCalendarSystem, owned by the session.
//
// Listed events belong to the system until the next list, their deletion, DeleteAll or the
// end of the session; an event handed to AddCalendar becomes the system's when the phone
// stored it and stays the caller's otherwise.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/calendar.h"

namespace vexa {

class TCalendarSystem {
  public:
    // Slot 0: frees the cache.
    virtual ~TCalendarSystem() = default;
    // Slot 1: a new event of calendar 1, owned by the caller.
    virtual Calendar* NewCalendar() = 0;
    // Slot 2.
    virtual bool IsLoaded() const = 0;
    // Slot 3: replaces the cache with every event of the phone.
    virtual bool ListAll() = 0;
    // Slots 4 and 5: the cached events; GetAt outside them sets 20021 and gives null.
    virtual int GetCount() const = 0;
    virtual Calendar* GetAt(int i) const = 0;
    // Slot 6: stores a new event (id 0, else 20013); on success it is read back from the
    // phone's reply and joins the cache.
    virtual bool AddCalendar(Calendar* event) = 0;
    // Slot 7: deletes a cached event on the phone; on success it is freed.
    virtual bool DeleteCalendar(Calendar* event) = 0;
    // Slot 8: writes a cached event back and reads the phone's record into it.
    virtual bool UpdateCalendar(Calendar* event) = 0;
    // Slot 9: deletes every event of the phone and empties the cache.
    virtual bool DeleteAllCalendars() = 0;
    // Slot 10: writes the fields of `values` to the phone under the id of the cached event
    // `stored`, and reads the phone's record into `stored`. `values` stays the caller's and
    // is not changed.
    virtual bool UpdateCalendar(Calendar* stored, const Calendar* values) = 0;
};

}  // namespace vexa
