#include "phonesim/modules/mms_module.h"

#include <algorithm>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/sms_section.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kStore = 2,
    kDelete = 3,
    kUpdate = 4,
    kSend = 7,
    kListHeaders = 34,
    kBody = 35,
};

bool HasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The message records of a request; false when one breaks off.
bool DecodeRequest(const Request& request, std::vector<StoredMms>& messages) {
    WireReader reader(request.body);
    messages.resize(std::min<std::size_t>(request.header.count, request.body.size()));
    if (messages.size() != request.header.count) {
        return false;
    }
    for (StoredMms& message : messages) {
        if (!DecodeMmsMessageRecord(reader, message)) {
            return false;
        }
    }
    return true;
}

// Runs `answer` on every record of the request under the store's lock and replies with the
// records it returns, one per request record.
template <typename Answer>
Handler EachRecord(Answer answer) {
    return [answer](const Request& request, PhoneStore& store) {
        std::vector<StoredMms> messages;
        if (!DecodeRequest(request, messages)) {
            return Reply{};
        }
        Reply reply;
        auto lock = store.Lock();
        MmsSection& section = store.Section<MmsSection>();
        for (StoredMms& message : messages) {
            reply.body += EncodeMmsMessageRecord(answer(section, message));
            ++reply.count;
        }
        return reply;
    };
}

}  // namespace

std::string EncodeMmsHeaderRecord(const StoredMms& message) {
    return WireWriter()
        .Int64(message.id)
        .Byte(message.status)
        .Byte(message.box)
        .Text(message.headers.subject)
        .Int64(message.headers.date)
        .Text(message.headers.from)
        .Text(message.headers.to)
        .Take();
}

std::string EncodeMmsMessageRecord(const StoredMms& message) {
    return WireWriter()
        .Int64(message.id)
        .Byte(message.status)
        .Byte(message.box)
        .Block(message.body)
        .Take();
}

bool DecodeMmsMessageRecord(WireReader& reader, StoredMms& message) {
    return reader.Int64(message.id) && reader.Byte(message.status) && reader.Byte(message.box) &&
           reader.Block(message.body);
}

void RegisterMmsModule(HandlerRegistry& handlers) {
    handlers.Register(module_mms, kListHeaders, [](const Request&, PhoneStore& store) {
        Reply reply;
        auto lock = store.Lock();
        for (const auto& [id, message] : store.Section<MmsSection>().Messages()) {
            reply.body += EncodeMmsHeaderRecord(message);
            ++reply.count;
        }
        return reply;
    });

    // The body of the message whose id the request's record names; no record when the
    // phone does not hold it.
    handlers.Register(module_mms, kBody, [](const Request& request, PhoneStore& store) {
        std::vector<StoredMms> asked;
        Reply reply;
        if (!DecodeRequest(request, asked) || asked.size() != 1) {
            return reply;
        }
        auto lock = store.Lock();
        if (const StoredMms* message = store.Section<MmsSection>().Find(asked[0].id)) {
            reply.body = EncodeMmsMessageRecord(*message);
            reply.count = 1;
        }
        return reply;
    });

    handlers.Register(module_mms, kStore,
                      EachRecord([](MmsSection& section, StoredMms& message) -> StoredMms {
                          return section.Store(message);
                      }));

    // The phone answers with the records it was asked to delete, without their bodies.
    handlers.Register(module_mms, kDelete,
                      EachRecord([](MmsSection& section, StoredMms& message) -> StoredMms {
                          section.Remove(message.id);
                          message.body.clear();
                          return message;
                      }));

    // Status and box change; a body replaces the stored one only when the request brings
    // one (the PC writes back messages whose body it never fetched). The reply carries the
    // body as the request did. An id the phone does not hold comes back as 0.
    handlers.Register(module_mms, kUpdate,
                      EachRecord([](MmsSection& section, StoredMms& message) -> StoredMms {
                          StoredMms* stored = section.Find(message.id);
                          if (!stored) {
                              message.id = 0;
                              return message;
                          }
                          stored->status = message.status;
                          stored->box = message.box;
                          if (!message.body.empty()) {
                              MmsSection::TakeBody(*stored, message.body);
                          }
                          return message;
                      }));

    // A send request is a message record and the storage byte that chooses the SIM; the
    // reply adds the same byte.
    handlers.Register(module_mms, kSend, [](const Request& request, PhoneStore& store) {
        WireReader reader(request.body);
        StoredMms message;
        Reply reply;
        if (request.header.count != 1 || !DecodeMmsMessageRecord(reader, message) ||
            !reader.Byte(message.storage)) {
            return reply;
        }
        auto lock = store.Lock();
        MmsSection& section = store.Section<MmsSection>();
        MmsSection::TakeBody(message, message.body);
        message.status = kMmsRead;
        message.box = HasDigit(message.headers.to) ? kSmsSent : kSmsFailed;
        if (message.id != 0) {
            section.Remove(message.id);
        }
        const StoredMms& sent = section.Store(message);
        reply.body = EncodeMmsMessageRecord(sent) + WireWriter().Byte(sent.storage).Take();
        reply.count = 1;
        return reply;
    });
}

}  // namespace vexa::phonesim
