/*
 * Attaches a simulated phone to an adb server and checks the state that the server reports for it:
 * online, offline, unauthorized, and online again after a stop. Properties and device options are
 * set before the device starts, and the server is then asked through its command line client or a
 * HostClient. Tests whose phone never comes online call StartPhone and send the connect
 * themselves, because AttachPhone succeeds only once the state is "device".
 */
#include <gtest/gtest.h>

#include "phonesim/adb/tests/attached_phone.h"
#include "phonesim/adb/tests/host_client.h"

namespace vexa::phonesim::adb::test {
namespace {

using DeviceAttachTest = AttachedPhoneTest;

TEST_F(DeviceAttachTest, ServerListsThePhoneWithTheModelOfItsProperties) {
    // Set before the attach, because the server learns the model from the banner the phone sends
    // in the handshake.
    phone_->SetProperty("ro.product.model", "Z9");
    ASSERT_TRUE(AttachPhone()) << server_->Error();
    const platform::RunResult list = server_->RunClient({"devices", "-l"});
    EXPECT_NE(list.output.find(serial() + " "), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("product:z1 model:Z9 device:z1"), std::string::npos) << list.output;
}

TEST_F(DeviceAttachTest, AdbShellGetpropPrintsTheValue) {
    ASSERT_TRUE(AttachPhone());
    const platform::RunResult result = AdbOnPhone({"shell", "getprop", "ro.product.brand"});
    EXPECT_EQ(result.output, "vexa\r\n") << result.errorOutput;
}

TEST_F(DeviceAttachTest, OfflinePhoneNeverAnswersTheHandshake) {
    AdbDeviceOptions options;
    options.mode = DeviceMode::Offline;
    ASSERT_TRUE(StartPhone(options));
    // "adb connect" would wait seconds for the answer: it runs beside the test and is
    // stopped once the server lists the phone.
    platform::Process connect;
    ASSERT_TRUE(server_->StartClient(connect, {"connect", serial()}));
    EXPECT_TRUE(vexa::test::WaitForAdbState(server_->Endpoint(), serial(), "offline"))
        << vexa::test::AdbStateOf(server_->Endpoint(), serial());
    // Killed first, as the client may still be waiting for the phone's answer and Wait alone would
    // last as long.
    connect.Kill();
    connect.Wait();

    HostClient client(server_->Endpoint());
    EXPECT_FALSE(client.Request("host:transport:" + serial()));
    EXPECT_NE(client.failure().find("offline"), std::string::npos) << client.failure();
}

TEST_F(DeviceAttachTest, UnauthorizedPhoneNeverAcceptsTheHostsKey) {
    AdbDeviceOptions options;
    options.mode = DeviceMode::Unauthorized;
    ASSERT_TRUE(StartPhone(options));
    const platform::RunResult connect = server_->RunClient({"connect", serial()});
    EXPECT_NE(connect.output.find("failed to authenticate"), std::string::npos) << connect.output;
    EXPECT_TRUE(vexa::test::WaitForAdbState(server_->Endpoint(), serial(), "unauthorized"))
        << vexa::test::AdbStateOf(server_->Endpoint(), serial());

    HostClient client(server_->Endpoint());
    EXPECT_FALSE(client.Request("host:transport:" + serial()));
    EXPECT_NE(client.failure().find("unauthorized"), std::string::npos) << client.failure();
}

TEST_F(DeviceAttachTest, AStoppedPhoneGoesOfflineAndComesBack) {
    ASSERT_TRUE(AttachPhone());
    // Kept here because StartPhone replaces device_; the same port gives the new device the serial
    // of the old one.
    const std::uint16_t port = device_->port();
    device_->Stop();
    EXPECT_TRUE(vexa::test::WaitForAdbState(server_->Endpoint(), serial(), "offline"))
        << vexa::test::AdbStateOf(server_->Endpoint(), serial());

    // The server attaches the phone again when it listens on the same port.
    AdbDeviceOptions options;
    options.port = port;
    ASSERT_TRUE(StartPhone(options));
    // Needed because StartPhone begins with Detach, which has just sent a disconnect for this
    // serial.
    server_->RunClient({"connect", serial()});
    EXPECT_TRUE(vexa::test::WaitForAdbState(server_->Endpoint(), serial(), "device"))
        << vexa::test::AdbStateOf(server_->Endpoint(), serial());
    EXPECT_EQ(Shell("getprop ro.product.brand"), "vexa\r\n");
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
