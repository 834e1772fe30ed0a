// TCallRecordSystemImpl: the call log of a session, module 7 requests through the system's
// request target. The all list owns every record; the incoming, outgoing, missed and
// fourth-kind lists point into it. List and detail requests can be cancelled.
#pragma once

#include <memory>
#include <vector>

#include "common/call_record_system.h"
#include "korlib/data/pending_requests.h"

class RequestTarget;

class TCallRecordSystemImpl final : public vexa::TCallRecordSystem {
  public:
    // The target must outlive the system.
    explicit TCallRecordSystemImpl(RequestTarget& target);
    ~TCallRecordSystemImpl() override;

    void Clear() override;
    int ListAll() override;
    bool IsLoaded() const override { return loaded_; }
    void SetLoaded(bool loaded) override { loaded_ = loaded; }
    bool LoadDetail(vexa::CallRecord* record) override;
    bool DeleteCallRecord(vexa::CallRecord* record) override;
    bool AddCallRecord(vexa::CallRecord* record) override;
    bool DeleteAllCallRecords() override;
    vexa::CallRecord* NewCallRecord() override { return new vexa::CallRecord; }
    int GetIncomingCount() const override { return Size(incoming_); }
    int GetOutgoingCount() const override { return Size(outgoing_); }
    int GetMissedCount() const override { return Size(missed_); }
    int GetCount() const override { return Size(all_); }
    int GetType4Count() const override { return Size(type4_); }
    int GetOtherCount() const override { return 0; }
    vexa::CallRecord* GetIncoming(int i) const override { return At(incoming_, i); }
    vexa::CallRecord* GetOutgoing(int i) const override { return At(outgoing_, i); }
    vexa::CallRecord* GetMissed(int i) const override { return At(missed_, i); }
    vexa::CallRecord* GetType4(int i) const override { return At(type4_, i); }
    vexa::CallRecord* GetOther(int) const override { return nullptr; }
    vexa::CallRecord* GetAt(int i) const override;
    bool AddCallRecords(const std::vector<vexa::CallRecord*>& records) override;
    void CancelRequest() override;

  private:
    using CallList = std::vector<vexa::CallRecord*>;

    static int Size(const auto& list) { return static_cast<int>(list.size()); }
    static vexa::CallRecord* At(const CallList& list, int i);
    // The type list a call of this stored type belongs to; null for none.
    CallList* TypeList(int storedType);
    // Takes the record over: into its type list, then into the all list.
    void Keep(std::unique_ptr<vexa::CallRecord> record);
    bool Owns(const vexa::CallRecord* record) const;

    RequestTarget& target_;
    std::vector<std::unique_ptr<vexa::CallRecord>> all_;
    CallList incoming_;
    CallList outgoing_;
    CallList missed_;
    CallList type4_;
    bool loaded_ = false;
    PendingRequests pending_{1};
};
