// Feeds arbitrary bytes, as a phone's reply would bring them, to every reader of short and
// multimedia message records: the list decoders (the input's first byte is the reply
// header's record count), the record readers of the data classes, and the simulated phone's
// reading of multimedia message headers. A reader must never leave the bytes it was given;
// short messages that were read must write themselves back to records that read the same,
// for the device library and the simulated phone alike, and must sort into their lists.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/mms.h"
#include "common/package_stream.h"
#include "common/short_msg.h"
#include "korlib/data/message_lists.h"
#include "korlib/data/mms_record.h"
#include "korlib/data/record_reader.h"
#include "korlib/data/short_msg_record.h"
#include "korlib/data/short_msg_system.h"
#include "phonesim/modules/mms_pdu.h"
#include "phonesim/modules/sms_module.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void Fill(CPackageStream& stream, const void* data, std::size_t size) {
    stream.Write(data, size);
    stream.SeekToBegin();
}

std::string Bytes(const CPackageStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLength());
}

void CheckShortMessages(const std::uint8_t* body, std::size_t size, std::uint32_t count) {
    CPackageStream stream;
    Fill(stream, body, size);
    PackageHeader header{};
    header.count = count;
    std::vector<vexa::ShortMsgRecord> records;
    if (!DecodeShortMsgReply(header, stream, records)) {
        Check(records.empty());
        return;
    }
    Check(records.size() == count);
    Check(stream.GetPosition() <= size);

    std::vector<MessageSummary> summaries;
    for (vexa::ShortMsgRecord& record : records) {
        CPackageStream written;
        WriteShortMsgRecord(written, record);
        const std::string bytes = Bytes(written);

        // The simulated phone reads the same fields back.
        vexa::phonesim::WireReader phone(bytes);
        vexa::phonesim::StoredSms stored;
        Check(vexa::phonesim::DecodeSmsRecord(phone, stored) && phone.AtEnd());
        Check(stored.id == static_cast<std::int64_t>(record.id) && stored.date == record.date);

        // And so does the device library, to the same bytes once more.
        written.SeekToBegin();
        RecordReader reader(written);
        vexa::ShortMsgRecord again;
        Check(ReadShortMsgRecord(reader, again));
        CPackageStream rewritten;
        WriteShortMsgRecord(rewritten, again);
        Check(Bytes(rewritten) == bytes);

        vexa::ShortMsg message;
        vexa::ShortMsgAccess::Record(message) = std::move(record);
        summaries.push_back(vexa::SummarizeMessage(message));
    }
    MessageLists lists(kMsgInfoShortMessage);
    lists.Build(summaries);
    MsgInfoList entries;
    lists.CopyConversations(entries);
    lists.CopyDrafts(entries);
    Check(entries.size() <= summaries.size());
}

void CheckMediaMessages(const std::uint8_t* body, std::size_t size, std::uint32_t count) {
    CPackageStream stream;
    Fill(stream, body, size);
    PackageHeader header{};
    header.count = count;
    std::vector<std::unique_ptr<vexa::MMS>> headers;
    if (!DecodeMmsHeaderReply(header, stream, headers)) {
        Check(headers.empty());
    } else {
        Check(headers.size() == count);
        for (const auto& message : headers) {
            vexa::SummarizeMessage(*message);
        }
    }

    CPackageStream record;
    Fill(record, body, size);
    RecordReader reader(record);
    MmsMessageFields fields;
    if (ReadMmsMessageRecord(reader, fields)) {
        Check(fields.bodySize <= size);
        Check(record.GetPosition() <= size);
    }

    CPackageStream serialized;
    Fill(serialized, body, size);
    vexa::MMS message;
    if (message.Deserialize(&serialized)) {
        Check(message.GetAffixSize() <= size);
    }
    CPackageStream sms;
    Fill(sms, body, size);
    vexa::ShortMsg shortMessage;
    shortMessage.Deserialize(&sms);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint32_t count = data[0];
    CheckShortMessages(data + 1, size - 1, count);
    CheckMediaMessages(data + 1, size - 1, count);
    vexa::phonesim::MmsHeaders headers;
    vexa::phonesim::ReadMmsHeaders(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), headers);
    return 0;
}
