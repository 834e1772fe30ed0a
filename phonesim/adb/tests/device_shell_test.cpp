/*
 * Runs shell commands and installs on the simulated phone through an adb server and checks both
 * the printed text and the effect on the phone. Shell opens the shell service directly, while
 * AdbOnPhone goes through the adb command line, and both reach the same device. Properties, the
 * broadcast receiver and the package inspector are set before the phone is attached. Effects are
 * then read from the phone object or from the folder that holds its files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "phonesim/adb/companion_switch.h"
#include "phonesim/adb/tests/attached_phone.h"

namespace vexa::phonesim::adb::test {
namespace {

namespace fs = std::filesystem;

using DeviceShellTest = AttachedPhoneTest;

TEST_F(DeviceShellTest, PropertiesComeBackForTheRequestsOfTheBridgeClient) {
    phone_->SetProperty("ro.build.version.vexasdk", "2.1");
    ASSERT_TRUE(AttachPhone());
    const std::pair<const char*, const char*> cases[] = {
        {"getprop ro.product.brand", "vexa\r\n"}, {"getprop ro.product.model", "Z1\r\n"},
        {"getprop ro.hardware", "qcom\r\n"},      {"getprop ro.build.version.vexasdk", "2.1\r\n"},
        {"getprop ro.no.such", "\r\n"},
    };
    // The last case is a property that does not exist: it prints an empty line, not an error.
    for (const auto& [command, output] : cases) {
        EXPECT_EQ(Shell(command), output) << command;
    }
    // The adb command line reaches the same service.
    EXPECT_EQ(AdbOnPhone({"shell", "getprop", "ro.hardware"}).output, "qcom\r\n");
}

TEST_F(DeviceShellTest, BroadcastsSwitchTheCompanionServer) {
    // Atomic because the receiver runs on the device's side while this thread waits in Shell for
    // the output.
    std::atomic<int> switches{0};
    std::atomic<bool> on{false};
    phone_->SetBroadcastReceiver(CompanionServerSwitch([&](bool value) {
        on = value;
        ++switches;
    }));
    ASSERT_TRUE(AttachPhone());

    const std::string started =
        Shell("am broadcast -a android.intent.action.START_VEXA_SOCKET_SERVER -f 0x00000020");
    EXPECT_NE(started.find("Broadcast completed: result=0\r\n"), std::string::npos) << started;
    EXPECT_TRUE(on);
    Shell("am broadcast -a android.intent.action.STOP_VEXA_FTP_SERVER");
    Shell("am broadcast -a android.intent.action.STOP_VEXA_SOCKET_SERVER");
    EXPECT_FALSE(on);
    // Three broadcasts but two calls: the one for the FTP server must not reach the switch,
    // neither as on nor as off.
    EXPECT_EQ(switches, 2);
}

TEST_F(DeviceShellTest, CompanionInstallRoundTrip) {
    // Decides by the content of the file. An empty first field accepts the package under the name
    // in the second; otherwise the first field is the reason for the failure.
    phone_->SetPackageInspector([](const InstallRequest& request) {
        return vexa::test::TempFolders::ReadFile(request.hostPath) == "companion"
                   ? InstallOutcome{"", "com.vexa.zunaria.apk"}
                   : InstallOutcome{"INSTALL_FAILED_INVALID_APK", ""};
    });
    ASSERT_TRUE(AttachPhone());
    const std::string local = folders_.WriteFile("VexaZunari.apk", "companion");
    // The inspector accepts only the text "companion", so the Success below also shows that the
    // pushed bytes arrived unchanged.
    ASSERT_EQ(AdbOnPhone({"push", local, "/data/local/tmp/vexaasst_temp.apk"}).exitCode, 0);

    EXPECT_EQ(Shell("pm install -r -f /data/local/tmp/vexaasst_temp.apk"),
              "\tpkg: /data/local/tmp/vexaasst_temp.apk\r\nSuccess\r\n");
    EXPECT_EQ(phone_->InstalledPackages(), std::set<std::string>{"com.vexa.zunaria.apk"});
    // A successful rm prints nothing, so the check of the file itself has to show that it worked.
    EXPECT_EQ(Shell("rm /data/local/tmp/vexaasst_temp.apk"), "");
    EXPECT_FALSE(fs::exists(PhoneFile("/data/local/tmp/vexaasst_temp.apk")));
    EXPECT_EQ(Shell("pm install -r -f /data/local/tmp/vexaasst_temp.apk"),
              "\tpkg: /data/local/tmp/vexaasst_temp.apk\r\n"
              "Failure [INSTALL_FAILED_INVALID_URI]\r\n");

    // The failed second install has left the package in place, so the first uninstall succeeds and
    // the next one finds nothing to remove.
    EXPECT_EQ(Shell("pm uninstall com.vexa.zunaria.apk"), "Success\r\n");
    EXPECT_EQ(Shell("pm uninstall com.vexa.zunaria.apk"), "Failure\r\n");
}

TEST_F(DeviceShellTest, AdbInstallAndUninstallOfTheCommandLineWork) {
    // Accepts any file under one fixed name, which the uninstall below must repeat.
    phone_->SetPackageInspector([](const InstallRequest&) {
        return InstallOutcome{"", "com.example.notes"};
    });
    ASSERT_TRUE(AttachPhone());
    const std::string local = folders_.WriteFile("notes.apk", "apk");

    const platform::RunResult install = AdbOnPhone({"install", local});
    EXPECT_EQ(install.exitCode, 0) << install.errorOutput;
    EXPECT_NE(install.output.find("Success"), std::string::npos) << install.output;
    EXPECT_EQ(phone_->InstalledPackages(), std::set<std::string>{"com.example.notes"});
    // The copy it pushed is removed again ("rm -f" with a quoted path).
    EXPECT_FALSE(fs::exists(PhoneFile("/data/local/tmp/notes.apk")));

    const platform::RunResult uninstall = AdbOnPhone({"uninstall", "com.example.notes"});
    EXPECT_NE(uninstall.output.find("Success"), std::string::npos) << uninstall.output;
    EXPECT_TRUE(phone_->InstalledPackages().empty());
}

TEST_F(DeviceShellTest, QuotedPathReachesRmAsOneWord) {
    ASSERT_TRUE(AttachPhone());
    // The fixture's phone root is the folder "phone", so this file is /sdcard/my photo;1.jpg on
    // the phone.
    folders_.WriteFile("phone/sdcard/my photo;1.jpg", "x");
    folders_.WriteFile("phone/sdcard/keep", "x");

    // As the suite removes a phone file: the path quoted as one argument of "adb shell".
    const platform::RunResult rm = AdbOnPhone({"shell", "rm", "'/sdcard/my photo;1.jpg'"});
    // The single quotes travel to the phone as part of the command, since no host shell strips
    // them. There they keep the space and the semicolon inside one path.
    EXPECT_EQ(rm.output, "");
    EXPECT_FALSE(fs::exists(PhoneFile("/sdcard/my photo;1.jpg")));

    // Unquoted, the same text is not split into two commands on the phone.
    const platform::RunResult unquoted =
        AdbOnPhone({"shell", "rm", "/sdcard/x;rm", "/sdcard/keep"});
    EXPECT_NE(unquoted.output.find("unsupported shell syntax"), std::string::npos)
        << unquoted.output;
    // adb joins its arguments with spaces, giving "rm /sdcard/x;rm /sdcard/keep". A split at the
    // semicolon would delete this file, so its survival shows that the whole line was refused.
    EXPECT_TRUE(fs::exists(PhoneFile("/sdcard/keep")));
}

TEST_F(DeviceShellTest, ServicesThePhoneDoesNotOfferAreRefused) {
    ASSERT_TRUE(AttachPhone());
    // "tcp:8961" is in the list because this test sets no target for that port.
    for (const char* service :
         {"reboot:", "framebuffer:", "tcp:8961", "tcp:notaport", "tcp:0", "shell,v2,raw:getprop"}) {
        // A new client for each service: the transport request binds its connection to the phone,
        // and a refused service leaves that connection of no further use.
        HostClient client(server_->Endpoint());
        ASSERT_TRUE(client.Request("host:transport:" + serial()));
        EXPECT_FALSE(client.Request(service)) << service;
    }
    // The device still serves after the refusals.
    EXPECT_EQ(Shell("getprop ro.product.brand"), "vexa\r\n");
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
