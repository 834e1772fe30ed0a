/*
 * Runs the calendar of a phone session: events are listed, added, changed and deleted through
 * module_calendar requests, and cache_ mirrors the result. An operation builds a CommandRequest on
 * the shared target, sends it, waits for the reply and checks it. Events enter or leave the cache
 * only after those checks, so a refused request leaves its set of events as it was. A new event
 * belongs to the caller until AddCalendar succeeds; from then on the cache owns it, and updates
 * and deletes accept only such cached events.
 */
#include "korlib/data/calendar_system.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/calendar_record.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/module_table.h"
#include "korlib/data/ok_status.h"
#include "korlib/data/record_reader.h"

namespace {

using vexa::Calendar;

// The values are sent as the operation of a request, so renumbering them changes what the phone is
// asked to do.
enum CalendarOperation : std::uint8_t {
    calendar_list = 1,
    calendar_add = 2,
    calendar_delete = 3,
    calendar_update = 4,
    calendar_delete_all = 18,
};

// The calendar id of a new event.
constexpr std::uint64_t kDefaultCalendarId = 1;

// Sends one request whose body is an event record and waits for the reply. A cancelled
// wait counts as failed: nothing was stored.
bool Exchange(CommandRequest& request, std::uint8_t operation, CPackageStream& body) {
    return request.Send(module_calendar, operation, 1, &body) &&
           request.Wait(ReplyWaitMs(module_calendar, operation)) == kReplyComplete;
}

// The first Int64 of the reply, the body left at its start.
std::int64_t PeekReplyId(CPackageStream& reply) {
    RecordReader reader(reply);
    std::int64_t id = 0;
    reader.Int64(id);
    // Deserialize reads the same body from its start, id included, so the position has to go back.
    reply.SeekToBegin();
    return id;
}

// Reads the phone's record of an added or updated event into it.
bool ReadStoredEvent(CommandRequest& request, Calendar& event) {
    // The id is looked at before Deserialize runs, so a reply with id 0 is refused without
    // touching the event.
    if (PeekReplyId(request.Reply()) == 0 || !event.Deserialize(&request.Reply())) {
        return RefuseWith(err_protocol_decode_failed);
    }
    return true;
}

// The session makes its system through the data-system factory.
const bool registered = RegisterDataSystem<vexa::TCalendarSystem>(
    [](const DataSystemContext&) -> vexa::TCalendarSystem* {
        // The target is looked up when the factory calls this, not at registration.
        return new TCalendarSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TCalendarSystemImpl::TCalendarSystemImpl(RequestTarget& target) : target_(target) {}

// The event is not cached yet: the caller owns it and fills it in before AddCalendar.
Calendar* TCalendarSystemImpl::NewCalendar() {
    auto* event = new Calendar;
    event->SetCalendarId(kDefaultCalendarId);
    return event;
}

Calendar* TCalendarSystemImpl::GetAt(int i) const {
    Calendar* event = cache_.At(i);
    if (!event) {
        korSetLastError(err_invalid_param);
    }
    return event;
}

bool TCalendarSystemImpl::ListAll() {
    CommandRequest request(target_);
    if (!request.Send(module_calendar, calendar_list, 0) ||
        request.Wait(ReplyWaitMs(module_calendar, calendar_list)) != kReplyComplete) {
        return false;
    }
    const PackageHeader& header = request.ReplyHeader();
    if (header.module != module_calendar || header.operation != calendar_list) {
        return false;
    }
    // The reply is taken whole or not at all.
    std::vector<std::unique_ptr<Calendar>> events;
    if (!ReadEventList(request.Reply(), header.count, events)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // Events handed out by GetAt before this point must not be used afterwards.
    cache_.Clear();
    for (auto& event : events) {
        cache_.Add(std::move(event));
    }
    // Lets IsLoaded tell a calendar that was listed and is empty from one not listed yet.
    cache_.SetLoaded(true);
    return true;
}

// On true the cache has taken the event over and the caller must not delete it; on false it is
// still the caller's.
bool TCalendarSystemImpl::AddCalendar(Calendar* event) {
    if (!event) {
        return false;
    }
    if (!event->IsTransient()) {
        return RefuseWith(err_item_has_id);
    }
    CommandRequest request(target_);
    CPackageStream body;
    event->Serialize(&body);
    if (!Exchange(request, calendar_add, body)) {
        return false;
    }
    const PackageHeader& header = request.ReplyHeader();
    if (header.module != module_calendar || header.operation != calendar_add || header.count != 1) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // Has to come before caching: it fills the event from the phone's record, whose id later
    // updates and deletes rely on.
    if (!ReadStoredEvent(request, *event)) {
        return false;
    }
    cache_.Add(std::unique_ptr<Calendar>(event));
    return true;
}

bool TCalendarSystemImpl::IsCachedAndStored(const Calendar* event) const {
    if (!event) {
        return false;
    }
    if (event->IsTransient()) {
        return RefuseWith(err_item_without_id);
    }
    if (!cache_.Contains(event)) {
        return RefuseWith(err_item_not_found);
    }
    return true;
}

bool TCalendarSystemImpl::DeleteCalendar(Calendar* event) {
    if (!IsCachedAndStored(event)) {
        return false;
    }
    CommandRequest request(target_);
    CPackageStream body;
    event->Serialize(&body);
    if (!Exchange(request, calendar_delete, body)) {
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    // The reply must name the deleted event: for event 42, a reply starting with 41 or 0 leaves
    // the cache alone.
    if (static_cast<std::uint64_t>(PeekReplyId(request.Reply())) != event->GetId()) {
        return RefuseWith(err_protocol_decode_failed);
    }
    cache_.Erase(event);
    return true;
}

bool TCalendarSystemImpl::UpdateCalendar(Calendar* event) {
    return UpdateCalendar(event, event);
}

bool TCalendarSystemImpl::UpdateCalendar(Calendar* stored, const Calendar* values) {
    if (!values || !IsCachedAndStored(stored)) {
        return false;
    }
    CommandRequest request(target_);
    CPackageStream body;
    // The record combines the fields of values with the id of stored, so values may be an uncached
    // event with no id or another one.
    WriteEventRecord(body, vexa::CalendarAccess::Fields(*values), stored->GetId());
    if (!Exchange(request, calendar_update, body)) {
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    // The cached event takes what the phone reports as stored, not values directly, and pointers
    // to it stay valid.
    return ReadStoredEvent(request, *stored);
}

bool TCalendarSystemImpl::DeleteAllCalendars() {
    CommandRequest request(target_);
    if (!request.Send(module_calendar, calendar_delete_all, 0) ||
        request.Wait(ReplyWaitMs(module_calendar, calendar_delete_all)) != kReplyComplete ||
        !ReadOkStatusAnyCase(request.Reply())) {
        return false;
    }
    cache_.Clear();
    return true;
}
