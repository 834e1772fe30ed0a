// The whole USB path of the device link: korlib starts its own bridge server, lists the
// simulated phone attached to it, starts the companion's server with the broadcast, forwards
// the phone channel and reaches the simulated phone's protocol face through the forward.
#include <gtest/gtest.h>

#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "phonesim/adb/companion_switch.h"
#include "phonesim/simulator.h"
#include "testsupport/free_port.h"

namespace korlib_test {
namespace {

constexpr const char* kCompanionAddress = "127.0.0.64";

// A ping through the PC's end of the forwarded phone channel; true when "OK" came back.
bool PingThroughForward(std::uint16_t channelPort) {
    CCommandSocket socket("127.0.0.1", channelPort);
    PackageHeader header;
    CPackageStream reply;
    return socket.Connect() && socket.SendPackage(nullptr, kPingOperation, module_ping, 0) &&
           socket.WaitReply(&header, &reply, 2000) == kReplyComplete && header.count == 1 &&
           std::wstring(reply.ReadString()) == L"OK";
}

class DeviceLinkTest : public BridgeTest {
  protected:
    // Also when the test fails half-way.
    void TearDown() override { korCleanup(); }
};

TEST_F(DeviceLinkTest, ListsThePhoneAndReachesItsCompanionThroughTheForward) {
    const auto channelPort = static_cast<std::uint16_t>(vexa::test::FreeTcpPort());
    const auto companionPort =
        static_cast<std::uint16_t>(vexa::test::FreeTcpPort(kCompanionAddress));
    ASSERT_NE(channelPort, 0);
    ASSERT_NE(companionPort, 0);
    WriteLinkSettings("[phone]\nChannelPort=" + std::to_string(channelPort) + "\n");

    // The companion app serves the phone channel once the start intent arrives.
    vexa::phonesim::PhoneSimulator companion({kCompanionAddress, companionPort});

    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(ServerAnswers(server_.Port()));  // the test's server, kept as it answers

    BridgePhone& phone = AddPhone();
    phone.phone().SetProperty("ro.product.model", "Z7");
    phone.phone().SetTcpTarget(kCompanionPhonePort, {kCompanionAddress, companionPort});
    phone.phone().SetBroadcastReceiver(vexa::phonesim::adb::CompanionServerSwitch(
        [&](bool on) { on ? (void)companion.Start() : companion.Stop(); }));

    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    int count = 0;
    ASSERT_TRUE(bridge->GetDeviceList(records, &count));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(records[0].brand, L"vexa");
    EXPECT_STREQ(records[0].model, L"Z7");
    EXPECT_EQ(std::wstring(records[0].serial), phone.wserial());

    const std::wstring serial = records[0].serial;
    BridgeSocket forward;
    ASSERT_TRUE(forward.Connect() && forward.ForwardPort(serial));
    EXPECT_FALSE(PingThroughForward(channelPort));  // the companion's server is not up yet

    BridgeSocket start;
    ASSERT_TRUE(start.Connect() && start.Broadcast(kStartSocketServerIntent, serial));
    EXPECT_TRUE(PingThroughForward(channelPort));
    EXPECT_EQ(companion.Requests().Count(), 1u);

    BridgeSocket stop;
    ASSERT_TRUE(stop.Connect() && stop.Broadcast(kStopSocketServerIntentAll, serial));
    EXPECT_FALSE(PingThroughForward(channelPort));

    EXPECT_EQ(korCleanup(), 0);
    EXPECT_TRUE(ServerAnswers(server_.Port()));  // korlib leaves a server it did not start
}

}  // namespace
}  // namespace korlib_test
