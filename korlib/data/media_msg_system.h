// TMediaMsgSystemImpl: vexa::TMediaMsgSystem over the phone's multimedia-message module.
// Every operation that talks to the phone is one request on a connection of its own, opened
// through the system's request target; the cache, its lists and the pending list or body
// request are the only state.
#pragma once

#include <cstdint>

#include "common/media_msg_system.h"
#include "korlib/data/message_cache.h"
#include "korlib/data/pending_requests.h"

class CPackageStream;
class CommandRequest;
class RequestTarget;
struct MmsMessageFields;

namespace vexa {
// What the conversation and draft lists take of a multimedia message.
MessageSummary SummarizeMessage(const MMS& message);
std::uint8_t BoxOf(const MMS& message);
}  // namespace vexa

class TMediaMsgSystemImpl final : public vexa::TMediaMsgSystem {
  public:
    // The target must outlive the system.
    explicit TMediaMsgSystemImpl(RequestTarget& target);
    ~TMediaMsgSystemImpl() override;

    void Clear() override;
    int ListAll() override;
    bool IsLoaded() override;
    void SetLoaded(bool loaded) override;
    int GetCount() override;
    vexa::MMS* GetAt(int i) override;
    vexa::MMS* NewMMS() override;
    int LoadContent(vexa::MMS* message) override;
    bool AddMMS(vexa::MMS* message) override;
    bool UpdateMMS(vexa::MMS* message) override;
    bool DeleteMMSById(std::uint64_t id) override;
    bool DeleteMMS(vexa::MMS* message) override;
    bool SendMMS(vexa::MMS* message) override;
    vexa::MMS* FindMMSById(std::uint64_t id) override;
    void GetDraftList(MsgInfoList& out) override;
    void GetConversationList(MsgInfoList& out) override;
    int GetConversationEntryCount() override;
    int GetDraftEntryCount() override;
    void SetConversationRead(const wchar_t* number, bool read) override;
    void CancelRequest() override;
    void SetSendUseSim(std::uint8_t sim, vexa::MMS* message) override;

  private:
    // Sends the message's record and reads the one record of the reply; false when no
    // connection opens, sending or waiting fails, the reply holds another number of records,
    // or its record does not decode (20011).
    bool Exchange(std::uint8_t operation, const vexa::MMS& message, MmsMessageFields& reply);
    bool DeleteCached(vexa::MMS& message);
    // Takes a message that the phone answered for into the cache, or refreshes its entry
    // when it is cached already.
    void Keep(vexa::MMS& message, std::uint64_t previousId);

    RequestTarget& target_;
    MessageCache<vexa::MMS> cache_;
    PendingRequests pending_{1};
};
