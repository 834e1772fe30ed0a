// The contacts windows' tests: the simulator's sample phone (single- or dual-SIM, optionally
// topped up with more contacts) connected over Wi-Fi with its contacts loaded, the product
// skin, a main window and the operation guard as the program has them, and a host window in
// place of the contacts page that records what the windows post to it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/ui/device_operation_guard.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/session.h"
#include "phonesim/device_profile.h"
#include "phonesim/modules/contacts_section.h"
#include "pinyin/KW.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::app::test {

struct PhoneSetup {
    bool dualSim = true;
    int simMask = 3;
    int extraContacts = 0;                 // sample contacts added to the sample phone's 300
    const char* serviceVersion = nullptr;  // "major.minor"; null: the profile's own
};

class ContactsSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ContactsSessionTest(const char* address, PhoneSetup setup)
        : SimulatedWifiSessionTest(address), setup_(setup) {
        phonesim::UseSimCards(phone_.Store().device, setup.dualSim, setup.simMask);
        if (setup.serviceVersion) {
            phone_.Store().device.serviceVersion = setup.serviceVersion;
        }
    }

    static void SetUpTestSuite() { ASSERT_EQ(LKW_Init(), 1); }

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        if (setup_.extraContacts > 0) {
            auto lock = phone_.Store().Lock();
            AddSampleContacts(phone_.Store().Section<phonesim::ContactsSection>(), 7,
                              setup_.extraContacts);
        }
        contacts_ = session_->GetContactSystem();
        ASSERT_NE(contacts_, nullptr);
        ASSERT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
        ASSERT_TRUE(LoadAppSkin(ProductSkinPath()));
        ASSERT_TRUE(host_.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 580},
                                   nullptr, 0));
        AfxSetMainWnd(&host_);
    }
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        host_.DestroyWindow();
        FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }

    // What the host got of a message, in order.
    std::vector<ui::test::Received> Posted(UINT message) const {
        std::vector<ui::test::Received> found;
        for (const ui::test::Received& r : host_.received) {
            if (r.message == message) {
                found.push_back(r);
            }
        }
        return found;
    }
    // Lets posted messages arrive.
    // Lets the event loop turn, and delivers what the handled messages posted in turn, however
    // long the turn took on a loaded machine.
    static void Settle() {
        QTest::qWait(30);
        QCoreApplication::sendPostedEvents();
    }

    // The centre of a node, or of a rectangle, in the window's client coordinates.
    static QPoint CentreOf(IPlugin* node) {
        RECT r{};
        node->GetRect(&r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static QPoint CentreOf(const RECT& r) {
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Moves the pointer there, as the user does.
    static void MoveTo(CWnd& window, QPoint at) {
        QCursor::setPos(window.GetWidget()->mapToGlobal(at));
        QTest::mouseMove(window.GetWidget(), at);
    }

    // The group ids of the simulated phone, in its order.
    std::vector<std::int64_t> PhoneGroupIds() {
        std::vector<std::int64_t> ids;
        auto lock = phone_.Store().Lock();
        for (const auto& [id, group] :
             phone_.Store().Section<phonesim::ContactsSection>().Groups()) {
            ids.push_back(id);
        }
        return ids;
    }
    // A phone-memory contact with a row of every kind (周小明, nickname 明明, two numbers, two
    // e-mails, a web address, an address, a QQ account, 远景科技 经理, a birthday, a note) in
    // the group, put on the simulated phone; the contact list is read again so that it holds
    // it. Its id.
    std::int64_t AddFullSampleContact(std::int64_t groupId) {
        using phonesim::ContactRow;
        const auto row = [](std::uint8_t type, std::string data1) {
            ContactRow made;
            made.type = type;
            made.Data(1) = std::move(data1);
            return made;
        };
        phonesim::PhoneContact contact;
        ContactRow name;
        name.Data(3) = "周";
        name.Data(2) = "小明";
        contact.Rows(phonesim::kRowName).push_back(name);
        contact.Rows(phonesim::kRowNickname).push_back(row(0, "明明"));
        contact.Rows(phonesim::kRowPhone).push_back(row(2, "13912345678"));
        contact.Rows(phonesim::kRowPhone).push_back(row(1, "01061234567"));
        contact.Rows(phonesim::kRowEmail).push_back(row(1, "ming@home.cn"));
        contact.Rows(phonesim::kRowEmail).push_back(row(2, "ming@work.cn"));
        contact.Rows(phonesim::kRowWeb).push_back(row(1, "https://ming.example.cn"));
        ContactRow address = row(1, "");
        address.Data(4) = "长安街1号";
        address.Data(7) = "北京";
        address.Data(9) = "100000";
        contact.Rows(phonesim::kRowAddress).push_back(address);
        ContactRow im = row(0, "123456789");
        im.Data(5) = "4";
        contact.Rows(phonesim::kRowIm).push_back(im);
        ContactRow organisation = row(1, "远景科技");
        organisation.Data(4) = "经理";
        contact.Rows(phonesim::kRowOrganisation).push_back(organisation);
        contact.Rows(phonesim::kRowEvent).push_back(row(3, "1990-05-17"));
        contact.Rows(phonesim::kRowNote).push_back(row(0, "老同学"));
        contact.Rows(phonesim::kRowMembership).push_back(row(0, std::to_string(groupId)));
        std::int64_t id = 0;
        {
            auto lock = phone_.Store().Lock();
            id = phone_.Store().Section<phonesim::ContactsSection>().AddContact(contact).id;
        }
        EXPECT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
        return id;
    }
    // The cached contact of that id; null when the list has none.
    vexa::Contact* CachedContact(std::int64_t id) {
        for (int i = 0; i < contacts_->GetContactCount(contact_store_all); ++i) {
            vexa::Contact* contact = contacts_->GetContact(contact_store_all, i);
            if (contact->GetId() == static_cast<std::uint64_t>(id)) {
                return contact;
            }
        }
        return nullptr;
    }

    PhoneSetup setup_;
    DeviceGuardState guard_;
    RecordingWindow host_;
    vexa::TContactSystem* contacts_ = nullptr;
};

}  // namespace vexa::app::test
