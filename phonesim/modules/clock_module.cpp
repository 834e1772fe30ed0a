/*
 * Serves alarm requests by translating between wire records and the store's clock section. List
 * and Add reply with a record count and the encoded records, and each handler holds the store lock
 * while it touches the section.
 */
#include "phonesim/modules/clock_module.h"

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/clock_section.h"
#include "phonesim/modules/reply_helpers.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kList = 1,
    kAdd = 2,
    kDeleteAll = 18,
};

// The clock record: Int64 id, Int32 hour, Int32 minute, Int32 days of week, Byte enabled,
// Int32 alert type, String title, Int32 snooze, String alert sound path, Int32 volume.
std::string EncodeAlarm(const PhoneAlarm& alarm) {
    return WireWriter()
        .Int64(alarm.id)
        .Int32(alarm.hour)
        .Int32(alarm.minute)
        .Int32(alarm.daysOfWeek)
        .Byte(alarm.enabled)
        .Int32(alarm.alertType)
        .Text(alarm.title)
        .Int32(alarm.snooze)
        .Text(alarm.alertSoundPath)
        .Int32(alarm.volume)
        .Take();
}

// The count must be exactly 1, so an empty request or a batch is refused before any field is read.
// On a short body alarm may be partly filled, so use it only when this returns true.
bool DecodeRequestAlarm(const Request& request, PhoneAlarm& alarm) {
    WireReader reader(request.body);
    return request.header.count == 1 && reader.Int64(alarm.id) && reader.Int32(alarm.hour) &&
           reader.Int32(alarm.minute) && reader.Int32(alarm.daysOfWeek) &&
           reader.Byte(alarm.enabled) && reader.Int32(alarm.alertType) &&
           reader.Text(alarm.title) && reader.Int32(alarm.snooze) &&
           reader.Text(alarm.alertSoundPath) && reader.Int32(alarm.volume);
}

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const ClockSection& section = store.Section<ClockSection>();
    WireWriter body;
    for (const PhoneAlarm& alarm : section.alarms) {
        body.Raw(EncodeAlarm(alarm));
    }
    return Reply{1, static_cast<std::uint32_t>(section.alarms.size()), body.Take()};
}

Reply Add(const Request& request, PhoneStore& store) {
    PhoneAlarm alarm;
    if (!DecodeRequestAlarm(request, alarm)) {
        return RefusedRequest();
    }
    // Add returns a reference into the alarms vector, so the lock is held until the record has
    // been encoded. The reply carries the id the store assigned, not the one sent.
    auto lock = store.Lock();
    return Reply{1, 1, EncodeAlarm(store.Section<ClockSection>().Add(std::move(alarm)))};
}

Reply DeleteAll(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    // Only the list is emptied and nextId keeps counting: with nextId at 3, the next alarm added
    // still becomes 3.
    store.Section<ClockSection>().alarms.clear();
    return OkReply();
}

}  // namespace

void RegisterClockModule(HandlerRegistry& handlers) {
    handlers.Register(module_clock, kList, List);
    handlers.Register(module_clock, kAdd, Add);
    handlers.Register(module_clock, kDeleteAll, DeleteAll);
}

}  // namespace vexa::phonesim
