/*
 * Lists, adds and deletes the phone's alarm clocks and keeps a local cache in step with them. Each
 * operation opens its own CommandRequest, sends one package, waits for the reply and changes the
 * cache only after the reply has been accepted. GetAt and the other lookups read the cache alone,
 * so they show nothing new until ListAll or AddClock has succeeded.
 */
#include "korlib/data/clock_system.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <memory>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/clock_record.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/module_table.h"
#include "korlib/data/ok_status.h"
#include "korlib/data/record_reader.h"

namespace {

using vexa::Clock;
using vexa::ClockAccess;

enum ClockOperation : std::uint8_t {
    clock_list = 1,
    clock_add = 2,
    clock_delete_all = 18,
};

int WaitOf(std::uint8_t operation) {
    return ReplyWaitMs(module_clock, operation);
}

// Module and operation must both match, since operation numbers mean something only within their
// module.
bool IsReplyTo(const PackageHeader& header, std::uint8_t operation) {
    return header.module == module_clock && header.operation == operation;
}

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TClockSystem>([](const DataSystemContext&) -> vexa::TClockSystem* {
        return new TClockSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TClockSystemImpl::TClockSystemImpl(RequestTarget& target) : target_(target) {}

Clock* TClockSystemImpl::GetAt(int i) const {
    Clock* clock = cache_.At(i);
    if (!clock) {
        korSetLastError(err_invalid_param);
    }
    return clock;
}

bool TClockSystemImpl::ListAll() {
    CommandRequest request(target_);
    // A list that cannot be sent fails without a code of its own.
    const int lastError = korGetLastError();
    // Send sets err_socket_send_failed by itself, so the code saved before the call is put back.
    if (!request.Send(module_clock, clock_list, 0)) {
        korSetLastError(lastError);
        return false;
    }
    if (request.Wait(WaitOf(clock_list)) != kReplyComplete ||
        !IsReplyTo(request.ReplyHeader(), clock_list)) {
        return false;
    }
    const std::uint32_t count = request.ReplyHeader().count;
    RecordReader reader(request.Reply());
    // The count comes from the header and is checked against the body before memory is reserved
    // for it. A record takes at least 41 bytes, so a count of 3 needs at least 123.
    if (!reader.CanHold(count, kMinClockRecordBytes)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // The clocks are collected outside the cache, so one unreadable record fails the whole list
    // and leaves the earlier cache in place.
    std::vector<std::unique_ptr<Clock>> clocks;
    clocks.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto clock = std::make_unique<Clock>();
        vexa::ClockFields& fields = ClockAccess::Fields(*clock);
        if (!ReadClockId(reader, fields.id) || !ReadClockFieldsAfterId(reader, fields)) {
            return RefuseWith(err_protocol_decode_failed);
        }
        clocks.push_back(std::move(clock));
    }
    cache_.Clear();
    for (auto& clock : clocks) {
        cache_.Add(std::move(clock));
    }
    cache_.SetLoaded(true);
    return true;
}

// Ownership passes to the cache only when this returns true; after any failure the clock still
// belongs to the caller and is unchanged.
bool TClockSystemImpl::AddClock(Clock* clock) {
    if (!clock) {
        return false;
    }
    // A stored or cached clock would end up in the cache twice.
    if (!clock->IsTransient() || cache_.Contains(clock)) {
        return RefuseWith(err_item_has_id);
    }
    CommandRequest request(target_);
    CPackageStream body;
    WriteClockRecord(body, ClockAccess::Fields(*clock));
    if (!request.Send(module_clock, clock_add, 1, &body)) {
        return false;
    }
    if (request.Wait(WaitOf(clock_add)) != kReplyComplete) {
        return RefuseWith(err_socket_receive_failed);
    }
    if (!IsReplyTo(request.ReplyHeader(), clock_add) || request.ReplyHeader().count != 1) {
        return false;
    }
    RecordReader reader(request.Reply());
    std::uint64_t id = 0;
    vexa::ClockFields stored;
    // The phone must answer with the id it gave the clock, so 0 counts as a failure.
    if (!ReadClockId(reader, id) || id == 0 || !ReadClockFieldsAfterId(reader, stored)) {
        return false;
    }
    stored.id = id;
    // The fields as the phone stored them replace the caller's, which may differ from what was
    // sent.
    ClockAccess::Fields(*clock) = std::move(stored);
    cache_.Add(std::unique_ptr<Clock>(clock));
    return true;
}

bool TClockSystemImpl::DeleteAllClocks() {
    CommandRequest request(target_);
    // The checks run in order and stop at the first failure, so the cache is emptied only after
    // the phone has confirmed.
    if (!request.Send(module_clock, clock_delete_all, 0) ||
        request.Wait(WaitOf(clock_delete_all)) != kReplyComplete ||
        !ReadOkStatusAnyCase(request.Reply())) {
        return false;
    }
    cache_.Clear();
    return true;
}
