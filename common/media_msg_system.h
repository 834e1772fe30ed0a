// vexa::TMediaMsgSystem: the multimedia messages of the phone of a session, with the
// conversation and draft lists built from them. The session hands it out and owns it. The
// list holds headers only; a message's body is fetched and decoded on request.
//
// Messages returned by NewMMS belong to the caller until AddMMS or SendMMS keeps them;
// cached messages belong to the system and stay valid until they are deleted, the cache is
// cleared or reloaded, or the session ends.
//
// Failures that name a code set the device library's last error: 20005 sending failed, 20011
// the reply could not be decoded, 20013 the message to store already has an id, 20015 the
// message or id is not in the cache.
//
// Threads: callers run one operation of the system at a time; CancelRequest may come from
// another thread.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed.
#pragma once

#include <cstdint>

#include "common/mms.h"
#include "common/msg_info.h"

namespace vexa {

class TMediaMsgSystem {
  public:
    // Slot 0: frees the cache and the lists.
    virtual ~TMediaMsgSystem() = default;
    // Frees every cached message, empties both lists and clears the loaded flag.
    virtual void Clear() = 0;
    // Loads the headers of every message of the phone and builds both lists. A
    // MessageListResult; on any failure the cache and the lists stay as they were.
    virtual int ListAll() = 0;
    virtual bool IsLoaded() = 0;
    virtual void SetLoaded(bool loaded) = 0;
    virtual int GetCount() = 0;
    // Null outside 0 .. GetCount() - 1.
    virtual MMS* GetAt(int i) = 0;
    // A new empty message owned by the caller.
    virtual MMS* NewMMS() = 0;
    // Fetches the message's body from the phone and decodes it: 1 when both succeeded, 0
    // otherwise (a body that does not decode stays in the message).
    virtual int LoadContent(MMS* message) = 0;
    // Stores a new message on the phone; on success it takes the phone's id, status, box
    // and body and joins the cache.
    virtual bool AddMMS(MMS* message) = 0;
    // Writes a cached message back and refreshes it and its list entry from the reply.
    virtual bool UpdateMMS(MMS* message) = 0;
    virtual bool DeleteMMSById(std::uint64_t id) = 0;
    // On success the message is freed.
    virtual bool DeleteMMS(MMS* message) = 0;
    // Sends the message (its storage byte chooses the SIM). True when the phone sent it.
    // The message joins the cache when the phone gave it an id, and also when no answer
    // came, then marked failed; the caller keeps it otherwise.
    virtual bool SendMMS(MMS* message) = 0;
    virtual MMS* FindMMSById(std::uint64_t id) = 0;
    // Append copies of the lists' entries, in list order, to the caller's list.
    virtual void GetDraftList(MsgInfoList& out) = 0;
    virtual void GetConversationList(MsgInfoList& out) = 0;
    virtual int GetConversationEntryCount() = 0;
    virtual int GetDraftEntryCount() = 0;
    // Marks the received messages of the number read or unread, one request per message
    // that changes.
    virtual void SetConversationRead(const wchar_t* number, bool read) = 0;
    // Ends a ListAll or LoadContent waiting on another thread at once.
    virtual void CancelRequest() = 0;
    // Sets the storage byte of the message: the SIM that sends it.
    virtual void SetSendUseSim(std::uint8_t sim, MMS* message) = 0;
};

}  // namespace vexa
