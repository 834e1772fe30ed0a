// TShortMsgSystemImpl: vexa::TShortMsgSystem over the phone's short-message module. Every
// operation that talks to the phone is one request on a connection of its own, opened
// through the system's request target; the cache, its lists and the pending list request
// are the only state.
#pragma once

#include <cstdint>
#include <vector>

#include "common/short_msg_system.h"
#include "korlib/data/message_cache.h"
#include "korlib/data/pending_requests.h"

class CPackageStream;
class RequestTarget;

namespace vexa {
struct ShortMsgRecord;
// What the conversation and draft lists take of a short message.
MessageSummary SummarizeMessage(const ShortMsg& message);
// The box that places the message in a list: its status.
std::uint8_t BoxOf(const ShortMsg& message);
}  // namespace vexa

class TShortMsgSystemImpl final : public vexa::TShortMsgSystem {
  public:
    // The target must outlive the system.
    explicit TShortMsgSystemImpl(RequestTarget& target);
    ~TShortMsgSystemImpl() override;

    void Clear() override;
    int ListAll() override;
    bool IsLoaded() override;
    int GetCount() override;
    vexa::ShortMsg* GetAt(int i) override;
    vexa::ShortMsg* NewShortMsg() override;
    bool AddShortMsg(vexa::ShortMsg* message) override;
    bool UpdateShortMsg(vexa::ShortMsg* message) override;
    bool SetReadStatus(std::uint64_t id, bool read) override;
    bool DeleteShortMsgById(std::uint64_t id) override;
    bool DeleteShortMsg(vexa::ShortMsg* message) override;
    vexa::ShortMsg* FindShortMsgById(std::uint64_t id) override;
    bool SendShortMsg(vexa::ShortMsg* message) override;
    bool ResendShortMsg(vexa::ShortMsg* message) override;
    void GetDraftList(MsgInfoList& out) override;
    void GetConversationList(MsgInfoList& out) override;
    int GetConversationEntryCount() override;
    int GetDraftEntryCount() override;
    void SetConversationRead(const wchar_t* number, bool read) override;
    void AddToCache(vexa::ShortMsg* message) override;
    bool DeleteShortMsgsById(std::vector<std::uint64_t> ids) override;
    bool DeleteShortMsgs(std::vector<vexa::ShortMsg*> messages) override;
    bool AddShortMsgs(std::vector<vexa::ShortMsg*> messages) override;
    bool UpdateShortMsgs(std::vector<vexa::ShortMsg*> messages) override;
    void SetLoaded(bool loaded) override;
    void CancelListAll() override;
    bool DeleteAllShortMsgs() override;

  private:
    // Sends `count` records and reads as many back; false when no connection opens, sending
    // or waiting fails, the reply holds another number of records, or one of them does not
    // decode (20011).
    bool Exchange(std::uint8_t operation, CPackageStream& body, std::uint32_t count,
                  std::vector<vexa::ShortMsgRecord>& replies);
    // Writes a cached message back and refreshes it and its entry from the reply.
    bool WriteBack(vexa::ShortMsg& message);
    // Deletes cached messages in one request.
    bool DeleteCached(const std::vector<vexa::ShortMsg*>& messages);

    RequestTarget& target_;
    MessageCache<vexa::ShortMsg> cache_;
    PendingRequests pending_{1};
};
