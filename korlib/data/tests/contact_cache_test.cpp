// The contact cache keeps its views consistent with the contacts' rows and never leaves a
// contact pointing at a group it freed (the sanitizer build turns such a pointer into a
// failure the moment it is used).
#include "korlib/data/contact_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/contact_system.h"

namespace {

// Fills a cache with three groups and three contacts, changes rows, flags or groups, and compares
// the views with lists in their expected order. The cache owns the objects; the tests keep plain
// pointers, which are dead once the object is freed. A change made on a contact itself reaches the
// views through Reconcile, while group changes go through the cache. ExpectConsistent then checks
// the cache in both directions, from rows to views and back.
std::unique_ptr<vexa::Group> NewGroup(std::uint64_t id, const wchar_t* name) {
    auto group = std::make_unique<vexa::Group>();
    group->SetId(id);
    group->SetName(name);
    return group;
}

std::unique_ptr<vexa::Contact> NewContact(std::uint64_t id, const wchar_t* given) {
    auto contact = std::make_unique<vexa::Contact>();
    contact->SetId(id);
    contact->SetName(vexa::name_given, given);
    return contact;
}

std::vector<vexa::Contact*> Members(const vexa::Group& group) {
    std::vector<vexa::Contact*> members;
    for (int i = 0; i < group.GetContactCount(); ++i) {
        members.push_back(group.GetContact(i));
    }
    return members;
}

bool Contains(const std::vector<vexa::Contact*>& list, const vexa::Contact* contact) {
    // A contact listed twice gives false just as a missing one does, so a duplicate fails wherever
    // membership is expected.
    return std::count(list.begin(), list.end(), contact) == 1;
}

// Every view holds exactly the contacts its rule asks for, each once.
void ExpectConsistent(ContactCache& cache) {
    for (int i = 0; i < cache.Count(); ++i) {
        vexa::Contact* contact = cache.At(i);
        // Comparing the two truths catches both mistakes: a contact missing from the view and one
        // that should have left it.
        EXPECT_EQ(Contains(cache.Ungrouped(), contact), contact->GetGroupCount() == 0) << i;
        EXPECT_EQ(Contains(cache.Favourites(), contact), contact->IsFavorite()) << i;
        for (int g = 0; g < contact->GetGroupCount(); ++g) {
            // Stops here if the cache does not know the pointer, since the next lines read through
            // it.
            ASSERT_TRUE(cache.HoldsGroup(contact->GetGroup(g)));
            EXPECT_TRUE(Contains(Members(*contact->GetGroup(g)), contact));
            // Reading the name touches the group's memory; test groups therefore need a name that
            // is not empty.
            EXPECT_FALSE(contact->GetGroup(g)->GetName()[0] == L'\0');  // alive
        }
        // Rows for groups a contact has left are pointers too and must not outlast the group.
        for (int g = 0; g < contact->GetDeledGroupCount(); ++g) {
            EXPECT_TRUE(cache.HoldsGroup(contact->GetDeledGroup(g)));
        }
    }
    // The loop above shows that each row has its member, not that each member has a row. Equal
    // totals settle that: after SetUp the groups hold 1, 2 and 0 members, and Ann has two rows,
    // Bob one and Cid none, so 3 equals 3.
    std::size_t memberships = 0;
    for (int g = 0; g < cache.GroupCount(); ++g) {
        memberships += Members(*cache.GroupAt(g)).size();
    }
    std::size_t rows = 0;
    for (int i = 0; i < cache.Count(); ++i) {
        rows += static_cast<std::size_t>(cache.At(i)->GetGroupCount());
    }
    EXPECT_EQ(memberships, rows);
}

class ContactCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ids arrive as 30, 10, 20, so an ordered list is the cache's own work.
        cache_.AddGroup(NewGroup(30, L"Friends"));
        cache_.AddGroup(NewGroup(10, L"Family"));
        cache_.AddGroup(NewGroup(20, L"Work"));
        family_ = cache_.FindGroup(10);
        work_ = cache_.FindGroup(20);
        friends_ = cache_.FindGroup(30);

        // The groups must be in the cache before this, because the contacts' rows point at the
        // cached objects.
        auto ann = NewContact(1, L"Ann");
        ann->AssignToGroup(family_);
        ann->AssignToGroup(work_);
        ann->SetFavorite(true);
        auto bob = NewContact(2, L"Bob");
        bob->AssignToGroup(work_);
        // Bob ends with one row, Work, and a separate record that still points at Friends.
        bob->AssignToGroup(friends_);
        bob->RemoveFromGroup(friends_);  // left, not yet sent
        auto cid = NewContact(3, L"Cid");
        ann_ = cache_.Adopt(std::move(ann));
        bob_ = cache_.Adopt(std::move(bob));
        cid_ = cache_.Adopt(std::move(cid));
    }

    ContactCache cache_;
    vexa::Group* family_ = nullptr;
    vexa::Group* work_ = nullptr;
    vexa::Group* friends_ = nullptr;
    vexa::Contact* ann_ = nullptr;
    vexa::Contact* bob_ = nullptr;
    vexa::Contact* cid_ = nullptr;
};

TEST_F(ContactCacheTest, GroupsAreKeptInIdOrderOncePerId) {
    EXPECT_EQ(cache_.GroupAt(0), family_);
    EXPECT_EQ(cache_.GroupAt(1), work_);
    EXPECT_EQ(cache_.GroupAt(2), friends_);
    EXPECT_EQ(cache_.GroupAt(3), nullptr);
    EXPECT_FALSE(cache_.AddGroup(NewGroup(20, L"Second work")));
    EXPECT_EQ(cache_.FindGroup(20), work_);
    EXPECT_EQ(cache_.FindGroupByName(L"Work"), work_);
    EXPECT_EQ(cache_.FindGroupByName(L"work"), nullptr);
    ExpectConsistent(cache_);
}

TEST_F(ContactCacheTest, ReloadedGroupsKeepTheMembershipsOfIdsStillThere) {
    std::vector<std::unique_ptr<vexa::Group>> reloaded;
    reloaded.push_back(NewGroup(20, L"Work, renamed"));
    reloaded.push_back(NewGroup(40, L"New"));
    reloaded.push_back(NewGroup(20, L"Work again"));  // the first of an id wins
    // After this call the fixture's group pointers are no longer used: group 20 is looked up
    // again, and Ann's rows go from 10 and 20 to 20 alone, pointing at the new object.
    cache_.ReplaceGroups(std::move(reloaded));

    ASSERT_EQ(cache_.GroupCount(), 2);
    vexa::Group* work = cache_.FindGroup(20);
    EXPECT_STREQ(work->GetName(), L"Work, renamed");
    ASSERT_EQ(ann_->GetGroupCount(), 1);
    EXPECT_EQ(ann_->GetGroup(0), work);
    EXPECT_EQ(Members(*work), (std::vector<vexa::Contact*>{ann_, bob_}));
    // Friends is gone: Bob's record of having left it goes with it.
    EXPECT_EQ(bob_->GetDeledGroupCount(), 0);
    ExpectConsistent(cache_);

    std::vector<std::unique_ptr<vexa::Group>> none;
    cache_.ReplaceGroups(std::move(none));
    // The order is that of joining the view: Cid was there from the start, Ann and Bob come when
    // their last group goes.
    EXPECT_EQ(cache_.Ungrouped(), (std::vector<vexa::Contact*>{cid_, ann_, bob_}));
    ExpectConsistent(cache_);
}

TEST_F(ContactCacheTest, ClearingOrErasingGroupsDropsTheMemberships) {
    cache_.EraseGroup(friends_);
    EXPECT_EQ(bob_->GetDeledGroupCount(), 0);
    EXPECT_EQ(bob_->GetGroupCount(), 1);
    ExpectConsistent(cache_);

    cache_.EraseGroup(work_);
    // Ann still has Family, so only Bob loses his last group here.
    EXPECT_EQ(cache_.Ungrouped(), (std::vector<vexa::Contact*>{cid_, bob_}));
    ExpectConsistent(cache_);

    cache_.ClearGroups();
    EXPECT_EQ(cache_.GroupCount(), 0);
    EXPECT_EQ(cache_.Ungrouped(), (std::vector<vexa::Contact*>{cid_, bob_, ann_}));
    EXPECT_FALSE(cache_.GroupsLoaded());
    ExpectConsistent(cache_);
}

TEST_F(ContactCacheTest, ReconcileFollowsChangedRowsAndFlags) {
    // A membership assigned on the PC and one left, as an update brings them back.
    cid_->AssignToGroup(friends_);
    ann_->RemoveGroup(family_);
    ann_->RemoveGroup(work_);
    ann_->SetFavorite(false);
    bob_->SetFavorite(true);
    // The changes above were made on the contacts alone, and the views learn of them one contact
    // at a time.
    for (vexa::Contact* contact : {ann_, bob_, cid_}) {
        cache_.Reconcile(contact);
    }
    EXPECT_EQ(cache_.Ungrouped(), (std::vector<vexa::Contact*>{ann_}));
    EXPECT_EQ(cache_.Favourites(), (std::vector<vexa::Contact*>{bob_}));
    EXPECT_EQ(Members(*friends_), (std::vector<vexa::Contact*>{cid_}));
    ExpectConsistent(cache_);

    // A contact the cache does not hold joins no view.
    vexa::Contact stranger;
    stranger.SetFavorite(true);
    cache_.Reconcile(&stranger);
    EXPECT_EQ(cache_.Favourites().size(), 1u);
}

TEST_F(ContactCacheTest, FreedContactsLeaveEveryView) {
    cache_.Free({ann_, bob_});
    EXPECT_EQ(cache_.Count(), 1);
    // Ann is already freed, so Holds may compare the pointer but must not read through it.
    EXPECT_FALSE(cache_.Holds(ann_));
    EXPECT_TRUE(cache_.Favourites().empty());
    EXPECT_TRUE(Members(*work_).empty());
    ExpectConsistent(cache_);

    // Set first, so that the false below shows the clearing reset it.
    cache_.SetContactsLoaded(true);
    cache_.ClearContacts();
    EXPECT_EQ(cache_.Count(), 0);
    EXPECT_TRUE(cache_.Ungrouped().empty());
    EXPECT_FALSE(cache_.ContactsLoaded());
    EXPECT_EQ(cache_.GroupCount(), 3);
}

TEST_F(ContactCacheTest, ContactsLeavingAndRejoiningBetweenReadsShowOnceInTheirPlace) {
    // Bob leaves Work and comes back, Ann stops and starts being a favourite, and Cid is
    // freed, all before any view is read again.
    bob_->RemoveGroup(work_);
    // Without this call in between, the leaving and the return would cancel out unseen; with it
    // both changes reach the cache before a view is read.
    cache_.Reconcile(bob_);
    bob_->AssignToGroup(work_);
    cache_.Reconcile(bob_);
    ann_->SetFavorite(false);
    cache_.Reconcile(ann_);
    ann_->SetFavorite(true);
    cache_.Reconcile(ann_);
    cache_.Free({cid_});
    EXPECT_EQ(Members(*work_), (std::vector<vexa::Contact*>{ann_, bob_}));
    EXPECT_EQ(cache_.Favourites(), (std::vector<vexa::Contact*>{ann_}));
    // Bob had no group for a moment and so belonged here; his return must take him out again, and
    // Cid is gone.
    EXPECT_TRUE(cache_.Ungrouped().empty());
    EXPECT_EQ(cache_.FindById(2), bob_);
    EXPECT_EQ(cache_.FindById(3), nullptr);
    ExpectConsistent(cache_);
}

TEST_F(ContactCacheTest, StorageSelectionsFollowTheAllView) {
    std::vector<std::unique_ptr<vexa::Contact>> loaded;
    for (int i = 0; i < 50; ++i) {
        auto contact = NewContact(100 + i, L"SIM");
        // The 50 contacts split into 17, 17 and 16 for storages 0, 1 and 2.
        contact->SetStorage(static_cast<unsigned char>(i % 3));
        loaded.push_back(std::move(contact));
    }
    cache_.AdoptLoaded(std::move(loaded));
    const auto expected = [this](std::uint8_t storage) {
        std::vector<vexa::Contact*> selection;
        for (int i = 0; i < cache_.Count(); ++i) {
            if (cache_.At(i)->GetStorage() == storage) {
                selection.push_back(cache_.At(i));
            }
        }
        return selection;
    };
    for (int round = 0; round < 2; ++round) {
        for (std::uint8_t storage = 0; storage < 3; ++storage) {
            std::vector<vexa::Contact*> walked;
            for (int i = 0; i < cache_.CountInStorage(storage); ++i) {
                walked.push_back(cache_.InStorage(storage, i));
            }
            EXPECT_EQ(walked, expected(storage));
            // One past the end and a negative index both give null, not a neighbour.
            EXPECT_EQ(cache_.InStorage(storage, cache_.CountInStorage(storage)), nullptr);
            EXPECT_EQ(cache_.InStorage(storage, -1), nullptr);
            // Asking backwards gives the same contacts.
            EXPECT_EQ(cache_.InStorage(storage, 1), walked.at(1));
        }
        // After a change the walk starts over.
        vexa::Contact* moved = cache_.At(4);
        moved->SetStorage(2);
        cache_.Reconcile(moved);
        // Removing the first contact shifts the later indices, and the second round checks the
        // selections after both changes.
        cache_.Free({cache_.At(0)});
    }
}

}  // namespace
