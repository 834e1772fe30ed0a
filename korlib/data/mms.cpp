/*
 * Keeps a multimedia message in two forms: the encoded body bytes and, once unpacked, a decoded
 * object built from them through a private temporary file. The text and date getters answer from
 * the decoded object when there is one and otherwise from the fields a list reply filled. Unpack
 * derives the decoded form from the bytes, while SetInnerObject replaces both forms from a given
 * message. The free functions below the class write and read the phone's records, whose fields
 * have no tags and so depend on their order.
 */
#include "common/mms.h"

#include <limits>

#include "common/package_stream.h"
#include "korlib/connect/time_convert.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/mms_record.h"
#include "korlib/data/private_temp_file.h"
#include "korlib/data/record_reader.h"

namespace vexa {
namespace {

constexpr const char* kTempSuffix = ".mms";

// What GetDate shows for a message that has no date at all.
constexpr SYSTEMTIME kNoDate{1900, 1, 1, 1, 0, 0, 0, 0};

// A new decoded object loaded from the body; null when the body does not decode.
OwnedMediaMsg Decode(const ByteBlock& body) {
    if (body.Empty()) {
        return nullptr;
    }
    // The decoder loads from a path, so the bytes have to pass through a file first.
    const auto file = PrivateTempFile::Create(kTempSuffix);
    if (!file || !file->Write(body.Data(), body.Size())) {
        return nullptr;
    }
    // Owned before loading, so that a failed load frees the object on return.
    OwnedMediaMsg decoded(MMS_NewMediaMsg());
    if (!decoded || !decoded->LoadFromFile(file->WidePath().c_str())) {
        return nullptr;
    }
    return decoded;
}

}  // namespace

MMS::MMS() : record_(new MMSRecord) {}

MMS::~MMS() {
    delete record_;
}

std::uint64_t MMS::GetId() const {
    return record_->id;
}
void MMS::SetId(std::uint64_t id) {
    record_->id = id;
}

std::uint8_t MMS::GetStatus() const {
    return record_->status;
}
void MMS::SetStatus(std::uint8_t status) {
    record_->status = status;
}
std::uint8_t MMS::GetBox() const {
    return record_->box;
}
void MMS::SetBox(std::uint8_t box) {
    record_->box = box;
}
std::uint64_t MMS::GetStorage() const {
    return record_->storage;
}
void MMS::SetStorage(std::uint8_t storage) {
    record_->storage = storage;
}

const std::uint8_t* MMS::GetAffix() const {
    return record_->body.Data();
}
std::uint32_t MMS::GetAffixSize() const {
    return record_->body.Size();
}
void MMS::SetAffix(const std::uint8_t* data, std::uint32_t size) {
    record_->body.Assign(data, size);
}

void MMS::SetSubject(const wchar_t* subject) {
    record_->subject.assign(TextOrEmpty(subject));
}
void MMS::SetToAddress(const wchar_t* to) {
    record_->to.assign(TextOrEmpty(to));
}
void MMS::SetFromAddress(const wchar_t* from) {
    record_->from.assign(TextOrEmpty(from));
}
const wchar_t* MMS::GetSubject() const {
    return record_->decoded ? record_->decoded->GetSubject() : record_->subject.c_str();
}
// As with the subject, the decoded object wins: text set with SetFromAddress is not shown while
// one exists.
const wchar_t* MMS::GetFromAddress() const {
    return record_->decoded ? record_->decoded->GetFrom() : record_->from.c_str();
}
const wchar_t* MMS::GetToAddress() const {
    return record_->decoded ? record_->decoded->GetTo() : record_->to.c_str();
}

void MMS::SetDate(std::uint64_t milliseconds) {
    record_->date = static_cast<std::int64_t>(milliseconds);
}

// A stored date of 0 means no date, so a header dated exactly 1970-01-01 00:00 UTC also shows as
// kNoDate.
SYSTEMTIME MMS::GetDate() const {
    if (record_->decoded) {
        return TimeToSystemTime(record_->decoded->GetDate());
    }
    if (record_->date != 0) {
        SYSTEMTIME local;
        MillisecondsToSystemTime(record_->date, &local);
        return local;
    }
    return kNoDate;
}

// Reads the decoded object only, so the result is 0 before a successful Unpack even when a list
// header brought a date.
std::int64_t MMS::GetTime() const {
    return record_->decoded ? record_->decoded->GetDate() : 0;
}

// The record keeps ownership. The pointer is null until the message is decoded and ends with the
// next SetInnerObject or CopyFrom.
MediaMsg* MMS::GetInnerObject() const {
    return record_->decoded.get();
}

// Stores a copy made by saving the given message and loading it again; the given object itself is
// not kept. A null message or a failure at any step leaves the record with neither body nor
// decoded object. If the caller passes this record's own inner object, that pointer is dead after
// the call.
bool MMS::SetInnerObject(MediaMsg* message) {
    // Saved before the own decoded object goes, which may be the very message given.
    const auto file = PrivateTempFile::Create(kTempSuffix);
    const bool saved = file && message && message->SaveToFile(file->WidePath().c_str());
    record_->decoded.reset();
    record_->body.Clear();
    if (!saved) {
        return false;
    }
    const std::optional<std::string> bytes = file->ReadAll(kMaxRecordBlockLength);
    if (!bytes || bytes->empty()) {
        return false;
    }
    OwnedMediaMsg copy(MMS_NewMediaMsg());
    if (!copy || !copy->LoadFromFile(file->WidePath().c_str())) {
        return false;
    }
    // Both forms are set only after reading and loading have succeeded, so the bytes and the
    // object come from the same file.
    record_->body.Assign(reinterpret_cast<const unsigned char*>(bytes->data()),
                         static_cast<std::uint32_t>(bytes->size()));
    record_->decoded = std::move(copy);
    return true;
}

// Decodes at most once: a later call returns true without touching the body again. An empty body
// gives false.
bool MMS::Unpack() {
    if (record_->decoded) {
        return true;
    }
    record_->decoded = Decode(record_->body);
    return record_->decoded != nullptr;
}

// Takes over status, box and body only; id, storage, subject, addresses and date stay this
// message's own. The decoded object has a single owner, so it is rebuilt from the copied bytes. If
// they do not decode, the getters fall back to this message's own text and date.
void MMS::CopyFrom(const MMS* other) {
    if (!other || other == this) {
        return;
    }
    record_->decoded.reset();
    record_->status = other->record_->status;
    record_->box = other->record_->box;
    record_->body.Assign(other->record_->body.Data(), other->record_->body.Size());
    Unpack();
}

std::uint32_t MMS::Serialize(ISerializeStream* stream) {
    return stream ? WriteMmsMessageRecord(*stream, *record_) : 0;
}

bool MMS::Deserialize(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    // Read into a local first, so a record that breaks off leaves the message unchanged.
    MmsMessageFields reply;
    if (!ReadMmsMessageRecord(reader, reply)) {
        return false;
    }
    TakeReply(*record_, reply);
    return true;
}

}  // namespace vexa

std::uint32_t WriteMmsMessageRecord(vexa::ISerializeStream& stream,
                                    const vexa::MMSRecord& message) {
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(message.id));
    written += stream.WriteByte(message.status);
    written += stream.WriteByte(message.box);
    written += stream.WriteBytes(message.body.Data(), message.body.Size());
    return written;
}

std::uint32_t WriteMmsBodyRequest(vexa::ISerializeStream& stream, std::uint64_t id) {
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(id));
    written += stream.WriteByte(0);
    written += stream.WriteByte(0);
    // An Int32 of 0 is the length of an empty body, so the request has the shape of a full message
    // record: 8 + 1 + 1 + 4 = 14 bytes.
    written += stream.WriteInt32(0);
    return written;
}

bool ReadMmsMessageRecord(RecordReader& reader, MmsMessageFields& out) {
    std::int64_t id = 0;
    // The order of the reads is the order of the fields in the record, and the first failed read
    // ends the chain. On failure some fields of the output may already be filled.
    if (!reader.Int64(id) || !reader.Byte(out.status) || !reader.Byte(out.box) ||
        !reader.Bytes(out.body, out.bodySize)) {
        return false;
    }
    out.id = static_cast<std::uint64_t>(id);
    return true;
}

bool ReadMmsHeaderRecord(RecordReader& reader, vexa::MMSRecord& out) {
    std::int64_t id = 0;
    std::int64_t seconds = 0;
    if (!reader.Int64(id) || !reader.Byte(out.status) || !reader.Byte(out.box) ||
        !reader.Text(out.subject) || !reader.Int64(seconds) || !reader.Text(out.from) ||
        !reader.Text(out.to)) {
        return false;
    }
    out.id = static_cast<std::uint64_t>(id);
    // A date beyond what milliseconds can hold is no date.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000;
    // The limit is 9223372036854775 seconds on either side, so the product cannot overflow. For
    // example, 1700000000 seconds become 1700000000000 milliseconds.
    out.date = seconds > -kLimit && seconds < kLimit ? seconds * 1000 : 0;
    return true;
}

void TakeReply(vexa::MMSRecord& message, const MmsMessageFields& reply) {
    message.id = reply.id;
    message.status = reply.status;
    message.box = reply.box;
    message.body.Assign(reply.body.get(), reply.bodySize);
}

bool DecodeMmsHeaderReply(const PackageHeader& header, CPackageStream& body,
                          std::vector<std::unique_ptr<vexa::MMS>>& out) {
    out.clear();
    RecordReader reader(body);
    // Tested before memory is reserved, because the count comes from the phone. A header record
    // takes at least 30 bytes, so a count of 100 needs 3000 bytes in the body.
    if (!reader.CanHold(header.count, kMinMmsHeaderRecordBytes)) {
        return false;
    }
    out.reserve(header.count);
    for (std::uint32_t i = 0; i < header.count; ++i) {
        auto message = std::make_unique<vexa::MMS>();
        if (!ReadMmsHeaderRecord(reader, vexa::MMSAccess::Record(*message))) {
            out.clear();
            return false;
        }
        out.push_back(std::move(message));
    }
    return true;
}
