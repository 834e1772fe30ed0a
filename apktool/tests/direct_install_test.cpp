// The direct install end to end: Debian's adb server on a private port, the whole
// simulated phone attached to it, and the install run as the tool runs it.
#include "apktool/core/direct_install.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "outside/apsis/tools/test_apk.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/app_section.h"
#include "platform/base/text_convert.h"
#include "testsupport/adb_server.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::phonesim::SimulatedDevice;

// Gives each test its own adb server and settings that point the install at it; tests add as many
// simulated phones as they need.
class DirectInstallTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        // Set before the server starts so that its process inherits them.
        for (const char* variable : {"ADB_EMU", "ADB_USB", "ADB_MDNS"}) {
            setenv(variable, "0", 1);
        }
        // A fatal failure in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(server_.Start()) << server_.Error();
        WriteLinkSettings(server_.LinkSettingsLines());
    }

    // The "[bridge]" lines of the link settings.
    void WriteLinkSettings(const std::string& bridgeLines) const {
        folders_.WriteFile("program/Korlib.ini", "[bridge]\n" + bridgeLines);
    }

    SimulatedDevice& AddPhone() {
        vexa::phonesim::SimulatedDeviceOptions options;
        // The count is taken before the phone is added, so the folders are phone0, phone1 and so
        // on.
        options.fileRoot = folders_.root() + "/phone" + std::to_string(phones_.size());
        std::filesystem::create_directories(options.fileRoot);
        phones_.push_back(std::make_unique<SimulatedDevice>(options));
        // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(phones_.back()->AttachTo(server_.Endpoint()));
        // The phone sits behind a unique_ptr, so this reference stays valid when a later AddPhone
        // makes the vector grow.
        return *phones_.back();
    }

    std::wstring WriteApk(const std::string& package) const {
        vexa::apsis::TestApk apk;
        apk.packageName = package;
        apk.versionName = "2.1";
        apk.label = "Notes";
        const std::string path = folders_.root() + "/local/notes.apk";
        std::filesystem::create_directories(folders_.root() + "/local");
        EXPECT_TRUE(vexa::apsis::WriteTestApk(path, apk));
        return vexa::text::Utf8ToWide(path);
    }

    // Declared before phones_ and therefore destroyed after it: the phones go while their server
    // object still exists.
    vexa::test::AdbServer server_;
    std::vector<std::unique_ptr<SimulatedDevice>> phones_;
};

TEST_F(DirectInstallTest, TheAppJoinsThePhonesAppList) {
    SimulatedDevice& phone = AddPhone();
    const InstallReport report = RunDirectInstall(WriteApk("com.example.notes"));
    EXPECT_EQ(report.result, InstallResult::kInstalled) << report.stringId;

    {
        // The block releases the store's lock before the second install below needs the phone
        // again.
        auto lock = phone.Companion().Store().Lock();
        EXPECT_NE(phone.Companion().Store().Section<vexa::phonesim::AppSection>().Find(
                      "com.example.notes"),
                  nullptr);
    }
    // The install place was chosen from the storage figures the companion reported.
    std::vector<int> storageQuestions;
    for (const auto& request : phone.Companion().Requests().All()) {
        if (request.header.module == 19) {
            storageQuestions.push_back(request.header.operation);
        }
    }
    // The order counts as well: phone storage, SD card, data partition, by the values of
    // StorageKind.
    EXPECT_EQ(storageQuestions, (std::vector<int>{12, 13, 53}));
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(phone.Installs().size(), 1u);
    EXPECT_EQ(phone.Installs()[0].phonePath, "/data/local/tmp/temp_Name_Vexa.apk");
    // The companion's server was started for the storage questions and stopped after.
    EXPECT_FALSE(phone.CompanionServerRunning());
    EXPECT_TRUE(server_.Query("host:version").has_value());  // the user's server stays

    // Again: the file left from the first install is removed before the push.
    EXPECT_EQ(RunDirectInstall(WriteApk("com.example.notes")).result, InstallResult::kInstalled);
    EXPECT_EQ(phone.Installs().size(), 2u);
}

TEST_F(DirectInstallTest, AFileThePhoneRefusesFails) {
    SimulatedDevice& phone = AddPhone();
    const std::string broken = folders_.WriteFile("local/broken.apk", "not a zip");
    const InstallReport report = RunDirectInstall(vexa::text::Utf8ToWide(broken));
    EXPECT_EQ(report.result, InstallResult::kFailed);
    EXPECT_EQ(report.stringId, kInstallFailedText);
    // The refused file still counts as one install attempt, so the verdict came from the phone and
    // not from a check before the push.
    EXPECT_EQ(phone.Installs().size(), 1u);
}

TEST_F(DirectInstallTest, TwoPhonesGetNoPush) {
    SimulatedDevice& first = AddPhone();
    SimulatedDevice& second = AddPhone();
    // With two phones attached the install has no single target and must end before it touches
    // either.
    EXPECT_EQ(RunDirectInstall(WriteApk("com.example.notes")).result,
              InstallResult::kSeveralPhones);
    EXPECT_TRUE(first.Installs().empty());
    EXPECT_TRUE(second.Broadcasts().empty());
}

TEST_F(DirectInstallTest, WithoutAServerItStartsOneAndStopsOnlyThatOne) {
    // With the fixture's server gone and only a socket name in the settings, the tool has to start
    // a server itself. No phone is attached to that one, hence kUnreachable.
    server_.Stop();
    WriteLinkSettings("Socket=instorix.sock\n");
    EXPECT_EQ(RunDirectInstall(WriteApk("com.example.notes")).result, InstallResult::kUnreachable);
    // The bare socket name from the settings is expected inside this subfolder of the runtime
    // folder.
    const auto started = vexa::platform::SocketEndpoint::UnixFile(folders_.runtimeFolder() +
                                                                  "/VexaPhoneZunari/instorix.sock");
    EXPECT_FALSE(vexa::test::AdbHostQuery(started, "host:version").has_value());
}

// An adb program that never ends: each run writes its process id and sleeps.
TEST_F(DirectInstallTest, AStuckAdbProgramEndsTheInstallInBoundedTime) {
    server_.Stop();
    const std::string pids = folders_.root() + "/adb.pids";
    // "exec" turns the shell into sleep under the same process id, so the id written is that of
    // the process that must end. ">>" keeps the ids of earlier runs.
    const std::string stuck = folders_.WriteFile(
        "program/stuck-adb", "#!/bin/sh\necho $$ >> '" + pids + "'\nexec sleep 600\n");
    ASSERT_EQ(chmod(stuck.c_str(), 0755), 0);
    WriteLinkSettings("Program=" + stuck + "\nSocket=instorix.sock\n");

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunDirectInstall(WriteApk("com.example.notes")).result, InstallResult::kUnreachable);
    // Far below the 600 s sleep, so the install cannot have passed by waiting for the program to
    // finish.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    // "kill-server" and the server it would start: both ended, by their process ids.
    std::istringstream runs(vexa::test::TempFolders::ReadFile(pids));
    int count = 0;
    for (pid_t pid; runs >> pid; ++count) {
        // Signal 0 sends nothing and only tests whether the process exists. An ended child that
        // nobody has waited for still exists, so it must be reaped as well as killed.
        EXPECT_NE(kill(pid, 0), 0) << "process " << pid << " still runs";
    }
    // Also guards the loop above, which would pass without checking anything if the file of ids
    // were empty.
    EXPECT_EQ(count, 2);
}

}  // namespace
