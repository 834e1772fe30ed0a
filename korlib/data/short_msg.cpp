/*
 * Holds a short message's fields and converts them to and from the phone's record format. Writing
 * and reading go through the same eight fields in the same order, so a change on one side must be
 * made on the other. Replies with several records use one ShortMsgRecordReader, which keeps its
 * text buffers and number table from record to record, and their count is checked against the body
 * first. TakeReadBack merges an answer into the message it belongs to.
 */
#include "common/short_msg.h"

#include <utility>

#include "common/package_stream.h"
#include "korlib/connect/time_convert.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/record_reader.h"
#include "korlib/data/short_msg_record.h"

namespace vexa {

ShortMsg::ShortMsg() : record_(new ShortMsgRecord) {}

ShortMsg::~ShortMsg() {
    delete record_;
}

std::uint64_t ShortMsg::GetId() const {
    return record_->id;
}
void ShortMsg::SetId(std::uint64_t id) {
    record_->id = id;
}
bool ShortMsg::IsTransient() const {
    // A new record starts with id 0 and takes its id from the phone's answer, which is how the
    // system tells new messages from stored ones.
    return record_->id == 0;
}

SYSTEMTIME ShortMsg::GetDate() const {
    SYSTEMTIME local;
    MillisecondsToSystemTime(record_->date, &local);
    return local;
}
bool ShortMsg::SetDate(SYSTEMTIME localTime) {
    SystemTimeToMilliseconds(&localTime, &record_->date);
    return true;
}
std::uint64_t ShortMsg::GetDateLong() const {
    // The stored value is signed, so a date before 1970 comes out as a very large number.
    return static_cast<std::uint64_t>(record_->date);
}
void ShortMsg::SetDateLong(std::uint64_t milliseconds) {
    record_->date = static_cast<std::int64_t>(milliseconds);
}

bool ShortMsg::IsReaded() const {
    return record_->read;
}
void ShortMsg::SetReadStatus(bool read) {
    record_->read = read;
}

ShortMsg::Status ShortMsg::GetStatus() const {
    return record_->status;
}
bool ShortMsg::SetStatus(Status status) {
    record_->status = status;
    return true;
}

const wchar_t* ShortMsg::GetNumber() const {
    return record_->number.c_str();
}
bool ShortMsg::SetNumber(const wchar_t* number) {
    // Makes a new text instead of changing the shared one, so a list entry that holds the old
    // number keeps it.
    record_->number = SharedText(TextOrEmpty(number));
    return true;
}

const wchar_t* ShortMsg::GetMessageW() const {
    return record_->text.c_str();
}
bool ShortMsg::SetMessage(const wchar_t* text) {
    record_->text = SharedText(TextOrEmpty(text));
    return true;
}

std::uint8_t ShortMsg::GetStorage() const {
    return record_->storage;
}
void ShortMsg::SetSendUseSim(std::uint8_t storage) {
    record_->storage = storage;
}

std::uint32_t ShortMsg::Serialize(ISerializeStream* stream) {
    return stream ? WriteShortMsgRecord(*stream, *record_) : 0;
}

bool ShortMsg::Deserialize(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    // Read into a record of its own, so that one that breaks off leaves the message unchanged.
    ShortMsgRecord reply;
    if (!ReadShortMsgRecord(reader, reply)) {
        return false;
    }
    TakeReadBack(*record_, std::move(reply));
    return true;
}

}  // namespace vexa

std::uint32_t WriteShortMsgRecord(vexa::ISerializeStream& stream,
                                  const vexa::ShortMsgRecord& message, std::uint8_t status,
                                  std::uint8_t storage) {
    // The result is the sum of what the stream reports for each field.
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(message.id));
    written += stream.WriteInt64(message.date);
    written += stream.WriteBool(message.read);
    written += stream.WriteByte(status);
    written += stream.WriteByte(storage);
    written += stream.WriteBool(false);
    written += stream.WriteString(message.number.c_str());
    written += stream.WriteString(message.text.c_str());
    return written;
}

std::uint32_t WriteShortMsgRecord(vexa::ISerializeStream& stream,
                                  const vexa::ShortMsgRecord& message) {
    return WriteShortMsgRecord(stream, message, static_cast<std::uint8_t>(message.status),
                               message.storage);
}

bool ShortMsgRecordReader::Read(RecordReader& reader, vexa::ShortMsgRecord& out) {
    std::int64_t id = 0;
    std::uint8_t read = 0;
    std::uint8_t status = 0;
    std::uint8_t unused = 0;
    // The chain stops at the first field that does not fit. Date and storage go straight into out,
    // which is why a failed read can leave it partly filled. The unused byte is read only to bring
    // the position to the number.
    if (!reader.Int64(id) || !reader.Int64(out.date) || !reader.Byte(read) ||
        !reader.Byte(status) || !reader.Byte(out.storage) || !reader.Byte(unused) ||
        !reader.Text(number_) || !reader.Text(text_)) {
        return false;
    }
    out.id = static_cast<std::uint64_t>(id);
    out.read = read != 0;
    out.status = static_cast<vexa::ShortMsg::Status>(status);
    out.number = NumberOf(number_);
    out.text = SharedText(text_);
    return true;
}

// The lookup works on the view, so a known number needs no temporary string. Ten messages from one
// number share one block with eleven holders, the table being the eleventh.
SharedText ShortMsgRecordReader::NumberOf(std::wstring_view number) {
    const auto found = numbers_.find(number);
    if (found != numbers_.end()) {
        return found->second;
    }
    return numbers_.emplace(number, SharedText(number)).first->second;
}

bool ReadShortMsgRecord(RecordReader& reader, vexa::ShortMsgRecord& out) {
    return ShortMsgRecordReader().Read(reader, out);
}

void TakeReadBack(vexa::ShortMsgRecord& message, vexa::ShortMsgRecord&& reply) {
    // Saved first because the move overwrites every field: a message with storage 2 answered with
    // storage 1 keeps 2.
    const std::uint8_t storage = message.storage;
    message = std::move(reply);
    message.storage = storage;
}

bool DecodeShortMsgReply(const PackageHeader& header, CPackageStream& body,
                         std::vector<vexa::ShortMsgRecord>& out) {
    out.clear();
    RecordReader reader(body);
    // The least record takes 28 bytes, so a body of 100 admits at most 3, and a larger count fails
    // before the resize allocates for it.
    if (!reader.CanHold(header.count, kMinShortMsgRecordBytes)) {
        return false;
    }
    out.resize(header.count);
    ShortMsgRecordReader records;
    for (vexa::ShortMsgRecord& record : out) {
        if (!records.Read(reader, record)) {
            out.clear();
            return false;
        }
    }
    return true;
}

bool IsWholeShortMsgReply(const PackageHeader& header, CPackageStream& body) {
    RecordReader reader(body);
    bool whole = reader.CanHold(header.count, kMinShortMsgRecordBytes);
    // One reader and one record serve all rounds, so besides the number table only a single
    // message is held at a time.
    ShortMsgRecordReader records;
    vexa::ShortMsgRecord record;  // each record in turn
    for (std::uint32_t i = 0; whole && i < header.count; ++i) {
        whole = records.Read(reader, record);
    }
    // Done on failure too; ListAll relies on it to decode the same body right after this check.
    body.SeekToBegin();
    return whole;
}
