// ContactCache: what the contact system holds of the phone's contacts and groups. It owns
// the groups (in ascending id order) and the contacts (the all view), and keeps the views
// that point into them consistent:
//   - the ungrouped view holds exactly the cached contacts without membership rows;
//   - the favourites view holds exactly the cached contacts flagged as favourites;
//   - each group's member list holds exactly the cached contacts with a membership row of
//     that group;
//   - membership rows and removed-group lists of cached contacts never point at a group
//     the cache has freed.
// A contact that joins a view goes to its end; Sort puts the views in name order.
//
// The cache remembers where it lists each contact, so that a change of one contact costs
// what that contact's rows are. Contacts that leave a view or the cache are taken out of
// the views when a view is next read (freed contacts stay allocated until then, so no new
// contact can take their place meanwhile): freeing a few contacts at a time costs what
// they are, whatever the cache holds. Reads that settle what is owed take a lock of their
// own, so that readers on several threads may still read at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/contact.h"
#include "common/contact_group.h"
#include "korlib/data/contact_group_record.h"
#include "korlib/data/contact_records.h"

class ContactCache final : private vexa::GroupMemberKeeper {
  public:
    ContactCache() = default;
    ~ContactCache();
    ContactCache(const ContactCache&) = delete;
    ContactCache& operator=(const ContactCache&) = delete;

    // ---- groups

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    vexa::Group* GroupAt(int i) const;
    vexa::Group* FindGroup(std::uint64_t id) const;
    vexa::Group* FindGroupByName(std::wstring_view name) const;
    bool HoldsGroup(const vexa::Group* group) const;
    // Resolves membership rows of records read from the phone against the cached groups.
    GroupLookup Groups() const;

    // Takes the group over; a group whose id is cached already is freed instead (false).
    bool AddGroup(std::unique_ptr<vexa::Group> group);
    // Replaces every cached group by `groups`, the first of each id winning. Cached
    // contacts keep their memberships of the ids that are still there and lose the others.
    void ReplaceGroups(std::vector<std::unique_ptr<vexa::Group>> groups);
    // Frees every cached group; cached contacts lose their memberships.
    void ClearGroups();
    // Frees one cached group; cached contacts lose their membership of it.
    void EraseGroup(vexa::Group* group);

    bool GroupsLoaded() const { return groupsLoaded_; }
    void SetGroupsLoaded(bool loaded) { groupsLoaded_ = loaded; }

    // ---- contacts

    // The all view.
    int Count() const { return static_cast<int>(held_.size()); }
    vexa::Contact* At(int i);
    bool Holds(const vexa::Contact* contact) const { return held_.contains(contact); }
    // The first contact of the all view with the id; null when none.
    vexa::Contact* FindById(std::uint64_t id);
    // Contacts whose storage byte is `storage`: their count, and the one at `index` in the
    // order of the all view.
    int CountInStorage(std::uint8_t storage);
    vexa::Contact* InStorage(std::uint8_t storage, int index);

    const std::vector<vexa::Contact*>& Ungrouped();
    const std::vector<vexa::Contact*>& Favourites();

    // Takes the contact over and adds it to the views its rows and flag call for.
    vexa::Contact* Adopt(std::unique_ptr<vexa::Contact> contact);
    // Replaces every cached contact by the contacts of a list load, in their order.
    void AdoptLoaded(std::vector<std::unique_ptr<vexa::Contact>> contacts);
    // After a cached contact's rows or flags changed: moves it into and out of the views.
    void Reconcile(vexa::Contact* contact);
    // Removes cached contacts from every view and frees them; others are ignored.
    void Free(const std::unordered_set<const vexa::Contact*>& contacts);
    // Frees every cached contact.
    void ClearContacts();

    bool ContactsLoaded() const { return contactsLoaded_; }
    void SetContactsLoaded(bool loaded) { contactsLoaded_ = loaded; }

    // Sorts one vexa::ContactList by name (see vexa::TContactSystem::SortContacts).
    void Sort(int which, vexa::Group* group);

  private:
    // Where the cache lists a contact.
    struct Listing {
        std::vector<vexa::Group*> groups;
        bool ungrouped = false;
        bool favourite = false;
    };
    struct Held {
        std::size_t position;  // in all_
        Listing listing;
    };

    // The views a contact belongs in by its rows and flag now.
    Listing ListingOf(const vexa::Contact& contact) const;
    // Adds a new contact to the views it belongs in and notes where.
    void List(vexa::Contact* contact, std::size_t position);

    // Carries out what the views owe: the removals of contacts that left them and the
    // gaps in the all view. Cheap when nothing is owed.
    void Settle();
    void SettleMembers() override { Settle(); }
    void SettleLocked();
    // The contact leaves a view, or (re)joins it: joining a view it left since the last
    // settle keeps the place it still has there.
    void Leave(const void* view, vexa::Contact* contact);
    void Join(const void* view, std::vector<vexa::Contact*>& list, vexa::Contact* contact);
    void NoteOwed() { owed_.store(true, std::memory_order_release); }

    // Before groups are freed: cached contacts drop their rows and removed-group entries of
    // them; contacts left without membership join the ungrouped view.
    void DropMembershipsOf(const std::unordered_set<const vexa::Group*>& freed);
    // After the groups were replaced: lists every contact in the new groups of its rows.
    void RelistInNewGroups();
    void UngroupIfWithoutMembership(vexa::Contact* contact, Listing& listing);
    void SortEveryGroup();
    void SortAll();
    // Puts the list in the order its contacts have in the all view.
    void OrderLikeAll(std::vector<vexa::Contact*>& list) const;
    // Positions in the all view changed: notes them anew.
    void RenumberAll();
    // The all view changed: positions remembered by InStorage are stale.
    void AllChanged() { ++allGeneration_; }

    std::vector<std::unique_ptr<vexa::Group>> groups_;  // ascending by id
    std::vector<std::unique_ptr<vexa::Contact>> all_;   // with gaps where contacts left
    std::unordered_map<const vexa::Contact*, Held> held_;
    std::vector<vexa::Contact*> ungrouped_;
    std::vector<vexa::Contact*> favourites_;
    bool contactsLoaded_ = false;
    bool groupsLoaded_ = false;

    // What the views owe: contacts freed but still listed somewhere, the contacts that left
    // each view (by the view's list address) and the gaps in the all view.
    std::atomic<bool> owed_{false};
    std::mutex settleMutex_;
    std::vector<std::unique_ptr<vexa::Contact>> departed_;
    std::unordered_set<const vexa::Contact*> departedSet_;
    std::unordered_map<const void*, std::unordered_set<const vexa::Contact*>> leavers_;
    std::size_t gaps_ = 0;

    // Where the last InStorage call found its contact, so that walking a selection from
    // its start costs one step per contact.
    struct StoragePosition {
        std::uint64_t generation = 0;
        std::uint8_t storage = 0;
        int index = -1;
        std::size_t position = 0;
    };
    std::uint64_t allGeneration_ = 1;
    StoragePosition lastStoragePosition_;
};
