// The phone's calendar as the program keeps it: the events of the current session's
// calendar store in the order the phone listed them or the model added them, a current
// event, a selected day, and the observers that hear of every change.
//
// Events are known to callers only by their model ids (CalendarEventHandle): small numbers
// the model hands out and never reuses. An id goes stale when its event is deleted or a
// forced load replaces the list; every operation looks ids up under the event lock and
// refuses a stale one, so an action queued before a reload can never reach a freed event.
// The event lock also covers every call into the phone's calendar store, which frees its
// events when it lists them again.
//
// Any thread; the action handlers call in from the action bus's pool threads.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/base/win_types.h"

namespace vexa {
class Calendar;
class TCalendarSystem;
}  // namespace vexa

using CalendarEventHandle = std::int32_t;

// Notification codes of ICalendarModelObserver::OnCalendarEvent.
enum CalendarModelEvent : int {
    CALENDAR_LOAD_STARTED = 1,     // value 0
    CALENDAR_LOAD_ENDED = 2,       // value 1 loaded, 0 failed
    CALENDAR_EVENT_ADDED = 4,      // value the new id, 0 when the phone refused
    CALENDAR_EVENT_DELETED = 5,    // value the id, 0 when the phone refused
    CALENDAR_EVENT_UPDATED = 6,    // value the id, 0 when the phone refused
    CALENDAR_CURRENT_CHANGED = 8,  // value the new current id, 0 for none
    CALENDAR_DAY_CHANGED = 9,      // value 0
};

class ICalendarModelObserver {
  public:
    virtual ~ICalendarModelObserver() = default;
    // Called on the thread that changed the model, with the observer lock held: an observer
    // passes the news on to its own thread and must not call back into Notify.
    virtual void OnCalendarEvent(int event, std::int64_t value) = 0;
};

class CalendarModel {
  public:
    CalendarModel();
    ~CalendarModel();
    CalendarModel(const CalendarModel&) = delete;
    CalendarModel& operator=(const CalendarModel&) = delete;

    void AddObserver(ICalendarModelObserver* observer);
    void RemoveObserver(ICalendarModelObserver* observer);
    // Delivers the notification to every observer in the order they were added.
    void Notify(int event, std::int64_t value);

    // Lists the phone's events unless they were listed already and force is false.
    void Load(bool force);
    // Hands a new event to the phone; the model owns it from here on (it joins the phone's
    // store or is deleted).
    void Add(vexa::Calendar* event);
    // Deletes the event on the phone; a stale id is refused (logged, nothing sent).
    void Delete(CalendarEventHandle handle);
    // Gives `values` the phone id of the stored event and writes them under it; `values`
    // stays the caller's. Notifies 6 with the id, or 0 when the phone refused. A stale id is
    // refused.
    void Update(CalendarEventHandle handle, vexa::Calendar& values);

    // The event lock, held by callers of CopyHandles that must see one list.
    std::unique_lock<std::recursive_mutex> LockEvents() const;
    // Appends every id in model order (takes the event lock itself too).
    void CopyHandles(std::vector<CalendarEventHandle>& out) const;
    // Calls the function with every event in model order, under the event lock and inside a
    // guarded device operation (the phone's store owns the events). Nothing is called when
    // the events listed belong to a session that is gone. False when the guard refused.
    bool ReadEvents(
        const std::function<void(CalendarEventHandle, const vexa::Calendar&)>& call) const;

    void SetCurrent(CalendarEventHandle handle);
    CalendarEventHandle GetCurrent() const;
    void SetSelectedDate(const SYSTEMTIME& date);
    SYSTEMTIME GetSelectedDate() const;
    void SetDayMode(bool dayMode);
    bool IsDayMode() const;
    bool IsLoaded() const;

    // Forgets every event and the state (a new phone); observers stay.
    void Reset();

  private:
    struct Entry {
        CalendarEventHandle handle;
        vexa::Calendar* event;  // owned by the phone's calendar store
    };

    // Drops the list when its events belong to another store than the session's now (the
    // session that listed them is gone, and with it its events).
    void FollowStoreLocked(vexa::TCalendarSystem* store) const;
    vexa::Calendar* FindLocked(CalendarEventHandle handle) const;
    CalendarEventHandle AppendLocked(vexa::Calendar* event);
    // Swaps the current id under the state lock; true when it changed.
    bool ExchangeCurrent(CalendarEventHandle handle);
    bool IsSelectedDay(const SYSTEMTIME& date) const;

    mutable std::recursive_mutex eventLock_;  // the list and every call into the phone store
    mutable std::vector<Entry> events_;
    mutable vexa::TCalendarSystem* listedStore_ = nullptr;  // the store the events belong to
    CalendarEventHandle lastHandle_ = 0;

    mutable std::mutex stateLock_;  // loaded_, dayMode_, current_, selectedDate_
    bool loaded_ = false;
    bool dayMode_ = false;
    CalendarEventHandle current_ = 0;
    SYSTEMTIME selectedDate_{};

    std::mutex observerLock_;
    std::vector<ICalendarModelObserver*> observers_;
};

// The process's calendar model; it lives as long as the process.
extern CalendarModel* const g_pCalendarModel;

// The current session's calendar store, or null. Call only inside a guarded device
// operation.
vexa::TCalendarSystem* CurrentCalendarSystem();
