// A Wi-Fi session straight to the simulated phone on a loopback address: the open
// sequence, the push callbacks, the session's own requests and its data systems.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/session_impl.h"
#include "korlib/connect/tests/session_test_support.h"
#include "phonesim/simulator.h"
#include "platform/base/unique_fd.h"
#include "testsupport/free_port.h"
#include "testsupport/open_wifi_session.h"
#include "testsupport/temp_folders.h"
#include "testsupport/wait_until.h"

namespace korlib_test {
namespace {

using namespace std::chrono_literals;
using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;
using vexa::phonesim::ShortMessagePush;
using vexa::phonesim::SimulatorOptions;
using vexa::phonesim::WireReader;
using vexa::phonesim::WireWriter;

constexpr const char* kPhoneAddress = "127.0.0.83";

// True when a connection to the loopback port is accepted; the probe closes itself on return.
bool SomethingListensOn(std::uint16_t port) {
    vexa::platform::UniqueFd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

class WifiSessionTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        ClearPushCalls();
        // Phone and discovery start on port 0, which lets the system choose, so their real ports
        // are known only afterwards. That is why the settings file is written last, and before a
        // test opens a session.
        ASSERT_TRUE(phone_.Start());
        ASSERT_TRUE(phone_.Discovery().Start(kPhoneAddress, 0));
        handOffPort_ = static_cast<std::uint16_t>(vexa::test::FreeTcpPort());
        // No bridge program: a manager made here leaves every bridge server alone.
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                               std::to_string(phone_.ProtocolPort()) +
                               "\n[discovery]\nAddress=" + kPhoneAddress +
                               "\nPort=" + std::to_string(phone_.Discovery().Port()) +
                               "\n[handoff]\nPort=" + std::to_string(handOffPort_) + "\n");
    }
    void TearDown() override { korCleanup(); }

    std::unique_ptr<TSessionImpl> OpenedSession() {
        auto session = TSessionImpl::ForWifi(kPhoneAddress);
        // A failed open is reported but the session is still returned, since a fatal assertion
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(session->OpenWifi());
        return session;
    }

    // The requests in the order the phone received them, so a test can check the sequence as well
    // as the content.
    std::vector<std::pair<int, int>> Asked() {
        std::vector<std::pair<int, int>> asked;
        for (const Request& request : phone_.Requests().All()) {
            asked.emplace_back(request.header.module, request.header.operation);
        }
        return asked;
    }

    PhoneSimulator phone_{SimulatorOptions{kPhoneAddress, 0}};
    std::uint16_t handOffPort_ = 0;
};

TEST_F(WifiSessionTest, OpensThroughDiscoveryAndReadsTheDeviceInformation) {
    {
        // The phone's threads share the store, so the change is made under its lock, and before
        // the open, which already reads from the phone. The block releases the lock before those
        // requests come.
        const auto lock = phone_.Store().Lock();
        phone_.Store().device.deviceType = "Z9";
    }
    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    int error = -1;
    vexa::TSession* session = vexa::test::OpenWifiSessionWithin(bridge, L"1234", &error);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(bridge->GetSession(), session);
    EXPECT_TRUE(session->IsWifi());
    EXPECT_STREQ(session->GetSerialNo(), L"");
    EXPECT_TRUE(session->IsConnected());
    // Compared before GetDeviceInfoSystem is called, so these requests belong to the open itself.
    // The match is exact: an additional or reordered request fails it.
    EXPECT_EQ(Asked(),
              (std::vector<std::pair<int, int>>{{49, 0}, {54, 1}, {19, 10}, {19, 16}, {19, 54}}));
    vexa::TDeviceInfoSystem* info = session->GetDeviceInfoSystem();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, session->GetDeviceInfoSystem());
    EXPECT_STREQ(info->GetDeviceType(), L"Z9");
    EXPECT_FALSE(SomethingListensOn(handOffPort_));  // a Wi-Fi session hands nothing over

    bridge->CloseSession();
    EXPECT_EQ(bridge->GetSession(), nullptr);
    // The phone notices closed connections on its own threads, a little after CloseSession has
    // returned, so the count is polled.
    EXPECT_TRUE(vexa::test::WaitUntil([this] { return phone_.OpenProtocolConnections() == 0; }));
}

// Replaces the phone's ping answer with "ok". The open minds the case of this answer, unlike
// UpdateFirmware, which accepts "oKaY". After the failed open no request connection is given out.
TEST_F(WifiSessionTest, APingAnsweredInLowerCaseFailsTheOpen) {
    phone_.Handlers().Register(module_ping, kPingOperation, [](const Request&, PhoneStore&) {
        return Reply{1, 1, WireWriter().Text("ok").Take()};
    });
    auto session = TSessionImpl::ForWifi(kPhoneAddress);
    EXPECT_FALSE(session->OpenWifi());
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(session->CreateCommandSocket(), nullptr);
}

TEST_F(WifiSessionTest, PushesReachTheCallbacksAndTheShortMessageSystem) {
    FakeMessageSystemScope messages;
    auto session = OpenedSession();
    // The phone can push only over this connection, and it may register it slightly after the open
    // has returned.
    ASSERT_TRUE(phone_.WaitForPushConnection(2s));
    int user = 0;
    session->SetPushCallback(vexa::kPushCallEvents, RecordPush);
    session->SetPushCallback(vexa::kPushNewMessages, RecordPush);
    session->SetPushCallback(3, nullptr);  // another kind changes nothing
    session->SetTextPushCallback(RecordTextPush, &user);

    ShortMessagePush message;
    message.id = 77;
    message.number = "10086";
    message.text = "\xE6\x96\xB0\xE6\xB6\x88\xE6\x81\xAF";  // 新消息
    // Three kinds of push, made in this order, must come back as events 1, 3 and 4. The first two
    // go to RecordPush; the orientation goes to the text callback as L"1", along with the user
    // pointer set above.
    ASSERT_TRUE(phone_.PushCallEvent(true));
    ASSERT_TRUE(phone_.PushShortMessage(message));
    ASSERT_TRUE(phone_.PushOrientation('1'));
    const std::vector<PushCall> calls = WaitForPushCalls(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].event, 1);
    EXPECT_EQ(calls[1].event, 3);
    EXPECT_EQ(calls[2].event, 4);
    EXPECT_EQ(calls[2].text, L"1");
    EXPECT_EQ(calls[2].user, &user);

    FakeMessageSystem* system = FakeMessageSystemScope::Of(session->GetShortMsgSystem());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(messages.Made(), 1);
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(calls[1].data, &system->messages.front());
    EXPECT_EQ(system->messages.front().id, 77);
    // The nine UTF-8 bytes of the push arrive as three wide characters.
    EXPECT_EQ(system->messages.front().text, L"\u65B0\u6D88\u606F");

    session.reset();
    EXPECT_EQ(messages.Destroyed(), 1);
}

// Destroys the session while its push thread is inside the keeper. If the data systems were freed
// before that thread had ended, the keeper would store into a dead object, and "destroyed" would
// come before "kept 5".
TEST_F(WifiSessionTest, DataSystemsLiveUntilThePushReaderHasEnded) {
    FakeMessageSystemScope messages;
    auto session = OpenedSession();
    ASSERT_TRUE(phone_.WaitForPushConnection(2s));
    ASSERT_NE(session->GetShortMsgSystem(), nullptr);
    std::mutex mutex;
    std::condition_variable entered;
    bool inKeeper = false;
    // Signals that the push thread is in the keeper, then holds it there. The flag is set under
    // the test's own mutex, so the wait below cannot miss it.
    messages.SetKeeperHook([&] {
        {
            std::lock_guard lock(mutex);
            inKeeper = true;
        }
        entered.notify_all();
        std::this_thread::sleep_for(100ms);  // the session is being destroyed meanwhile
    });
    ShortMessagePush message;
    message.id = 5;
    ASSERT_TRUE(phone_.PushShortMessage(message));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(entered.wait_for(lock, 2s, [&] { return inKeeper; }));
    }
    // Begins within the hook's 100 ms sleep and has to wait for the push thread, which also keeps
    // the locals used by the hook alive long enough.
    session.reset();
    EXPECT_EQ(messages.Events(), (std::vector<std::string>{"kept 5", "destroyed"}));
}

TEST_F(WifiSessionTest, GettersMakeEachSystemOnceAndReservedSlotsAreNull) {
    FakeMessageSystemScope messages;
    auto session = OpenedSession();
    EXPECT_EQ(session->GetShortMsgSystem(), session->GetShortMsgSystem());
    EXPECT_EQ(messages.Made(), 1);
    EXPECT_EQ(session->Reserved11(), nullptr);
    EXPECT_EQ(session->Reserved22(), nullptr);
    EXPECT_EQ(session->Reserved23(), nullptr);
    EXPECT_EQ(session->Reserved24(), nullptr);
    // An empty maker removes the registration. The null result is not remembered: once a maker is
    // registered below, the same session makes the system.
    RegisterDataSystemMaker(DataSystemKind::kTheme, {});
    EXPECT_EQ(session->GetThemeSystem(), nullptr);  // nothing registered for it

    bool madeForWifi = false;
    // Any object will do, as just the pointer is checked. The deleter casts back to int because
    // the session holds it as void*.
    RegisterDataSystemMaker(DataSystemKind::kTheme, [&](const DataSystemContext& context) {
        madeForWifi = context.wifi;
        return OwnedDataSystem(
            new int(9), DataSystemDeleter{[](void* system) { delete static_cast<int*>(system); }});
    });
    EXPECT_NE(session->GetThemeSystem(), nullptr);
    EXPECT_TRUE(madeForWifi);
    // The registry outlives this test and the maker refers to a local, so it is taken out again.
    RegisterDataSystemMaker(DataSystemKind::kTheme, {});
}

TEST_F(WifiSessionTest, RequestConnectionsOnlyWhileThePushConnectionStands) {
    auto session = OpenedSession();
    CCommandSocket* socket = session->CreateCommandSocket();
    ASSERT_NE(socket, nullptr);
    ASSERT_TRUE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));
    PackageHeader header;
    CPackageStream reply;
    EXPECT_EQ(socket->WaitReply(&header, &reply, 2000), kReplyComplete);
    ReleaseCommandSocket(socket);

    phone_.Stop();  // the phone goes away
    // The loss shows only when the session notices that the push connection has ended, hence the
    // wait. From then on no new request connection is made, even though Close has not been called.
    EXPECT_TRUE(vexa::test::WaitUntil([&] { return !session->IsConnected(); }));
    EXPECT_EQ(session->CreateCommandSocket(), nullptr);
    session->Close();
    EXPECT_FALSE(session->IsConnected());
}

TEST_F(WifiSessionTest, UpdateFirmwareNamesThePackageAndWantsOkay) {
    std::vector<std::string> paths;
    std::string answer = "oKaY";
    // The answer is captured by reference, so changing it later changes the phone's next reply.
    // The header's count is noted next to the path, so "#1" proves that one item was announced.
    phone_.Handlers().Register(module_system, 39, [&](const Request& request, PhoneStore&) {
        WireReader body(request.body);
        std::string path;
        body.Text(path);
        paths.push_back(path + " #" + std::to_string(request.header.count));
        return Reply{1, 1, WireWriter().Text(answer).Take()};
    });
    auto session = OpenedSession();
    // True names the package on the external card, false the one in the main storage. "oKaY"
    // passes both times because case is ignored.
    EXPECT_TRUE(session->UpdateFirmware(true));
    EXPECT_TRUE(session->UpdateFirmware(false));
    answer = "FAIL";
    // Refused by the phone, but the request was still sent, which is why a third path is recorded.
    EXPECT_FALSE(session->UpdateFirmware(false));
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/mnt/sdcard/external_sd/update.zip #1",
                                        "/mnt/sdcard/update.zip #1", "/mnt/sdcard/update.zip #1"}));
    session->Close();
    // After Close the call fails without reaching the phone, so the count of paths stays at three.
    EXPECT_FALSE(session->UpdateFirmware(false));
    EXPECT_EQ(paths.size(), 3u);
}

}  // namespace
}  // namespace korlib_test
