#include "phonesim/modules/call_log_module.h"

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/call_log_codec.h"
#include "phonesim/modules/reply_helpers.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kAdd = 2,
    kDelete = 3,
    kDeleteAll = 18,
    kList = 34,
    kDetail = 35,
};

// A call record with every text empty.
constexpr std::size_t kMinCallBytes = 8 + 4 + 8 + 4 + 1 + 4 + 1 + 4 + 4;

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const CallLogSection& log = store.Section<CallLogSection>();
    WireWriter body;
    for (const PhoneCall& call : log.calls) {
        body.Raw(EncodePhoneCall(call));
    }
    return Reply{1, static_cast<std::uint32_t>(log.calls.size()), body.Take()};
}

// The whole record of the call the request names; no record when there is none.
Reply Detail(const Request& request, PhoneStore& store) {
    WireReader reader(request.body);
    PhoneCall asked;
    if (!DecodePhoneCall(reader, asked)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    const PhoneCall* call = store.Section<CallLogSection>().Find(asked.id);
    return call ? Reply{1, 1, EncodePhoneCall(*call)} : Reply{1, 0, {}};
}

// Stores every call of the body under a new id and answers with the stored records.
Reply Add(const Request& request, PhoneStore& store) {
    if (!CountFits(request, kMinCallBytes)) {
        return RefusedRequest();
    }
    WireReader reader(request.body);
    std::vector<PhoneCall> calls(request.header.count);
    for (PhoneCall& call : calls) {
        if (!DecodePhoneCall(reader, call)) {
            return RefusedRequest();
        }
    }
    auto lock = store.Lock();
    CallLogSection& log = store.Section<CallLogSection>();
    WireWriter body;
    for (PhoneCall& call : calls) {
        body.Raw(EncodePhoneCall(log.Add(std::move(call))));
    }
    return Reply{1, static_cast<std::uint32_t>(calls.size()), body.Take()};
}

// Answers with the id deleted, or 0 when the phone has no such call.
Reply Delete(const Request& request, PhoneStore& store) {
    WireReader reader(request.body);
    std::int64_t id = 0;
    if (!reader.Int64(id)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    const bool erased = store.Section<CallLogSection>().Erase(id);
    return Reply{1, 1, WireWriter().Int64(erased ? id : 0).Take()};
}

Reply DeleteAll(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    store.Section<CallLogSection>().calls.clear();
    return OkReply();
}

}  // namespace

void RegisterCallLogModule(HandlerRegistry& handlers) {
    handlers.Register(module_call_log, kList, List);
    handlers.Register(module_call_log, kDetail, Detail);
    handlers.Register(module_call_log, kAdd, Add);
    handlers.Register(module_call_log, kDelete, Delete);
    handlers.Register(module_call_log, kDeleteAll, DeleteAll);
}

}  // namespace vexa::phonesim
