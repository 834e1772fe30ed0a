/*
 * Owns the cached groups and contacts and keeps several lists of plain pointers to them in step. A
 * new contact goes through List, which notes in held_ where it was put; Reconcile later compares
 * that note with what ListingOf works out now and touches just the views that differ. Removals are
 * put off: Leave and Free only record them, and Settle carries them out in one pass. Until then
 * all_ can contain null owners, so code that walks it settles first. Whatever reorders all_ must
 * also renew the positions in held_ and the generation.
 */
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

// Returned by reference on purpose: the address of this list is also the key under which Leave and
// Join note removals.
std::vector<Contact*>& Members(Group& group) {
    return GroupAccess::Record(group).members;
}

// Goes by the contact's own count, not by the cached groups, so a contact can be outside the
// ungrouped view and still be in no cached group's list.
bool HasMembership(const Contact& contact) {
    return contact.GetGroupCount() > 0;
}

bool Contains(const std::vector<Group*>& groups, const Group* group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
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
    // The binary search needs groups_ in ascending id order. With ids 3, 7 and 9, looking for 8
    // lands on 9, whose id differs, so the answer is null; looking for 10 lands on the end, which
    // is tested before it is read.
    const auto found =
        std::lower_bound(groups_.begin(), groups_.end(), id,
                         [](const std::unique_ptr<Group>& group, std::uint64_t wanted) {
                             return group->GetId() < wanted;
                         });
    return found != groups_.end() && (*found)->GetId() == id ? found->get() : nullptr;
}

// Names are neither sorted nor unique here, so this is a linear walk with an exact comparison;
// among groups of the same name the lowest id wins.
Group* ContactCache::FindGroupByName(std::wstring_view name) const {
    for (const auto& group : groups_) {
        if (group->GetName() == name) {
            return group.get();
        }
    }
    return nullptr;
}

// Compares addresses, so another object with a cached id is not held. The id is read from the
// group, so the pointer must be null or point at a live group.
bool ContactCache::HoldsGroup(const Group* group) const {
    return group && FindGroup(group->GetId()) == group;
}

GroupLookup ContactCache::Groups() const {
    // The lookup captures the cache itself: it must not outlive it, and it sees the groups as they
    // are when it is called.
    return [this](std::uint64_t id) { return FindGroup(id); };
}

bool ContactCache::AddGroup(std::unique_ptr<Group> group) {
    const std::uint64_t id = group->GetId();
    if (FindGroup(id)) {
        return false;
    }
    // Makes the cache the keeper whose SettleMembers carries out removals still owed to this
    // group's member list.
    GroupAccess::Record(*group).keeper = this;
    // Inserting in place keeps the order FindGroup searches by: 8 goes before 9 in 3, 7, 9.
    const auto at = std::upper_bound(groups_.begin(), groups_.end(), id,
                                     [](std::uint64_t wanted, const std::unique_ptr<Group>& held) {
                                         return wanted < held->GetId();
                                     });
    groups_.insert(at, std::move(group));
    return true;
}

void ContactCache::ReplaceGroups(std::vector<std::unique_ptr<Group>> groups) {
    // Must come first: pending removals are keyed by the addresses of the old groups' lists, and
    // the loop over all_ below reads through every owner.
    Settle();
    std::map<std::uint64_t, std::unique_ptr<Group>> fresh;
    for (auto& group : groups) {
        // On a repeated id try_emplace leaves its argument alone, so the duplicate stays in
        // `groups` and is freed with it. The map also yields the ids in ascending order for
        // groups_.
        fresh.try_emplace(group->GetId(), std::move(group));
    }
    // Re-point every row and removed-group entry of a cached group at the new group of the
    // same id; the rest are dropped below, with the old groups.
    std::unordered_map<const Group*, Group*> successor;
    for (const auto& old : groups_) {
        const auto found = fresh.find(old->GetId());
        // Null means the group goes away, which differs from not being in the map at all. With old
        // ids 3 and 7 and new ids 7 and 9, group 3 maps to null and the old 7 to the new 7.
        successor[old.get()] = found != fresh.end() ? found->second.get() : nullptr;
    }
    for (const auto& contact : all_) {
        vexa::ContactRecord& record = ContactAccess::Record(*contact);
        // The predicate does two jobs: it rewrites the row's pointer in place, then asks for
        // removal if there was no successor.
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

    // Safe for the rows only now that they are re-pointed. The listings in held_ still name the
    // old groups until RelistInNewGroups replaces them.
    groups_.clear();
    for (auto& [id, group] : fresh) {
        GroupAccess::Record(*group).keeper = this;
        groups_.push_back(std::move(group));
    }
    RelistInNewGroups();
    SortEveryGroup();
}

void ContactCache::ClearGroups() {
    std::unordered_set<const Group*> freed;
    for (const auto& group : groups_) {
        freed.insert(group.get());
    }
    // Runs while the groups are still alive, because settling goes through their member lists.
    DropMembershipsOf(freed);
    groups_.clear();
    groupsLoaded_ = false;
}

void ContactCache::EraseGroup(Group* group) {
    if (!HoldsGroup(group)) {
        return;
    }
    // The rows have to let go before the group is freed. Unlike ClearGroups, this leaves
    // groupsLoaded_ as it was.
    DropMembershipsOf({group});
    std::erase_if(groups_, [group](const auto& held) { return held.get() == group; });
}

void ContactCache::DropMembershipsOf(const std::unordered_set<const Group*>& freed) {
    // Leavers are keyed by list address; an entry left over from a freed group could match a later
    // list at the same address.
    Settle();
    for (const auto& contact : all_) {
        vexa::ContactRecord& record = ContactAccess::Record(*contact);
        std::erase_if(record.memberships,
                      [&freed](const auto& row) { return freed.contains(row->group); });
        std::erase_if(record.removedGroups,
                      [&freed](Group* group) { return freed.contains(group); });
        Listing& listing = held_.at(contact.get()).listing;
        // The listing must forget the group too, or a later Reconcile or Free would reach for the
        // member list of a freed group.
        std::erase_if(listing.groups, [&freed](Group* group) { return freed.contains(group); });
        UngroupIfWithoutMembership(contact.get(), listing);
    }
}

void ContactCache::RelistInNewGroups() {
    for (const auto& contact : all_) {
        Listing& listing = held_.at(contact.get()).listing;
        // Only the groups are replaced. The old ungrouped flag stays, so that the call below can
        // tell whether the contact is already in that view.
        listing.groups = ListingOf(*contact).groups;
        for (Group* group : listing.groups) {
            // Appends without looking for duplicates, so the new groups' lists must not contain
            // these contacts beforehand.
            Members(*group).push_back(contact.get());
        }
        UngroupIfWithoutMembership(contact.get(), listing);
    }
}

void ContactCache::UngroupIfWithoutMembership(Contact* contact, Listing& listing) {
    // Contacts only lose memberships here: those left without one join the view's end.
    if (!HasMembership(*contact) && !listing.ungrouped) {
        ungrouped_.push_back(contact);
        listing.ungrouped = true;
    }
}

void ContactCache::SortEveryGroup() {
    for (const auto& group : groups_) {
        SortContactsByName(Members(*group));
    }
}

// ---- contacts

Contact* ContactCache::At(int i) {
    // Closes the gaps first, so that `i` counts contacts and an index in range does not give null.
    Settle();
    return i >= 0 && static_cast<std::size_t>(i) < all_.size() ? all_[i].get() : nullptr;
}

Contact* ContactCache::FindById(std::uint64_t id) {
    Settle();
    // held_ is keyed by address, so finding an id takes a walk.
    for (const auto& contact : all_) {
        if (contact->GetId() == id) {
            return contact.get();
        }
    }
    return nullptr;
}

int ContactCache::CountInStorage(std::uint8_t storage) {
    Settle();
    return static_cast<int>(std::count_if(all_.begin(), all_.end(), [storage](const auto& contact) {
        return contact->GetStorage() == storage;
    }));
}

Contact* ContactCache::InStorage(std::uint8_t storage, int index) {
    if (index < 0) {
        return nullptr;
    }
    Settle();
    StoragePosition& last = lastStoragePosition_;
    std::size_t position = 0;
    // Counts matches from -1, so the first match becomes index 0.
    int found = -1;
    // Walking on from the last answer is what makes a loop over a selection linear.
    if (last.generation == allGeneration_ && last.storage == storage && last.index >= 0 &&
        last.index < index) {
        // With matches at positions 0, 2 and 5 and index 1 answered last, a request for index 2
        // starts at position 3 with found at 1 and stops at 5. Asking for the same or a lower
        // index starts over, as does any change of generation.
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

const std::vector<Contact*>& ContactCache::Ungrouped() {
    Settle();
    // This is the live list, not a copy: later changes to the cache show in it.
    return ungrouped_;
}

const std::vector<Contact*>& ContactCache::Favourites() {
    Settle();
    return favourites_;
}

ContactCache::Listing ContactCache::ListingOf(const Contact& contact) const {
    Listing listing;
    for (const auto& row : ContactAccess::Record(contact).memberships) {
        // Two rows of one group count once, so the contact is not listed there twice. Rows of
        // groups not held are skipped here but still count as membership below.
        if (HoldsGroup(row->group) && !Contains(listing.groups, row->group)) {
            listing.groups.push_back(row->group);
        }
    }
    listing.ungrouped = !HasMembership(contact);
    listing.favourite = contact.IsFavorite();
    return listing;
}

void ContactCache::List(Contact* contact, std::size_t position) {
    // A new contact is in no view yet: it goes to the end of those it joins.
    Listing listing = ListingOf(*contact);
    // A plain push is enough: contacts freed since the last settle are still allocated in
    // departed_, so a new contact's address cannot be among the leavers.
    for (Group* group : listing.groups) {
        Members(*group).push_back(contact);
    }
    if (listing.ungrouped) {
        ungrouped_.push_back(contact);
    }
    if (listing.favourite) {
        favourites_.push_back(contact);
    }
    held_.insert_or_assign(contact, Held{position, std::move(listing)});
}

Contact* ContactCache::Adopt(std::unique_ptr<Contact> contact) {
    Contact* adopted = contact.get();
    all_.push_back(std::move(contact));
    // The position counts slots, gaps included: with five slots, one of them null, the new contact
    // gets position 5.
    List(adopted, all_.size() - 1);
    AllChanged();
    return adopted;
}

void ContactCache::AdoptLoaded(std::vector<std::unique_ptr<Contact>> contacts) {
    // Also resets contactsLoaded_, so that flag has to be set after this call, not before.
    ClearContacts();
    all_ = std::move(contacts);
    held_.reserve(all_.size());
    for (std::size_t i = 0; i < all_.size(); ++i) {
        List(all_[i].get(), i);
    }
    AllChanged();
}

void ContactCache::Reconcile(Contact* contact) {
    const auto held = held_.find(contact);
    if (held == held_.end()) {
        return;
    }
    Listing& listing = held->second.listing;
    Listing now = ListingOf(*contact);
    // Groups in both listings are left alone, so the contact keeps its place there. Listed in 3
    // and 7 and now belonging to 7 and 9, it leaves 3 and joins 9.
    for (Group* group : listing.groups) {
        if (!Contains(now.groups, group)) {
            Leave(&Members(*group), contact);
        }
    }
    for (Group* group : now.groups) {
        if (!Contains(listing.groups, group)) {
            Join(&Members(*group), Members(*group), contact);
        }
    }
    if (listing.ungrouped != now.ungrouped) {
        now.ungrouped ? Join(&ungrouped_, ungrouped_, contact) : Leave(&ungrouped_, contact);
    }
    if (listing.favourite != now.favourite) {
        now.favourite ? Join(&favourites_, favourites_, contact) : Leave(&favourites_, contact);
    }
    // The next comparison starts from here; a stale listing would repeat these moves.
    listing = std::move(now);
    AllChanged();  // the storage byte may have changed
}

void ContactCache::Leave(const void* view, Contact* contact) {
    leavers_[view].insert(contact);
    NoteOwed();
}

void ContactCache::Join(const void* view, std::vector<Contact*>& list, Contact* contact) {
    const auto left = leavers_.find(view);
    // Cancelling the removal is all that is needed. Pushing as well would list the contact twice,
    // and pushing without cancelling would lose it, since settling takes out every copy.
    if (left != leavers_.end() && left->second.erase(contact) != 0) {
        return;  // it has not been taken out yet
    }
    list.push_back(contact);
}

void ContactCache::Free(const std::unordered_set<const Contact*>& contacts) {
    for (const Contact* contact : contacts) {
        // Looked up by address alone, so an unknown pointer is never read through.
        const auto held = held_.find(contact);
        if (held == held_.end()) {
            continue;
        }
        // Slots are emptied, not erased, so the noted positions stay right during the loop.
        // Freeing positions 1 and 3 of five leaves two nulls, and the next settle closes all_ up
        // to three.
        std::unique_ptr<Contact>& owner = all_[held->second.position];
        const Listing& listing = held->second.listing;
        for (Group* group : listing.groups) {
            Leave(&Members(*group), owner.get());
        }
        if (listing.ungrouped) {
            Leave(&ungrouped_, owner.get());
        }
        if (listing.favourite) {
            Leave(&favourites_, owner.get());
        }
        departed_.push_back(std::move(owner));
        ++gaps_;
        // Comes last because `listing` refers into this entry. Count drops at once, as it is the
        // size of held_.
        held_.erase(held);
    }
    // Needed even without a Leave call: a contact that is no favourite and has rows only of groups
    // not held is in no view, yet leaves a gap.
    NoteOwed();
}

void ContactCache::Settle() {
    // The acquire pairs with the release below: a reader that sees false also sees the finished
    // lists.
    if (!owed_.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard lock(settleMutex_);
    // Checked again under the lock, since another reader may have done the work while this one
    // waited.
    if (owed_.load(std::memory_order_relaxed)) {
        SettleLocked();
        // Cleared only after the work; earlier, another reader could skip the lock and read a list
        // in mid-change.
        owed_.store(false, std::memory_order_release);
    }
}

void ContactCache::SettleLocked() {
    const auto takeOut = [this](const void* view, std::vector<Contact*>& list) {
        const auto left = leavers_.find(view);
        if (left != leavers_.end()) {
            // One pass takes out all leavers of this view, however many there are, and keeps the
            // order of the rest.
            std::erase_if(
                list, [&left](const Contact* contact) { return left->second.contains(contact); });
        }
    };
    if (!leavers_.empty()) {
        takeOut(&ungrouped_, ungrouped_);
        takeOut(&favourites_, favourites_);
        for (const auto& group : groups_) {
            takeOut(&Members(*group), Members(*group));
        }
        leavers_.clear();
    }
    if (gaps_ != 0) {
        std::erase_if(all_, [](const auto& contact) { return contact == nullptr; });
        gaps_ = 0;
        RenumberAll();
    }
    // Freed last, when neither the views nor leavers_ point at them any more.
    departed_.clear();
}

void ContactCache::RenumberAll() {
    for (std::size_t i = 0; i < all_.size(); ++i) {
        // Expects all_ without gaps: `at` throws for an address that held_ does not know, null
        // included.
        held_.at(all_[i].get()).position = i;
    }
    AllChanged();
}

void ContactCache::ClearContacts() {
    ungrouped_.clear();
    favourites_.clear();
    for (const auto& group : groups_) {
        // The groups outlive the contacts here, so their lists must be emptied too.
        Members(*group).clear();
    }
    held_.clear();
    all_.clear();
    leavers_.clear();
    departed_.clear();
    gaps_ = 0;
    owed_.store(false, std::memory_order_release);
    contactsLoaded_ = false;
    AllChanged();
}

void ContactCache::Sort(int which, Group* group) {
    Settle();
    switch (which) {
        case vexa::contact_list_every: {
            SortAll();
            // The other views are parts of the all view: they take its order.
            OrderLikeAll(ungrouped_);
            OrderLikeAll(favourites_);
            for (const auto& held : groups_) {
                OrderLikeAll(Members(*held));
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
            // A null group stands for every group; one the cache does not hold is ignored.
            if (!group) {
                SortEveryGroup();
            } else if (HoldsGroup(group)) {
                SortContactsByName(Members(*group));
            }
            break;
        default:
            break;
    }
}

void ContactCache::SortAll() {
    std::vector<Contact*> sorted;
    sorted.reserve(all_.size());
    for (const auto& contact : all_) {
        sorted.push_back(contact.get());
    }
    SortContactsByName(sorted);
    // The same objects in the new order: the owners only change places.
    for (auto& owner : all_) {
        // All owners let go before any takes a new pointer, otherwise reset would free a contact
        // still waiting in `sorted`. Nothing between the two loops can throw and leak them.
        owner.release();
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        all_[i].reset(sorted[i]);
    }
    RenumberAll();
}

void ContactCache::OrderLikeAll(std::vector<Contact*>& list) const {
    // A contact the all view does not hold goes to the end.
    std::vector<std::pair<std::size_t, Contact*>> ranked;
    ranked.reserve(list.size());
    for (Contact* contact : list) {
        const auto held = held_.find(contact);
        // all_.size() is one past the last position. With six contacts, a list at positions 4,
        // unknown and 1 ranks as 4, 6, 1 and ends up as 1, 4, unknown. The positions must be
        // current, so Sort calls SortAll first.
        ranked.emplace_back(held != held_.end() ? held->second.position : all_.size(), contact);
    }
    // Stable, so that several unknown contacts, all of equal rank, keep their order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i] = ranked[i].second;
    }
}
