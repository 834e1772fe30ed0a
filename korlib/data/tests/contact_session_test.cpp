// The contact system as the main program reaches it: through the connection manager's
// Wi-Fi session with the simulated phone, made by the session's getter and gone with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/session.h"
#include "korlib/data/tests/contact_description.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using vexa::Contact;
using vexa::Group;
using vexa::phonesim::ContactsSection;
using vexa::test::Describe;

constexpr const char* kPhoneAddress = "127.0.0.143";

class ContactSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ContactSessionTest() : SimulatedWifiSessionTest(kPhoneAddress) {}
    static void SetUpTestSuite() { ASSERT_EQ(LKW_Init(), 1); }

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        contacts_ = session_->GetContactSystem();
        ASSERT_NE(contacts_, nullptr);
    }

    // The phone's full record of a contact, as the companion app sends it.
    std::string PhoneRecord(std::uint64_t id) {
        auto lock = phone_.Store().Lock();
        return EncodeFullContact(
            *phone_.Store().Section<ContactsSection>().FindContact(static_cast<std::int64_t>(id)));
    }

    vexa::TContactSystem* contacts_ = nullptr;
};

TEST_F(ContactSessionTest, RoundTripThroughTheSession) {
    EXPECT_EQ(session_->GetContactSystem(), contacts_);
    ASSERT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
    EXPECT_EQ(contacts_->GetContactCount(vexa::contact_store_all),
              ContactsSection::kSampleContacts);
    Group* clients = contacts_->FindGroupByName(L"客户");
    Group* vip = contacts_->FindGroupByName(L"VIP");
    ASSERT_TRUE(clients && vip);

    Contact* contact = contacts_->NewContact();
    contact->SetName(vexa::name_family, L"单");
    contact->SetName(vexa::name_given, L"雄信");
    ASSERT_TRUE(contact->AddPhone(vexa::phone_mobile, nullptr, L"13700000001", nullptr));
    ASSERT_TRUE(contact->AddPhone(vexa::phone_home, nullptr, L"01088886666", nullptr));
    ASSERT_TRUE(contact->AddEmail(vexa::email_work, nullptr, L"shan@example.cn", nullptr));
    ASSERT_TRUE(contact->AddRemark(L"隋唐"));
    ASSERT_TRUE(contact->AssignToGroup(clients));
    const std::vector<std::wstring> created = Describe(*contact);
    ASSERT_TRUE(contacts_->CreateContact(contact));
    const std::uint64_t id = contact->GetId();

    ASSERT_TRUE(contact->DeletePhone(contact->GetPhone(1)));
    ASSERT_TRUE(contact->AddWeb(vexa::web_blog, nullptr, L"https://shan.example.cn", nullptr));
    ASSERT_TRUE(contact->RemoveFromGroup(clients));
    ASSERT_TRUE(contact->AssignToGroup(vip));
    const std::vector<std::wstring> updated = Describe(*contact);
    ASSERT_NE(updated, created);
    ASSERT_TRUE(contacts_->UpdateContact(contact));

    // A fresh load and the details give back what was sent, nothing twice.
    ASSERT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
    Contact* reloaded = nullptr;
    for (int i = 0; i < contacts_->GetContactCount(vexa::contact_store_all); ++i) {
        if (contacts_->GetContact(vexa::contact_store_all, i)->GetId() == id) {
            reloaded = contacts_->GetContact(vexa::contact_store_all, i);
        }
    }
    ASSERT_NE(reloaded, nullptr);
    ASSERT_TRUE(contacts_->LoadDetail(reloaded));
    EXPECT_EQ(Describe(*reloaded), updated);
    vip = contacts_->FindGroupByName(L"VIP");
    ASSERT_EQ(reloaded->GetGroupCount(), 1);
    EXPECT_EQ(reloaded->GetGroup(0), vip);

    // A record read by the exported reader resolves its groups against the current session.
    CPackageStream record;
    const std::string bytes = PhoneRecord(id);
    record.Write(bytes.data(), bytes.size());
    record.SeekToBegin();
    Contact copy;
    ASSERT_TRUE(copy.Deserialize(&record));
    EXPECT_EQ(Describe(copy), updated);
    EXPECT_EQ(copy.GetGroup(0), vip);

    // Once the session is closed its contact system is gone and records keep no group.
    bridge_->CloseSession();
    record.SeekToBegin();
    ASSERT_TRUE(copy.Deserialize(&record));
    EXPECT_EQ(copy.GetGroupCount(), 0);
}

}  // namespace
