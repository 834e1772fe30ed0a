// The call log of a session: a copy of the phone's call history, listed in one request and
// sorted into lists by call type. Reached through TSession::GetCallRecordSystem, owned by
// the session.
//
// Records in the lists belong to the system until Clear, a reload or the end of the
// session; a record handed to an add operation becomes the system's once the phone stored
// it (its id is then not 0), and stays the caller's otherwise.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include <vector>

#include "common/call_record.h"

namespace vexa {

class TCallRecordSystem {
  public:
    // Slot 0: Clear, then the system is gone.
    virtual ~TCallRecordSystem() = default;
    // Slot 1: frees every record and empties every list; not loaded.
    virtual void Clear() = 0;
    // Slot 2: empties the lists and lists every call of the phone. 0 when listed, 1 when
    // the request failed, or the failed wait's result (1 closed, 2 cancelled, 3 time-out).
    // Without a phone: 0 and nothing changed.
    virtual int ListAll() = 0;
    // Slots 3 and 4.
    virtual bool IsLoaded() const = 0;
    virtual void SetLoaded(bool loaded) = 0;
    // Slot 5: fetches name, number type, label and location of a listed call. False when
    // no reply came or it could not be read.
    virtual bool LoadDetail(CallRecord* record) = 0;
    // Slot 6: deletes a listed call on the phone; on success it leaves every list and is
    // freed.
    virtual bool DeleteCallRecord(CallRecord* record) = 0;
    // Slot 7: stores a new call (id 0); on success it takes the phone's fields and joins
    // the lists.
    virtual bool AddCallRecord(CallRecord* record) = 0;
    // Slot 8: deletes the whole call log of the phone and empties the lists.
    virtual bool DeleteAllCallRecords() = 0;
    // Slot 9: a new empty record, owned by the caller.
    virtual CallRecord* NewCallRecord() = 0;
    // Slots 10 to 15: sizes of the incoming, outgoing, missed, all, fourth-kind and other
    // lists. No call is ever sorted into the other list.
    virtual int GetIncomingCount() const = 0;
    virtual int GetOutgoingCount() const = 0;
    virtual int GetMissedCount() const = 0;
    virtual int GetCount() const = 0;
    virtual int GetType4Count() const = 0;
    virtual int GetOtherCount() const = 0;
    // Slots 16 to 21: record i of a list (in the phone's order), null outside the list.
    virtual CallRecord* GetIncoming(int i) const = 0;
    virtual CallRecord* GetOutgoing(int i) const = 0;
    virtual CallRecord* GetMissed(int i) const = 0;
    virtual CallRecord* GetType4(int i) const = 0;
    virtual CallRecord* GetOther(int i) const = 0;
    virtual CallRecord* GetAt(int i) const = 0;
    // Slot 22: stores a batch of new calls (every id 0) in one request. True when the phone
    // answered for every one; each call it stored (id now not 0) joins the lists.
    virtual bool AddCallRecords(const std::vector<CallRecord*>& records) = 0;
    // Slot 23: ends a running list or detail request at once (it returns "cancelled").
    virtual void CancelRequest() = 0;
};

}  // namespace vexa
