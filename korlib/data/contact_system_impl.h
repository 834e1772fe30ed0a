// TContactSystemImpl: the contact system of a session. Every operation that talks to the
// phone is one request of the contact module (contacts) or the group module (groups) on a
// command connection of its own, which the system's request target opens; the cache and its
// views are a ContactCache. Only the two waits of LoadSimpleAll can be cancelled.
#pragma once

#include <memory>
#include <vector>

#include "common/contact_system.h"
#include "korlib/data/contact_cache.h"
#include "korlib/data/pending_requests.h"
#include "korlib/data/request_target.h"

class CommandRequest;

class TContactSystemImpl final : public vexa::TContactSystem {
  public:
    explicit TContactSystemImpl(std::unique_ptr<RequestTarget> target);
    ~TContactSystemImpl() override;
    TContactSystemImpl(const TContactSystemImpl&) = delete;
    TContactSystemImpl& operator=(const TContactSystemImpl&) = delete;

    vexa::Contact* NewContact() override;
    vexa::Group* NewGroup() override;
    void Clear() override;
    int LoadSimpleAll() override;
    bool LoadDetail(vexa::Contact* contact) override;
    bool IsLoaded() override;
    bool IsGroupLoaded() override;
    void SetLoaded(bool loaded) override;
    bool LoadGroups() override;
    bool ClearGroups() override;
    bool DeleteContact(vexa::Contact* contact) override;
    bool DeleteGroup(vexa::Group* group) override;
    bool CreateGroup(vexa::Group* group) override;
    bool CreateContact(vexa::Contact* contact) override;
    bool UpdateGroup(vexa::Group* group) override;
    bool UpdateContact(vexa::Contact* contact) override;
    int GetGroupCount() override;
    vexa::Group* GetGroup(int i) override;
    vexa::Group* FindGroupById(std::uint64_t id) override;
    vexa::Group* FindGroupByName(const wchar_t* name) override;
    int GetContactCount(unsigned store) override;
    vexa::Contact* GetContact(unsigned store, int index) override;
    int GetUngroupedCount() override;
    vexa::Contact* GetUngroupedContact(int i) override;
    int GetFavoriteCount() override;
    vexa::Contact* GetFavoriteContact(int i) override;
    bool AddToFavorites(vexa::Contact* contact) override;
    bool RemoveFromFavorites(vexa::Contact* contact) override;
    vexa::Contact* FindContactByNumber(const wchar_t* number) override;
    bool DeleteAllContacts() override;
    void Reserved31() override {}
    void SortContacts(int which, vexa::Group* group) override;
    bool DeleteContacts(const std::vector<vexa::Contact*>& contacts) override;
    bool CreateContacts(const std::vector<vexa::Contact*>& contacts) override;
    void CancelLoadContacts(int unused = 1) override;
    void CancelLoadGroups(int unused = 1) override;

  private:
    enum PendingSlot : int { kContactListSlot = 0, kGroupListSlot = 1, kPendingSlots = 2 };

    // The refusals of an operation on a cached contact: id 0 (err_item_without_id) or not
    // cached (err_item_not_found).
    bool CheckCachedAndStored(const vexa::Contact* contact) const;
    // Sends a status request about one contact (favourites) and reads "OK".
    bool SendFavoriteChange(vexa::Contact* contact, std::uint8_t operation);
    // The single group record of a reply to a create or update; null (err_protocol_decode_failed)
    // when the reply holds anything else.
    std::unique_ptr<vexa::Group> DecodeSingleGroup(CommandRequest& request);

    std::unique_ptr<RequestTarget> target_;
    ContactCache cache_;
    PendingRequests pending_{kPendingSlots};
};

// A contact system whose requests go to `target`. The session's getter makes its own
// through the data-system factory, with a target that reaches the current session.
std::unique_ptr<vexa::TContactSystem> MakeContactSystem(std::unique_ptr<RequestTarget> target);
