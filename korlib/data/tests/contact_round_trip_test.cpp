// A contact with every kind of row goes to the simulated phone, comes back in detail, is
// changed (rows added and removed) and comes back again: nothing lost, nothing twice.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "korlib/data/tests/contact_description.h"
#include "korlib/data/tests/contact_system_fixture.h"
#include "platform/base/text_convert.h"

namespace {

using vexa::Contact;
using vexa::Group;
using vexa::phonesim::ContactRowKind;
using vexa::phonesim::ContactsSection;
using vexa::phonesim::PhoneContact;
using vexa::test::Describe;

// Adds to the fixture two views of what the phone itself stores, so a test can compare the contact
// with the phone's rows and not only with what the library reads back.
class ContactRoundTripTest : public vexa::test::ContactSystemFixture {
  protected:
    ContactRoundTripTest() : ContactSystemFixture("127.0.0.142") {}

    // The lambda returns the record by value, so the caller holds a copy that stays usable after
    // the access to the phone's section has ended. The id has to be one the phone holds, because
    // the result of FindContact is dereferenced without a check.
    PhoneContact OnPhoneContact(std::uint64_t id) {
        return OnPhone([id](ContactsSection& section) {
            return *section.FindContact(static_cast<std::int64_t>(id));
        });
    }

    // The phone holds each of the contact's rows once, each under an id of its own.
    void ExpectPhoneMatches(Contact& contact) {
        const PhoneContact stored = OnPhoneContact(contact.GetId());
        // Name, nickname and event are expected exactly once whatever the contact says, so this
        // check fits only contacts that have one of each.
        const std::pair<ContactRowKind, int> counts[] = {
            {vexa::phonesim::kRowPhone, contact.GetPhoneCount()},
            {vexa::phonesim::kRowEmail, contact.GetEmailCount()},
            {vexa::phonesim::kRowIm, contact.GetIMCount()},
            {vexa::phonesim::kRowAddress, contact.GetAddressCount()},
            {vexa::phonesim::kRowOrganisation, contact.GetOrgaCount()},
            {vexa::phonesim::kRowWeb, contact.GetWebCount()},
            {vexa::phonesim::kRowMembership, contact.GetGroupCount()},
            {vexa::phonesim::kRowNote, contact.GetRemarkCount()},
            {vexa::phonesim::kRowName, 1},
            {vexa::phonesim::kRowNickname, 1},
            {vexa::phonesim::kRowEvent, 1},
        };
        // The photo's row id is kept outside the lists read below, so the set starts with it and
        // the row count starts at 1. For the contact as first created that makes 16 counted rows,
        // 3 single ones and the photo: 20 rows and 20 ids.
        std::set<std::int64_t> rowIds = {stored.photoRowId};
        std::size_t rows = 1;
        for (const auto& [kind, count] : counts) {
            EXPECT_EQ(stored.Rows(kind).size(), static_cast<std::size_t>(count)) << int{kind};
            for (const auto& row : stored.Rows(kind)) {
                rowIds.insert(row.rowId);
                ++rows;
            }
        }
        // The set drops repeated ids, so its size falls below the row count as soon as two rows
        // share one, even rows of different kinds.
        EXPECT_EQ(rowIds.size(), rows);
        // A single zero would still be unique and pass the size check, so it is ruled out
        // separately.
        EXPECT_FALSE(rowIds.contains(0));
    }
};

// Describe is the yardstick throughout: a snapshot taken before each send must match the contact
// right after the send and again after LoadDetail. The first comparison shows that sending leaves
// the contact as it was, the second that the phone's answer carries the same content.
TEST_F(ContactRoundTripTest, NothingLostNothingDuplicated) {
    Load();
    Group* classmates = system_->FindGroupByName(L"同学");
    Group* vip = system_->FindGroupByName(L"VIP");
    Group* clients = system_->FindGroupByName(L"客户");
    // These pointers are used until the end of the test, so a missing group stops it here.
    ASSERT_TRUE(classmates && vip && clients);

    Contact* contact = system_->NewContact();
    vexa::tagCONTACT_FORMATED_NAME name{L"李", L"安娜", L"Dr.", L"Q", L"Jr.", L"LI", L"ANNA"};
    ASSERT_TRUE(contact->SetformatedName(&name));
    ASSERT_TRUE(contact->SetName(vexa::name_phonetic_middle, L"KIU"));
    ASSERT_TRUE(contact->SetNickname(L"安安"));
    ASSERT_TRUE(contact->AddPhone(vexa::phone_mobile, nullptr, L"+8613800138000", nullptr));
    // A custom type comes with a label of its own, where the standard types pass null. The number
    // holds characters other than digits, which have to survive the trip too.
    ASSERT_TRUE(contact->AddPhone(vexa::phone_custom, L"Boat", L"555*1#", nullptr));
    ASSERT_TRUE(contact->AddPhone(vexa::phone_work, nullptr, L"01012345678", nullptr));
    ASSERT_TRUE(contact->AddEmail(vexa::email_home, nullptr, L"anna@example.org", nullptr));
    ASSERT_TRUE(contact->AddEmail(vexa::email_custom, L"Old", L"old@example.org", nullptr));
    ASSERT_TRUE(contact->AddIM(vexa::im_qq, L"12345", nullptr));
    ASSERT_TRUE(contact->AddIM(vexa::im_skype, L"anna.skype", nullptr));
    vexa::AddressItem* home = nullptr;
    ASSERT_TRUE(contact->AddAddress(vexa::address_home, nullptr, L"长安街 1 号", L"北京", L"北京市",
                                    L"100000", L"中国", &home));
    ASSERT_TRUE(contact->AddAddress(vexa::address_custom, L"Cottage", L"1 Lake Rd", L"Keswick", L"",
                                    L"", L"UK", nullptr));
    ASSERT_TRUE(contact->SetOrganize(L"Vexa", L"Engineer", L"R&D"));
    ASSERT_TRUE(contact->AddWeb(vexa::web_homepage, nullptr, L"https://anna.example.org", nullptr));
    vexa::WebItem* blog = nullptr;
    ASSERT_TRUE(contact->AddWeb(vexa::web_blog, nullptr, L"https://blog.example.org", &blog));
    ASSERT_TRUE(contact->AssignToGroup(classmates));
    ASSERT_TRUE(contact->AssignToGroup(vip));
    ASSERT_TRUE(contact->AddRemark(L"likes tea"));
    ASSERT_TRUE(contact->AddRemark(L"周三开会"));
    ASSERT_TRUE(contact->SetBirthday(L"1990-01-02"));
    // The fifth byte is zero, so code that treated the photo as a C string would keep 4 of its 8
    // bytes.
    const unsigned char photo[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    contact->SetIcon(photo, sizeof photo);
    ASSERT_TRUE(contact->SetRing(L"/sdcard/Ringtones/anna.ogg"));
    contact->SetVoiceMail(true);
    contact->SetFavorite(true);
    const std::vector<std::wstring> created = Describe(*contact);

    ASSERT_TRUE(system_->CreateContact(contact));
    const std::uint64_t id = contact->GetId();
    EXPECT_EQ(Describe(*contact), created);
    ASSERT_TRUE(system_->LoadDetail(contact));
    EXPECT_EQ(Describe(*contact), created);
    ExpectPhoneMatches(*contact);
    // The phonetic middle name was set apart from the name structure, so it is also looked up
    // directly in the phone's name row.
    EXPECT_EQ(OnPhoneContact(id).Rows(vexa::phonesim::kRowName).front().Data(8), "KIU");

    // Rows added, changed and removed in every kind.
    ASSERT_TRUE(contact->AddPhone(vexa::phone_home, nullptr, L"66668888", nullptr));
    // Phones stay at 3 and emails, memberships and remarks at 2 through these edits, so for them a
    // wrong row shows in the description rather than the count. Messengers, addresses and web
    // entries drop from 2 to 1, where a row left behind on the phone shows in its count.
    ASSERT_TRUE(contact->DeletePhone(contact->GetPhone(1)));
    ASSERT_TRUE(contact->DeleteEmail(contact->GetEmail(1)));
    ASSERT_TRUE(contact->AddEmail(vexa::email_work, nullptr, L"anna@vexa.example", nullptr));
    ASSERT_TRUE(contact->DeleteIM(contact->GetIM(1)));
    // Changes an address that is already on the phone in place, so the update has to carry an
    // altered row as well as new and deleted ones.
    ASSERT_TRUE(contact->GetAddress(0)->SetCity(L"上海"));
    ASSERT_TRUE(contact->DeleteAddress(contact->GetAddress(1)));
    ASSERT_TRUE(contact->SetOrgPosition(L"Architect"));
    ASSERT_TRUE(contact->DeleteWeb(contact->GetWeb(1)));
    ASSERT_TRUE(contact->RemoveFromGroup(vip));
    ASSERT_TRUE(contact->AssignToGroup(clients));
    ASSERT_TRUE(contact->RemoveRemark(0));
    ASSERT_TRUE(contact->AddRemark(L"moved to Shanghai"));
    // Index 0 was removed above, so this rewrites a remark that is still in the list, not the
    // deleted one.
    ASSERT_TRUE(contact->SetRemark(L"周四开会", 0));
    ASSERT_TRUE(contact->SetBirthday(L"1990-01-03"));
    ASSERT_TRUE(contact->SetNickname(L"小安"));
    contact->SetVoiceMail(false);
    const std::vector<std::wstring> updated = Describe(*contact);
    // If the description missed the edits, the comparisons after the update would pass without
    // proving anything.
    ASSERT_NE(updated, created);

    ASSERT_TRUE(system_->UpdateContact(contact));
    EXPECT_EQ(Describe(*contact), updated);
    ASSERT_TRUE(system_->LoadDetail(contact));
    EXPECT_EQ(Describe(*contact), updated);
    ExpectPhoneMatches(*contact);

    // The group views follow.
    const auto isMember = [contact](const Group* group) {
        for (int i = 0; i < group->GetContactCount(); ++i) {
            if (group->GetContact(i) == contact) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(isMember(classmates));
    EXPECT_TRUE(isMember(clients));
    EXPECT_FALSE(isMember(vip));

    // An update with nothing changed changes nothing.
    ASSERT_TRUE(system_->UpdateContact(contact));
    ASSERT_TRUE(system_->LoadDetail(contact));
    EXPECT_EQ(Describe(*contact), updated);
    ExpectPhoneMatches(*contact);
}

}  // namespace
