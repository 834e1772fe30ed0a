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
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/contact.h"
#include "common/contact_group.h"
#include "korlib/data/contact_records.h"

class ContactCache {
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
    int Count() const { return static_cast<int>(all_.size()); }
    vexa::Contact* At(int i) const;
    bool Holds(const vexa::Contact* contact) const { return held_.contains(contact); }
    // Contacts whose storage byte is `storage`: their count, and the one at `index` in the
    // order of the all view.
    int CountInStorage(std::uint8_t storage) const;
    vexa::Contact* InStorage(std::uint8_t storage, int index) const;

    const std::vector<vexa::Contact*>& Ungrouped() const { return ungrouped_; }
    const std::vector<vexa::Contact*>& Favourites() const { return favourites_; }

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
    // Frees groups while cached contacts drop their rows and removed-group entries of
    // them; contacts left without membership join the ungrouped view.
    void DropMembershipsOf(const std::unordered_set<const vexa::Group*>& freed);
    // Appends the contacts without membership row that the ungrouped view misses.
    void UngroupEveryContactWithoutGroup();
    void SortEveryGroup();
    // Sorts the all view; returns each contact's position in it.
    std::unordered_map<const vexa::Contact*, std::size_t> SortAll();
    // The all view changed: positions remembered by InStorage are stale.
    void AllChanged() { ++allGeneration_; }

    std::vector<std::unique_ptr<vexa::Group>> groups_;  // ascending by id
    std::vector<std::unique_ptr<vexa::Contact>> all_;
    std::unordered_set<const vexa::Contact*> held_;
    std::vector<vexa::Contact*> ungrouped_;
    std::vector<vexa::Contact*> favourites_;
    bool contactsLoaded_ = false;
    bool groupsLoaded_ = false;

    // Where the last InStorage call found its contact, so that walking a selection from
    // its start costs one step per contact.
    struct StoragePosition {
        std::uint64_t generation = 0;
        std::uint8_t storage = 0;
        int index = -1;
        std::size_t position = 0;
    };
    std::uint64_t allGeneration_ = 1;
    mutable StoragePosition lastStoragePosition_;
};
