/*
 * Checks that EnsureContactGroups turns a list of names into group objects, reusing groups the
 * phone has and creating the others. Each result is compared on two sides: the groups returned
 * through the session's contact system and the names held in the phone's store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/contacts/vcard/vcard_file.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "phonesim/modules/contacts_section.h"
#include "pinyin/KW.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

class ContactGroupsTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ContactGroupsTest() : SimulatedWifiSessionTest("127.0.61.1") {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_EQ(LKW_Init(), 1);
    }

    std::vector<std::string> PhoneGroupNames() {
        auto lock = phone_.Store().Lock();
        std::vector<std::string> names;
        for (const auto& [id, group] :
             phone_.Store().Section<vexa::phonesim::ContactsSection>().Groups()) {
            names.push_back(group.name);
        }
        return names;
    }
};

std::vector<std::wstring> NamesOf(const std::vector<vexa::Group*>& groups) {
    std::vector<std::wstring> names;
    for (const vexa::Group* group : groups) {
        names.emplace_back(group->GetName());
    }
    return names;
}

TEST_F(ContactGroupsTest, FindsExactNamesAndCreatesTheMissingOnesOnce) {
    vexa::TContactSystem* contacts = session_->GetContactSystem();
    // No group list is loaded beforehand, so the call has to load it itself to know which names
    // exist.
    ASSERT_FALSE(contacts->IsGroupLoaded());
    std::vector<vexa::Group*> groups;
    ASSERT_TRUE(EnsureContactGroups({L"VIP", L"friends", L"VIP", L"Friends", L"新组"}, groups));
    EXPECT_TRUE(contacts->IsGroupLoaded());
    // Groups that exist come first, then the new ones in the order they were first named.
    // "friends" differs from "Friends" by case and is created; the second "VIP" adds nothing.
    EXPECT_EQ(NamesOf(groups),
              (std::vector<std::wstring>{L"Friends", L"VIP", L"friends", L"新组"}));
    for (const vexa::Group* group : groups) {
        EXPECT_NE(group->GetId(), 0u);
        EXPECT_EQ(contacts->FindGroupById(group->GetId()), group);
    }
    EXPECT_EQ(PhoneGroupNames(), (std::vector<std::string>{"Coworkers", "Family", "Friends", "同学",
                                                           "客户", "VIP", "friends", "新组"}));

    groups.clear();
    ASSERT_TRUE(EnsureContactGroups({L"friends", L"新组"}, groups));
    // Five groups from the start plus three created make 8; the second call finds both names and
    // adds none.
    EXPECT_EQ(PhoneGroupNames().size(), 8u);
    EXPECT_EQ(groups.size(), 2u);
}

TEST_F(ContactGroupsTest, AFailedCreationKeepsTheGroupsMadeBefore) {
    std::vector<vexa::Group*> groups;
    // An over-long name cannot be set.
    EXPECT_FALSE(EnsureContactGroups({L"A new", std::wstring(201, L'x')}, groups));
    // The group made before the failing name stays on the phone; nothing is rolled back.
    EXPECT_EQ(PhoneGroupNames().back(), "A new");
    EXPECT_FALSE(EnsureContactGroups(nullptr, {L"x"}, groups));
}

}  // namespace
