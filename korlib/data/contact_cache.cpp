#include "korlib/data/contact_cache.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "common/contact_system.h"
#include "korlib/data/contact_group_record.h"
#include "korlib/data/contact_name_order.h"
#include "korlib/data/contact_record.h"

namespace {

using vexa::Contact;
using vexa::ContactAccess;
using vexa::Group;
using vexa::GroupAccess;

std::vector<Contact*>& Members(Group& group) {
    return GroupAccess::Record(group).members;
}

bool HasMembership(const Contact& contact) {
    return contact.GetGroupCount() > 0;
}

bool HasMembershipOf(const Contact& contact, const Group* group) {
    const auto& rows = ContactAccess::Record(contact).memberships;
    return std::any_of(rows.begin(), rows.end(),
                       [group](const auto& row) { return row->group == group; });
}

void AppendOnce(std::vector<Contact*>& list, Contact* contact) {
    if (std::find(list.begin(), list.end(), contact) == list.end()) {
        list.push_back(contact);
    }
}

// Moves the contact into the list or out of it.
void Place(std::vector<Contact*>& list, Contact* contact, bool belongs) {
    if (belongs) {
        AppendOnce(list, contact);
    } else {
        std::erase(list, contact);
    }
}

// Appends the contact unless it was the last one appended: while a list is built contact
// by contact, that is the only place where the contact can already be.
void AppendUnlessLast(std::vector<Contact*>& list, Contact* contact) {
    if (list.empty() || list.back() != contact) {
        list.push_back(contact);
    }
}

// Positions of the contacts in a sorted all view.
using ContactRanks = std::unordered_map<const Contact*, std::size_t>;

// Puts the list in the order its contacts have in the all view; a contact the view does
// not hold goes to the end.
void OrderLike(std::vector<Contact*>& list, const ContactRanks& ranks) {
    std::vector<std::pair<std::size_t, Contact*>> ranked;
    ranked.reserve(list.size());
    for (Contact* contact : list) {
        const auto found = ranks.find(contact);
        ranked.emplace_back(found != ranks.end() ? found->second : ranks.size(), contact);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i] = ranked[i].second;
    }
}

}  // namespace

ContactCache::~ContactCache() {
    // The contacts' rows point at the groups: free the contacts first.
    ClearContacts();
    groups_.clear();
}

// ---- groups

Group* ContactCache::GroupAt(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < groups_.size() ? groups_[i].get() : nullptr;
}

Group* ContactCache::FindGroup(std::uint64_t id) const {
    const auto found =
        std::lower_bound(groups_.begin(), groups_.end(), id,
                         [](const std::unique_ptr<Group>& group, std::uint64_t wanted) {
                             return group->GetId() < wanted;
                         });
    return found != groups_.end() && (*found)->GetId() == id ? found->get() : nullptr;
}

Group* ContactCache::FindGroupByName(std::wstring_view name) const {
    for (const auto& group : groups_) {
        if (group->GetName() == name) {
            return group.get();
        }
    }
    return nullptr;
}

bool ContactCache::HoldsGroup(const Group* group) const {
    return group && FindGroup(group->GetId()) == group;
}

GroupLookup ContactCache::Groups() const {
    return [this](std::uint64_t id) { return FindGroup(id); };
}

bool ContactCache::AddGroup(std::unique_ptr<Group> group) {
    const std::uint64_t id = group->GetId();
    if (FindGroup(id)) {
        return false;
    }
    const auto at = std::upper_bound(groups_.begin(), groups_.end(), id,
                                     [](std::uint64_t wanted, const std::unique_ptr<Group>& held) {
                                         return wanted < held->GetId();
                                     });
    groups_.insert(at, std::move(group));
    return true;
}

void ContactCache::ReplaceGroups(std::vector<std::unique_ptr<Group>> groups) {
    std::map<std::uint64_t, std::unique_ptr<Group>> fresh;
    for (auto& group : groups) {
        fresh.try_emplace(group->GetId(), std::move(group));
    }
    // Re-point every row and removed-group entry of a cached group at the new group of the
    // same id; the rest are dropped below, with the old groups.
    std::unordered_map<const Group*, Group*> successor;
    for (const auto& old : groups_) {
        const auto found = fresh.find(old->GetId());
        successor[old.get()] = found != fresh.end() ? found->second.get() : nullptr;
    }
    for (const auto& contact : all_) {
        vexa::ContactRecord& record = ContactAccess::Record(*contact);
        std::erase_if(record.memberships, [&successor](const auto& row) {
            const auto found = successor.find(row->group);
            if (found == successor.end()) {
                return false;  // a group the cache never held
            }
            row->group = found->second;
            return row->group == nullptr;
        });
        std::erase_if(record.removedGroups, [&successor](Group*& group) {
            const auto found = successor.find(group);
            if (found == successor.end()) {
                return false;
            }
            group = found->second;
            return group == nullptr;
        });
    }

    groups_.clear();
    for (auto& [id, group] : fresh) {
        groups_.push_back(std::move(group));
    }
    for (const auto& contact : all_) {
        for (const auto& row : ContactAccess::Record(*contact).memberships) {
            if (row->group && HoldsGroup(row->group)) {
                AppendUnlessLast(Members(*row->group), contact.get());
            }
        }
    }
    UngroupEveryContactWithoutGroup();
    SortEveryGroup();
}

void ContactCache::ClearGroups() {
    std::unordered_set<const Group*> freed;
    for (const auto& group : groups_) {
        freed.insert(group.get());
    }
    DropMembershipsOf(freed);
    groups_.clear();
    groupsLoaded_ = false;
}

void ContactCache::EraseGroup(Group* group) {
    if (!HoldsGroup(group)) {
        return;
    }
    DropMembershipsOf({group});
    std::erase_if(groups_, [group](const auto& held) { return held.get() == group; });
}

void ContactCache::DropMembershipsOf(const std::unordered_set<const Group*>& freed) {
    for (const auto& contact : all_) {
        vexa::ContactRecord& record = ContactAccess::Record(*contact);
        std::erase_if(record.memberships,
                      [&freed](const auto& row) { return freed.contains(row->group); });
        std::erase_if(record.removedGroups,
                      [&freed](Group* group) { return freed.contains(group); });
    }
    UngroupEveryContactWithoutGroup();
}

void ContactCache::UngroupEveryContactWithoutGroup() {
    const std::unordered_set<const Contact*> ungrouped(ungrouped_.begin(), ungrouped_.end());
    for (const auto& contact : all_) {
        if (!HasMembership(*contact) && !ungrouped.contains(contact.get())) {
            ungrouped_.push_back(contact.get());
        }
    }
}

void ContactCache::SortEveryGroup() {
    for (const auto& group : groups_) {
        group->SortContacts();
    }
}

// ---- contacts

Contact* ContactCache::At(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < all_.size() ? all_[i].get() : nullptr;
}

int ContactCache::CountInStorage(std::uint8_t storage) const {
    return static_cast<int>(std::count_if(all_.begin(), all_.end(), [storage](const auto& contact) {
        return contact->GetStorage() == storage;
    }));
}

Contact* ContactCache::InStorage(std::uint8_t storage, int index) const {
    if (index < 0) {
        return nullptr;
    }
    StoragePosition& last = lastStoragePosition_;
    std::size_t position = 0;
    int found = -1;
    // Walking on from the last answer is what makes a loop over a selection linear.
    if (last.generation == allGeneration_ && last.storage == storage && last.index >= 0 &&
        last.index < index) {
        position = last.position + 1;
        found = last.index;
    }
    for (; position < all_.size(); ++position) {
        if (all_[position]->GetStorage() == storage && ++found == index) {
            last = {allGeneration_, storage, index, position};
            return all_[position].get();
        }
    }
    return nullptr;
}

Contact* ContactCache::Adopt(std::unique_ptr<Contact> contact) {
    Contact* adopted = contact.get();
    // The views hold cached contacts only: a new one is in none of them and goes to the end
    // of those it joins without a search (a second row of a group finds it last there).
    for (const auto& row : ContactAccess::Record(*adopted).memberships) {
        if (HoldsGroup(row->group)) {
            AppendUnlessLast(Members(*row->group), adopted);
        }
    }
    if (!HasMembership(*adopted)) {
        ungrouped_.push_back(adopted);
    }
    if (adopted->IsFavorite()) {
        favourites_.push_back(adopted);
    }
    all_.push_back(std::move(contact));
    held_.insert(adopted);
    AllChanged();
    return adopted;
}

void ContactCache::AdoptLoaded(std::vector<std::unique_ptr<Contact>> contacts) {
    ClearContacts();
    all_ = std::move(contacts);
    held_.reserve(all_.size());
    for (const auto& contact : all_) {
        for (const auto& row : ContactAccess::Record(*contact).memberships) {
            if (HoldsGroup(row->group)) {
                AppendUnlessLast(Members(*row->group), contact.get());
            }
        }
        if (!HasMembership(*contact)) {
            ungrouped_.push_back(contact.get());
        }
        if (contact->IsFavorite()) {
            favourites_.push_back(contact.get());
        }
        held_.insert(contact.get());
    }
    AllChanged();
}

void ContactCache::Reconcile(Contact* contact) {
    if (!Holds(contact)) {
        return;
    }
    for (const auto& group : groups_) {
        Place(Members(*group), contact, HasMembershipOf(*contact, group.get()));
    }
    Place(ungrouped_, contact, !HasMembership(*contact));
    Place(favourites_, contact, contact->IsFavorite());
    AllChanged();  // the storage byte may have changed
}

void ContactCache::Free(const std::unordered_set<const Contact*>& contacts) {
    const auto freed = [&contacts](const Contact* contact) { return contacts.contains(contact); };
    std::erase_if(ungrouped_, freed);
    std::erase_if(favourites_, freed);
    for (const auto& group : groups_) {
        std::erase_if(Members(*group), freed);
    }
    for (const Contact* contact : contacts) {
        held_.erase(contact);
    }
    std::erase_if(all_, [&freed](const auto& contact) { return freed(contact.get()); });
    AllChanged();
}

void ContactCache::ClearContacts() {
    ungrouped_.clear();
    favourites_.clear();
    for (const auto& group : groups_) {
        Members(*group).clear();
    }
    held_.clear();
    all_.clear();
    contactsLoaded_ = false;
    AllChanged();
}

void ContactCache::Sort(int which, Group* group) {
    switch (which) {
        case vexa::contact_list_every: {
            const ContactRanks ranks = SortAll();
            // The other views are parts of the all view: they take its order.
            OrderLike(ungrouped_, ranks);
            OrderLike(favourites_, ranks);
            for (const auto& held : groups_) {
                OrderLike(Members(*held), ranks);
            }
            break;
        }
        case vexa::contact_list_all:
            SortAll();
            break;
        case vexa::contact_list_ungrouped:
            SortContactsByName(ungrouped_);
            break;
        case vexa::contact_list_favorites:
            SortContactsByName(favourites_);
            break;
        case vexa::contact_list_group:
            if (!group) {
                SortEveryGroup();
            } else if (HoldsGroup(group)) {
                group->SortContacts();
            }
            break;
        default:
            break;
    }
}

std::unordered_map<const Contact*, std::size_t> ContactCache::SortAll() {
    std::vector<Contact*> sorted;
    sorted.reserve(all_.size());
    for (const auto& contact : all_) {
        sorted.push_back(contact.get());
    }
    SortContactsByName(sorted);
    ContactRanks ranks;
    ranks.reserve(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ranks.emplace(sorted[i], i);
    }
    // The same objects in the new order: the owners only change places.
    for (auto& owner : all_) {
        owner.release();
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        all_[i].reset(sorted[i]);
    }
    AllChanged();
    return ranks;
}
