// The whole USB path of the device link: korlib lists the simulated phone attached to the
// bridge server, starts the companion's server with the broadcast, forwards the phone
// channel to a socket file of its own and reaches the simulated phone's protocol face
// through the forward; and another local account reaches neither the server nor the phone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>

#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/link_settings.h"
#include "korlib/connect/phone_channel_forward.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "korlib/connect/tests/other_user.h"
#include "phonesim/adb/companion_switch.h"
#include "phonesim/simulator.h"
#include "platform/base/runtime_folder.h"
#include "testsupport/free_port.h"

namespace korlib_test {
namespace {

using vexa::platform::SocketEndpoint;

constexpr const char* kCompanionAddress = "127.0.0.64";

// A ping through the PC's end of the forwarded phone channel; true when "OK" came back.
bool PingThroughForward(const SocketEndpoint& channel) {
    CCommandSocket socket(channel);
    PackageHeader header;
    CPackageStream reply;
    return socket.Connect() && socket.SendPackage(nullptr, kPingOperation, module_ping, 0) &&
           socket.WaitReply(&header, &reply, 2000) == kReplyComplete && header.count == 1 &&
           std::wstring(reply.ReadString()) == L"OK";
}

bool IsSocketFile(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

class DeviceLinkTest : public BridgeTest {
  protected:
    // Also when the test fails half-way.
    void TearDown() override { korCleanup(); }

    // A phone whose companion serves the phone channel once the start intent arrives,
    // attached to the server at `server`.
    BridgePhone& AddPhoneWithCompanion(const SocketEndpoint& server) {
        const auto companionPort =
            static_cast<std::uint16_t>(vexa::test::FreeTcpPort(kCompanionAddress));
        EXPECT_NE(companionPort, 0);
        companion_ = std::make_unique<vexa::phonesim::PhoneSimulator>(
            vexa::phonesim::SimulatorOptions{kCompanionAddress, companionPort});
        BridgePhone& phone = AddPhone(DeviceMode::Online, false);
        phone.phone().SetProperty("ro.product.model", "Z7");
        phone.phone().SetTcpTarget(kCompanionPhonePort, {kCompanionAddress, companionPort});
        phone.phone().SetBroadcastReceiver(vexa::phonesim::adb::CompanionServerSwitch(
            [this](bool on) { on ? (void)companion_->Start() : companion_->Stop(); }));
        EXPECT_TRUE(phone.Attach(server));
        return phone;
    }

    std::unique_ptr<vexa::phonesim::PhoneSimulator> companion_;
};

TEST_F(DeviceLinkTest, ListsThePhoneAndReachesItsCompanionThroughTheForward) {
    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(ServerAnswers(server_.Endpoint()));  // the test's server, kept as it answers
    BridgePhone& phone = AddPhoneWithCompanion(server_.Endpoint());

    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    int count = 0;
    ASSERT_TRUE(bridge->GetDeviceList(records, &count));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(records[0].brand, L"vexa");
    EXPECT_STREQ(records[0].model, L"Z7");
    EXPECT_EQ(std::wstring(records[0].serial), phone.wserial());

    const std::wstring serial = records[0].serial;
    PhoneChannelForward forward;
    ASSERT_TRUE(forward.Open(serial));
    // The PC's end is a socket file of the private runtime folder, made by the server.
    const std::string path = forward.Endpoint().path;
    EXPECT_EQ(std::filesystem::path(path).parent_path(), vexa::platform::RuntimeFolder());
    EXPECT_TRUE(IsSocketFile(path));
    const auto forwards = server_.Query("host:list-forward");
    ASSERT_TRUE(forwards);
    EXPECT_NE(forwards->find(phone.serial() + " localfilesystem:" + path + " tcp:8961"),
              std::string::npos)
        << *forwards;
    EXPECT_FALSE(PingThroughForward(forward.Endpoint()));  // the companion is not up yet

    BridgeSocket start;
    ASSERT_TRUE(start.Connect() && start.Broadcast(kStartSocketServerIntent, serial));
    EXPECT_TRUE(PingThroughForward(forward.Endpoint()));
    EXPECT_EQ(companion_->Requests().Count(), 1u);

    BridgeSocket stop;
    ASSERT_TRUE(stop.Connect() && stop.Broadcast(kStopSocketServerIntentAll, serial));
    EXPECT_FALSE(PingThroughForward(forward.Endpoint()));

    // Removing the forward takes the server's listener and the file away.
    forward.Remove();
    EXPECT_FALSE(IsSocketFile(path));
    EXPECT_EQ(server_.Query("host:list-forward")->find(path), std::string::npos);
    EXPECT_FALSE(forward.Open(L"127.0.0.1:1"));  // no such phone

    EXPECT_EQ(korCleanup(), 0);
    EXPECT_TRUE(ServerAnswers(server_.Endpoint()));  // korlib leaves a server it did not start
}

TEST_F(DeviceLinkTest, AnotherUserReachesNeitherTheServerNorThePhoneChannel) {
    if (const auto why = OtherUserUnavailable()) {
        GTEST_SKIP() << *why;
    }
    // Every folder above the suite's runtime folder is open to other users here, so that
    // only the suite's own protection can keep them out.
    std::filesystem::permissions(folders_.root(), std::filesystem::perms(0755));

    // As the suite runs it: korlib starts its own server on a socket file of the runtime
    // folder.
    server_.Stop();
    folders_.WriteFile("program/Korlib.ini", "[bridge]\nSocket=bridge.sock\n");
    ASSERT_NE(korInitialize(), nullptr);
    const std::optional<SocketEndpoint> server = BridgeServerEndpoint();
    ASSERT_TRUE(server);
    ASSERT_TRUE(ServerAnswers(*server));
    BridgePhone& phone = AddPhoneWithCompanion(*server);
    PhoneChannelForward forward;
    ASSERT_TRUE(forward.Open(phone.wserial()));
    BridgeSocket start;
    ASSERT_TRUE(start.Connect() && start.Broadcast(kStartSocketServerIntent, phone.wserial()));
    ASSERT_TRUE(PingThroughForward(forward.Endpoint()));

    // A socket file in a folder open to all is reached by the other user: the check works.
    const std::string open = folders_.root() + "/open";
    std::filesystem::create_directories(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    const vexa::platform::UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (open + "/probe.sock").c_str());
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
              0);
    ASSERT_EQ(chmod(address.sun_path, 0777), 0);
    ASSERT_EQ(listen(listener.get(), 1), 0);
    ASSERT_EQ(ConnectAsOtherUser(address.sun_path), OtherUserConnect::kConnected);

    EXPECT_EQ(ConnectAsOtherUser(server->path), OtherUserConnect::kRefused);
    EXPECT_EQ(ConnectAsOtherUser(forward.Endpoint().path), OtherUserConnect::kRefused);
    // The server and the phone channel still serve their user.
    EXPECT_TRUE(ServerAnswers(*server));
    EXPECT_TRUE(PingThroughForward(forward.Endpoint()));
    EXPECT_EQ(companion_->Requests().Count(), 2u);  // the two pings, nothing of the other user
}

TEST_F(DeviceLinkTest, AServerOfAnotherUserIsNotTalkedTo) {
    if (const auto why = OtherUserUnavailable()) {
        GTEST_SKIP() << *why;
    }
    std::filesystem::permissions(folders_.root(), std::filesystem::perms(0755));
    const std::string open = folders_.root() + "/open";
    std::filesystem::create_directories(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    const std::string path = open + "/bridge.sock";
    OtherUserListener impostor;
    ASSERT_TRUE(impostor.Start(path));
    folders_.WriteFile("program/Korlib.ini", "[bridge]\nSocket=" + path + "\n");

    korSetLastError(0);
    BridgeSocket bridge;
    EXPECT_FALSE(bridge.Connect());
    EXPECT_EQ(korGetLastError(), err_socket_connect_failed);
    // Nor does korlib start a server of its own in a folder that other users may enter.
    ASSERT_NE(korInitialize(), nullptr);
    EXPECT_EQ(korGetLastError(), err_helper_process_failed);
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_NE(status.st_uid, 0u);  // still the other user's
}

}  // namespace
}  // namespace korlib_test
