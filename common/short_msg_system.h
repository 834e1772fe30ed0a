// vexa::TShortMsgSystem: the short messages of the phone of a session, with the conversation
// and draft lists built from them. The session hands it out and owns it.
//
// Messages returned by NewShortMsg belong to the caller until an operation that stores or
// sends them succeeds (AddShortMsg, AddShortMsgs, SendShortMsg; AddToCache at once); cached
// messages belong to the system and stay valid until they are deleted, the cache is cleared
// or reloaded, or the session ends.
//
// Failures that name a code set the device library's last error: 20005 sending failed, 20011
// the reply could not be decoded, 20013 the message to store or send already has an id,
// 20014 the message has no id, 20015 the message or id is not in the cache.
//
// Threads: callers run one operation of the system at a time; CancelListAll may come from
// another thread, and the push connection's thread adds the messages the phone pushes
// (AddToCache) while other threads read the cache and the lists.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed.
#pragma once

#include <cstdint>
#include <vector>

#include "common/msg_info.h"
#include "common/short_msg.h"

namespace vexa {

class TShortMsgSystem {
  public:
    // Slot 0: frees the cache and the lists.
    virtual ~TShortMsgSystem() = default;
    // Frees every cached message, empties both lists and clears the loaded flag.
    virtual void Clear() = 0;
    // Loads every message of the phone and builds both lists. A MessageListResult; on any
    // failure the cache and the lists stay as they were.
    virtual int ListAll() = 0;
    virtual bool IsLoaded() = 0;
    virtual int GetCount() = 0;
    // Null outside 0 .. GetCount() - 1.
    virtual ShortMsg* GetAt(int i) = 0;
    // A new empty message owned by the caller.
    virtual ShortMsg* NewShortMsg() = 0;
    // Stores a new message on the phone without sending it; a message from the outbox is
    // stored as failed (its own status becomes failed, also when the request then fails).
    // On success the message takes its id and the phone's fields and joins the cache.
    virtual bool AddShortMsg(ShortMsg* message) = 0;
    // Writes a cached message back and refreshes it and its list entry from the reply.
    virtual bool UpdateShortMsg(ShortMsg* message) = 0;
    // Sets the read flag of the first cached message with the id and writes it back.
    virtual bool SetReadStatus(std::uint64_t id, bool read) = 0;
    virtual bool DeleteShortMsgById(std::uint64_t id) = 0;
    // On success the message is freed.
    virtual bool DeleteShortMsg(ShortMsg* message) = 0;
    virtual ShortMsg* FindShortMsgById(std::uint64_t id) = 0;
    // Sends a new message (its storage byte chooses the SIM). When the phone gives it an id
    // it joins the cache, also when the phone reports it waiting or failed, which makes the
    // result false.
    virtual bool SendShortMsg(ShortMsg* message) = 0;
    // Sends a stored message again: the phone's new message joins the cache and the old one
    // is deleted on the phone and freed. False when the new one is waiting or failed.
    virtual bool ResendShortMsg(ShortMsg* message) = 0;
    // Append copies of the lists' entries, in list order, to the caller's list.
    virtual void GetDraftList(MsgInfoList& out) = 0;
    virtual void GetConversationList(MsgInfoList& out) = 0;
    virtual int GetConversationEntryCount() = 0;
    virtual int GetDraftEntryCount() = 0;
    // Marks every message of the number read or unread, on the phone in one request.
    virtual void SetConversationRead(const wchar_t* number, bool read) = 0;
    // Takes a message into the cache and its list, without a request.
    virtual void AddToCache(ShortMsg* message) = 0;
    // The batch operations send one request for all; every id or message must be cached
    // (deletes) or new (AddShortMsgs), else nothing is sent.
    virtual bool DeleteShortMsgsById(std::vector<std::uint64_t> ids) = 0;
    virtual bool DeleteShortMsgs(std::vector<ShortMsg*> messages) = 0;
    virtual bool AddShortMsgs(std::vector<ShortMsg*> messages) = 0;
    virtual bool UpdateShortMsgs(std::vector<ShortMsg*> messages) = 0;
    virtual void SetLoaded(bool loaded) = 0;
    // Ends a ListAll waiting on another thread at once.
    virtual void CancelListAll() = 0;
    // Deletes every message on the phone; on success the cache is cleared.
    virtual bool DeleteAllShortMsgs() = 0;
};

}  // namespace vexa
