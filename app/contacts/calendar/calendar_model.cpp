/*
 * Keeps a list of model ids paired with pointers into the phone's calendar store, and tells
 * observers of changes. An operation on the phone opens a device operation, fetches the current
 * store, works on list and store under the event lock, then lets go of that lock before it
 * notifies. Current event, selected day and mode have a separate lock, which is not held during a
 * notification either. The list is dropped as soon as the session's store is no longer the one it
 * was read from.
 */
#include "app/contacts/calendar/calendar_model.h"

#include <algorithm>

#include "app/ui/device_operation_guard.h"
#include "common/calendar.h"
#include "common/calendar_system.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace {

CalendarModel g_calendarModel;

// Ignores the time of day, so 09:00 and 17:00 on one date match.
bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

}  // namespace

CalendarModel* const g_pCalendarModel = &g_calendarModel;

vexa::TCalendarSystem* CurrentCalendarSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetCalendarSystem() : nullptr;
}

CalendarModel::CalendarModel() = default;
CalendarModel::~CalendarModel() = default;

void CalendarModel::AddObserver(ICalendarModelObserver* observer) {
    std::lock_guard guard(observerLock_);
    // Null is ignored, and so is a second registration, so an observer hears each notification
    // once.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

// Waits for a running Notify on another thread, so the observer can be destroyed after this
// returns. Must not be called from OnCalendarEvent, because the lock is already held there and is
// not recursive.
void CalendarModel::RemoveObserver(ICalendarModelObserver* observer) {
    std::lock_guard guard(observerLock_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CalendarModel::Notify(int event, std::int64_t value) {
    std::lock_guard guard(observerLock_);
    for (ICalendarModelObserver* observer : observers_) {
        observer->OnCalendarEvent(event, value);
    }
}

void CalendarModel::Load(bool force) {
    if (IsLoaded() && !force) {
        return;
    }
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TCalendarSystem* store = operation ? CurrentCalendarSystem() : nullptr;
    if (store == nullptr) {
        return;
    }
    // Sent only once there is a store to list, so the early returns above leave no start without
    // its end.
    Notify(CALENDAR_LOAD_STARTED, 0);
    bool listed = false;
    {
        std::lock_guard events(eventLock_);
        listed = store->ListAll();
        if (listed) {
            // Entries for freed events must go before the lock is released. The id counter runs
            // on: if three events had ids 1 to 3, the reload gives 4 to 6 and the old ids match
            // nothing.
            events_.clear();
            listedStore_ = store;
            for (int i = 0; i < store->GetCount(); ++i) {
                if (vexa::Calendar* event = store->GetAt(i)) {
                    AppendLocked(event);
                }
            }
        }
    }
    if (listed) {
        // The current id belonged to the replaced list, so it is cleared. The loaded flag is set
        // before observers are told, so they already see it when they ask.
        const bool hadCurrent = ExchangeCurrent(0);
        {
            std::lock_guard state(stateLock_);
            loaded_ = true;
        }
        if (hadCurrent) {
            Notify(CALENDAR_CURRENT_CHANGED, 0);
        }
    }
    Notify(CALENDAR_LOAD_ENDED, listed ? 1 : 0);
}

void CalendarModel::Add(vexa::Calendar* event) {
    if (event == nullptr) {
        return;
    }
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TCalendarSystem* store = operation ? CurrentCalendarSystem() : nullptr;
    if (store == nullptr) {
        delete event;
        return;
    }
    // Copied before the event is handed over: once the lock is released, a reload on another
    // thread may free it.
    const SYSTEMTIME start = event->GetStartTime();
    CalendarEventHandle handle = 0;
    {
        std::lock_guard events(eventLock_);
        FollowStoreLocked(store);
        if (store->AddCalendar(event)) {
            handle = AppendLocked(event);
        }
    }
    // Still 0 when the phone refused the event, which then never joined the store and has to be
    // deleted here.
    if (handle == 0) {
        delete event;
        Notify(CALENDAR_EVENT_ADDED, 0);
        return;
    }
    if (!IsDayMode() || IsSelectedDay(start)) {
        Notify(CALENDAR_EVENT_ADDED, handle);
        return;
    }
    // In day mode an event on another day moves the selection to that day, and observers get the
    // day change instead of the added notification. The date must be set first, because setting it
    // clears the current event in day mode.
    SetSelectedDate(start);
    if (ExchangeCurrent(handle)) {
        Notify(CALENDAR_CURRENT_CHANGED, handle);
    }
}

void CalendarModel::Delete(CalendarEventHandle handle) {
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TCalendarSystem* store = operation ? CurrentCalendarSystem() : nullptr;
    if (store == nullptr) {
        return;
    }
    SYSTEMTIME start{};
    bool deleted = false;
    {
        std::lock_guard events(eventLock_);
        FollowStoreLocked(store);
        vexa::Calendar* event = FindLocked(handle);
        if (event == nullptr) {
            LOG_Error("Calendar: no event with id %d to delete.", static_cast<int>(handle));
            return;
        }
        // Read before the deletion, after which the event must not be touched.
        start = event->GetStartTime();
        deleted = store->DeleteCalendar(event);
        if (deleted) {
            std::erase_if(events_, [handle](const Entry& e) { return e.handle == handle; });
        }
    }
    if (!deleted) {
        Notify(CALENDAR_EVENT_DELETED, 0);
        return;
    }
    // Outside day mode any deletion clears the current event, whichever one it was. In day mode
    // this happens only for an event of the selected day; one on another day goes without a
    // notification.
    if (!IsDayMode()) {
        Notify(CALENDAR_EVENT_DELETED, handle);
        if (ExchangeCurrent(0)) {
            Notify(CALENDAR_CURRENT_CHANGED, 0);
        }
    } else if (IsSelectedDay(start)) {
        Notify(CALENDAR_EVENT_DELETED, handle);
        SetCurrent(0);
    }
}

void CalendarModel::Update(CalendarEventHandle handle, vexa::Calendar& values) {
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TCalendarSystem* store = operation ? CurrentCalendarSystem() : nullptr;
    if (store == nullptr) {
        return;
    }
    bool updated = false;
    {
        std::lock_guard events(eventLock_);
        FollowStoreLocked(store);
        vexa::Calendar* source = FindLocked(handle);
        if (source == nullptr) {
            LOG_Error("Calendar: no event with id %d to update.", static_cast<int>(handle));
            return;
        }
        // The new values carry no phone id of their own. The list entry is left alone, so the
        // model id stays valid after the update.
        values.SetId(source->GetId());
        updated = store->UpdateCalendar(source, &values);
    }
    Notify(CALENDAR_EVENT_UPDATED, updated ? handle : 0);
}

std::unique_lock<std::recursive_mutex> CalendarModel::LockEvents() const {
    // The mutex is recursive, so the holder can still call CopyHandles or ReadEvents on the same
    // thread.
    return std::unique_lock(eventLock_);
}

void CalendarModel::CopyHandles(std::vector<CalendarEventHandle>& out) const {
    std::lock_guard events(eventLock_);
    for (const Entry& entry : events_) {
        out.push_back(entry.handle);
    }
}

bool CalendarModel::ReadEvents(
    const std::function<void(CalendarEventHandle, const vexa::Calendar&)>& call) const {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return false;
    }
    std::lock_guard events(eventLock_);
    // With no session the store is null, which differs from the listed one, so the list is emptied
    // and the loop calls nothing.
    FollowStoreLocked(CurrentCalendarSystem());
    for (const Entry& entry : events_) {
        // The reference is good only during the call; the function must copy what it wants to
        // keep.
        call(entry.handle, *entry.event);
    }
    return true;
}

void CalendarModel::SetCurrent(CalendarEventHandle handle) {
    if (ExchangeCurrent(handle)) {
        Notify(CALENDAR_CURRENT_CHANGED, handle);
    }
}

CalendarEventHandle CalendarModel::GetCurrent() const {
    std::lock_guard state(stateLock_);
    return current_;
}

void CalendarModel::SetSelectedDate(const SYSTEMTIME& date) {
    {
        std::lock_guard state(stateLock_);
        if (SameDay(date, selectedDate_)) {
            return;
        }
        selectedDate_ = date;
        // The current event is cleared without a notification of its own; the day change below has
        // to tell observers. The lock is released first, because they may ask for the date and the
        // mutex is not recursive.
        if (dayMode_) {
            current_ = 0;
        }
    }
    Notify(CALENDAR_DAY_CHANGED, 0);
}

SYSTEMTIME CalendarModel::GetSelectedDate() const {
    std::lock_guard state(stateLock_);
    return selectedDate_;
}

void CalendarModel::SetDayMode(bool dayMode) {
    std::lock_guard state(stateLock_);
    dayMode_ = dayMode;
}

bool CalendarModel::IsDayMode() const {
    std::lock_guard state(stateLock_);
    return dayMode_;
}

bool CalendarModel::IsLoaded() const {
    std::lock_guard state(stateLock_);
    return loaded_;
}

// Sends no notification. The id counter is not reset, so an id from the previous phone cannot
// match a new event.
void CalendarModel::Reset() {
    {
        std::lock_guard events(eventLock_);
        events_.clear();
        listedStore_ = nullptr;
    }
    std::lock_guard state(stateLock_);
    loaded_ = false;
    dayMode_ = false;
    current_ = 0;
    selectedDate_ = SYSTEMTIME{};
}

// Const so that ReadEvents can use it, which is why the list and the store pointer are mutable.
// The caller must hold the event lock.
void CalendarModel::FollowStoreLocked(vexa::TCalendarSystem* store) const {
    if (store != listedStore_) {
        events_.clear();
        listedStore_ = store;
    }
}

// The pointer may be used only while the caller holds the event lock. Id 0 finds nothing, as ids
// start at 1.
vexa::Calendar* CalendarModel::FindLocked(CalendarEventHandle handle) const {
    for (const Entry& entry : events_) {
        if (entry.handle == handle) {
            return entry.event;
        }
    }
    return nullptr;
}

CalendarEventHandle CalendarModel::AppendLocked(vexa::Calendar* event) {
    // Incremented before use, so the first id is 1 and 0 stays free to mean no event or a refusal.
    const CalendarEventHandle handle = ++lastHandle_;
    events_.push_back(Entry{handle, event});
    return handle;
}

// Compares and swaps under one hold of the lock, so when two threads set the same id, only one
// gets true and notifies.
bool CalendarModel::ExchangeCurrent(CalendarEventHandle handle) {
    std::lock_guard state(stateLock_);
    if (current_ == handle) {
        return false;
    }
    current_ = handle;
    return true;
}

bool CalendarModel::IsSelectedDay(const SYSTEMTIME& date) const {
    std::lock_guard state(stateLock_);
    return SameDay(date, selectedDate_);
}
