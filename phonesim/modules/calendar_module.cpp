/*
 * Serves the calendar requests from the store's calendar section. Changes to a single event decode
 * the request first and refuse it before taking the lock. The lock then stays held until the reply
 * is complete, so a reply matches the store at one moment.
 */
#include "phonesim/modules/calendar_module.h"

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/calendar_codec.h"
#include "phonesim/modules/reply_helpers.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kList = 1,
    kAdd = 2,
    kDelete = 3,
    kUpdate = 4,
    kDeleteAll = 18,
};

// The one event record a request carries.
bool DecodeRequestEvent(const Request& request, PhoneEvent& event) {
    WireReader reader(request.body);
    return request.header.count == 1 && DecodePhoneEvent(reader, event);
}

// The reply to a request for an event the phone does not have: one record whose id is 0.
Reply UnknownEvent() {
    return Reply{1, 1, WireWriter().Int64(0).Take()};
}

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const CalendarSection& calendar = store.Section<CalendarSection>();
    WireWriter body;
    for (const PhoneEvent& event : calendar.events) {
        body.Raw(EncodePhoneEvent(event));
    }
    // Count and body come from the same locked list, so the count matches the records that follow.
    return Reply{1, static_cast<std::uint32_t>(calendar.events.size()), body.Take()};
}

Reply Add(const Request& request, PhoneStore& store) {
    PhoneEvent event;
    if (!DecodeRequestEvent(request, event)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    // The reply encodes what the section returns rather than what the PC sent, so it shows the
    // event as stored.
    return Reply{1, 1, EncodePhoneEvent(store.Section<CalendarSection>().Add(std::move(event)))};
}

Reply Delete(const Request& request, PhoneStore& store) {
    PhoneEvent event;
    if (!DecodeRequestEvent(request, event)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    // The request must carry a whole event record, though only its id selects what is erased. The
    // answer is a lone Int64: the id on success, 0 otherwise.
    if (!store.Section<CalendarSection>().Erase(event.id)) {
        return UnknownEvent();
    }
    return Reply{1, 1, WireWriter().Int64(event.id).Take()};
}

Reply Update(const Request& request, PhoneStore& store) {
    PhoneEvent event;
    if (!DecodeRequestEvent(request, event)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    // A null result means that no stored event was replaced, and the PC gets the same id 0 answer
    // as for a failed delete. Otherwise the event is encoded while the lock is still held, since
    // the pointer can refer to the store's own copy.
    const PhoneEvent* stored = store.Section<CalendarSection>().Replace(std::move(event));
    return stored ? Reply{1, 1, EncodePhoneEvent(*stored)} : UnknownEvent();
}

Reply DeleteAll(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    // Clearing an empty calendar is no error; the answer is the same.
    store.Section<CalendarSection>().events.clear();
    return OkReply();
}

}  // namespace

void RegisterCalendarModule(HandlerRegistry& handlers) {
    handlers.Register(module_calendar, kList, List);
    handlers.Register(module_calendar, kAdd, Add);
    handlers.Register(module_calendar, kDelete, Delete);
    handlers.Register(module_calendar, kUpdate, Update);
    handlers.Register(module_calendar, kDeleteAll, DeleteAll);
}

}  // namespace vexa::phonesim
