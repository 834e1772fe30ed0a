// The app system as a real session hands it out, against a whole simulated phone: over
// USB through Debian's adb server (push and "pm install"), and over Wi-Fi with the
// companion app installing what an upload put on the phone.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/appakg_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "korlib/data/app_session_link.h"
#include "korlib/data/appakg_system.h"
#include "korlib/data/current_session_target.h"
#include "outside/apsis/tools/companion_apk.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/app_section.h"
#include "platform/base/text_convert.h"
#include "testsupport/free_port.h"
#include "testsupport/open_wifi_session.h"

namespace korlib_test {
namespace {

using namespace std::chrono_literals;
using vexa::Appakg;
using vexa::phonesim::AppSection;
using vexa::phonesim::PhoneApp;
using vexa::phonesim::SimulatedDevice;
using vexa::phonesim::SimulatedDeviceOptions;
using vexa::text::Utf8ToWide;

constexpr const char* kUsbCompanionAddress = "127.0.0.172";
constexpr const char* kWifiPhoneAddress = "127.0.0.173";
// Where a USB install puts the package before the package manager reads it. The tests expect the
// file to be gone afterwards, whether the install succeeds or fails.
constexpr const char* kStagedApk = "/data/local/tmp/vexaasst_temp.apk";

// The defaults double as the expected values once the phone has read the APK. The label is not
// ASCII, so it also covers the conversion between UTF-8 and wide text, and the icon is a real PNG
// that is compared byte for byte.
struct ChessApk {
    std::string package = "org.example.chess";
    std::string label = "象棋";
    std::string versionName = "1.2";
    std::int32_t versionCode = 12;
    std::string icon = vexa::apsis::SolidPng(8, 8, 0x336699ff);
};

// The package as the main program describes an APK it is about to install.
std::unique_ptr<Appakg> Describe(const std::string& package, const std::string& version) {
    // Storage and path stay unset here, because a successful install fills them in on this same
    // object.
    auto described = std::make_unique<Appakg>();
    described->SetPackage(Utf8ToWide(package).c_str());
    described->SetVersion(Utf8ToWide(version).c_str());
    described->SetType(Appakg::kUser);
    return described;
}

// Returns the system's own entry, not a copy, or null when the package is not listed. The pointer
// should be looked up again after the list is reloaded or the package uninstalled.
Appakg* Listed(vexa::TAppakgSystem& apps, const wchar_t* package) {
    for (int i = 0; i < apps.GetCount(); ++i) {
        if (std::wstring(apps.GetAt(i)->GetPackage()) == package) {
            return apps.GetAt(i);
        }
    }
    return nullptr;
}

// `user` must point to an int, which counts the calls; the two figures are ignored.
bool CountProgress(std::int64_t, std::int64_t, void* user) {
    ++*static_cast<int*>(user);
    return true;
}

// Fills the phone's app list with the sample phone's packages.
void FillSampleApps(SimulatedDevice& device) {
    // The lock object lives until the function returns, so the section is filled while the store
    // is held.
    const auto lock = device.Companion().Store().Lock();
    device.Companion().Store().Section<AppSection>().FillSample(5);
}

// Returns a copy, made before the lock is released, so the caller can go through it without
// holding the store.
std::vector<PhoneApp> PhoneApps(SimulatedDevice& device) {
    const auto lock = device.Companion().Store().Lock();
    return device.Companion().Store().Section<AppSection>().apps;
}

// Looks in the phone's store rather than the system's list, so a test can tell a change on the
// phone from one made in the list alone.
bool PhoneHasApp(SimulatedDevice& device, const std::string& package) {
    const auto lock = device.Companion().Store().Lock();
    return device.Companion().Store().Section<AppSection>().Find(package) != nullptr;
}

class UsbAppTest : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // The ports are picked free for this run, and both the settings and the companion APKs are
        // in place before korInitialize starts the manager.
        WriteLinkSettings("[phone]\nChannelPort=" + std::to_string(vexa::test::FreeTcpPort()) +
                          "\n[handoff]\nPort=" + std::to_string(vexa::test::FreeTcpPort()) + "\n");
        ASSERT_TRUE(vexa::apsis::WriteCompanionApks(folders_.programFolder()));
        // The manager restarts the bridge server: the phone attaches after it.
        vexa::IConnectionManager* manager = korInitialize();
        ASSERT_NE(manager, nullptr);
        SimulatedDeviceOptions options;
        options.fileRoot = folders_.root() + "/phone";
        std::filesystem::create_directories(options.fileRoot);
        options.companionAddress = kUsbCompanionAddress;
        device_ = std::make_unique<SimulatedDevice>(options);
        ASSERT_TRUE(device_->AttachTo(server_.Endpoint()));
        FillSampleApps(*device_);
        const std::wstring serial = Utf8ToWide(device_->Serial());
        int error = -1;
        session_ = manager->OpenSession(serial.c_str(), &error);
        ASSERT_NE(session_, nullptr);
        apps_ = session_->GetAppakgSystem();
        ASSERT_NE(apps_, nullptr);
    }
    void TearDown() override {
        // The library shuts down while the simulated phone still exists, so open connections have
        // a live peer until they are closed.
        korCleanup();
        device_.reset();
    }

    // The phone path keeps its leading slash: "/sdcard/keep" becomes "phone/sdcard/keep" under the
    // test's root folder.
    std::string PhoneFile(const std::string& phonePath) const {
        return folders_.root() + "/phone" + phonePath;
    }
    // The APK goes to a "pc" folder outside the phone's file root, so it can reach the phone only
    // by being transferred. The two permissions are those the listing test expects back, joined by
    // a semicolon.
    std::string WriteApk(const std::string& name, const ChessApk& apk) const {
        const std::string path = folders_.root() + "/pc/" + name;
        std::filesystem::create_directories(folders_.root() + "/pc");
        EXPECT_TRUE(vexa::apsis::WriteTestApk(
            path, apk.package, apk.versionCode, apk.versionName, apk.label,
            {"android.permission.INTERNET", "android.permission.VIBRATE"}, apk.icon));
        return path;
    }

    std::unique_ptr<SimulatedDevice> device_;
    // Both pointers are borrowed from the library and are not deleted here; they are not to be
    // used after korCleanup.
    vexa::TSession* session_ = nullptr;
    vexa::TAppakgSystem* apps_ = nullptr;
};

TEST_F(UsbAppTest, ListsInstallsMovesAndUninstalls) {
    ASSERT_EQ(apps_->ListPackages(), 0);
    // Asking the session again yields the same system, so the list loaded above is the one every
    // caller sees.
    EXPECT_EQ(session_->GetAppakgSystem(), apps_);
    const int sampleCount = apps_->GetCount();
    EXPECT_EQ(sampleCount, static_cast<int>(PhoneApps(*device_).size()));

    const ChessApk chess;
    const std::string local = WriteApk("chess.apk", chess);
    auto described = Describe(chess.package, chess.versionName);
    int progress = 0;
    ASSERT_TRUE(
        apps_->InstallApk(Utf8ToWide(local).c_str(), 0, described.get(), CountProgress, &progress));
    EXPECT_GT(progress, 0);
    ASSERT_FALSE(device_->Installs().empty());
    EXPECT_EQ(device_->Installs().back().phonePath, kStagedApk);
    EXPECT_EQ(device_->Installs().back().packageName, chess.package);
    EXPECT_FALSE(std::filesystem::exists(PhoneFile(kStagedApk)));
    // The install reports where the package ended up by writing to the caller's description.
    EXPECT_EQ(described->GetStorage(), Appakg::kPhoneMemory);
    EXPECT_STREQ(described->GetPath(), L"/data/app/org.example.chess-1.apk");
    // The list has grown by one without a new ListPackages, so the install itself adds the entry.
    EXPECT_EQ(apps_->GetCount(), sampleCount + 1);

    // What the phone now lists, as its package manager read it from the file.
    ASSERT_EQ(apps_->ListPackages(), 0);
    Appakg* listed = Listed(*apps_, L"org.example.chess");
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed->GetName(), L"象棋");
    EXPECT_STREQ(listed->GetVersion(), L"1.2");
    EXPECT_EQ(listed->GetVersionCode(), 12);
    EXPECT_EQ(listed->GetSize(), std::filesystem::file_size(local));
    EXPECT_STREQ(listed->GetPermissions(),
                 L"android.permission.INTERNET;android.permission.VIBRATE");
    // A mismatch has to stop the test here, because the next check reads chess.icon.size() bytes
    // from the icon pointer.
    ASSERT_EQ(listed->GetIconSize(), chess.icon.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(listed->GetIcon()), chess.icon.size()),
              chess.icon);

    // Asking for location 1 returns 1, and the same entry then carries the new path without the
    // list being reloaded.
    EXPECT_EQ(apps_->MoveApk(listed, 1), 1);
    EXPECT_STREQ(listed->GetPath(), L"/mnt/asec/org.example.chess-1/pkg.apk");

    ASSERT_TRUE(apps_->UninstallApk(listed));
    // The package is looked up afresh rather than through `listed`, since its entry has left the
    // list.
    EXPECT_EQ(Listed(*apps_, L"org.example.chess"), nullptr);
    EXPECT_FALSE(PhoneHasApp(*device_, chess.package));
    // The phone keeps its own packages.
    EXPECT_FALSE(apps_->UninstallApk(Listed(*apps_, L"com.android.phone")));
    // The false result alone would not show that the package survived, so the phone's store is
    // asked as well.
    EXPECT_TRUE(PhoneHasApp(*device_, "com.android.phone"));
}

TEST_F(UsbAppTest, AFailingInstallReportsThePackageManagersReason) {
    folders_.WriteFile("phone/sdcard/broken.apk", "not a zip");
    auto described = Describe("org.example.broken", "1");
    // A file that is no zip gives 3 and is removed from the phone although the install failed; a
    // file that does not exist gives 4.
    EXPECT_EQ(apps_->InstallPhoneApk(L"/sdcard/broken.apk", 0, described.get()), 3);
    EXPECT_FALSE(std::filesystem::exists(PhoneFile("/sdcard/broken.apk")));
    EXPECT_EQ(apps_->InstallPhoneApk(L"/sdcard/missing.apk", 0, described.get()), 4);

    const std::string brokenLocal = folders_.WriteFile("pc/broken.apk", "not a zip");
    EXPECT_FALSE(
        apps_->InstallApk(Utf8ToWide(brokenLocal).c_str(), 0, described.get(), nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(PhoneFile(kStagedApk)));
    // ListPackages was not called in this test, so the list began empty, and 0 shows that none of
    // the failed installs added an entry.
    EXPECT_EQ(apps_->GetCount(), 0);
}

TEST_F(UsbAppTest, PhonePathsAndPackageNamesNeverReachTheShellUnquoted) {
    // This file is the witness for the second half of the test: it disappears if the tail of the
    // package name below is run as a command.
    folders_.WriteFile("phone/sdcard/keep", "x");
    // A file name with the phone shell's special characters installs as itself.
    const std::string odd = "/sdcard/my app's $(rm -f sdcard-keep); rm -f keep.apk";
    ChessApk chess;
    std::filesystem::copy_file(WriteApk("chess.apk", chess), PhoneFile(odd));
    auto described = Describe(chess.package, chess.versionName);
    EXPECT_EQ(apps_->InstallPhoneApk(Utf8ToWide(odd).c_str(), 0, described.get()), 0);
    // The recorded path equals the whole name, so it arrived as one argument. Unquoted, the
    // apostrophe would open a quoted string, "$(...)" would be substituted and the semicolon would
    // end the command.
    EXPECT_EQ(device_->Installs().back().phonePath, odd);
    EXPECT_FALSE(std::filesystem::exists(PhoneFile(odd)));
    EXPECT_NE(Listed(*apps_, L"org.example.chess"), nullptr);

    // A package name the phone lists is checked before it goes into "pm uninstall".
    PhoneApp evil;
    // Pasted into the command as it stands, the name would split at the semicolon into an
    // uninstall of "org.evil" and an rm of the witness file.
    evil.package = "org.evil; rm -f /sdcard/keep";
    evil.path = "/data/app/evil.apk";
    {
        // The inner block releases the lock before ListPackages makes the phone read the same
        // store.
        const auto lock = device_->Companion().Store().Lock();
        device_->Companion().Store().Section<AppSection>().Install(evil);
    }
    ASSERT_EQ(apps_->ListPackages(), 0);
    Appakg* listed = Listed(*apps_, L"org.evil; rm -f /sdcard/keep");
    ASSERT_NE(listed, nullptr);
    // The name is refused as a whole: the uninstall fails, the witness file stays and the package
    // remains on the phone.
    EXPECT_FALSE(apps_->UninstallApk(listed));
    EXPECT_TRUE(std::filesystem::exists(PhoneFile("/sdcard/keep")));
    EXPECT_TRUE(PhoneHasApp(*device_, evil.package));
}

// The first install is held inside its own progress callback while a second is started from
// another thread. The second must report no progress until the first is let go, and the phone must
// record the two in that order.
TEST_F(UsbAppTest, TwoInstallsAtOnceRunOneAfterTheOther) {
    ChessApk first;
    ChessApk second;
    second.package = "org.example.go";
    const std::string firstPath = WriteApk("chess.apk", first);
    const std::string secondPath = WriteApk("go.apk", second);

    // Shared by the test body and both install threads, with the mutex guarding the fields while
    // the threads run. The first callback sets firstPushing, the test body sets release, and the
    // second callback counts secondCalls.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool firstPushing = false;
        bool release = false;
        int secondCalls = 0;
    } gate;
    // The callback captures nothing and reaches the gate through `user`, as the callback's
    // signature provides.
    const ProgressCallback holdFirst = [](std::int64_t, std::int64_t, void* user) {
        auto& g = *static_cast<Gate*>(user);
        std::unique_lock lock(g.mutex);
        g.firstPushing = true;
        g.changed.notify_all();
        // The wait gives up after two seconds, so a missing release slows the install instead of
        // hanging it. Once release is set, later calls pass straight through.
        g.changed.wait_for(lock, 2s, [&] { return g.release; });
        return true;
    };
    const ProgressCallback countSecond = [](std::int64_t, std::int64_t, void* user) {
        auto& g = *static_cast<Gate*>(user);
        std::lock_guard lock(g.mutex);
        ++g.secondCalls;
        return true;
    };
    auto firstPackage = Describe(first.package, first.versionName);
    auto secondPackage = Describe(second.package, second.versionName);
    // Each flag is written by one thread and read after that thread is joined, so neither needs
    // the mutex.
    bool firstDone = false;
    bool secondDone = false;
    std::thread firstInstall([&] {
        firstDone = apps_->InstallApk(Utf8ToWide(firstPath).c_str(), 0, firstPackage.get(),
                                      holdFirst, &gate);
    });
    {
        std::unique_lock lock(gate.mutex);
        // The second install must not start before the first is known to be in its push, or the
        // order checked at the end would be left to chance.
        ASSERT_TRUE(gate.changed.wait_for(lock, 2s, [&] { return gate.firstPushing; }));
    }
    std::thread secondInstall([&] {
        secondDone = apps_->InstallApk(Utf8ToWide(secondPath).c_str(), 0, secondPackage.get(),
                                       countSecond, &gate);
    });
    // Gives the second install time to reach its push if nothing were holding it back.
    std::this_thread::sleep_for(150ms);
    {
        std::lock_guard lock(gate.mutex);
        EXPECT_EQ(gate.secondCalls, 0);  // the second push waits for the first install
        gate.release = true;
    }
    // Notifying after the block has released the mutex lets the waiting callback take it at once.
    gate.changed.notify_all();
    firstInstall.join();
    secondInstall.join();
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    // Both threads are joined, so the counter can be read without the lock.
    EXPECT_GT(gate.secondCalls, 0);
    const auto installs = device_->Installs();
    // Fewer than two installs would make size() - 2 wrap round, so the test stops here in that
    // case.
    ASSERT_GE(installs.size(), 2u);
    EXPECT_EQ(installs[installs.size() - 2].packageName, first.package);
    EXPECT_EQ(installs.back().packageName, second.package);
    EXPECT_NE(Listed(*apps_, L"org.example.chess"), nullptr);
    EXPECT_NE(Listed(*apps_, L"org.example.go"), nullptr);
}

// The session's link with the storage figures of a phone whose data partition is nearly
// full.
class FullDataPartitionLink final : public CurrentSessionAppLink {
  public:
    // The data partition has 100 of 1000 free, a tenth, while the phone storage has 400 of 1000.
    // The card has more free than either, 500, yet the test below expects the phone storage to be
    // chosen.
    std::optional<ApkStagingStorage> StagingStorage() override {
        ApkStagingStorage storage;
        storage.dataFree = 100;
        storage.dataTotal = 1000;
        storage.sdCardMounted = true;
        storage.sdCardFree = 500;
        storage.phoneStorageFree = 400;
        storage.phoneStorageTotal = 1000;
        storage.phoneStorageRoot = L"/mnt/sdcard";
        storage.sdCardRoot = L"/mnt/extsd";
        return storage;
    }
};

TEST_F(UsbAppTest, AFullDataPartitionStagesThePackageOnThePhoneStorage) {
    // Declared before the system that uses it, so it is destroyed after it.
    FullDataPartitionLink link;
    // A system built by hand, because the one from the session comes with its own link; both talk
    // to the phone through the same session target.
    TAppakgSystemImpl apps(TheCurrentSessionTarget(), link);
    const ChessApk chess;
    auto described = Describe(chess.package, chess.versionName);
    ASSERT_TRUE(apps.InstallApk(Utf8ToWide(WriteApk("chess.apk", chess)).c_str(), 0,
                                described.get(), nullptr, nullptr));
    EXPECT_EQ(device_->Installs().back().phonePath, "/mnt/sdcard/vexaasst_temp.apk");
    // The staged copy is removed from the alternative folder as well.
    EXPECT_FALSE(std::filesystem::exists(PhoneFile("/mnt/sdcard/vexaasst_temp.apk")));
}

class WifiAppTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        SimulatedDeviceOptions options;
        options.fileRoot = folders_.root() + "/phone";
        std::filesystem::create_directories(options.fileRoot);
        options.companionAddress = kWifiPhoneAddress;
        device_ = std::make_unique<SimulatedDevice>(options);
        FillSampleApps(*device_);
        ASSERT_TRUE(device_->StartCompanionServer());
        // Port 0 leaves the choice to the operating system, so the real number is known only once
        // discovery is running.
        ASSERT_TRUE(device_->Companion().Discovery().Start(kWifiPhoneAddress, 0));
        // Written after the phone's servers have started, because it carries their actual ports,
        // and before korInitialize. The bridge program names a path that does not exist, so no adb
        // can be launched from it and the session has to come over Wi-Fi.
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                               std::to_string(device_->Companion().ProtocolPort()) +
                               "\n[discovery]\nAddress=" + kWifiPhoneAddress + "\nPort=" +
                               std::to_string(device_->Companion().Discovery().Port()) + "\n");
        vexa::IConnectionManager* manager = korInitialize();
        ASSERT_NE(manager, nullptr);
        int error = -1;
        session_ = vexa::test::OpenWifiSessionWithin(manager, L"1234", &error);
        ASSERT_NE(session_, nullptr);
        apps_ = session_->GetAppakgSystem();
        ASSERT_NE(apps_, nullptr);
    }
    void TearDown() override {
        korCleanup();
        device_.reset();
    }

    std::unique_ptr<SimulatedDevice> device_;
    vexa::TSession* session_ = nullptr;
    vexa::TAppakgSystem* apps_ = nullptr;
};

TEST_F(WifiAppTest, ListsInstallsMovesAndUninstalls) {
    ASSERT_EQ(apps_->ListPackages(), 0);
    const int sampleCount = apps_->GetCount();
    EXPECT_EQ(sampleCount, static_cast<int>(PhoneApps(*device_).size()));

    const ChessApk chess;
    const std::string local = folders_.root() + "/chess.apk";
    ASSERT_TRUE(vexa::apsis::WriteTestApk(local, chess.package, chess.versionCode,
                                          chess.versionName, chess.label, {}, chess.icon));
    auto described = Describe(chess.package, chess.versionName);
    ASSERT_TRUE(apps_->InstallApk(Utf8ToWide(local).c_str(), 0, described.get(), nullptr, nullptr));
    EXPECT_TRUE(PhoneHasApp(*device_, chess.package));
    // Over Wi-Fi the upload is staged in the companion app's own data folder, not in the folder a
    // USB install uses.
    EXPECT_EQ(device_->Installs().back().phonePath,
              "/data/data/com.vexa.zunaria.apk/tmp/vexaasst_temp.apk");
    // The move and the uninstall below work on the list's entry, not on `described`, which remains
    // the test's own object.
    Appakg* copy = Listed(*apps_, L"org.example.chess");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(apps_->GetCount(), sampleCount + 1);
    // Installing from a phone path is a USB operation.
    EXPECT_EQ(apps_->InstallPhoneApk(L"/sdcard/chess.apk", 0, described.get()), 1);

    EXPECT_EQ(apps_->MoveApk(copy, 1), 1);
    EXPECT_STREQ(copy->GetPath(), L"/mnt/asec/org.example.chess-1/pkg.apk");
    ASSERT_TRUE(apps_->UninstallApk(copy));
    EXPECT_FALSE(PhoneHasApp(*device_, chess.package));
    // One entry was added and one removed, so the count is back at the sample's without another
    // ListPackages.
    EXPECT_EQ(apps_->GetCount(), sampleCount);

    // A file the phone cannot read as a package.
    const std::string broken = folders_.WriteFile("broken.apk", "not a zip");
    // `described` still names the chess package, but the outcome depends on the file, which is no
    // zip.
    EXPECT_FALSE(
        apps_->InstallApk(Utf8ToWide(broken).c_str(), 0, described.get(), nullptr, nullptr));
    EXPECT_EQ(apps_->GetCount(), sampleCount);
}

}  // namespace
}  // namespace korlib_test
