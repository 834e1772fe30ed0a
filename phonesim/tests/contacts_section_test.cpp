// The simulated phone's contact store: ids as the phone gives them, what an update from the
// PC keeps, merges and removes, groups, the saved form and the sample phone.
#include "phonesim/modules/contacts_section.h"

#include <gtest/gtest.h>

#include <set>

#include "phonesim/phone_store.h"
#include "testsupport/temp_folders.h"

namespace {

using namespace vexa::phonesim;

ContactRow Row(std::int64_t rowId, std::uint8_t type, std::string data1) {
    ContactRow row;
    row.rowId = rowId;
    row.type = type;
    row.Data(1) = std::move(data1);
    return row;
}

// What the PC sends for a row it removed.
ContactRow Removal(std::int64_t rowId) {
    // Everything but the row id stays empty; that emptiness is what tells a removal from a change
    // in UpdateContact.
    ContactRow row;
    row.rowId = rowId;
    return row;
}

std::int64_t AddGroup(ContactsSection& section, const std::string& name, bool builtIn = false) {
    PhoneGroup group;
    group.name = name;
    group.builtIn = builtIn;  // the phone's own groups are made by the phone
    // The result is used unchecked, so `name` must not be empty: AddGroup refuses a group without
    // a name.
    return section.AddGroup(group)->id;
}

// Sets only column 2 of the name row and leaves the row id at its default. Column 1, the display
// name, is left for the section to fill in.
PhoneContact NewContact(const std::string& given) {
    PhoneContact contact;
    ContactRow name;
    name.Data(2) = given;
    contact.Rows(kRowName).push_back(name);
    return contact;
}

TEST(ContactsSectionTest, GivesIdsAsThePhoneDoesAndNeverReusesThem) {
    ContactsSection section;
    const std::int64_t friends = AddGroup(section, "Friends");
    PhoneContact asked = NewContact("Ann");
    asked.id = 999;  // whatever the PC sends, the phone chooses
    asked.hasPhoto = true;
    asked.photo = "png";
    asked.Rows(kRowPhone) = {Row(0, 2, "1"), Row(55, 1, "2")};
    asked.Rows(kRowMembership) = {Row(0, 0, std::to_string(friends)), Row(0, 0, "4242"),
                                  Row(0, 0, std::to_string(friends))};
    // Kept as a copy, because the contact is deleted further down while its id and row ids are
    // still needed for comparison.
    const PhoneContact first = section.AddContact(asked);
    EXPECT_EQ(first.id, 1);

    // Starts with the photo's row id, which is held outside `rows`. As a set drops repeats, its
    // size tells whether two rows were given the same id.
    std::set<std::int64_t> rowIds = {first.photoRowId};
    for (const auto& rows : first.rows) {
        for (const ContactRow& row : rows) {
            EXPECT_EQ(row.contactId, first.id);
            rowIds.insert(row.rowId);
        }
    }
    // A name, two numbers, one membership (the unknown group and the repeat are not kept)
    // and the photo, each with an id of its own.
    ASSERT_EQ(first.Rows(kRowMembership).size(), 1u);
    EXPECT_EQ(rowIds.size(), 5u);
    // A zero here would mean that a row kept the "no id yet" value it was sent with.
    EXPECT_EQ(rowIds.count(0), 0u);
    EXPECT_EQ(first.Rows(kRowName).front().Data(1), "Ann");  // the phone's display name

    ASSERT_TRUE(section.DeleteContact(first.id));
    const PhoneContact second = section.AddContact(NewContact("Bob"));
    EXPECT_EQ(second.id, 2);
    // The set is sorted, so its last element is the highest row id of the first contact. The new
    // row must lie above it even though all those rows are gone.
    EXPECT_GT(second.Rows(kRowName).front().rowId, *rowIds.rbegin());
    EXPECT_FALSE(section.DeleteContact(first.id));
}

TEST(ContactsSectionTest, UpdateMergesReportedKindsAndReplacesTheOthers) {
    ContactsSection section;
    const std::int64_t friends = AddGroup(section, "Friends");
    const std::int64_t family = AddGroup(section, "Family");
    PhoneContact asked = NewContact("Ann");
    asked.storage = 1;
    asked.Rows(kRowPhone) = {Row(0, 2, "111"), Row(0, 1, "222"), Row(0, 6, "333")};
    asked.Rows(kRowNote) = {Row(0, 0, "old note"), Row(0, 0, "second note")};
    asked.Rows(kRowMembership) = {Row(0, 0, std::to_string(friends))};
    const PhoneContact stored = section.AddContact(asked);
    // Refers into the local copy, so it goes on showing the numbers and row ids from before the
    // update.
    const auto& phones = stored.Rows(kRowPhone);

    // Starts from the stored contact so that the id matches and the kinds not touched below are
    // sent as they were.
    PhoneContact changes = stored;
    changes.storage = 0;
    // The PC knows the first two numbers only (it drops pagers); it changes the first,
    // removes the second and adds one.
    changes.Rows(kRowPhone) = {Row(phones[0].rowId, 3, "111-changed"), Removal(phones[1].rowId),
                               Row(0, 2, "444")};
    // Names only the second note. Notes are replaced as a whole, so the first one goes without a
    // removal row, whereas the unnamed phone number "333" stays.
    changes.Rows(kRowNote) = {Row(stored.Rows(kRowNote)[1].rowId, 0, "second note, edited")};
    // Leaves Friends (the row id of a removed membership is the group's id), joins Family.
    changes.Rows(kRowMembership) = {Removal(friends), Row(0, 0, std::to_string(family))};
    const PhoneContact* updated = section.UpdateContact(changes);
    ASSERT_TRUE(updated);

    const auto& numbers = updated->Rows(kRowPhone);
    // Three again: of 111, 222 and 333 the first is changed in place, the second removed and the
    // third left alone, then 444 is added at the end.
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0].rowId, phones[0].rowId);
    EXPECT_EQ(numbers[0].Data(1), "111-changed");
    EXPECT_EQ(numbers[1].Data(1), "333");  // not named by the update: stays
    EXPECT_EQ(numbers[2].Data(1), "444");
    // The new number was sent with row id 0 and must have been given one.
    EXPECT_GT(numbers[2].rowId, 0);
    ASSERT_EQ(updated->Rows(kRowNote).size(), 1u);
    // The edited note keeps its row id: replacing a kind does not renumber the rows that the
    // update names.
    EXPECT_EQ(updated->Rows(kRowNote)[0].rowId, stored.Rows(kRowNote)[1].rowId);
    ASSERT_EQ(updated->Rows(kRowMembership).size(), 1u);
    EXPECT_EQ(updated->Rows(kRowMembership)[0].Data(1), std::to_string(family));
    EXPECT_EQ(updated->storage, 1);  // a contact does not change stores through an update

    // An id the section does not hold is refused; an update does not create a contact.
    changes.id = 4242;
    EXPECT_FALSE(section.UpdateContact(changes));
}

TEST(ContactsSectionTest, GroupsOfThePhoneStayAndDeletedGroupsLoseTheirMembers) {
    ContactsSection section;
    const std::int64_t own = AddGroup(section, "Coworkers", true);
    const std::int64_t made = AddGroup(section, "同学");
    PhoneContact asked = NewContact("Ann");
    asked.Rows(kRowMembership) = {Row(0, 0, std::to_string(own)), Row(0, 0, std::to_string(made))};
    const std::int64_t contactId = section.AddContact(asked).id;

    // A copy of the stored group, so changing its name touches nothing in the section until
    // UpdateGroup accepts it.
    PhoneGroup renamed = section.Groups().at(own);
    renamed.name = "Colleagues";
    EXPECT_FALSE(section.UpdateGroup(renamed));
    EXPECT_FALSE(section.DeleteGroup(own));
    renamed = section.Groups().at(made);
    // The phone did not make this group, so the empty name alone is the reason for this refusal.
    renamed.name = "";
    EXPECT_FALSE(section.UpdateGroup(renamed));
    renamed.name = "老同学";
    ASSERT_TRUE(section.UpdateGroup(renamed));
    EXPECT_EQ(section.Groups().at(made).name, "老同学");
    EXPECT_FALSE(section.AddGroup(PhoneGroup{}));

    ASSERT_TRUE(section.DeleteGroup(made));
    // Looks the contact up again after the deletion. The membership of the deleted group must be
    // gone from the contact itself, while the one in the phone's own group stays.
    const auto& memberships = section.FindContact(contactId)->Rows(kRowMembership);
    ASSERT_EQ(memberships.size(), 1u);
    EXPECT_EQ(memberships[0].Data(1), std::to_string(own));
    // The id of the deleted group is not handed out again, just as with contacts.
    EXPECT_GT(AddGroup(section, "again"), made);
}

TEST(ContactsSectionTest, SavedPhoneLoadsBackWhole) {
    vexa::test::TempFolders folders;
    const std::string path = folders.root() + "/phone.json";
    PhoneStore sample;
    sample.UseSamplePhone(5);
    ContactsSection original;
    {
        // Copies the section under the lock. The scope ends here so that the lock is given up
        // before SaveToFile runs.
        auto lock = sample.Lock();
        original = sample.Section<ContactsSection>();
    }
    ASSERT_TRUE(sample.SaveToFile(path));

    PhoneStore reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(path));
    // Held to the end of the test, as `section` is a reference into the store and is both read and
    // changed below.
    auto lock = reloaded.Lock();
    ContactsSection& section = reloaded.Section<ContactsSection>();
    EXPECT_EQ(section.Contacts(), original.Contacts());
    EXPECT_EQ(section.Groups(), original.Groups());
    // The counters travel too: the next contact does not take an old id.
    EXPECT_GT(section.AddContact(NewContact("Next")).id, original.Contacts().rbegin()->first);

    // Takes a form that Load would accept and adds one column to it. Columns end at 15, so the key
    // "16" must make the whole value refused.
    Json::Value broken;
    section.Save(broken);
    broken["contacts"][0]["rows"]["phone"][0]["data"]["16"] = "no such column";
    EXPECT_FALSE(section.Load(broken));
    EXPECT_FALSE(section.Load(Json::Value("not a store")));
}

TEST(ContactsSectionTest, SamplePhoneHasWhatTheContactPagesShow) {
    ContactsSection section;
    section.FillSample(1);
    ContactsSection again;
    // The same seed must give the same contacts, so tests can rely on the sample.
    again.FillSample(1);
    EXPECT_EQ(section.Contacts(), again.Contacts());
    ASSERT_EQ(section.Contacts().size(),
              static_cast<std::size_t>(ContactsSection::kSampleContacts));

    int chinese = 0, latin = 0, severalNumbers = 0, grouped = 0, favourites = 0;
    std::set<std::uint8_t> storages;
    int builtIn = 0;
    for (const auto& [id, group] : section.Groups()) {
        // Adds a bool, so each built-in group counts as 1; the counts below work the same way.
        builtIn += group.builtIn;
    }
    for (const auto& [id, contact] : section.Contacts()) {
        // Relies on each sample contact having a name row, since front() on an empty list is
        // undefined.
        const std::string& family = contact.Rows(kRowName).front().Data(3);
        (static_cast<unsigned char>(family[0]) >= 0x80 ? chinese : latin)++;
        severalNumbers += contact.Rows(kRowPhone).size() > 1;
        grouped += !contact.Rows(kRowMembership).empty();
        favourites += contact.favourite;
        storages.insert(contact.storage);
        // Only contacts in store 0 may belong to groups.
        if (contact.storage != 0) {
            EXPECT_TRUE(contact.Rows(kRowMembership).empty());
        }
    }
    EXPECT_GT(chinese, 100);
    EXPECT_GT(latin, 60);
    EXPECT_GT(severalNumbers, 50);
    EXPECT_GT(grouped, 100);
    EXPECT_GT(favourites, 10);
    EXPECT_EQ(storages, (std::set<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(builtIn, 3);
    EXPECT_EQ(section.Groups().size(), 6u);
}

}  // namespace
