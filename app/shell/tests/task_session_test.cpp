// The task centre end to end: Debian's adb server with a whole simulated phone attached over
// USB, the program's phone link under the device-operation guard, and the simulated download
// server. A package downloaded from the server is pushed and installed, and the phone then
// lists it.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/apps/task/task_factory.h"
#include "app/apps/task/task_manager.h"
#include "app/shell/task_phone_link.h"
#include "app/ui/device_operation_guard.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "outside/apsis/tools/companion_apk.h"
#include "outside/apsis/tools/test_apk.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/app_section.h"
#include "platform/base/text_convert.h"
#include "servicesim/service_simulator.h"
#include "testsupport/service_simulator_fixture.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using namespace std::chrono_literals;
using vexa::phonesim::SimulatedDevice;
using vexa::phonesim::SimulatedDeviceOptions;
using vexa::task::TaskManager;

// The simulated phones in these tests each get a loopback address of their own, so that they do
// not claim the same address and port.
constexpr const char* kCompanionAddress = "127.0.0.196";
constexpr char kNewPackage[] = "org.sample.newapp";

int FinalState(vexa::task::TaskBase& task);

// Brings up curl, the services and the USB session in that order and takes them down in reverse.
// The task manager must stop first, because its tasks use the phone link and the download server.
class TaskSessionTest : public korlib_test::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // curl's global set-up belongs before any thread that may use the library, and its
        // clean-up after the last of them.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        ASSERT_TRUE(services_.Start());
        folders_.WriteFile("program/Mobivane.ini", "[config]\nEverConnectedToPhone=1\n");
        // An ASSERT inside the helper leaves only the helper; this wrapper also ends SetUp.
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
    }
    void TearDown() override {
        TaskManager::Shutdown();
        korCleanup();
        device_.reset();
        services_.Stop();
        curl_global_cleanup();
    }

    vexa::servicesim::ServiceSimulator services_;
    std::unique_ptr<SimulatedDevice> device_;
    DeviceGuardState guard_;
};

TEST_F(TaskSessionTest, ADownloadedPackageEndsInThePhonesAppList) {
    // The empty file only provides a path, to which WriteTestApk then writes the package.
    const std::string apk = folders_.WriteFile("new.apk", "");
    ASSERT_TRUE(vexa::apsis::WriteTestApk(apk, kNewPackage, 12, "1.2", "New", {}, ""));
    services_.Downloads().AddFile("/store/apk/org.sample.newapp.apk",
                                  vexa::test::TempFolders::ReadFile(apk));

    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    SimulatedDeviceOptions options;
    options.fileRoot = folders_.root() + "/phone";
    std::filesystem::create_directories(options.fileRoot);
    options.companionAddress = kCompanionAddress;
    device_ = std::make_unique<SimulatedDevice>(options);
    device_->Companion().Store().UseSamplePhone(5);
    // The phone has to be attached to the adb server before a session can be opened by its serial
    // number.
    ASSERT_TRUE(device_->AttachTo(server_.Endpoint()));
    int error = -1;
    ASSERT_NE(bridge->OpenSession(vexa::text::Utf8ToWide(device_->Serial()).c_str(), &error),
              nullptr)
        << error;

    // The manager gets its phone link on loading, which must come before Instance() is used to add
    // tasks.
    TaskManager::Links links;
    links.phone = ProgramTaskPhone();
    TaskManager::Load(std::move(links));
    auto factory = vexa::task::CreateTaskFactory(L"package");
    factory->SetInternetUri(
        vexa::text::Utf8ToWide(services_.BaseAddress() + "/store/apk/org.sample.newapp.apk")
            .c_str());
    factory->SetName(L"New");
    // The download goes to the ".temp" name. The check after completion expects
    // "new-download.apk", so the suffix is dropped once the file is there.
    factory->SetLocalFile(
        vexa::text::Utf8ToWide(folders_.root() + "/new-download.apk.temp").c_str());
    factory->SetUpgradePackage(vexa::text::Utf8ToWide(kNewPackage).c_str());
    std::unique_ptr<vexa::task::TaskBase> created = factory->CreateTask();
    // Ownership moves to the manager with AddTask. The plain pointer kept here is good only as
    // long as the manager holds the task.
    vexa::task::TaskBase* task = created.get();
    TaskManager::Instance()->AddTask(std::move(created));

    // The task's worker does the download, push and install, so the test polls for the end. The
    // two error values are printed only on failure.
    ASSERT_EQ(FinalState(*task), vexa::task::TASK_STATE_COMPLETE)
        << task->taskError << "/" << task->errorCode;
    EXPECT_EQ(task->localFile, vexa::text::Utf8ToWide(folders_.root() + "/new-download.apk"));
    EXPECT_EQ(task->remotePath, L"/data/local/tmp/vexaasst_temp.apk");
    bool listed = false;
    for (const auto& install : device_->Installs())
        listed = listed || install.packageName == kNewPackage;
    EXPECT_TRUE(listed);
}

// Waits up to 20 s for the task to complete or fail.
int FinalState(vexa::task::TaskBase& task) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (task.GetState() != vexa::task::TASK_STATE_COMPLETE &&
           task.GetState() != vexa::task::TASK_STATE_ERROR &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // On a time-out this returns whatever state the task has reached, so the caller's comparison
    // fails and the test does not hang.
    return task.GetState();
}

// The same manager over a Wi-Fi session. The manager is shut down before the base class ends the
// session that its tasks use.
class TaskWifiSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    TaskWifiSessionTest() : SimulatedWifiSessionTest("127.0.0.197") {}
    void TearDown() override {
        TaskManager::Shutdown();
        SimulatedWifiSessionTest::TearDown();
    }
    DeviceGuardState guard_;
};

TEST_F(TaskWifiSessionTest, AThemeIsPushedIntoTheThemeFolderAndAPackageIsNotInstalled) {
    // What the main window does when the phone connects.
    ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    TaskManager::Links links;
    links.phone = ProgramTaskPhone();
    TaskManager::Load(std::move(links));

    // The Chinese file name shows that names survive the conversions on the way to the phone.
    const std::string theme = folders_.WriteFile("水墨.theme", std::string(4096, 't'));
    auto themes = vexa::task::CreateTaskFactory(L"theme");
    themes->SetLocalFile(vexa::text::Utf8ToWide(theme).c_str());
    std::unique_ptr<vexa::task::TaskBase> created = themes->CreateTask();
    vexa::task::TaskBase* pushed = created.get();
    TaskManager::Instance()->AddTask(std::move(created));
    ASSERT_EQ(FinalState(*pushed), vexa::task::TASK_STATE_COMPLETE)
        << pushed->taskError << "/" << pushed->errorCode;
    const std::string remote = vexa::text::WideToUtf8(pushed->remotePath);
    EXPECT_EQ(remote, "/mnt/sdcard/我的主题/水墨.theme");
    // The leading slash is cut off because joining a path with an absolute one discards the left
    // side, and the check would then look on the host itself.
    EXPECT_TRUE(std::filesystem::exists(phone_.Files().HostRoot() / remote.substr(1)));

    // Over Wi-Fi the phone takes no package installs.
    const std::string apk = folders_.WriteFile("wifi.apk", "");
    ASSERT_TRUE(vexa::apsis::WriteTestApk(apk, kNewPackage, 12, "1.2", "New", {}, ""));
    // Only a local file is set and no address, so the task has nothing to download and fails at
    // the install step.
    auto packages = vexa::task::CreateTaskFactory(L"package");
    packages->SetLocalFile(vexa::text::Utf8ToWide(apk).c_str());
    created = packages->CreateTask();
    vexa::task::TaskBase* refused = created.get();
    TaskManager::Instance()->AddTask(std::move(created));
    ASSERT_EQ(FinalState(*refused), vexa::task::TASK_STATE_ERROR);
    EXPECT_EQ(refused->taskError, vexa::task::TASK_ERROR_INSTALL);
    EXPECT_EQ(refused->errorCode, 1);
}

}  // namespace
