/*
 * Answers the short-message requests from the store's SmsSection. Store, delete, update and send
 * share one path: EachRecord decodes the whole request, takes the store's lock, runs the handler's
 * own step on each record and encodes what that step returns, so the caller learns new ids and
 * changed fields from the reply. List and delete all need no request records and work on the
 * section directly. Registration also adds the counter that gives the phone's summary its message
 * total.
 */
#include "phonesim/modules/sms_module.h"

#include <algorithm>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/summary_counts.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kList = 1,
    kStore = 2,
    kDelete = 3,
    kUpdate = 4,
    kSend = 7,
    kDeleteAll = 18,
};

// The records of a request; false when one breaks off.
bool DecodeRequest(const Request& request, std::vector<StoredSms>& messages) {
    WireReader reader(request.body);
    // The count comes from the request, so the vector grows to at most one message per body byte;
    // a record is longer than that. A count of 1000000 with a 200-byte body makes 200 messages,
    // differs from the count and is refused.
    messages.resize(std::min<std::size_t>(request.header.count, request.body.size()));
    if (messages.size() != request.header.count) {
        return false;
    }
    for (StoredSms& message : messages) {
        if (!DecodeSmsRecord(reader, message)) {
            return false;
        }
    }
    return true;
}

// Runs `answer` on every record of the request under the store's lock and replies with the
// records it returns, one per request record.
template <typename Answer>
Handler EachRecord(Answer answer) {
    // The handler outlives this call, so it keeps its own copy of answer.
    return [answer](const Request& request, PhoneStore& store) {
        std::vector<StoredSms> messages;
        // Decoding finishes before the lock is taken and before the first change, so a request
        // that breaks off in its last record changes nothing.
        if (!DecodeRequest(request, messages)) {
            return Reply{};
        }
        Reply reply;
        auto lock = store.Lock();
        SmsSection& section = store.Section<SmsSection>();
        for (StoredSms& message : messages) {
            reply.body += EncodeSmsRecord(answer(section, message));
            ++reply.count;
        }
        return reply;
    };
}

// Looks for ASCII digits only: "+1 (a)" passes, while "abc" and an empty number do not.
bool HasDigit(const std::string& number) {
    return std::any_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string EncodeSmsRecord(const StoredSms& message) {
    WireWriter writer;
    WriteSmsRecord(writer, message);
    return writer.Take();
}

void WriteSmsRecord(WireWriter& writer, const StoredSms& message) {
    // DecodeSmsRecord reads these fields in the same order and widths; a change to one needs the
    // same change in the other.
    writer.Int64(message.id)
        .Int64(message.date)
        .Bool(message.read)
        .Byte(message.status)
        .Byte(message.storage)
        .Bool(false)
        .Text(message.number)
        .Text(message.text);
}

bool DecodeSmsRecord(WireReader& reader, StoredSms& message) {
    std::uint8_t read = 0;
    // This byte has no place in StoredSms, but it must be consumed or the number would be read one
    // byte too early.
    std::uint8_t unused = 0;
    if (!reader.Int64(message.id) || !reader.Int64(message.date) || !reader.Byte(read) ||
        !reader.Byte(message.status) || !reader.Byte(message.storage) || !reader.Byte(unused) ||
        !reader.Text(message.number) || !reader.Text(message.text)) {
        return false;
    }
    // Any nonzero byte counts as read, so 2 becomes true and goes out again as a plain flag.
    message.read = read != 0;
    return true;
}

void RegisterSmsModule(HandlerRegistry& handlers) {
    handlers.Register(module_sms, kList, [](const Request&, PhoneStore& store) {
        WireWriter records;
        Reply reply;
        auto lock = store.Lock();
        // The map is ordered by id, so the list comes out in the order the ids were given, not by
        // date.
        for (const auto& [id, message] : store.Section<SmsSection>().Messages()) {
            WriteSmsRecord(records, message);
            ++reply.count;
        }
        reply.body = records.Take();
        return reply;
    });

    handlers.Register(module_sms, kStore,
                      EachRecord([](SmsSection& section, StoredSms& message) -> StoredSms {
                          // A date of 0 stands for now; any other date is kept, so old messages
                          // can be stored with their own time.
                          if (message.date == 0) {
                              message.date = NowMilliseconds();
                          }
                          return section.Store(message);
                      }));

    // The phone answers with the records it was asked to delete; one it did not hold is
    // gone all the same.
    handlers.Register(module_sms, kDelete,
                      EachRecord([](SmsSection& section, StoredSms& message) -> StoredSms {
                          section.Remove(message.id);
                          return message;
                      }));

    // An id the phone does not hold comes back as 0.
    handlers.Register(module_sms, kUpdate,
                      EachRecord([](SmsSection& section, StoredSms& message) -> StoredSms {
                          if (!section.Replace(message)) {
                              message.id = 0;
                          }
                          return message;
                      }));

    handlers.Register(module_sms, kSend,
                      EachRecord([](SmsSection& section, StoredSms& message) -> StoredSms {
                          // Date, read flag and status from the request are overwritten; number,
                          // text and storage are kept. "10086" ends up in the sent box, an empty
                          // number in the failed box, and both are stored and returned with a new
                          // id.
                          message.date = NowMilliseconds();
                          message.read = true;
                          message.status = HasDigit(message.number) ? kSmsSent : kSmsFailed;
                          return section.Store(message);
                      }));

    handlers.Register(module_sms, kDeleteAll, [](const Request&, PhoneStore& store) {
        auto lock = store.Lock();
        store.Section<SmsSection>().RemoveAll();
        // The answer is the same when there was nothing to delete.
        return Reply{1, 1, WireWriter().Text("OK").Take()};
    });

    // Every stored message of every box, as the list request answers them.
    RegisterSummaryCounter(module_sms, [](PhoneStore& store) {
        // Takes no lock itself: the summary handler already holds the store's lock when it calls
        // the counter.
        return static_cast<std::int32_t>(store.Section<SmsSection>().Messages().size());
    });
}

}  // namespace vexa::phonesim
