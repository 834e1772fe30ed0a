// vexa::TContactSystem: the contact store of a session. It caches the phone's groups and
// contacts, keeps three views of the contacts (all, ungrouped, favourites) and the member
// list of every group, all sorted by name in pinyin order, and turns every change into one
// request to the phone.
//
// Ownership: NewContact and NewGroup hand out objects that belong to the caller until a
// create that succeeds moves them into the cache. Contacts and groups read from the cache
// belong to the system and stay valid until the next clear or load of their cache, their
// deletion or the end of the session. A successful delete frees the object passed in.
//
// Operations block the calling thread until the phone answers; the two cancel operations
// come from another thread while LoadSimpleAll waits. The caches are not locked: the caller
// does not read them while a load or change of this system runs.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include <cstdint>
#include <vector>

#include "common/contact.h"
#include "common/contact_group.h"

namespace vexa {

// Store selections of GetContactCount and GetContact.
enum ContactStore : unsigned {
    contact_store_phone = 0,  // the phone's memory (storage byte 0)
    contact_store_sim1 = 1,   // the SIM card, or SIM 1 of a dual-SIM phone (storage byte 1)
    contact_store_sim2 = 2,   // SIM 2 (storage byte 2)
    contact_store_all = 3,
};

// Lists that SortContacts sorts.
enum ContactList : int {
    contact_list_every = 0,  // all, ungrouped, favourites and every group's member list
    contact_list_all = 1,
    contact_list_ungrouped = 2,
    contact_list_favorites = 3,
    contact_list_group = 4,  // one group's member list, or every group's when it is null
};

// Results of LoadSimpleAll besides the WaitReply results it passes on.
inline constexpr int kContactsLoaded = 0;
inline constexpr int kContactsLoadFailed = 1;
inline constexpr int kContactsLoadCancelled = 2;

class TContactSystem {
  public:
    // Slot 0: frees every cached contact and group.
    virtual ~TContactSystem() = default;
    // Slots 1 and 2: new empty objects (id 0) owned by the caller.
    virtual Contact* NewContact() = 0;
    virtual Group* NewGroup() = 0;
    // Slot 3: frees every cached contact and group; both loaded flags become false.
    virtual void Clear() = 0;
    // Slot 4: loads the groups and then the short records of every contact, and sorts the
    // views. kContactsLoaded when both arrived; kContactsLoadCancelled when a cancel ended
    // a wait; otherwise failed (kContactsLoadFailed, or the wait's result: closed, time-out).
    // A failure leaves both loaded flags false; when no phone could be reached the cache
    // stays as it was.
    virtual int LoadSimpleAll() = 0;
    // Slot 5: replaces a cached contact's content by its full record from the phone.
    virtual bool LoadDetail(Contact* contact) = 0;
    // Slot 6: contacts and groups both loaded.
    virtual bool IsLoaded() = 0;
    // Slot 7.
    virtual bool IsGroupLoaded() = 0;
    // Slot 8: sets both loaded flags; false makes the next view reload.
    virtual void SetLoaded(bool loaded) = 0;
    // Slot 9: replaces the cached groups by the phone's. Cached contacts keep their
    // memberships of groups that are still there.
    virtual bool LoadGroups() = 0;
    // Slot 10: frees every cached group; cached contacts lose their memberships. True.
    virtual bool ClearGroups() = 0;
    // Slot 11: deletes a cached contact on the phone, then frees it.
    virtual bool DeleteContact(Contact* contact) = 0;
    // Slot 12: deletes a cached group on the phone, then frees it; its members lose the
    // membership and join the ungrouped view when they have no other group.
    virtual bool DeleteGroup(Group* group) = 0;
    // Slot 13: stores a new group; on success the system owns it.
    virtual bool CreateGroup(Group* group) = 0;
    // Slot 14: stores a new contact; on success the system owns it.
    virtual bool CreateContact(Contact* contact) = 0;
    // Slot 15: sends a stored group's name and icon.
    virtual bool UpdateGroup(Group* group) = 0;
    // Slot 16: sends a cached contact's full record with the rows removed since it was
    // loaded; on success its content is the phone's and the removed rows are forgotten.
    virtual bool UpdateContact(Contact* contact) = 0;
    // Slots 17 and 18: the cached groups in ascending id order; null outside.
    virtual int GetGroupCount() = 0;
    virtual Group* GetGroup(int i) = 0;
    // Slot 19: the cached group of that id, or null.
    virtual Group* FindGroupById(std::uint64_t id) = 0;
    // Slot 20: the first cached group, by id, of exactly that name; null when none.
    virtual Group* FindGroupByName(const wchar_t* name) = 0;
    // Slots 21 and 22: the contacts of one ContactStore, in the order of the all view; any
    // other store gives 0 and null, an index outside the selection null.
    virtual int GetContactCount(unsigned store) = 0;
    virtual Contact* GetContact(unsigned store, int index) = 0;
    // Slots 23 to 26: the ungrouped and favourites views; null outside.
    virtual int GetUngroupedCount() = 0;
    virtual Contact* GetUngroupedContact(int i) = 0;
    virtual int GetFavoriteCount() = 0;
    virtual Contact* GetFavoriteContact(int i) = 0;
    // Slots 27 and 28: stars or unstars a stored contact on the phone; the contact's flag
    // and the favourites view follow.
    virtual bool AddToFavorites(Contact* contact) = 0;
    virtual bool RemoveFromFavorites(Contact* contact) = 0;
    // Slot 29: the first cached contact with a phone number equal to the text; null when
    // none.
    virtual Contact* FindContactByNumber(const wchar_t* number) = 0;
    // Slot 30: deletes every contact on the phone and empties the contact cache; the groups
    // stay.
    virtual bool DeleteAllContacts() = 0;
    // Slot 31: does nothing.
    virtual void Reserved31() = 0;
    // Slot 32: sorts one ContactList by name (a group's only when the group is cached).
    virtual void SortContacts(int which, Group* group) = 0;
    // Slot 33: deletes cached contacts in one request; those the phone deleted are freed.
    virtual bool DeleteContacts(const std::vector<Contact*>& contacts) = 0;
    // Slot 34: stores new contacts in one request; each that the phone stored belongs to
    // the system from then on.
    virtual bool CreateContacts(const std::vector<Contact*>& contacts) = 0;
    // Slots 35 and 36: end a waiting LoadSimpleAll, which then returns
    // kContactsLoadCancelled; nothing when no load waits. The pages pass 1, which means
    // nothing.
    virtual void CancelLoadContacts(int unused = 1) = 0;
    virtual void CancelLoadGroups(int unused = 1) = 0;
};

}  // namespace vexa
