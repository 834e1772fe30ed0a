#include <gtest/gtest.h>

#include "phonesim/adb/tests/attached_phone.h"
#include "phonesim/adb/tests/host_client.h"

namespace vexa::phonesim::adb::test {
namespace {

using DeviceAttachTest = AttachedPhoneTest;

TEST_F(DeviceAttachTest, ServerListsThePhoneWithTheModelOfItsProperties) {
    phone_->SetProperty("ro.product.model", "Z9");
    ASSERT_TRUE(AttachPhone()) << server_->Log();
    const ProgramResult list = server_->Adb({"devices", "-l"});
    EXPECT_NE(list.out.find(serial() + " "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("product:z1 model:Z9 device:z1"), std::string::npos) << list.out;
}

TEST_F(DeviceAttachTest, AdbShellGetpropPrintsTheValue) {
    ASSERT_TRUE(AttachPhone());
    const ProgramResult result = AdbOnPhone({"shell", "getprop", "ro.product.brand"});
    EXPECT_EQ(result.out, "vexa\r\n") << result.err;
}

TEST_F(DeviceAttachTest, OfflinePhoneNeverAnswersTheHandshake) {
    AdbDeviceOptions options;
    options.mode = DeviceMode::Offline;
    ASSERT_TRUE(StartPhone(options));
    // "adb connect" would wait seconds for the answer: it runs beside the test and is
    // stopped once the server lists the phone.
    ChildProgram connect;
    ASSERT_TRUE(server_->StartAdb(connect, {"connect", serial()}));
    EXPECT_TRUE(server_->WaitForState(serial(), "offline")) << server_->StateOf(serial());
    connect.Kill();

    HostClient client(server_->port());
    EXPECT_FALSE(client.Request("host:transport:" + serial()));
    EXPECT_NE(client.failure().find("offline"), std::string::npos) << client.failure();
}

TEST_F(DeviceAttachTest, UnauthorizedPhoneNeverAcceptsTheHostsKey) {
    AdbDeviceOptions options;
    options.mode = DeviceMode::Unauthorized;
    ASSERT_TRUE(StartPhone(options));
    const ProgramResult connect = server_->Adb({"connect", serial()});
    EXPECT_NE(connect.out.find("failed to authenticate"), std::string::npos) << connect.out;
    EXPECT_TRUE(server_->WaitForState(serial(), "unauthorized")) << server_->StateOf(serial());

    HostClient client(server_->port());
    EXPECT_FALSE(client.Request("host:transport:" + serial()));
    EXPECT_NE(client.failure().find("unauthorized"), std::string::npos) << client.failure();
}

TEST_F(DeviceAttachTest, AStoppedPhoneGoesOfflineAndComesBack) {
    ASSERT_TRUE(AttachPhone());
    const std::uint16_t port = device_->port();
    device_->Stop();
    EXPECT_TRUE(server_->WaitForState(serial(), "offline")) << server_->StateOf(serial());

    // The server attaches the phone again when it listens on the same port.
    AdbDeviceOptions options;
    options.port = port;
    ASSERT_TRUE(StartPhone(options));
    server_->Adb({"connect", serial()});
    EXPECT_TRUE(server_->WaitForState(serial(), "device")) << server_->StateOf(serial());
    EXPECT_EQ(Shell("getprop ro.product.brand"), "vexa\r\n");
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
