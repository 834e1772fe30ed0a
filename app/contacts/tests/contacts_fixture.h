// The contacts windows' tests: the simulator's sample phone (single- or dual-SIM, optionally
// topped up with more contacts) connected over Wi-Fi with its contacts loaded, the product
// skin, a main window and the operation guard as the program has them, and a host window in
// place of the contacts page that records what the windows post to it.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include "app/ui/device_operation_guard.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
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
    int extraContacts = 0;  // sample contacts added to the sample phone's 300
};

class ContactsSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ContactsSessionTest(const char* address, PhoneSetup setup)
        : SimulatedWifiSessionTest(address), setup_(setup) {
        phonesim::UseSimCards(phone_.Store().device, setup.dualSim, setup.simMask);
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
    static void Settle() { QTest::qWait(30); }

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

    PhoneSetup setup_;
    DeviceGuardState guard_;
    RecordingWindow host_;
    vexa::TContactSystem* contacts_ = nullptr;
};

}  // namespace vexa::app::test
