// The contacts page end to end, in this process on the offscreen screen: the main window
// connected to a simulated phone (over Wi-Fi, with Debian's adb server running as the
// program has it), the contacts tab loading and showing the phone's groups and contacts, a
// search by the initials of a Chinese name, and the disconnect that brings back the home page
// with the tab disabled.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/contacts/contact_page.h"
#include "app/shell/main_frame.h"
#include "app/shell/tests/wifi_connect_driver.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/popup_driver.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"
#include "platform/ui/window_class.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::OpenBox;
using app::test::SaveWindow;

// Runs the real main frame against a simulated phone and follows one connection from the connect
// to the disconnect. SetUp starts the simulator and its discovery before it writes the link
// settings, because the ports are taken from the running objects. OpenFrameAndConnect then
// initialises the bridge, creates the frame and connects. Connecting, loading and searching go on
// in the event loop, so the test waits for a state instead of reading it right after a command.
// TearDown destroys the frame before it cleans up the bridge.
constexpr const char* kWifiPhoneAddress = "127.0.0.173";
constexpr wchar_t kCode[] = L"1234";

class ContactPageFrameTest : public korlib_test::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // The program loads the pinyin table at start-up.
        ASSERT_EQ(LKW_Init(), 1);
        folders_.WriteFile("program/Mobivane.ini", "[config]\nEverConnectedToPhone=1\n");
        wifiPhone_.Store().UseSamplePhone(7);
        {
            // The lock lives only in this block, so it is released before the simulator starts to
            // serve the store.
            auto lock = wifiPhone_.Store().Lock();
            phonesim::PhoneContact contact;
            phonesim::ContactRow name;
            // Family and given name are stored in separate fields, so the later search for zsf has
            // to match initials across both.
            name.Data(3) = "张";
            name.Data(2) = "三丰";
            contact.Rows(phonesim::kRowName).push_back(name);
            phonesim::ContactRow number;
            number.type = 2;
            number.Data(1) = "13912345678";
            contact.Rows(phonesim::kRowPhone).push_back(number);
            wifiPhone_.Store().Section<phonesim::ContactsSection>().AddContact(std::move(contact));
        }
        ASSERT_TRUE(wifiPhone_.Start());
        ASSERT_TRUE(wifiPhone_.Discovery().Start(kWifiPhoneAddress, 0));
        WriteLinkSettings("[phone]\nChannelPort=" + std::to_string(wifiPhone_.ProtocolPort()) +
                          "\n[discovery]\nAddress=" + kWifiPhoneAddress +
                          "\nPort=" + std::to_string(wifiPhone_.Discovery().Port()) + "\n");
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        WNDCLASS windowClass;
        windowClass.className = kMainWindowClass;
        AfxRegisterClass(windowClass);
        // Message boxes are answered and kept.
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            // A timer still fires inside a modal box's own event loop, so the box is answered even
            // while the code that opened it waits. The text is kept before EndDialog closes the
            // box.
            if (CVexaMessageBoxImpl* box = OpenBox()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }
    void TearDown() override {
        boxPoll_.stop();
        // The framework's main window pointer is cleared while the frame still exists, so nothing
        // reaches a destroyed frame through it.
        AfxSetMainWnd(nullptr);
        if (frame_) {
            frame_->DestroyWindow();
            frame_.reset();
        }
        // Deferred deletes left by the frame run here, before the bridge they may still need is
        // cleaned up.
        ui::test::FlushDeletes();
        korCleanup();
        // theApp is global and outlives the test, so its device list is emptied for the next one.
        theApp.SetDeviceList(nullptr, 0);
    }

    void OpenFrameAndConnect() {
        ASSERT_NE(korInitialize(), nullptr);
        frame_ = std::make_unique<CMainFrame>();
        AfxSetMainWnd(frame_.get());
        ASSERT_TRUE(frame_->CreateEx(0, kMainWindowClass, L"VEXA手机祖纳", WS_POPUP | WS_SYSMENU,
                                     RECT{0, 0, 980, 703}, nullptr, 0));
        frame_->ShowWindow(SW_SHOW);
        ASSERT_TRUE(app::test::ConnectOverWifi(*frame_, kCode, boxTexts_, 20000));
    }
    bool ContactTabEnabled() const {
        IPlugin* button = frame_->TabButton(Tab::Contacts);
        // A tab without a button counts as disabled.
        return button && !button->IsDisabled();
    }
    static std::vector<std::wstring> RowNames(CPbListWnd& list) {
        std::vector<std::wstring> names;
        for (const auto& [row, contact] : list.RowMap()) {
            names.push_back(CPbListWnd::NameText(*contact));
        }
        return names;
    }

    phonesim::PhoneSimulator wifiPhone_{phonesim::SimulatorOptions{kWifiPhoneAddress, 0}};
    std::unique_ptr<CMainFrame> frame_;
    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
};

TEST_F(ContactPageFrameTest, TheContactsTabLoadsFindsByInitialsAndGoesAwayWithThePhone) {
    OpenFrameAndConnect();
    ASSERT_TRUE(ContactTabEnabled());
    ClickNode(*frame_, frame_->TabButton(Tab::Contacts));
    auto* page = dynamic_cast<CContactPage*>(frame_->Page(Tab::Contacts));
    ASSERT_NE(page, nullptr) << "the tab makes the contacts page";
    TContactSystem* contacts = korGetBridge()->GetSession()->GetContactSystem();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The toolbar, the contact system and the list are separate states, so all three must
            // agree before the test reads on.
            return page->ToolbarStateNow() == CContactPage::kLoaded && contacts->IsLoaded() &&
                   page->List().RowCount() == contacts->GetContactCount(contact_store_all);
        }, 60000))
        << page->ToolbarStateNow() << " " << contacts->IsLoaded() << " " << page->List().RowCount()
        << " " << contacts->GetContactCount(contact_store_all);
    // Equal counts alone would also hold for a small phone; this shows that the large sample
    // really arrived.
    EXPECT_GT(page->List().RowCount(), 300);
    EXPECT_TRUE(boxTexts_.empty());
    // The groups of the phone are in the tree.
    ASSERT_GT(contacts->GetGroupCount(), 0);
    for (int i = 0; i < contacts->GetGroupCount(); ++i) {
        const auto id = static_cast<ContactNodeId>(contacts->GetGroup(i)->GetId());
        EXPECT_NE(page->Tree().ElementOf(id), nullptr) << "group " << id;
    }
    SaveWindow(*frame_, "contact_page");

    // The initials of 张三丰 find it.
    QTest::keyClicks(page->SearchBox().m_edit.GetWidget(), QStringLiteral("zsf"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The full list also contains 张三丰, so the name alone would pass before the search has
            // run. With more than 300 rows loaded, the limit of 20 tells a search result from the
            // full list.
            const std::vector<std::wstring> names = RowNames(page->List());
            return page->SearchHelper().IsIdle() && names.size() < 20 &&
                   std::find(names.begin(), names.end(), L"张三丰") != names.end();
        }, 60000))
        << page->List().RowCount();
    EXPECT_EQ(page->Tree().SelectedElement(), nullptr) << "a search leaves no node chosen";
    SaveWindow(*frame_, "contact_page_search");

    // Posted, so the frame handles it from the event loop that the wait below runs.
    frame_->PostMessage(VM_DISCONNECT_DEVICE, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !frame_->IsDeviceConnected(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ContactTabEnabled(); }, 60000));
    EXPECT_EQ(frame_->CurrentPage(), frame_->Page(Tab::Home));
}

}  // namespace
}  // namespace vexa::shell
