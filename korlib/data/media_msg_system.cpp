/*
 * Keeps a cache of the phone's multimedia messages and sends additions, updates and deletions to
 * the phone before the cache follows. ListAll fills the cache from message headers, and
 * LoadContent later fetches the body of a single message. Adding, updating and deleting share
 * Exchange, whose decoded reply decides whether the message and the cache change. SendMMS runs its
 * own request, because its record is followed by one more byte, and it can leave a message in the
 * cache even when it fails. List and body requests wait in one shared pending slot, the one that
 * CancelRequest cancels; the other requests wait outside it.
 */
#include "korlib/data/media_msg_system.h"

#include <memory>
#include <utility>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/phone_text.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/freed_memory.h"
#include "korlib/data/mms_record.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"
#include "outside/jotter/jotter.h"

namespace {

constexpr std::uint8_t kBoxInbox = 1;
constexpr std::uint8_t kBoxOutbox = 4;
constexpr std::uint8_t kBoxFailed = 5;
// The status byte of a message that has been read, and of one that has not.
constexpr std::uint8_t kStatusRead = 1;
constexpr std::uint8_t kStatusUnread = 2;

// The summaries and SetConversationRead both bring numbers to this form, so a sender matches
// whether or not the number carries a prefix.
SharedText Stripped(const wchar_t* number) {
    std::wstring text(TextOrEmpty(number));
    StripPhoneNumberPrefix(text);
    return SharedText(text);
}

}  // namespace

namespace vexa {

MessageSummary SummarizeMessage(const MMS& message) {
    MessageSummary summary;
    summary.box = message.GetBox();
    // The entry shows the other party: the sender for an inbox message, the recipient for a
    // message in any other box.
    summary.number =
        Stripped(summary.box == kBoxInbox ? message.GetFromAddress() : message.GetToAddress());
    summary.id = message.GetId();
    summary.text = SharedText(TextOrEmpty(message.GetSubject()));
    // Any status but 1 counts as unread, not just 2.
    summary.read = message.GetStatus() == kStatusRead ? 1 : 0;
    summary.date = message.GetDate();
    return summary;
}

std::uint8_t BoxOf(const MMS& message) {
    return message.GetBox();
}

}  // namespace vexa

namespace {

using vexa::MMS;
using vexa::MMSAccess;

constexpr int kRequestSlot = 0;
// A body shorter than this that does not decode is worth a line in the log.
constexpr std::uint32_t kSmallBodyLimit = 1000;

}  // namespace

TMediaMsgSystemImpl::TMediaMsgSystemImpl(RequestTarget& target)
    : target_(target), cache_(kMsgInfoMediaMessage) {}

TMediaMsgSystemImpl::~TMediaMsgSystemImpl() = default;

void TMediaMsgSystemImpl::Clear() {
    cache_.Clear();
}

int TMediaMsgSystemImpl::ListAll() {
    // The mark is taken before the request goes out, so it stands for the cache as it was before
    // the wait; Replace receives it together with the new list.
    const std::uint64_t mark = cache_.Mark();
    CommandRequest request(target_);
    if (!request.Send(module_mms, mms_list_headers, 0)) {
        return kListNoPhone;
    }
    const int waited =
        request.Wait(ReplyWaitMs(module_mms, mms_list_headers), pending_, kRequestSlot);
    if (waited != kReplyComplete) {
        LOG_Error("TMediaMsgSystemImpl::ListAll failed(%d). %s:%d", waited, __FILE__, __LINE__);
        // A malformed reply gives the same result as one that fails to decode below; other wait
        // failures keep their own code.
        return waited == kReplyMalformed ? kListBadReply : waited;
    }
    std::vector<std::unique_ptr<MMS>> loaded;
    // Decoding goes into a local list, so a bad reply leaves the cached messages as they were.
    if (!DecodeMmsHeaderReply(request.ReplyHeader(), request.Reply(), loaded)) {
        korSetLastError(err_protocol_decode_failed);
        return kListBadReply;
    }
    // The order matters up to the trim: the reply is released and the old list replaced first,
    // since a trim can only hand back memory that is already free.
    request.Release();
    cache_.Replace(std::move(loaded), mark);
    vexa::ReturnFreedMemory();
    return kListLoaded;
}

bool TMediaMsgSystemImpl::IsLoaded() {
    return cache_.IsLoaded();
}

void TMediaMsgSystemImpl::SetLoaded(bool loaded) {
    cache_.SetLoaded(loaded);
}

int TMediaMsgSystemImpl::GetCount() {
    return cache_.Count();
}

MMS* TMediaMsgSystemImpl::GetAt(int i) {
    return cache_.At(i);
}

// The caller owns the new object until AddMMS or SendMMS hands it to the cache.
MMS* TMediaMsgSystemImpl::NewMMS() {
    return new MMS;
}

MMS* TMediaMsgSystemImpl::FindMMSById(std::uint64_t id) {
    return cache_.FindById(id);
}

// Gives 1 only when the body arrived and unpacked. If only the unpacking fails, the result is 0
// but the message already holds the new body.
int TMediaMsgSystemImpl::LoadContent(MMS* message) {
    if (!message) {
        return 0;
    }
    CommandRequest request(target_);
    CPackageStream body;
    WriteMmsBodyRequest(body, message->GetId());
    if (!request.Send(module_mms, mms_body, 1, &body) ||
        request.Wait(ReplyWaitMs(module_mms, mms_body), pending_, kRequestSlot) != kReplyComplete) {
        return 0;
    }
    RecordReader reader(request.Reply());
    MmsMessageFields reply;
    if (!ReadMmsMessageRecord(reader, reply)) {
        korSetLastError(err_protocol_decode_failed);
        return 0;
    }
    request.Release();
    vexa::MMSRecord& record = MMSAccess::Record(*message);
    // The decoded object belongs to the body it was made from.
    record.decoded.reset();
    record.body.Assign(reply.body.get(), reply.bodySize);
    if (message->Unpack()) {
        return 1;
    }
    // Bodies of 1 to 999 bytes are logged; an empty one, or one of 1000 bytes or more, fails
    // without a line.
    if (reply.bodySize > 0 && reply.bodySize < kSmallBodyLimit) {
        LOG_Error("[MediaMsgSystem] mms affix size is %d. (%s:%d)",
                  static_cast<int>(reply.bodySize), __FILE__, __LINE__);
    }
    return 0;
}

bool TMediaMsgSystemImpl::Exchange(std::uint8_t operation, const MMS& message,
                                   MmsMessageFields& reply) {
    CommandRequest request(target_);
    CPackageStream body;
    WriteMmsMessageRecord(body, MMSAccess::Record(message));
    // The checks run from left to right, so the record count is looked at only after the reply is
    // complete.
    if (!request.Send(module_mms, operation, 1, &body) ||
        request.Wait(ReplyWaitMs(module_mms, operation)) != kReplyComplete ||
        request.ReplyHeader().count != 1) {
        return false;
    }
    RecordReader reader(request.Reply());
    if (!ReadMmsMessageRecord(reader, reply)) {
        korSetLastError(err_protocol_decode_failed);
        return false;
    }
    return true;
}

// A message that is not cached yet passes into the cache's ownership here, so the caller must not
// delete it afterwards.
void TMediaMsgSystemImpl::Keep(MMS& message, std::uint64_t previousId) {
    if (cache_.Contains(&message)) {
        cache_.Refresh(message, previousId);
    } else {
        cache_.Add(std::unique_ptr<MMS>(&message));
    }
}

bool TMediaMsgSystemImpl::AddMMS(MMS* message) {
    if (!message) {
        return false;
    }
    // Id 0 marks a message the phone has not stored yet. The reply must bring a nonzero id; until
    // then the caller still owns the message.
    if (message->GetId() != 0) {
        return RefuseWith(err_item_has_id);
    }
    MmsMessageFields reply;
    if (!Exchange(mms_store, *message, reply) || reply.id == 0) {
        return false;
    }
    TakeReply(MMSAccess::Record(*message), reply);
    cache_.Add(std::unique_ptr<MMS>(message));
    return true;
}

bool TMediaMsgSystemImpl::UpdateMMS(MMS* message) {
    if (!message || !cache_.Contains(message)) {
        return RefuseWith(err_item_not_found);
    }
    // Read before TakeReply, which may change the id; Refresh needs the old one to relate the
    // message to its existing entry.
    const std::uint64_t previousId = message->GetId();
    MmsMessageFields reply;
    if (!Exchange(mms_update, *message, reply) || reply.id == 0) {
        return false;
    }
    TakeReply(MMSAccess::Record(*message), reply);
    cache_.Refresh(*message, previousId);
    return true;
}

bool TMediaMsgSystemImpl::DeleteMMSById(std::uint64_t id) {
    MMS* message = cache_.FindById(id);
    if (!message) {
        return RefuseWith(err_item_not_found);
    }
    return DeleteCached(*message);
}

bool TMediaMsgSystemImpl::DeleteMMS(MMS* message) {
    if (!message || !cache_.Contains(message)) {
        return RefuseWith(err_item_not_found);
    }
    return DeleteCached(*message);
}

bool TMediaMsgSystemImpl::DeleteCached(MMS& message) {
    MmsMessageFields reply;
    if (!Exchange(mms_delete, message, reply)) {
        return false;
    }
    // The phone confirms a deletion by returning the same id. With any other id the message stays
    // cached.
    if (reply.id != message.GetId()) {
        korSetLastError(err_protocol_decode_failed);
        return false;
    }
    // The cache owns the object, so the reference must not be used after this call.
    cache_.Erase(&message);
    return true;
}

// True only when the phone answers with one record that has a nonzero id and a box other than
// outbox or failed. If the request cannot be sent, or the reply has the wrong count, does not
// decode or has id 0, the message and the cache stay unchanged.
bool TMediaMsgSystemImpl::SendMMS(MMS* message) {
    if (!message) {
        return false;
    }
    vexa::MMSRecord& record = MMSAccess::Record(*message);
    const std::uint64_t previousId = record.id;
    CommandRequest request(target_);
    CPackageStream body;
    WriteMmsMessageRecord(body, record);
    // The storage byte follows the record in the request, and is read from the same place in the
    // reply.
    body.WriteByte(record.storage);
    if (!request.Send(module_mms, mms_send, 1, &body)) {
        return false;
    }
    if (request.Wait(ReplyWaitMs(module_mms, mms_send)) != kReplyComplete) {
        // The phone may still send it: keep the message, as failed, where the user sees it.
        LOG_Error("Send mms timeout .%s:%d", __FILE__, __LINE__);
        record.box = kBoxFailed;
        // From here the cache holds the message although the result is false.
        Keep(*message, previousId);
        LOG_Error("Send mms record!=1 .%s:%d", __FILE__, __LINE__);
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        LOG_Error("Send mms record!=1 .%s:%d", __FILE__, __LINE__);
        return false;
    }
    RecordReader reader(request.Reply());
    MmsMessageFields reply;
    std::uint8_t storage = 0;
    if (!ReadMmsMessageRecord(reader, reply) || !reader.Byte(storage)) {
        korSetLastError(err_protocol_decode_failed);
        return false;
    }
    if (reply.id == 0) {
        LOG_Error("Send mms id ==0 .%s:%d", __FILE__, __LINE__);
        return false;
    }
    TakeReply(record, reply);
    record.storage = storage;
    Keep(*message, previousId);
    // The phone answered but left the message in box 4 or 5: it stays cached with the reply's
    // fields, while the caller learns that it was not sent.
    if (record.box == kBoxOutbox || record.box == kBoxFailed) {
        LOG_Error("return box =box_outbox or box_failed.%s:%d", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void TMediaMsgSystemImpl::GetDraftList(MsgInfoList& out) {
    cache_.CopyDrafts(out);
}

void TMediaMsgSystemImpl::GetConversationList(MsgInfoList& out) {
    cache_.CopyConversations(out);
}

int TMediaMsgSystemImpl::GetConversationEntryCount() {
    return cache_.ConversationCount();
}

int TMediaMsgSystemImpl::GetDraftEntryCount() {
    return cache_.DraftCount();
}

void TMediaMsgSystemImpl::SetConversationRead(const wchar_t* number, bool read) {
    std::wstring wanted(TextOrEmpty(number));
    const std::uint8_t status = read ? kStatusRead : kStatusUnread;
    // Senders are compared without their carrier prefixes, as the entries show them.
    std::wstring sender = wanted;
    StripPhoneNumberPrefix(sender);
    // The matches are collected first, because UpdateMMS refreshes the cache and would otherwise
    // change it during the walk. Messages that already have the wanted status are left out, which
    // spares a request for each.
    const std::vector<MMS*> changing = cache_.Select([&](const MMS& message) {
        return message.GetBox() == kBoxInbox && message.GetStatus() != status &&
               Stripped(message.GetFromAddress()) == sender;
    });
    for (MMS* message : changing) {
        message->SetStatus(status);
        UpdateMMS(message);
    }
    cache_.MarkConversationRead(wanted, read);
}

void TMediaMsgSystemImpl::CancelRequest() {
    pending_.Cancel(kRequestSlot);
}

// Changes only the local message; nothing is sent to the phone here.
void TMediaMsgSystemImpl::SetSendUseSim(std::uint8_t sim, MMS* message) {
    if (message) {
        message->SetStorage(sim);
    }
}
