// The main window's phone session end to end, in this process on the offscreen screen:
// Debian's adb server with a whole simulated phone attached, the device check noticing it,
// the automatic connect behind the wait dialog, the connected window, and the disconnect
// when the phone goes away, held back by a phone operation that still runs.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/messages/message_page.h"
#include "app/messages/msg_content_view.h"
#include "app/messages/pushed_sms_show_and_reply_dlg.h"
#include "app/messages/sms_and_call_remind_dlg.h"
#include "app/shell/home_page.h"
#include "app/shell/main_frame.h"
#include "app/shell/tests/main_frame_session_fixture.h"
#include "app/shell/tests/wifi_connect_driver.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/popup_driver.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "outside/apsis/tools/companion_apk.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/message_samples.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/simulator.h"
#include "platform/base/named_object.h"
#include "platform/base/text_convert.h"
#include "platform/ui/window_bridge.h"
#include "platform/ui/window_class.h"
#include "settings/QLM.h"
#include "testsupport/free_port.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::OpenBox;
using app::test::SaveWindow;
using phonesim::SimulatedDevice;

constexpr const char* kCompanionAddress = "127.0.0.191";
constexpr const char* kWifiPhoneAddress = "127.0.0.193";
// Noticing a phone takes up to one check interval, connecting it a moment more.
constexpr int kConnectWaitMs = 60000;

// The visible top-level windows of a class, oldest first.
template <class Window>
std::vector<Window*> OpenWindows() {
    std::vector<Window*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* window =
                    dynamic_cast<Window*>(CWnd::FromHandle(ui::bridge::WindowHandleOf(widget)))) {
                found.push_back(window);
            }
        }
    }
    return found;
}

class FrameSessionTest : public MainFrameSessionTest {
  protected:
    FrameSessionTest() : MainFrameSessionTest(kCompanionAddress) {}

    void SetUp() override {
        BridgeTest::SetUp();
        // A phone was connected before: an empty list does not restart the bridge server.
        folders_.WriteFile("program/Mobivane.ini", "[config]\nEverConnectedToPhone=1\n");
        // A phone on the network, which answers the connect code "1234".
        wifiPhone_.Store().UseSamplePhone(7);
        ASSERT_TRUE(wifiPhone_.Start());
        ASSERT_TRUE(wifiPhone_.Discovery().Start(kWifiPhoneAddress, 0));
        PrepareMainFrame();
    }

    TSession* Session() const {
        IConnectionManager* bridge = korGetBridge();
        return bridge ? bridge->GetSession() : nullptr;
    }
    bool MessageTabEnabled() const {
        IPlugin* button = frame_->TabButton(Tab::Messages);
        return button && !button->IsDisabled();
    }
    bool WaitUntilConnected() const {
        return QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kConnectWaitMs);
    }
    bool ConnectOverWifi(const wchar_t* code) {
        return app::test::ConnectOverWifi(*frame_, code, boxTexts_, kConnectWaitMs);
    }

    // Ends every message box that opens with OK and keeps its text.
    void AnswerMessageBoxes() {
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = OpenBox()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }

    phonesim::PhoneSimulator wifiPhone_{phonesim::SimulatorOptions{kWifiPhoneAddress, 0}};
    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
};

TEST_F(FrameSessionTest, ConnectsTheOnePhoneAndReleasesItOnlyAfterARunningOperation) {
    OpenFrame();
    CHomePage* home = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->ConnectWindow(), nullptr);
    SaveWindow(*frame_, "suite_disconnected");
    SimulatedDevice& device = AttachPhone();

    ASSERT_TRUE(WaitUntilConnected());
    // The home page shows the phone once its refresh has read the counts and storage.
    EXPECT_TRUE(home->IsConnected());
    EXPECT_EQ(home->ConnectWindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [home] {
            return home->CountsWidget().IsWindowVisible() &&
                   home->StorageWidget().IsWindowVisible();
        }, 60000));
    ASSERT_NE(Session(), nullptr);
    EXPECT_FALSE(Session()->IsWifi());
    EXPECT_EQ(text::WideToUtf8(Session()->GetSerialNo()), device.Serial());
    EXPECT_TRUE(MessageTabEnabled());
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    DeviceRecord current{};
    EXPECT_TRUE(theApp.GetCurrentDevice(current));
    EXPECT_EQ(text::WideToUtf8(current.serial), device.Serial());
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return !platform::NamedObject::IsHeld(platform::object_names::kConnecting); }, 60000))
        << "the connecting object exists only while the connect runs";
    SaveWindow(*frame_, "suite_connected");

    // A phone operation that runs while the phone goes away holds the release back.
    std::atomic<bool> started{false};
    std::atomic<bool> finish{false};
    std::thread operation([&] {
        DeviceOperationScope scope(__FILE__, __LINE__);
        started = scope ? true : false;
        while (!finish) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 60000));
    device.Stop();

    EXPECT_TRUE(QTest::qWaitFor([this] { return !frame_->IsDeviceConnected(); }, kConnectWaitMs));
    EXPECT_FALSE(MessageTabEnabled());
    QTest::qWait(300);
    EXPECT_FALSE(frame_->GuardState().OperationsAllowed()) << "released before the operation ended";
    EXPECT_NE(Session(), nullptr);

    finish = true;
    operation.join();
    EXPECT_TRUE(QTest::qWaitFor([this] { return frame_->GuardState().OperationsAllowed(); }, 60000));
    EXPECT_EQ(Session(), nullptr);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceNotConnected);
    EXPECT_FALSE(theApp.GetCurrentDevice(current));
    EXPECT_FALSE(home->IsConnected());
    EXPECT_NE(home->ConnectWindow(), nullptr) << "the connect window is back";

    // Attached again, the phone is connected again.
    AttachPhone();
    EXPECT_TRUE(WaitUntilConnected());
    EXPECT_EQ(home->ConnectWindow(), nullptr);
}

TEST_F(FrameSessionTest, ConnectsOverWiFiByTheCodeTheUserTypes) {
    // The sender keeps the texts alive while the frame reads them.
    static const wchar_t kWrongCode[] = L"9999";
    static const wchar_t kCode[] = L"1234";
    AnswerMessageBoxes();
    // Over Wi-Fi the phone channel goes straight to the phone's port.
    WriteLinkSettings("[phone]\nChannelPort=" + std::to_string(wifiPhone_.ProtocolPort()) +
                      "\n[discovery]\nAddress=" + kWifiPhoneAddress +
                      "\nPort=" + std::to_string(wifiPhone_.Discovery().Port()) + "\n");
    OpenFrame();

    frame_->PostMessage(VM_CONNECT_DEVICE, CDeviceConnector::WIFI,
                        reinterpret_cast<LPARAM>(kWrongCode));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxTexts_.empty(); }, 60000));
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"连接失败！"});
    EXPECT_FALSE(frame_->IsDeviceConnected());

    ASSERT_TRUE(ConnectOverWifi(kCode));
    ASSERT_NE(Session(), nullptr);
    EXPECT_TRUE(Session()->IsWifi());
    EXPECT_TRUE(theApp.m_bWifiConnected);
    // The phone that is connected already is not connected again: no connect runs.
    bool connectRan = false;
    QTimer connectWatch;
    QObject::connect(&connectWatch, &QTimer::timeout, [&] {
        connectRan =
            connectRan || platform::NamedObject::IsHeld(platform::object_names::kConnecting);
    });
    connectWatch.start(1);
    frame_->PostMessage(VM_CONNECT_DEVICE, CDeviceConnector::WIFI, reinterpret_cast<LPARAM>(kCode));
    QTest::qWait(300);
    connectWatch.stop();
    EXPECT_FALSE(connectRan);
    EXPECT_TRUE(frame_->IsDeviceConnected());

    // A pushed message shows a toast whose button opens the reply dialog; the reply goes
    // out through the phone.
    ASSERT_TRUE(QLM_SetNotifyMessageIn(1) && QLM_SetNotifyCallIn(1));
    phonesim::ShortMessagePush pushed;
    pushed.id = 4242;
    pushed.number = "95555";
    pushed.text = "晚上见";
    ASSERT_TRUE(wifiPhone_.PushShortMessage(pushed));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return OpenWindows<CSmsAndCallRemindDlg>().size() == 1; }, 60000));
    CSmsAndCallRemindDlg& toast = *OpenWindows<CSmsAndCallRemindDlg>()[0];
    EXPECT_NE(toast.shortMsg, nullptr);
    // The reply dialog runs modally inside the wait below: a timer answers it.
    std::wstring shownNumber;
    std::wstring shownText;
    QTimer replyPoll;
    QObject::connect(&replyPoll, &QTimer::timeout, [&] {
        const auto dialogs = OpenWindows<CPushedSmsShowAndReplyDlg>();
        if (!dialogs.empty()) {
            replyPoll.stop();
            CPushedSmsShowAndReplyDlg& reply = *dialogs[0];
            shownNumber = reply.number;
            shownText = reply.content;
            reply.m_replyEdit.SetWindowText(L"好的");
            ClickNode(reply, GetPluginByName(reply.GetSafeHwnd(), L"Reply_Btn"));
        }
    });
    replyPoll.start(5);
    ClickNode(toast, toast.m_pButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return boxTexts_.size() == 2; }, 60000));
    EXPECT_EQ(shownNumber, L"95555");
    EXPECT_EQ(shownText, L"晚上见");
    EXPECT_EQ(boxTexts_[1], L"发送成功。");
    {
        auto lock = wifiPhone_.Store().Lock();
        bool found = false;
        for (const auto& [id, message] :
             wifiPhone_.Store().Section<phonesim::SmsSection>().Messages()) {
            found = found || (message.number == "95555" && message.text == "好的" &&
                              message.status == phonesim::kSmsSent);
        }
        EXPECT_TRUE(found) << "the reply reached the phone";
    }

    // A call shows a toast of its own; with reminders off nothing is shown.
    EXPECT_TRUE(OpenWindows<CSmsAndCallRemindDlg>().empty()) << "the view button closed it";
    ASSERT_TRUE(wifiPhone_.PushCallEvent(true));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return OpenWindows<CSmsAndCallRemindDlg>().size() == 1; }, 60000));
    EXPECT_EQ(OpenWindows<CSmsAndCallRemindDlg>()[0]->shortMsg, nullptr);
    ASSERT_TRUE(QLM_SetNotifyMessageIn(0));
    pushed.id = 4243;
    ASSERT_TRUE(wifiPhone_.PushShortMessage(pushed));
    QTest::qWait(500);
    for (CSmsAndCallRemindDlg* shown : OpenWindows<CSmsAndCallRemindDlg>()) {
        EXPECT_EQ(shown->shortMsg, nullptr) << "no message toast while they are off";
    }

    // The user's disconnect.
    frame_->PostMessage(VM_DISCONNECT_DEVICE, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Session() == nullptr; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return frame_->GuardState().OperationsAllowed(); }, 60000));
    EXPECT_FALSE(frame_->IsDeviceConnected());
    EXPECT_FALSE(theApp.m_bWifiConnected);
    EXPECT_EQ(boxTexts_.size(), 2u);
}

TEST_F(FrameSessionTest, TheMessagesTabShowsTheSamplePhonesConversationsWithTheirNames) {
    static const wchar_t kCode[] = L"1234";
    AnswerMessageBoxes();
    // Contacts for a few of the sample's peers; the first one's number carries "+86".
    {
        auto lock = wifiPhone_.Store().Lock();
        const char* names[] = {"周", "吴", "郑", "孙"};
        for (int peer = 0; peer < 4; ++peer) {
            phonesim::PhoneContact contact;
            phonesim::ContactRow name;
            name.Data(3) = names[peer];
            name.Data(2) = "同学";
            contact.Rows(phonesim::kRowName).push_back(name);
            phonesim::ContactRow number;
            number.type = 2;
            number.Data(1) = phonesim::SamplePeerNumber(peer * 7);
            contact.Rows(phonesim::kRowPhone).push_back(number);
            wifiPhone_.Store().Section<phonesim::ContactsSection>().AddContact(std::move(contact));
        }
    }
    WriteLinkSettings("[phone]\nChannelPort=" + std::to_string(wifiPhone_.ProtocolPort()) +
                      "\n[discovery]\nAddress=" + kWifiPhoneAddress +
                      "\nPort=" + std::to_string(wifiPhone_.Discovery().Port()) + "\n");
    OpenFrame();
    ASSERT_TRUE(ConnectOverWifi(kCode));
    ASSERT_TRUE(MessageTabEnabled());

    ClickNode(*frame_, frame_->TabButton(Tab::Messages));
    auto* page = dynamic_cast<CMessagePage*>(frame_->Page(Tab::Messages));
    ASSERT_NE(page, nullptr) << "the tab makes the messages page";
    ASSERT_TRUE(QTest::qWaitFor(
        [page] { return page->ControlsState() == 1 && page->ConversationsRoot() != nullptr; }, 60000));
    EXPECT_TRUE(boxTexts_.empty());
    const ConferInfoList& summaries = page->Summaries();
    ASSERT_GT(summaries.size(), 100u);
    int named = 0;
    int index = 0;
    for (const typCONFERINFO& summary : summaries) {
        IPlugin* leaf = page->FindTreeItem(2, index++);
        ASSERT_NE(leaf, nullptr);
        const std::wstring caption = leaf->GetFirstChild()->GetText();
        EXPECT_EQ(caption.find(summary.displayName.substr(0, 1)), 0u);
        named += summary.displayName != summary.number ? 1 : 0;
    }
    EXPECT_EQ(named, 4) << "each contact names its conversation, the \"+86\" one too";
    EXPECT_EQ(page->ConversationsRoot()->GetFirstChild()->GetText(),
              L"我的对话(" + std::to_wstring(page->Model().conversationList.size()) + L")");
    // The picture waits for the shown conversation's page, which the browser paints a frame
    // after its output ends.
    if (CMsgContentView* view = page->View(1)) {
        (void)QTest::qWaitFor([view] { return view->OutputDone() != 0; }, 60000);
        QTest::qWait(300);
    }
    SaveWindow(*frame_, "messages_page");

    // A pushed message reaches the page: its conversation counts one more.
    ASSERT_TRUE(QLM_SetNotifyMessageIn(1));
    const std::size_t before = page->Model().conversationList.size();
    phonesim::ShortMessagePush pushed;
    pushed.id = 5151;
    pushed.status = phonesim::kSmsInbox;
    pushed.date = phonesim::kSampleEndMs;
    pushed.number = text::WideToUtf8(summaries.front().number);
    pushed.text = "到了吗";
    ASSERT_TRUE(wifiPhone_.PushShortMessage(pushed));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return page->Model().conversationList.size() == before + 1; }, 60000));
    EXPECT_EQ(page->ConversationsRoot()->GetFirstChild()->GetText(),
              L"我的对话(" + std::to_wstring(before + 1) + L")");
    ASSERT_TRUE(QLM_SetNotifyMessageIn(0));

    // The main window's refresh of the messages rebuilds the tree from the caches.
    int marker = 0;
    page->ConversationsRoot()->SetUserData(&marker);
    frame_->SendMessage(VM_REFRESH_MESSAGES);
    ASSERT_NE(page->ConversationsRoot(), nullptr);
    EXPECT_EQ(page->ConversationsRoot()->GetUserData(), nullptr) << "rebuilt";
    EXPECT_TRUE(page->draftViewStale);
    EXPECT_EQ(page->ConversationsRoot()->GetFirstChild()->GetText(),
              L"我的对话(" + std::to_wstring(before + 1) + L")");
}

}  // namespace
}  // namespace vexa::shell
