// The contact system against the simulated phone: the load and its views, the changes of
// contacts and groups and what they refuse, failures and cancellation.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "korlib/connect/command_socket.h"
#include "korlib/data/contact_name_order.h"
#include "korlib/data/contact_record.h"
#include "korlib/data/contact_system_impl.h"
#include "korlib/data/module_table.h"
#include "korlib/data/tests/contact_system_fixture.h"
#include "platform/base/text_convert.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vexa::Contact;
using vexa::Group;
using vexa::phonesim::ConnectionEnd;
using vexa::phonesim::ContactsSection;
using vexa::phonesim::FaultSwitches;
using vexa::phonesim::kRowEmail;
using vexa::phonesim::kRowMembership;
using vexa::phonesim::kRowPhone;
using vexa::phonesim::PhoneContact;
using vexa::test::kUntouchedLastError;

using ContactIds = std::set<std::uint64_t>;

// The list holds the view's own pointers in the view's order, not copies of contacts. `count` is
// asked again before each step, so a view that shrinks during the walk ends it early instead of
// reading past the end.
template <typename Count, typename At>
std::vector<Contact*> Collect(Count count, At at) {
    std::vector<Contact*> list;
    for (int i = 0; i < count(); ++i) {
        list.push_back(at(i));
    }
    return list;
}

// A set loses order and hides duplicates, so the sizes are compared as well: ids 3, 3, 5 give a
// set of two against a list of three and the test fails. Order is left to ExpectSortedByName.
ContactIds IdsOf(const std::vector<Contact*>& list) {
    ContactIds ids;
    for (Contact* contact : list) {
        ids.insert(contact->GetId());
    }
    EXPECT_EQ(ids.size(), list.size()) << "a contact listed twice";
    return ids;
}

// Comparing neighbours is enough because the order is transitive. The check asks that no contact
// is less than the one before it, so equal names pass in either order, and lists of zero or one
// contact pass without a comparison.
void ExpectSortedByName(const std::vector<Contact*>& list) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_FALSE(ContactNameLess(*list[i], *list[i - 1]))
            << i << ": " << list[i]->GetId() << " before " << list[i - 1]->GetId();
    }
}

// The helpers read either side of a comparison: the system's cached views, or the phone's own
// store. They go through `system_` on each call, so they keep working in a test that puts another
// system in its place.
class ContactSystemTest : public vexa::test::ContactSystemFixture {
  protected:
    ContactSystemTest() : ContactSystemFixture("127.0.0.141") {}

    std::vector<Contact*> All() {
        return Collect([&] { return system_->GetContactCount(vexa::contact_store_all); },
                       [&](int i) { return system_->GetContact(vexa::contact_store_all, i); });
    }
    std::vector<Contact*> Ungrouped() {
        return Collect([&] { return system_->GetUngroupedCount(); },
                       [&](int i) { return system_->GetUngroupedContact(i); });
    }
    std::vector<Contact*> Favourites() {
        return Collect([&] { return system_->GetFavoriteCount(); },
                       [&](int i) { return system_->GetFavoriteContact(i); });
    }
    // Reads the group's own member list, so the group must still be held by the system. A group
    // pointer taken before a reload of the groups must not be passed here.
    static std::vector<Contact*> Members(const Group* group) {
        return Collect([&] { return group->GetContactCount(); },
                       [&](int i) { return group->GetContact(i); });
    }
    // A linear search of the all view that returns the pointer the system holds. Comparing it with
    // a pointer the test kept shows whether the system still uses the same object; null means the
    // id is no longer listed.
    Contact* Cached(std::uint64_t id) {
        for (Contact* contact : All()) {
            if (contact->GetId() == id) {
                return contact;
            }
        }
        return nullptr;
    }
    // Ids of the phone's contacts that `pick` selects.
    template <typename Pick>
    ContactIds PhoneIds(Pick pick) {
        // The ids are copied out while the store's lock is held, so the caller keeps nothing that
        // belongs to the store. `pick` runs under that lock too and should do no more than look at
        // its contact.
        return OnPhone([&](ContactsSection& section) {
            ContactIds ids;
            for (const auto& [id, contact] : section.Contacts()) {
                if (pick(contact)) {
                    // The phone keys its contacts with signed ids while Contact uses unsigned
                    // ones; the cast lets both sides be compared as ContactIds.
                    ids.insert(static_cast<std::uint64_t>(id));
                }
            }
            return ids;
        });
    }
    // A listed contact with at least that many numbers and no group.
    Contact* UngroupedWithNumbers(int numbers) {
        for (Contact* contact : Ungrouped()) {
            // Both conditions must hold, and the numbers counted are those of the cached contact.
            // When no sample contact fits, the result is null, so a caller has to assert it before
            // use.
            if (contact->GetPhoneCount() >= numbers && contact->GetStorage() == 0) {
                return contact;
            }
        }
        return nullptr;
    }
    Group* GroupNamed(const wchar_t* name) { return system_->FindGroupByName(name); }
};

// Each view is compared with ids picked directly from the phone's store, so a contact that is
// missing and one that is there by mistake both fail. The order is checked apart from the
// contents.
TEST_F(ContactSystemTest, LoadFillsEveryViewInNameOrder) {
    EXPECT_FALSE(system_->IsLoaded());
    Load();
    EXPECT_TRUE(system_->IsLoaded());
    EXPECT_TRUE(system_->IsGroupLoaded());
    // One request fetches the groups and one the contacts. Other tests count on this number too.
    EXPECT_EQ(RequestsSent(), 2u);

    const std::vector<Contact*> all = All();
    EXPECT_EQ(IdsOf(all), PhoneIds([](const PhoneContact&) { return true; }));
    EXPECT_EQ(all.size(), static_cast<std::size_t>(ContactsSection::kSampleContacts));
    ExpectSortedByName(all);
    // The load brings the short form of each contact; the detail flag is set later, by LoadDetail.
    for (Contact* contact : all) {
        EXPECT_FALSE(contact->IsLoadDetail());
    }

    EXPECT_EQ(IdsOf(Ungrouped()),
              PhoneIds([](const PhoneContact& c) { return c.Rows(kRowMembership).empty(); }));
    ExpectSortedByName(Ungrouped());
    EXPECT_EQ(IdsOf(Favourites()),
              PhoneIds([](const PhoneContact& c) { return c.favourite == 1; }));
    ExpectSortedByName(Favourites());

    // This has to stop the test on failure, because group 3 is looked up below by its index. Index
    // 6 is one past the last group and must give null.
    ASSERT_EQ(system_->GetGroupCount(), 6);
    EXPECT_EQ(system_->GetGroup(6), nullptr);
    int builtIn = 0;
    for (int g = 0; g < system_->GetGroupCount(); ++g) {
        Group* group = system_->GetGroup(g);
        EXPECT_EQ(system_->FindGroupById(group->GetId()), group);
        // Groups come in strictly rising id order, which also rules out two groups with the same
        // id. The first group has no neighbour to compare with.
        if (g > 0) {
            EXPECT_LT(system_->GetGroup(g - 1)->GetId(), group->GetId());
        }
        builtIn += group->IsDefaultGrp();
        // A membership row keeps the group's id as text, so the number is turned into text once
        // and compared with field 1 of each row. Group 42 would match a row holding "42".
        const std::string id = std::to_string(group->GetId());
        EXPECT_EQ(IdsOf(Members(group)), PhoneIds([&id](const PhoneContact& c) {
                      for (const auto& row : c.Rows(kRowMembership)) {
                          if (row.Data(1) == id) {
                              return true;
                          }
                      }
                      return false;
                  }));
        ExpectSortedByName(Members(group));
    }
    // The flags of six groups add up to 3, so half of the sample's groups are built in.
    EXPECT_EQ(builtIn, 3);
    EXPECT_EQ(GroupNamed(L"同学"), system_->GetGroup(3));
    // The sample has a group named "VIP", so this null shows that the search by name is
    // case-sensitive.
    EXPECT_EQ(GroupNamed(L"vip"), nullptr);
    EXPECT_EQ(system_->FindGroupById(4242), nullptr);

    // The store selections part the all view, each in its order.
    int selected = 0;
    // Each store from 0 to 2 must hold something, or its comparison would prove nothing. The sizes
    // are added up so that the parts together must make the whole view.
    for (unsigned store = 0; store < 3; ++store) {
        const std::vector<Contact*> part =
            Collect([&] { return system_->GetContactCount(store); },
                    [&](int i) { return system_->GetContact(store, i); });
        EXPECT_FALSE(part.empty()) << store;
        EXPECT_EQ(IdsOf(part),
                  PhoneIds([store](const PhoneContact& c) { return c.storage == store; }));
        ExpectSortedByName(part);
        selected += static_cast<int>(part.size());
    }
    EXPECT_EQ(selected, system_->GetContactCount(vexa::contact_store_all));
    // A store number outside the selections acts as an empty view: count zero and a null contact.
    // An index of -1, or one equal to the count, gives null as well.
    EXPECT_EQ(system_->GetContactCount(4), 0);
    EXPECT_EQ(system_->GetContact(4, 0), nullptr);
    EXPECT_EQ(system_->GetContact(vexa::contact_store_all, -1), nullptr);
    EXPECT_EQ(system_->GetUngroupedContact(system_->GetUngroupedCount()), nullptr);

    // The last contact in name order must have a number, since its first phone is read without a
    // check.
    Contact* numbered = all.back();
    const std::wstring number = numbered->GetPhone(0)->GetNumber();
    // The number's text is compared and not the contact, so the test still holds when another
    // contact with the same number is found first.
    EXPECT_EQ(system_->FindContactByNumber(number.c_str())->GetPhone(0)->GetNumber(), number);
    EXPECT_EQ(system_->FindContactByNumber(L"999"), nullptr);
    EXPECT_EQ(system_->FindContactByNumber(nullptr), nullptr);
    // The lookups above that found nothing count as plain answers: none of them may set the last
    // error.
    EXPECT_EQ(korGetLastError(), kUntouchedLastError);
}

// Clearing `linkUp_` makes the request target report that no phone is there. The test does this
// once before any load and once after a good one, to see what each failure leaves in the cache.
TEST_F(ContactSystemTest, WithoutAPhoneNothingIsSentAndNothingCountsAsLoaded) {
    linkUp_ = false;
    EXPECT_EQ(system_->LoadSimpleAll(), vexa::kContactsLoadFailed);
    EXPECT_FALSE(system_->IsLoaded());
    EXPECT_FALSE(system_->IsGroupLoaded());

    linkUp_ = true;
    Load();
    // These are pointers, so comparing with this list later checks for the same objects in the
    // same order, not just for equal contents.
    const std::vector<Contact*> loaded = All();
    linkUp_ = false;
    // The cache stays as it was, still loaded.
    EXPECT_EQ(system_->LoadSimpleAll(), vexa::kContactsLoadFailed);
    EXPECT_EQ(All(), loaded);
    EXPECT_TRUE(system_->IsLoaded());

    Contact* contact = loaded.front();
    // The refused creates below do not take this contact over, so it stays with the test, which
    // deletes it itself.
    Contact* fresh = system_->NewContact();
    fresh->SetName(vexa::name_given, L"New");
    // Each change must fail as a whole: the cache is compared afterwards, and the last error must
    // still be the untouched value at the end.
    EXPECT_FALSE(system_->LoadDetail(contact));
    EXPECT_FALSE(system_->UpdateContact(contact));
    EXPECT_FALSE(system_->DeleteContact(contact));
    EXPECT_FALSE(system_->DeleteContacts({contact}));
    EXPECT_FALSE(system_->CreateContact(fresh));
    EXPECT_FALSE(system_->CreateContacts({fresh}));
    EXPECT_FALSE(system_->AddToFavorites(contact));
    EXPECT_FALSE(system_->DeleteAllContacts());
    EXPECT_FALSE(system_->DeleteGroup(system_->GetGroup(4)));
    EXPECT_EQ(All(), loaded);
    delete fresh;

    // A group load empties the group cache first; the contacts lose their memberships.
    EXPECT_FALSE(system_->LoadGroups());
    EXPECT_EQ(system_->GetGroupCount(), 0);
    EXPECT_FALSE(system_->IsGroupLoaded());
    // Without groups no contact has a membership left, so the ungrouped view grows to the size of
    // the all view.
    EXPECT_EQ(Ungrouped().size(), loaded.size());
    EXPECT_EQ(korGetLastError(), kUntouchedLastError);
    // The two requests belong to the one good load in the middle. All the other calls ended before
    // anything was sent.
    EXPECT_EQ(RequestsSent(), 2u);
}

TEST_F(ContactSystemTest, ALoadWhoseSecondConnectionFailsIsNotLoaded) {
    int connections = 0;
    // The callback answers true the first time it is asked and false from then on: the counter is
    // 1, then 2. The group list therefore gets its connection and the contact list does not.
    system_ = MakeContactSystem(std::make_unique<EndpointRequestTarget>(
        address_, simulator_.ProtocolPort(), [&connections] { return ++connections == 1; }));
    EXPECT_EQ(system_->LoadSimpleAll(), vexa::kContactsLoadFailed);
    // The six groups that did arrive stay in the cache, yet IsGroupLoaded is false. A group count
    // above zero is thus no sign of a finished load.
    EXPECT_EQ(system_->GetGroupCount(), 6);
    EXPECT_EQ(system_->GetContactCount(vexa::contact_store_all), 0);
    EXPECT_FALSE(system_->IsLoaded());
    EXPECT_FALSE(system_->IsGroupLoaded());
}

// The load waits twice, first for the groups and then for the contacts. Each half of the test
// holds one of these replies back and cancels from this thread while the load blocks in another.
TEST_F(ContactSystemTest, CancelEndsEitherWaitOfTheLoad) {
    system_->CancelLoadContacts();  // nothing waits: nothing happens
    system_->CancelLoadGroups(1);

    // The group list is never answered.
    FaultSwitches silent;
    // Without a reply the load stays in its first wait, so that a cancel can end it there.
    silent.noReply = true;
    simulator_.SetFaults(silent);
    auto loading = std::async(std::launch::async, [this] { return system_->LoadSimpleAll(); });
    const auto cancelUntil = std::chrono::steady_clock::now() + vexa::test::kStateWait;
    // A cancel that arrives before the load has begun to wait is lost, so it is repeated about
    // every 5 ms until the load returns. The deadline keeps a cancel that does not work from
    // looping forever.
    while (loading.wait_for(5ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < cancelUntil) {
        system_->CancelLoadGroups(1);
    }
    // `get` also waits for the loading thread to finish, so the fault switches are changed only
    // after the first load is over.
    ASSERT_EQ(loading.get(), vexa::kContactsLoadCancelled);
    EXPECT_EQ(system_->GetGroupCount(), 0);
    EXPECT_FALSE(system_->IsGroupLoaded());

    // The groups arrive; the contact list is held back until the test lets it go.
    simulator_.SetFaults({});
    std::promise<void> release;
    // The handler is stored and may be copied, and it runs outside this thread. A shared future
    // can be copied into it, which a plain future does not allow.
    std::shared_future<void> released = release.get_future().share();
    // The normal handler is fetched before it is replaced, so the new one can pass on the real
    // contact list once it is released.
    const auto list = simulator_.Handlers().Find(module_contact, contact_short_list);
    simulator_.Handlers().Register(module_contact, contact_short_list,
                                   [released, list](const vexa::phonesim::Request& request,
                                                    vexa::phonesim::PhoneStore& store) {
                                       // The wait ends with the release or after ten seconds at
                                       // the latest, so the simulator cannot hang on it for good.
                                       released.wait_for(10s);
                                       return list(request, store);
                                   });
    loading = std::async(std::launch::async, [this] { return system_->LoadSimpleAll(); });
    // The count goes on from the first half: one unanswered group request, then the groups and the
    // contact list of this load make three. At three the load has its groups and is waiting for
    // contacts.
    ASSERT_TRUE(simulator_.Requests().WaitForCount(3, 60s));
    const auto cancelAgainUntil = std::chrono::steady_clock::now() + vexa::test::kStateWait;
    while (loading.wait_for(5ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < cancelAgainUntil) {
        system_->CancelLoadContacts(1);
    }
    // The handler is let go before the result is read, so it no longer waits when the test ends.
    release.set_value();
    ASSERT_EQ(loading.get(), vexa::kContactsLoadCancelled);
    // As after a failed contact list, the groups stay cached but neither part counts as loaded. A
    // cancel sets no last error.
    EXPECT_EQ(system_->GetGroupCount(), 6);
    EXPECT_EQ(system_->GetContactCount(vexa::contact_store_all), 0);
    EXPECT_FALSE(system_->IsLoaded());
    EXPECT_FALSE(system_->IsGroupLoaded());
    EXPECT_EQ(korGetLastError(), kUntouchedLastError);
}

// Each fault hits the group list, the first reply of a load, so no group may reach the cache. The
// table separates the returned result from the last error, which do not change together.
TEST_F(ContactSystemTest, FaultyRepliesFailTheLoad) {
    struct Case {
        const char* name;
        FaultSwitches faults;
        int result;
        int lastError;
    };
    FaultSwitches wrongModule;
    wrongModule.wrongModule = true;
    FaultSwitches garbage;
    garbage.garbageBody = true;
    FaultSwitches closes;
    closes.end = ConnectionEnd::kCloseBeforeReply;
    // A reply that cannot be decoded gives the general failure and an error code. A connection
    // closed before the reply is told by the returned value alone, and the last error stays as it
    // was.
    for (const Case& c :
         {Case{"wrong module", wrongModule, vexa::kContactsLoadFailed, err_protocol_decode_failed},
          Case{"garbage", garbage, vexa::kContactsLoadFailed, err_protocol_decode_failed},
          Case{"closed", closes, kReplyConnectionClosed, kUntouchedLastError}}) {
        SCOPED_TRACE(c.name);
        // Without this reset the closed connection, which sets no code, would show the decode
        // error of the row before it.
        korSetLastError(kUntouchedLastError);
        simulator_.SetFaults(c.faults);
        EXPECT_EQ(system_->LoadSimpleAll(), c.result);
        EXPECT_FALSE(system_->IsLoaded());
        EXPECT_EQ(system_->GetGroupCount(), 0);
        EXPECT_EQ(korGetLastError(), c.lastError);
        // Loading the groups alone fails under the same fault. It comes last so that it cannot
        // change the error code checked above.
        EXPECT_FALSE(system_->LoadGroups());
    }
}

TEST_F(ContactSystemTest, DetailsReplaceTheListedContactInPlace) {
    Load();
    // The set is sorted, so this is the lowest id among the contacts with an e-mail and more than
    // one number. The sample must hold at least one such contact, as `begin` is read without a
    // check.
    const std::uint64_t id = *PhoneIds([](const PhoneContact& c) {
                                  return !c.Rows(kRowEmail).empty() && c.Rows(kRowPhone).size() > 1;
                              }).begin();
    Contact* contact = Cached(id);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->GetEmailCount(), 0);  // the list carries no e-mail
    ASSERT_TRUE(system_->LoadDetail(contact));
    EXPECT_TRUE(contact->IsLoadDetail());
    // Details are filled into the object that is already listed. Pointers to it that a caller
    // holds therefore stay good after LoadDetail.
    EXPECT_EQ(Cached(id), contact);
    // The contact is returned by value, so it can be read after the store's lock is released.
    const PhoneContact onPhone =
        OnPhone([id](ContactsSection& s) { return *s.FindContact(static_cast<std::int64_t>(id)); });
    ASSERT_EQ(contact->GetEmailCount(), 1);
    // The phone's rows hold UTF-8 and the contact holds wide text, so one side is converted before
    // they are compared.
    EXPECT_EQ(vexa::text::WideToUtf8(contact->GetEmail(0)->GetEmail()),
              onPhone.Rows(kRowEmail)[0].Data(1));

    // A contact without id, or one the system does not hold, is refused before anything
    // goes out.
    const std::size_t sent = RequestsSent();
    Contact outsider;
    EXPECT_FALSE(system_->LoadDetail(&outsider));
    EXPECT_EQ(korGetLastError(), err_item_without_id);
    // Now the id is one the system knows, but the object is not. It is still refused, so
    // LoadDetail wants the listed object itself and a matching id is not enough.
    outsider.SetId(id);
    EXPECT_FALSE(system_->LoadDetail(&outsider));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_EQ(RequestsSent(), sent);

    // A contact the phone no longer has cannot be read.
    OnPhone([id](ContactsSection& s) { return s.DeleteContact(static_cast<std::int64_t>(id)); });
    // The refusals above have set the last error, so it is reset to make sure the next code comes
    // from this call.
    korSetLastError(kUntouchedLastError);
    EXPECT_FALSE(system_->LoadDetail(contact));
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    EXPECT_TRUE(contact->IsLoadDetail());  // the cached contact stays as it was
    EXPECT_EQ(contact->GetEmailCount(), 1);
}

// One new contact is followed through its whole life: created, put in a group, taken out, made a
// favourite and deleted. After each step the cached views and, for most steps, the phone's store
// are checked.
TEST_F(ContactSystemTest, ChangesKeepTheViewsInStep) {
    Load();
    Group* classmates = GroupNamed(L"同学");
    ASSERT_TRUE(classmates);
    // The starting size; the later counts are measured against it, and after the final delete it
    // must be reached again.
    const int ungrouped = system_->GetUngroupedCount();

    Contact* contact = system_->NewContact();
    ASSERT_TRUE(contact->IsTransient());
    contact->SetName(vexa::name_family, L"欧阳");
    contact->SetName(vexa::name_given, L"娜娜");
    ASSERT_TRUE(contact->AddPhone(vexa::phone_mobile, nullptr, L"13912345678", nullptr));
    EXPECT_FALSE(system_->AddToFavorites(contact));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    ASSERT_TRUE(system_->CreateContact(contact));
    // The id exists only once the create has succeeded. It is kept apart because the checks after
    // the delete must not read the contact any more.
    const std::uint64_t id = contact->GetId();
    EXPECT_EQ(Cached(id), contact);
    EXPECT_EQ(Ungrouped().back(), contact);  // joins at the end, unsorted
    EXPECT_EQ(system_->GetUngroupedCount(), ungrouped + 1);
    EXPECT_EQ(system_->FindContactByNumber(L"13912345678"), contact);
    EXPECT_TRUE(OnPhone([id](ContactsSection& s) {
        return s.FindContact(static_cast<std::int64_t>(id)) != nullptr;
    }));

    // A stored contact cannot be created again.
    const std::size_t sent = RequestsSent();
    EXPECT_FALSE(system_->CreateContact(contact));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    EXPECT_EQ(RequestsSent(), sent);

    // Joining a group takes it out of the ungrouped view; leaving its only group brings it
    // back, at the end.
    ASSERT_TRUE(contact->AssignToGroup(classmates));
    // AssignToGroup changes the contact alone. The ungrouped view and the group's member list
    // follow once the phone has accepted the update.
    ASSERT_TRUE(system_->UpdateContact(contact));
    EXPECT_EQ(system_->GetUngroupedCount(), ungrouped);
    // The members are kept in a variable because `begin` and `end` must come from the same vector,
    // and each call of Members builds a new one.
    const auto members = Members(classmates);
    EXPECT_EQ(std::count(members.begin(), members.end(), contact), 1);
    EXPECT_EQ(contact->GetGroup(0), classmates);
    ASSERT_TRUE(contact->RemoveFromGroup(classmates));
    ASSERT_TRUE(system_->UpdateContact(contact));
    EXPECT_EQ(Ungrouped().back(), contact);
    // The contact remembers a group it left until an update has told the phone; a successful
    // update clears that list.
    EXPECT_EQ(contact->GetDeledGroupCount(), 0);
    const auto membersAfter = Members(classmates);
    // One member fewer, and this contact not among them: together they show that the right one
    // left and the others stayed.
    EXPECT_EQ(membersAfter.size(), members.size() - 1);
    EXPECT_EQ(std::count(membersAfter.begin(), membersAfter.end(), contact), 0);
    EXPECT_TRUE(OnPhone([id](ContactsSection& s) {
        return s.FindContact(static_cast<std::int64_t>(id))->Rows(kRowMembership).empty();
    }));

    // Favourites follow the phone's answer.
    ASSERT_TRUE(system_->AddToFavorites(contact));
    EXPECT_TRUE(contact->IsFavorite());
    EXPECT_EQ(Favourites().back(), contact);
    EXPECT_EQ(OnPhone([id](ContactsSection& s) {
                  return s.FindContact(static_cast<std::int64_t>(id))->favourite;
              }),
              1);
    ASSERT_TRUE(system_->RemoveFromFavorites(contact));
    EXPECT_FALSE(contact->IsFavorite());
    const auto favourites = Favourites();
    EXPECT_EQ(std::count(favourites.begin(), favourites.end(), contact), 0);

    // The phone answers anything but "OK" for a contact it does not have.
    Contact* gone = All().front();
    // The contact is deleted behind the system's back, so the cache still lists it and the request
    // does go out to the phone.
    OnPhone([&](ContactsSection& s) {
        return s.DeleteContact(static_cast<std::int64_t>(gone->GetId()));
    });
    EXPECT_FALSE(system_->AddToFavorites(gone));
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    // The flag changes after the phone's agreement, so a refused request leaves it as it was.
    EXPECT_FALSE(gone->IsFavorite());

    ASSERT_TRUE(system_->DeleteContact(contact));
    EXPECT_EQ(Cached(id), nullptr);
    EXPECT_EQ(system_->GetUngroupedCount(), ungrouped);
    EXPECT_FALSE(OnPhone([id](ContactsSection& s) {
        return s.FindContact(static_cast<std::int64_t>(id)) != nullptr;
    }));
}

// The system accepts the contacts it lists by object, not by id. `copy` has the id of a listed
// contact but is a different object; `unstored` has no id at all, and null is treated the same
// way.
TEST_F(ContactSystemTest, UpdateAndDeleteRefuseContactsTheSystemDoesNotHold) {
    Load();
    Contact unstored;
    Contact copy;
    copy.CopyFrom(All().front());
    struct Case {
        Contact* contact;
        int error;
    };
    const std::size_t sent = RequestsSent();
    for (const Case& c : {Case{&unstored, err_item_without_id}, Case{&copy, err_item_not_found},
                          Case{nullptr, err_item_without_id}}) {
        korSetLastError(kUntouchedLastError);
        EXPECT_FALSE(system_->UpdateContact(c.contact));
        EXPECT_EQ(korGetLastError(), c.error);
        // Reset between the two calls, or the delete could pass on the code left by the update.
        korSetLastError(kUntouchedLastError);
        EXPECT_FALSE(system_->DeleteContact(c.contact));
        EXPECT_EQ(korGetLastError(), c.error);
    }
    // A batch with a contact the system does not hold fails without a code; one without id
    // among held ones fails with err_item_without_id.
    korSetLastError(kUntouchedLastError);
    // The first contact is a held one, yet the whole batch is refused: nothing is sent and nothing
    // is deleted.
    EXPECT_FALSE(system_->DeleteContacts({All()[0], &copy}));
    EXPECT_EQ(korGetLastError(), kUntouchedLastError);
    EXPECT_FALSE(system_->DeleteContacts({All()[0], nullptr}));
    // Takes the id away from the contact the system itself holds. This comes last because that
    // cached contact can no longer be matched with the phone's.
    All()[1]->SetId(0);
    EXPECT_FALSE(system_->DeleteContacts({All()[0], All()[1]}));
    EXPECT_EQ(korGetLastError(), err_item_without_id);
    EXPECT_EQ(RequestsSent(), sent);
    EXPECT_EQ(system_->GetContactCount(vexa::contact_store_all), ContactsSection::kSampleContacts);
}

// A deleted phone row has to be reported to the phone with the next update. If that update fails
// the row must stay in the list of removed ones, or the phone would keep the number for good.
TEST_F(ContactSystemTest, AFailedUpdateKeepsTheRemovedRowsForTheNextTry) {
    Load();
    // Two numbers are needed because the one at index 1 is deleted below.
    Contact* contact = UngroupedWithNumbers(2);
    ASSERT_TRUE(contact);
    const std::uint64_t id = contact->GetId();
    ASSERT_TRUE(system_->LoadDetail(contact));
    const int numbers = contact->GetPhoneCount();
    // The text is copied before the delete, since the phone item should not be used after it.
    const std::wstring removed = contact->GetPhone(1)->GetNumber();
    ASSERT_TRUE(contact->DeletePhone(contact->GetPhone(1)));

    FaultSwitches closes;
    closes.end = ConnectionEnd::kCloseBeforeReply;
    simulator_.SetFaults(closes);
    EXPECT_FALSE(system_->UpdateContact(contact));
    EXPECT_EQ(vexa::ContactAccess::Record(*contact).removed.phones.size(), 1u);

    simulator_.SetFaults({});
    // The same contact is sent again without repeating the delete, so the removal can come only
    // from what the failed try kept.
    ASSERT_TRUE(system_->UpdateContact(contact));
    EXPECT_TRUE(vexa::ContactAccess::Record(*contact).removed.phones.empty());
    EXPECT_EQ(contact->GetPhoneCount(), numbers - 1);
    const auto onPhone = OnPhone([id](ContactsSection& s) {
        return s.FindContact(static_cast<std::int64_t>(id))->Rows(kRowPhone);
    });
    for (const auto& row : onPhone) {
        // The phone must have lost exactly the number that was removed; a count alone would not
        // tell which one went.
        EXPECT_NE(vexa::text::Utf8ToWide(row.Data(1)), removed);
    }
}

TEST_F(ContactSystemTest, BatchesCreateAndDeleteInOneRequestEach) {
    Load();
    std::vector<Contact*> batch;
    for (const wchar_t* name : {L"甲", L"乙", L"Gamma"}) {
        Contact* contact = system_->NewContact();
        contact->SetName(vexa::name_given, name);
        batch.push_back(contact);
    }
    // Taken before the batch, to show that four entries cost one request.
    const std::size_t sent = RequestsSent();
    // The same contact twice is stored once.
    ASSERT_TRUE(system_->CreateContacts({batch[0], batch[1], batch[2], batch[0]}));
    EXPECT_EQ(RequestsSent(), sent + 1);
    for (Contact* contact : batch) {
        EXPECT_FALSE(contact->IsTransient());
        EXPECT_EQ(Cached(contact->GetId()), contact);
    }
    // Four entries with one contact twice add 3, not 4.
    EXPECT_EQ(system_->GetContactCount(vexa::contact_store_all),
              ContactsSection::kSampleContacts + 3);
    EXPECT_FALSE(system_->CreateContacts({batch[0]}));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    EXPECT_TRUE(system_->CreateContacts({}));

    // The repeated entry counts once here too: three were added and two go, which leaves one above
    // the sample. Counting it twice would make the phone's answer of two look like a mismatch.
    ASSERT_TRUE(system_->DeleteContacts({batch[0], batch[1], batch[0]}));
    EXPECT_EQ(system_->GetContactCount(vexa::contact_store_all),
              ContactsSection::kSampleContacts + 1);
    EXPECT_EQ(OnPhone([](ContactsSection& s) { return s.Contacts().size(); }),
              static_cast<std::size_t>(ContactsSection::kSampleContacts + 1));

    // The phone deleted the last one already: it reports fewer, and the cache keeps it.
    const std::uint64_t goneId = batch[2]->GetId();
    OnPhone([goneId](ContactsSection& s) {
        return s.DeleteContact(static_cast<std::int64_t>(goneId));
    });
    // One deletion was asked for and the phone reports none, so the call fails. The contact stays
    // cached although the phone no longer has it.
    EXPECT_FALSE(system_->DeleteContacts({batch[2]}));
    EXPECT_EQ(korGetLastError(), err_record_count_mismatch);
    EXPECT_EQ(Cached(goneId), batch[2]);
    EXPECT_TRUE(system_->DeleteContacts({}));
}

// Deleting all contacts also empties the member list of each group, but the groups themselves
// stay. The two loaded flags part ways: contacts no longer count as loaded, groups still do.
TEST_F(ContactSystemTest, DeleteAllEmptiesTheContactsAndKeepsTheGroups) {
    Load();
    ASSERT_TRUE(system_->DeleteAllContacts());
    EXPECT_EQ(system_->GetContactCount(vexa::contact_store_all), 0);
    EXPECT_EQ(system_->GetUngroupedCount(), 0);
    EXPECT_EQ(system_->GetFavoriteCount(), 0);
    EXPECT_FALSE(system_->IsLoaded());
    EXPECT_TRUE(system_->IsGroupLoaded());
    ASSERT_EQ(system_->GetGroupCount(), 6);
    for (int g = 0; g < 6; ++g) {
        EXPECT_EQ(system_->GetGroup(g)->GetContactCount(), 0);
    }
    EXPECT_TRUE(OnPhone([](ContactsSection& s) { return s.Contacts().empty(); }));

    // The replacement handler sends a well-formed text that is not the expected word. That gives
    // its own error code, apart from the one for replies that cannot be decoded.
    simulator_.Handlers().Register(
        module_contact, contact_delete_all,
        [](const vexa::phonesim::Request&, vexa::phonesim::PhoneStore&) {
            return vexa::phonesim::Reply{1, 1, vexa::phonesim::WireWriter().Text("BUSY").Take()};
        });
    EXPECT_FALSE(system_->DeleteAllContacts());
    EXPECT_EQ(korGetLastError(), err_reply_not_ok);
}

TEST_F(ContactSystemTest, GroupsAreCreatedRenamedAndDeleted) {
    Load();
    Group* group = system_->NewGroup();
    ASSERT_TRUE(group->SetName(L"Badminton"));
    ASSERT_TRUE(system_->CreateGroup(group));
    EXPECT_FALSE(group->IsTransient());
    EXPECT_EQ(system_->FindGroupById(group->GetId()), group);
    // A new group joins at the end of the list.
    EXPECT_EQ(system_->GetGroup(system_->GetGroupCount() - 1), group);
    EXPECT_FALSE(system_->CreateGroup(group));
    EXPECT_EQ(korGetLastError(), err_item_has_id);

    ASSERT_TRUE(group->SetName(L"Tennis"));
    // SetName changes the group on this side; the phone learns the new name through UpdateGroup,
    // which is why its store is read next.
    ASSERT_TRUE(system_->UpdateGroup(group));
    // Saved while the group exists, as the checks after DeleteGroup go by the id and leave the
    // pointer alone.
    const auto id = static_cast<std::int64_t>(group->GetId());
    EXPECT_EQ(OnPhone([id](ContactsSection& s) { return s.Groups().at(id).name; }), "Tennis");
    EXPECT_EQ(GroupNamed(L"Tennis"), group);
    EXPECT_EQ(GroupNamed(L"tennis"), nullptr);

    // Two ungrouped contacts join it, one of them also joins another group.
    Group* vip = GroupNamed(L"VIP");
    // Both contacts are picked before either changes. Once the first had joined a group, index 1
    // of the ungrouped view would mean another contact.
    std::vector<Contact*> joined = {Ungrouped()[0], Ungrouped()[1]};
    for (Contact* contact : joined) {
        ASSERT_TRUE(system_->LoadDetail(contact));
        ASSERT_TRUE(contact->AssignToGroup(group));
    }
    ASSERT_TRUE(joined[1]->AssignToGroup(vip));
    for (Contact* contact : joined) {
        ASSERT_TRUE(system_->UpdateContact(contact));
    }
    // Counted after both have left the ungrouped view. Deleting the group brings back the first,
    // who has no other group, but not the second, who is still in VIP: one more in total.
    const int ungrouped = system_->GetUngroupedCount();
    ASSERT_EQ(group->GetContactCount(), 2);

    ASSERT_TRUE(system_->DeleteGroup(group));
    EXPECT_EQ(system_->FindGroupById(static_cast<std::uint64_t>(id)), nullptr);
    EXPECT_EQ(system_->GetUngroupedCount(), ungrouped + 1);
    EXPECT_EQ(Ungrouped().back(), joined[0]);
    EXPECT_EQ(joined[0]->GetGroupCount(), 0);
    ASSERT_EQ(joined[1]->GetGroupCount(), 1);
    EXPECT_EQ(joined[1]->GetGroup(0), vip);
    EXPECT_FALSE(OnPhone([id](ContactsSection& s) { return s.Groups().contains(id); }));

    // The phone keeps its own groups; groups not stored or not held are refused first.
    Group* builtIn = system_->GetGroup(0);
    ASSERT_TRUE(builtIn->IsDefaultGrp());
    // The phone deletes none of the one group asked for, so the counts differ and the cached group
    // is kept.
    EXPECT_FALSE(system_->DeleteGroup(builtIn));
    EXPECT_EQ(korGetLastError(), err_record_count_mismatch);
    EXPECT_EQ(system_->GetGroup(0), builtIn);
    const std::size_t sent = RequestsSent();
    Group outsider;
    EXPECT_FALSE(system_->DeleteGroup(&outsider));
    EXPECT_EQ(korGetLastError(), err_item_without_id);
    // With the id of a held group the outsider passes the first check but fails the second,
    // because the system holds another object under that id.
    outsider.SetId(builtIn->GetId());
    EXPECT_FALSE(system_->DeleteGroup(&outsider));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_EQ(RequestsSent(), sent);
    // A rename the phone refuses is no success.
    EXPECT_FALSE(system_->UpdateGroup(builtIn));
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
}

// LoadGroups replaces the group objects while the contacts live on, so each contact has to be
// linked anew. The test changes the groups on the phone first, so that old links would show.
TEST_F(ContactSystemTest, ReloadedGroupsLeaveNoContactPointingAtAFreedGroup) {
    Load();
    Group* vip = GroupNamed(L"VIP");
    Group* classmates = GroupNamed(L"同学");
    std::vector<Contact*> vipMembers = Members(vip);
    ASSERT_FALSE(vipMembers.empty());
    // One member leaves the class on the PC, not yet sent.
    Contact* leaving = Members(classmates).front();
    ASSERT_TRUE(leaving->RemoveFromGroup(classmates));

    // On the phone the VIP group is renamed and the class deleted.
    const auto vipId = static_cast<std::int64_t>(vip->GetId());
    const auto classId = static_cast<std::int64_t>(classmates->GetId());
    // Rename and delete happen under one lock, so the phone shows either none or both of them.
    OnPhone([&](ContactsSection& s) {
        vexa::phonesim::PhoneGroup renamed = s.Groups().at(vipId);
        renamed.name = "VVIP";
        s.UpdateGroup(renamed);
        return s.DeleteGroup(classId);
    });
    ASSERT_TRUE(system_->LoadGroups());
    Group* reloaded = system_->FindGroupById(static_cast<std::uint64_t>(vipId));
    ASSERT_TRUE(reloaded);
    EXPECT_STREQ(reloaded->GetName(), L"VVIP");
    // The same contacts belong to the renamed group: the link goes by id and not by name.
    EXPECT_EQ(IdsOf(Members(reloaded)), IdsOf(vipMembers));
    for (Contact* contact : All()) {
        for (int g = 0; g < contact->GetGroupCount(); ++g) {
            // The group reached through the contact must be the very object the system holds under
            // that id; an equal id on an old object would not do.
            EXPECT_EQ(system_->FindGroupById(contact->GetGroup(g)->GetId()), contact->GetGroup(g));
        }
    }
    // The unsent removal referred to the deleted class, so it is dropped instead of keeping a
    // pointer to a group that is gone.
    EXPECT_EQ(leaving->GetDeledGroupCount(), 0);
    ExpectSortedByName(Members(reloaded));

    ASSERT_TRUE(system_->ClearGroups());
    EXPECT_EQ(system_->GetGroupCount(), 0);
    // With no groups left each contact counts as ungrouped, so both views have the same size.
    EXPECT_EQ(system_->GetUngroupedCount(), system_->GetContactCount(vexa::contact_store_all));
    for (Contact* contact : All()) {
        EXPECT_EQ(contact->GetGroupCount(), 0);
    }
}

TEST_F(ContactSystemTest, SortingFollowsRenamedContacts) {
    Load();
    Contact* last = All().back();
    // "0" is meant to sort ahead of the sample names. The other two parts are emptied so that
    // nothing else decides the order, and the last contact must then come first.
    last->SetName(vexa::name_family, L"0");
    last->SetName(vexa::name_given, L"");
    last->SetName(vexa::name_middle, L"");
    system_->SortContacts(vexa::contact_list_all, nullptr);
    EXPECT_EQ(All().front(), last);
    ExpectSortedByName(All());
    // The braces turn the enumerators into plain ints, so the list has one type. The last two
    // passes give a group list without a group and a bare 9, and the views must still be in order
    // afterwards.
    for (const int which : {int{vexa::contact_list_every}, int{vexa::contact_list_ungrouped},
                            int{vexa::contact_list_favorites}, int{vexa::contact_list_group}, 9}) {
        system_->SortContacts(which, nullptr);
    }
    ExpectSortedByName(All());
    ExpectSortedByName(Ungrouped());
    ExpectSortedByName(Favourites());
    for (int g = 0; g < system_->GetGroupCount(); ++g) {
        ExpectSortedByName(Members(system_->GetGroup(g)));
    }
}

}  // namespace
