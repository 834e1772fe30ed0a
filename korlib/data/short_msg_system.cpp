/*
 * Carries out the short-message requests of a session and keeps a message cache in step with the
 * phone's answers. Most requests write message records into a body, let Exchange send it and
 * decode the answers, and copy those into the messages before the cache is told. Single and
 * multiple deletes meet in DeleteCached. ListAll runs its request itself, because its wait can be
 * cancelled and its reply replaces the whole cache. The cache owns the messages it holds, and a
 * cached message that was updated is refreshed there with its previous id.
 */
#include "korlib/data/short_msg_system.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/delete_all_wait.h"
#include "korlib/data/freed_memory.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"
#include "korlib/data/short_msg_record.h"
#include "outside/jotter/jotter.h"

namespace vexa {

MessageSummary SummarizeMessage(const ShortMsg& message) {
    const ShortMsgRecord& record = ShortMsgAccess::Record(message);
    MessageSummary summary;
    summary.box = static_cast<std::uint8_t>(message.GetStatus());
    summary.number = StrippedNumber(record.number);
    summary.id = message.GetId();
    // Taken from the record and not through GetMessageW, so the summary shares the message's
    // characters instead of copying them.
    summary.text = record.text;
    summary.read = message.IsReaded() ? 1 : 0;
    summary.date = message.GetDate();
    return summary;
}

// Gives the same value as the box in SummarizeMessage; the two must stay alike.
std::uint8_t BoxOf(const ShortMsg& message) {
    return static_cast<std::uint8_t>(message.GetStatus());
}

}  // namespace vexa

namespace {

using vexa::ShortMsg;
using vexa::ShortMsgAccess;
using vexa::ShortMsgRecord;

// The slot of pending_ in which ListAll waits and which CancelListAll cancels.
constexpr int kListSlot = 0;

bool IsWaitingOrFailed(const ShortMsg& message) {
    return message.GetStatus() == ShortMsg::kOutbox || message.GetStatus() == ShortMsg::kFailed;
}

// "OK" in any letter case.
bool IsOkInAnyCase(CPackageStream& reply) {
    std::string_view text;
    // The size is tested before the letters, which keeps the indexes in range and turns away
    // longer texts such as "OKAY".
    return reply.ReadUtf8(text) && text.size() == 2 && (text[0] == 'O' || text[0] == 'o') &&
           (text[1] == 'K' || text[1] == 'k');
}

}  // namespace

TShortMsgSystemImpl::TShortMsgSystemImpl(RequestTarget& target)
    : target_(target), cache_(kMsgInfoShortMessage) {}

TShortMsgSystemImpl::~TShortMsgSystemImpl() = default;

void TShortMsgSystemImpl::Clear() {
    cache_.Clear();
}

int TShortMsgSystemImpl::ListAll() {
    // Taken before the request goes out, so that it stands for the cache as it was when the
    // listing began; ReplaceWith gets it after the wait.
    const std::uint64_t mark = cache_.Mark();
    CommandRequest request(target_);
    if (!request.Send(module_sms, sms_list, 0)) {
        return kListNoPhone;
    }
    const int waited = request.Wait(ReplyWaitMs(module_sms, sms_list), pending_, kListSlot);
    if (waited != kReplyComplete) {
        LOG_Error("TShortMsgSystemImpl::ListAll failed(%d). %s:%d", waited, __FILE__, __LINE__);
        // Only a malformed reply is translated. The other results of the wait, a cancellation
        // among them, reach the caller unchanged.
        return waited == kReplyMalformed ? kListBadReply : waited;
    }
    // A reply that cannot be read leaves the cache as it was; one that can replaces it, the
    // old messages freed before the new ones are made.
    if (!IsWholeShortMsgReply(request.ReplyHeader(), request.Reply())) {
        korSetLastError(err_protocol_decode_failed);
        return kListBadReply;
    }
    // Set inside the callback, so it stays false unless the records were really decoded there.
    bool decoded = false;
    cache_.ReplaceWith(mark, [&]() -> std::optional<MessageCache<ShortMsg>::Messages> {
        MessageCache<ShortMsg>::Messages loaded;
        {
            // The inner block ends the life of these records before the messages are handed over,
            // so the emptied vector is not kept beside them.
            std::vector<ShortMsgRecord> records;
            decoded = DecodeShortMsgReply(request.ReplyHeader(), request.Reply(), records);
            request.Release();  // the reply's bytes are not held beside the messages
            if (!decoded) {
                return std::nullopt;
            }
            loaded.reserve(records.size());
            for (ShortMsgRecord& record : records) {
                loaded.push_back(std::make_unique<ShortMsg>());
                // The move passes the shared texts on without copying characters.
                ShortMsgAccess::Record(*loaded.back()) = std::move(record);
            }
        }
        return loaded;
    });
    if (!decoded) {
        korSetLastError(err_protocol_decode_failed);
        return kListBadReply;
    }
    // Called once the old messages, the reply's bytes and the decoded records are all gone.
    vexa::ReturnFreedMemory();
    return kListLoaded;
}

bool TShortMsgSystemImpl::IsLoaded() {
    return cache_.IsLoaded();
}

void TShortMsgSystemImpl::SetLoaded(bool loaded) {
    cache_.SetLoaded(loaded);
}

int TShortMsgSystemImpl::GetCount() {
    return cache_.Count();
}

ShortMsg* TShortMsgSystemImpl::GetAt(int i) {
    return cache_.At(i);
}

ShortMsg* TShortMsgSystemImpl::NewShortMsg() {
    // The caller owns the message until a successful AddShortMsg or SendShortMsg hands it to the
    // cache.
    return new ShortMsg;
}

ShortMsg* TShortMsgSystemImpl::FindShortMsgById(std::uint64_t id) {
    return cache_.FindById(id);
}

// Succeeds only when as many records come back as were sent, so callers may match replies to
// messages by index. A last error is set here only for records that cannot be decoded.
bool TShortMsgSystemImpl::Exchange(std::uint8_t operation, CPackageStream& body,
                                   std::uint32_t count, std::vector<ShortMsgRecord>& replies) {
    CommandRequest request(target_);
    if (!request.Send(module_sms, operation, count, &body) ||
        request.Wait(ReplyWaitMs(module_sms, operation)) != kReplyComplete ||
        request.ReplyHeader().count != count) {
        return false;
    }
    if (!DecodeShortMsgReply(request.ReplyHeader(), request.Reply(), replies)) {
        korSetLastError(err_protocol_decode_failed);
        return false;
    }
    return true;
}

bool TShortMsgSystemImpl::AddShortMsg(ShortMsg* message) {
    if (!message) {
        return false;
    }
    if (!message->IsTransient()) {
        return RefuseWith(err_item_has_id);
    }
    ShortMsgRecord& record = ShortMsgAccess::Record(*message);
    // A copy, so that the default storage goes to the phone while the message keeps its own byte.
    // The status below is changed on the message itself.
    std::uint8_t storage = record.storage;
    if (record.status == ShortMsg::kOutbox) {
        // The phone keeps a message stored from the outbox as failed, in its default storage.
        record.status = ShortMsg::kFailed;
        storage = 1;
    }
    CPackageStream body;
    WriteShortMsgRecord(body, record, static_cast<std::uint8_t>(record.status), storage);
    std::vector<ShortMsgRecord> replies;
    // An id of 0 in the answer counts as not stored; the message then stays with the caller.
    if (!Exchange(sms_store, body, 1, replies) || replies[0].id == 0) {
        return false;
    }
    TakeReadBack(record, std::move(replies[0]));
    // Comes after the read-back, so the message enters the cache with the id the phone gave it.
    AddToCache(message);
    return true;
}

// Expects a cached message, which both callers make sure of before they call.
bool TShortMsgSystemImpl::WriteBack(ShortMsg& message) {
    ShortMsgRecord& record = ShortMsgAccess::Record(message);
    // TakeReadBack overwrites the id, yet Refresh needs the old one: when the phone turns 7 into
    // 9, the record holds 9 and the cache is told 7.
    const std::uint64_t previousId = record.id;
    CPackageStream body;
    WriteShortMsgRecord(body, record);
    std::vector<ShortMsgRecord> replies;
    if (!Exchange(sms_update, body, 1, replies) || replies[0].id == 0) {
        return false;
    }
    TakeReadBack(record, std::move(replies[0]));
    cache_.Refresh(message, previousId);
    return true;
}

bool TShortMsgSystemImpl::UpdateShortMsg(ShortMsg* message) {
    if (!message || !cache_.Contains(message)) {
        return RefuseWith(err_item_not_found);
    }
    return WriteBack(*message);
}

bool TShortMsgSystemImpl::SetReadStatus(std::uint64_t id, bool read) {
    ShortMsg* message = cache_.FindById(id);
    if (!message) {
        return RefuseWith(err_item_not_found);
    }
    // Must come before WriteBack, which sends the record as it stands.
    message->SetReadStatus(read);
    return WriteBack(*message);
}

bool TShortMsgSystemImpl::DeleteShortMsgById(std::uint64_t id) {
    // Messages without a phone record all have id 0, so it names no single one.
    if (id == 0) {
        return RefuseWith(err_item_without_id);
    }
    ShortMsg* message = cache_.FindById(id);
    if (!message) {
        return RefuseWith(err_item_not_found);
    }
    return DeleteCached({message});
}

bool TShortMsgSystemImpl::DeleteShortMsg(ShortMsg* message) {
    // The message is read before the cache is asked, so the pointer must be valid even when it is
    // not cached.
    if (!message || message->IsTransient()) {
        return RefuseWith(err_item_without_id);
    }
    if (!cache_.Contains(message)) {
        return RefuseWith(err_item_not_found);
    }
    return DeleteCached({message});
}

// Needs cached messages without nulls, which its callers check. An empty list succeeds without a
// request.
bool TShortMsgSystemImpl::DeleteCached(const std::vector<ShortMsg*>& messages) {
    if (messages.empty()) {
        return true;
    }
    CPackageStream body;
    for (ShortMsg* message : messages) {
        WriteShortMsgRecord(body, ShortMsgAccess::Record(*message));
    }
    const auto count = static_cast<std::uint32_t>(messages.size());
    std::vector<ShortMsgRecord> replies;
    if (!Exchange(sms_delete, body, count, replies)) {
        return false;
    }
    if (messages.size() == 1) {
        // A single delete must be answered with the very id that was asked for; otherwise the
        // message stays cached.
        if (replies[0].id != messages[0]->GetId()) {
            korSetLastError(err_protocol_decode_failed);
            return false;
        }
        cache_.Erase(messages[0]);
        return true;
    }
    // The phone answers with the records it deleted; ids no longer cached are skipped.
    std::vector<std::uint64_t> deleted;
    // For several messages the answer decides, not the request: asked to delete 4, 5 and 6 and
    // answered with 4, 6 and 0, the cache is told to erase those three ids, and 5 stays.
    deleted.reserve(replies.size());
    for (const ShortMsgRecord& reply : replies) {
        deleted.push_back(reply.id);
    }
    cache_.EraseByIds(deleted);
    return true;
}

bool TShortMsgSystemImpl::SendShortMsg(ShortMsg* message) {
    if (!message) {
        return false;
    }
    if (!message->IsTransient()) {
        return RefuseWith(err_item_has_id);
    }
    ShortMsgRecord& record = ShortMsgAccess::Record(*message);
    CPackageStream body;
    // Status and storage go out as they are, without the outbox change that AddShortMsg makes.
    WriteShortMsgRecord(body, record);
    std::vector<ShortMsgRecord> replies;
    if (!Exchange(sms_send, body, 1, replies) || replies[0].id == 0) {
        return false;
    }
    TakeReadBack(record, std::move(replies[0]));
    AddToCache(message);
    // The phone can take the message and still report it as waiting or failed. It is then cached
    // with its id, and owned by the cache, although the result is false.
    return !IsWaitingOrFailed(*message);
}

bool TShortMsgSystemImpl::ResendShortMsg(ShortMsg* message) {
    if (!message) {
        return false;
    }
    CPackageStream body;
    WriteShortMsgRecord(body, ShortMsgAccess::Record(*message));
    std::vector<ShortMsgRecord> replies;
    if (!Exchange(sms_send, body, 1, replies) || replies[0].id == 0) {
        return false;
    }
    // The answer becomes a message of its own and is moved in whole, storage byte included,
    // because the old message is to be replaced and not updated.
    auto* sent = new ShortMsg;
    ShortMsgAccess::Record(*sent) = std::move(replies[0]);
    AddToCache(sent);
    // Runs after the new message is cached, so the text is not missing from the cache in between.
    // Its result does not change the return value, and a cached message must not be used by the
    // caller afterwards.
    DeleteShortMsg(message);
    return !IsWaitingOrFailed(*sent);
}

void TShortMsgSystemImpl::GetDraftList(MsgInfoList& out) {
    cache_.CopyDrafts(out);
}

void TShortMsgSystemImpl::GetConversationList(MsgInfoList& out) {
    cache_.CopyConversations(out);
}

int TShortMsgSystemImpl::GetConversationEntryCount() {
    return cache_.ConversationCount();
}

int TShortMsgSystemImpl::GetDraftEntryCount() {
    return cache_.DraftCount();
}

void TShortMsgSystemImpl::SetConversationRead(const wchar_t* number, bool read) {
    const std::vector<std::uint64_t> changed =
        cache_.MarkConversationRead(TextOrEmpty(number), read);
    // The cache returns the ids it changed, so a conversation already in the wanted state sends
    // nothing to the phone.
    if (changed.empty()) {
        return;
    }
    const std::unordered_set<std::uint64_t> ids(changed.begin(), changed.end());
    // Holds the ids already chosen. With cached ids 5, 5 and 8 the second 5 fails to insert and is
    // left out, so one record is sent for each id.
    std::unordered_set<std::uint64_t> taken;
    const std::vector<ShortMsg*> messages = cache_.Select([&](const ShortMsg& message) {
        // The first cached message of each id.
        return ids.contains(message.GetId()) && taken.insert(message.GetId()).second;
    });
    // The flags are set first because UpdateShortMsgs writes the records as they stand.
    for (ShortMsg* message : messages) {
        message->SetReadStatus(read);
    }
    if (!messages.empty()) {
        UpdateShortMsgs(messages);
    }
}

// Takes ownership of the message. One that is already cached is left alone, since a second owner
// would delete it twice.
void TShortMsgSystemImpl::AddToCache(ShortMsg* message) {
    if (message && !cache_.Contains(message)) {
        cache_.Add(std::unique_ptr<ShortMsg>(message));
    }
}

// One id that is 0 or not cached refuses the whole list before anything is sent.
bool TShortMsgSystemImpl::DeleteShortMsgsById(std::vector<std::uint64_t> ids) {
    if (std::find(ids.begin(), ids.end(), 0) != ids.end()) {
        return RefuseWith(err_item_not_found);
    }
    const std::vector<ShortMsg*> messages = cache_.FindByIds(ids);
    // FindByIds leaves a null in the place of an id it does not find, and DeleteCached would
    // dereference it.
    if (std::find(messages.begin(), messages.end(), nullptr) != messages.end()) {
        return RefuseWith(err_item_not_found);
    }
    return DeleteCached(messages);
}

bool TShortMsgSystemImpl::DeleteShortMsgs(std::vector<ShortMsg*> messages) {
    // As with ids, one null or uncached pointer refuses the list as a whole.
    if (std::find(messages.begin(), messages.end(), nullptr) != messages.end() ||
        !cache_.ContainsAll(messages)) {
        return RefuseWith(err_item_not_found);
    }
    return DeleteCached(messages);
}

bool TShortMsgSystemImpl::AddShortMsgs(std::vector<ShortMsg*> messages) {
    // Every message is checked before the first is written, so a refused list sends nothing. A
    // null fails without setting a last error.
    for (const ShortMsg* message : messages) {
        if (!message) {
            return false;
        }
        if (!message->IsTransient()) {
            return RefuseWith(err_item_has_id);
        }
    }
    if (messages.empty()) {
        return true;
    }
    CPackageStream body;
    for (ShortMsg* message : messages) {
        // Writes each message's own status and storage, also for one in the outbox.
        WriteShortMsgRecord(body, ShortMsgAccess::Record(*message));
    }
    std::vector<ShortMsgRecord> replies;
    if (!Exchange(sms_store, body, static_cast<std::uint32_t>(messages.size()), replies)) {
        return false;
    }
    std::vector<std::pair<ShortMsg*, MessageSummary>> stored;
    stored.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // Replies match messages by position. If three are answered with ids 11, 0 and 12, the
        // first and third are cached; the second keeps id 0 and stays with the caller, and the
        // call still returns true.
        if (replies[i].id != 0) {
            TakeReadBack(ShortMsgAccess::Record(*messages[i]), std::move(replies[i]));
            // Summarized after the read-back, so that the summary carries the phone's id and
            // status.
            stored.emplace_back(messages[i], vexa::SummarizeMessage(*messages[i]));
        }
    }
    cache_.AddMissing(std::move(stored));
    return true;
}

bool TShortMsgSystemImpl::UpdateShortMsgs(std::vector<ShortMsg*> messages) {
    if (std::find(messages.begin(), messages.end(), nullptr) != messages.end()) {
        return false;
    }
    if (messages.empty()) {
        return true;
    }
    CPackageStream body;
    for (ShortMsg* message : messages) {
        WriteShortMsgRecord(body, ShortMsgAccess::Record(*message));
    }
    std::vector<ShortMsgRecord> replies;
    if (!Exchange(sms_update, body, static_cast<std::uint32_t>(messages.size()), replies)) {
        return false;
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (replies[i].id == 0) {
            continue;  // the phone did not know it
        }
        const std::uint64_t previousId = messages[i]->GetId();
        TakeReadBack(ShortMsgAccess::Record(*messages[i]), std::move(replies[i]));
        // Messages outside the cache are updated as well; they just have no entry to refresh.
        if (cache_.Contains(messages[i])) {
            cache_.Refresh(*messages[i], previousId);
        }
    }
    return true;
}

void TShortMsgSystemImpl::CancelListAll() {
    pending_.Cancel(kListSlot);
}

bool TShortMsgSystemImpl::DeleteAllShortMsgs() {
    // The cached count is passed on only when the cache is loaded. Without a listing it says
    // nothing about how many messages the phone holds, so the helper gets no number.
    const int waitMs = DeleteAllWaitMs(
        target_, module_sms, cache_.IsLoaded() ? std::optional<int>(cache_.Count()) : std::nullopt);
    CommandRequest request(target_);
    if (!request.Send(module_sms, sms_delete_all, 0)) {
        return false;
    }
    const int waited = request.Wait(waitMs);
    // Counts as success, but the cache is kept because no answer has confirmed the deletion.
    if (waited == kReplyCancelled) {
        return true;
    }
    if (waited != kReplyComplete || !IsOkInAnyCase(request.Reply())) {
        return false;
    }
    // Reached only after the phone's OK, so a failed request leaves the messages listed.
    cache_.Clear();
    return true;
}
