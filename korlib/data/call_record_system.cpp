/*
 * Keeps the call log of a phone session in memory and changes it through module_call_log requests.
 * Records decoded from replies go through Keep, which files them in the list of their type and in
 * all_, the owner. Adding and deleting touch these lists only after the phone's reply has been
 * checked, while ListAll empties them before it asks. List and detail requests share one slot of
 * pending_, through which CancelRequest can end their wait.
 */
#include "korlib/data/call_record_system.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/call_record_codec.h"
#include "korlib/data/command_request.h"
#include "korlib/data/delete_all_wait.h"
#include "korlib/data/module_table.h"
#include "korlib/data/ok_status.h"
#include "korlib/data/record_reader.h"

namespace {

using vexa::CallRecord;
using vexa::CallRecordAccess;
using vexa::CallRecordFields;

enum CallLogOperation : std::uint8_t {
    call_log_add = 2,
    call_log_delete = 3,
    call_log_delete_all = 18,
    call_log_list = 34,
    call_log_detail = 35,
};

// The one slot of pending_; a request waiting without it is out of CancelRequest's reach.
constexpr int kRequestSlot = 0;
// ListAll's result for its own failures; 0 means loaded, and a wait that did not complete returns
// its own code.
constexpr int kListFailed = 1;

int WaitOf(std::uint8_t operation, bool batch = false) {
    return ReplyWaitMs(module_call_log, operation, batch);
}

// The session makes its system through the data-system factory.
const bool registered = RegisterDataSystem<vexa::TCallRecordSystem>(
    [](const DataSystemContext&) -> vexa::TCallRecordSystem* {
        return new TCallRecordSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TCallRecordSystemImpl::TCallRecordSystemImpl(RequestTarget& target) : target_(target) {}

TCallRecordSystemImpl::~TCallRecordSystemImpl() {
    Clear();
}

// Destroys all records, so pointers handed out earlier end here. The type lists hold plain
// pointers into all_ and must be emptied along with it.
void TCallRecordSystemImpl::Clear() {
    incoming_.clear();
    outgoing_.clear();
    missed_.clear();
    type4_.clear();
    all_.clear();
    loaded_ = false;
}

CallRecord* TCallRecordSystemImpl::At(const CallList& list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[i] : nullptr;
}

CallRecord* TCallRecordSystemImpl::GetAt(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < all_.size() ? all_[i].get() : nullptr;
}

// Works on the stored type, not on GetType. A type with no list here gives null, and such a call
// is reachable through all_ alone, so GetCount can exceed the sum of the type counts.
TCallRecordSystemImpl::CallList* TCallRecordSystemImpl::TypeList(int storedType) {
    switch (storedType) {
        case CallRecord::call_incoming:
            return &incoming_;
        case CallRecord::call_outgoing:
            return &outgoing_;
        case CallRecord::call_missed:
        case CallRecord::call_missed_other:
            return &missed_;
        case CallRecord::call_type4:
            return &type4_;
        default:
            return nullptr;
    }
}

void TCallRecordSystemImpl::Keep(std::unique_ptr<CallRecord> record) {
    if (CallList* list = TypeList(CallRecordAccess::Fields(*record).type)) {
        // The plain pointer is taken before the move below, which leaves record empty.
        list->push_back(record.get());
    }
    all_.push_back(std::move(record));
}

// Compares addresses without reading the record, so DeleteCallRecord can ask this before it
// touches the pointer.
bool TCallRecordSystemImpl::Owns(const CallRecord* record) const {
    return std::any_of(all_.begin(), all_.end(),
                       [record](const auto& held) { return held.get() == record; });
}

int TCallRecordSystemImpl::ListAll() {
    CommandRequest request(target_);
    if (!request.Opened()) {
        return kListFailed;
    }
    // From here on a failed or cancelled listing leaves the log empty and not loaded; only a
    // request that could not be opened keeps the old calls.
    Clear();
    if (!request.Send(module_call_log, call_log_list, 0)) {
        return kListFailed;
    }
    const int waited = request.Wait(WaitOf(call_log_list), pending_, kRequestSlot);
    if (waited != kReplyComplete) {
        return waited;
    }
    std::vector<CallRecordFields> calls;
    if (request.ReplyHeader().module != module_call_log ||
        !ReadCallRecords(request.Reply(), request.ReplyHeader().count, calls)) {
        korSetLastError(err_protocol_decode_failed);
        return kListFailed;
    }
    for (CallRecordFields& call : calls) {
        // The view points into call.number itself, so a separate string is built before the
        // assignment. "+86555" is kept as "555".
        call.number = std::wstring(WithoutCallPrefix(call.number));
        auto record = std::make_unique<CallRecord>();
        CallRecordAccess::Fields(*record) = std::move(call);
        Keep(std::move(record));
    }
    loaded_ = true;
    return 0;
}

// The record need not be in the lists, as only its id is sent.
bool TCallRecordSystemImpl::LoadDetail(CallRecord* record) {
    if (!record) {
        return false;
    }
    CommandRequest request(target_);
    CPackageStream body;
    WriteCallRecordId(body, record->GetId());
    if (!request.Send(module_call_log, call_log_detail, 1, &body) ||
        request.Wait(WaitOf(call_log_detail), pending_, kRequestSlot) != kReplyComplete) {
        return false;
    }
    RecordReader reader(request.Reply());
    CallRecordFields detail;
    if (!ReadCallRecord(reader, detail)) {
        korSetLastError(err_protocol_decode_failed);
        return false;
    }
    // Number, date, duration and type stay as they are: the number may have lost its prefix in
    // ListAll, and a changed type would no longer match the list that holds the record.
    CallRecordFields& fields = CallRecordAccess::Fields(*record);
    fields.name = std::move(detail.name);
    fields.numberType = detail.numberType;
    fields.numberLabel = std::move(detail.numberLabel);
    fields.numberFrom = std::move(detail.numberFrom);
    return true;
}

bool TCallRecordSystemImpl::DeleteCallRecord(CallRecord* record) {
    if (!record) {
        return false;
    }
    if (!Owns(record)) {
        korSetLastError(err_item_not_found);
        return false;
    }
    const std::uint64_t id = record->GetId();
    if (id == 0) {
        return false;
    }
    CommandRequest request(target_);
    CPackageStream body;
    body.WriteInt64(static_cast<std::int64_t>(id));
    if (!request.Send(module_call_log, call_log_delete, 1, &body) ||
        request.Wait(WaitOf(call_log_delete)) != kReplyComplete) {
        return false;
    }
    RecordReader reader(request.Reply());
    std::int64_t deleted = 0;
    // The phone answers with the id it deleted; any other id leaves the lists untouched.
    if (!reader.Int64(deleted) || static_cast<std::uint64_t>(deleted) != id) {
        return false;
    }
    // The phone deletes a call whatever its type, so it leaves the cache whatever its type.
    if (CallList* list = TypeList(CallRecordAccess::Fields(*record).type)) {
        std::erase(*list, record);
    }
    // Destroys the record, so it comes last: the lookup above still reads its type. The caller's
    // pointer is invalid afterwards.
    std::erase_if(all_, [record](const auto& held) { return held.get() == record; });
    return true;
}

// On true the system owns the record; on false it remains the caller's.
bool TCallRecordSystemImpl::AddCallRecord(CallRecord* record) {
    if (!record || !record->IsTransient()) {
        return false;
    }
    CommandRequest request(target_);
    CPackageStream body;
    WriteCallRecord(body, CallRecordAccess::Fields(*record));
    if (!request.Send(module_call_log, call_log_add, 1, &body) ||
        request.Wait(WaitOf(call_log_add)) != kReplyComplete || request.ReplyHeader().count != 1) {
        return false;
    }
    RecordReader reader(request.Reply());
    CallRecordFields stored;
    if (!ReadCallRecord(reader, stored)) {
        return false;
    }
    // The phone's version replaces the fields even when its id is 0. In that case the call returns
    // false and the record is not kept.
    CallRecordAccess::Fields(*record) = std::move(stored);
    if (record->IsTransient()) {
        return false;
    }
    Keep(std::unique_ptr<CallRecord>(record));
    return true;
}

// True does not mean that every record was taken over: one that still has id 0 afterwards stays
// with the caller, so check IsTransient on each before deleting any.
bool TCallRecordSystemImpl::AddCallRecords(const std::vector<CallRecord*>& records) {
    // Every element must be new, and none may appear twice: each stored one is taken over.
    std::set<const CallRecord*> seen;
    for (const CallRecord* record : records) {
        // A pointer listed twice would end up with two owners in all_ and be deleted twice.
        if (!record || !record->IsTransient() || !seen.insert(record).second) {
            return false;
        }
    }
    const auto count = static_cast<std::uint32_t>(records.size());
    CommandRequest request(target_);
    CPackageStream body;
    for (const CallRecord* record : records) {
        WriteCallRecord(body, CallRecordAccess::Fields(*record));
    }
    std::vector<CallRecordFields> stored;
    // An empty list is still sent, with count 0 and no body. The reply must hold as many records
    // as were sent, or none is applied.
    if (!request.Send(module_call_log, call_log_add, count, count ? &body : nullptr) ||
        request.Wait(WaitOf(call_log_add, true)) != kReplyComplete ||
        request.ReplyHeader().count != count || !ReadCallRecords(request.Reply(), count, stored)) {
        return false;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Replies are matched by position, so record i takes the fields of the i-th call in the
        // reply.
        CallRecordAccess::Fields(*records[i]) = std::move(stored[i]);
        if (!records[i]->IsTransient()) {
            Keep(std::unique_ptr<CallRecord>(records[i]));
        }
    }
    return true;
}

bool TCallRecordSystemImpl::DeleteAllCallRecords() {
    // The number of calls is passed on only when the log is loaded; otherwise a count of 0 would
    // say nothing about the phone.
    const int waitMs = DeleteAllWaitMs(target_, module_call_log,
                                       loaded_ ? std::optional<int>(GetCount()) : std::nullopt);
    CommandRequest request(target_);
    if (!request.Send(module_call_log, call_log_delete_all, 0) ||
        request.Wait(waitMs) != kReplyComplete || !ReadOkStatusAnyCase(request.Reply())) {
        return false;
    }
    // This also resets loaded_, so IsLoaded is false until the next ListAll or SetLoaded.
    Clear();
    return true;
}

// A cancelled LoadDetail returns false with its record unchanged; a cancelled ListAll has already
// emptied the lists.
void TCallRecordSystemImpl::CancelRequest() {
    pending_.Cancel(kRequestSlot);
}
