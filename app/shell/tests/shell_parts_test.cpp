// The shell's parts that need no window: where the main window opens, the default folders,
// the statistics host record, the competitor check, the service start and the device list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/shell/competitor_suites.h"
#include "app/shell/default_folders.h"
#include "app/shell/device_service_starter.h"
#include "app/shell/main_frame_placement.h"
#include "app/shell/usage_host_info.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "platform/base/process.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"
#include "testsupport/temp_folders.h"

namespace vexa::shell {
namespace {

using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

// A path that does not exist gives false rather than an exception, and so does a path that names a
// regular file, so a failed expectation points at a folder that was not made.
bool IsFolder(const std::wstring& path) {
    return std::filesystem::is_directory(WideToUtf8(path));
}

// In each case the frame wants 980 by 703 and is centred with integer division, then each edge is
// held inside the area. For 1920x1080, left is (1920 - 980) / 2 = 470 and top is 377 / 2 = 188,
// which puts right at 1450 and bottom at 891.
TEST(MainFramePlacement, CentresInTheWorkAreaAndNeverLeavesIt) {
    const struct {
        RECT area;
        RECT placed;
    } cases[] = {
        {{0, 0, 1920, 1080}, {470, 188, 1450, 891}},
        {{0, 0, 980, 703}, {0, 0, 980, 703}},
        {{0, 0, 800, 600}, {0, 0, 800, 600}},
        {{0, 0, 1000, 700}, {10, 0, 990, 700}},  // (700 - 703) / 2 truncates to -1
        {{0, 0, 979, 1000}, {0, 148, 979, 851}},
        {{1920, 40, 3200, 1024}, {2070, 180, 3050, 883}},  // a second screen below a panel
    };
    // The area's origin counts too. In the last case the area is 1280x984 starting at (1920, 40),
    // so left is 1920 + 150 = 2070 and top is 40 + 140 = 180. Leaving out the origin would put the
    // window on the first screen.
    for (const auto& c : cases) {
        const RECT placed = PlaceMainFrame(c.area);
        EXPECT_EQ(placed.left, c.placed.left) << c.area.right << "x" << c.area.bottom;
        EXPECT_EQ(placed.top, c.placed.top) << c.area.right << "x" << c.area.bottom;
        EXPECT_EQ(placed.right, c.placed.right) << c.area.right << "x" << c.area.bottom;
        EXPECT_EQ(placed.bottom, c.placed.bottom) << c.area.right << "x" << c.area.bottom;
    }
}

TEST(DefaultFolders, LieUnderTheDocumentsFolderOrElseTheProgramFolder) {
    EXPECT_EQ(DefaultFolderUnder(L"/home/u/Documents", L"/opt/vexa", L"/VEXA/backup/", true),
              L"/home/u/Documents/VEXA/backup/");
    // An empty documents folder selects the program folder as the base; the relative part is
    // appended in the same way.
    EXPECT_EQ(DefaultFolderUnder(L"", L"/opt/vexa", L"/VEXA/Cache/", true),
              L"/opt/vexa/VEXA/Cache/");
    // A documents folder that ends in a separator: doubled ones collapse, except for the
    // download folder, which keeps the text as it was built.
    EXPECT_EQ(DefaultFolderUnder(L"/", L"/opt", L"/VEXA/backup/", true), L"/VEXA/backup/");
    // The last argument chooses whether doubled separators collapse. Joining "/" and
    // "/VEXA/download/" gives "//VEXA/download/", and false keeps both leading separators.
    EXPECT_EQ(DefaultFolderUnder(L"/", L"/opt", L"/VEXA/download/", false), L"//VEXA/download/");
}

class DefaultFoldersTest : public vexa::test::TempFoldersTest {
  protected:
    std::wstring Documents() const { return Utf8ToWide(folders_.homeFolder() + "/Documents"); }
    // The getter's return code is dropped, so a setting that was never stored is seen as an empty
    // string. The tests for unset folders rely on this.
    static std::wstring Stored(int (*get)(std::wstring&)) {
        std::wstring value;
        get(value);
        return value;
    }
};

// Two kinds of stored path are set up: one whose folder exists, which must survive, and one whose
// folder was never created, which must be replaced by the default. The remaining paths start
// without a value.
TEST_F(DefaultFoldersTest, UnsetAndMissingFoldersGetTheirDefaultsAndChosenOnesStay) {
    const std::wstring chosen = Utf8ToWide(folders_.root() + "/my downloads");
    std::filesystem::create_directories(WideToUtf8(chosen));
    ASSERT_TRUE(QLM_SetDownloadPath(chosen.c_str()));
    ASSERT_TRUE(QLM_SetBackupPath(Utf8ToWide(folders_.root() + "/gone").c_str()));

    EnsureDefaultFolders();

    EXPECT_EQ(Stored(QLM_GetDownloadPath), chosen);
    EXPECT_EQ(Stored(QLM_GetBackupPath), Documents() + L"/VEXA/backup/");
    EXPECT_EQ(Stored(QLM_GetCachePath), Documents() + L"/VEXA/Cache/");
    // The kinds of download keep their defaults under the documents folder although the general
    // download path was chosen elsewhere: a chosen download path does not move them.
    EXPECT_EQ(Stored(QLM_GetFirmwareDownloadPath), Documents() + L"/VEXA/download/Firmware/");
    EXPECT_EQ(Stored(QLM_GetEbookDownloadPath), Documents() + L"/VEXA/download/Ebook/");
    // Storing a path is not enough; the folders must exist on disk as well. The icon folder has no
    // setting of its own, so its path is spelled out from the cache default.
    for (const std::wstring& folder :
         {Stored(QLM_GetBackupPath), Stored(QLM_GetCachePath), Stored(QLM_GetAppDownloadPath),
          Stored(QLM_GetThemeDownloadPath), Stored(QLM_GetWallpaperDownloadPath),
          Stored(QLM_GetMusicDownloadPath), Stored(QLM_GetVideoDownloadPath),
          Documents() + L"/VEXA/Cache/UpdateInfo/icon"}) {
        EXPECT_TRUE(IsFolder(folder)) << WideToUtf8(folder);
    }
}

TEST_F(DefaultFoldersTest, TheIconFolderGoesInsideAChosenCacheFolderWithoutClosingSeparator) {
    const std::wstring cache = Utf8ToWide(folders_.root() + "/cache");
    std::filesystem::create_directories(WideToUtf8(cache));
    ASSERT_TRUE(QLM_SetCachePath(cache.c_str()));
    EnsureDefaultFolders();
    EXPECT_TRUE(IsFolder(cache + L"/UpdateInfo/icon"));
    // Plain concatenation of "cache" and "UpdateInfo/icon" would make a sibling folder named
    // "cacheUpdateInfo". This expectation catches a lost separator even if the right folder is
    // made too.
    EXPECT_FALSE(IsFolder(cache + L"UpdateInfo/icon"));
}

// The order inside EnsureDefaultFolders shows here: the cache path is stored first, then the icon
// folder below it has to be made, and only after that are the download folders handled. A failure
// at the icon folder ends the work before any download path is stored.
TEST_F(DefaultFoldersTest, WithoutTheIconFolderTheDownloadFoldersStayUnset) {
    // The documents "folder" is a file, so no default folder can be made below it.
    folders_.WriteFile("home/Documents", "not a folder");
    EnsureDefaultFolders();
    EXPECT_EQ(Stored(QLM_GetCachePath), Documents() + L"/VEXA/Cache/")
        << "stored even though it could not be made";
    EXPECT_TRUE(Stored(QLM_GetAppDownloadPath).empty());
    EXPECT_TRUE(Stored(QLM_GetFirmwareDownloadPath).empty());
}

class UsageHostInfoTest : public vexa::test::TempFoldersTest {};

TEST_F(UsageHostInfoTest, NoCredentialOrTokenEverEntersTheRecord) {
    setenv("http_proxy", "http://proxy.example:3128", 1);
    InternetSettings settings{};
    settings.proxyUsage = 2;
    std::wcscpy(settings.proxyAccount, L"alice");
    std::wcscpy(settings.proxyPassword, L"s3cret-proxy-pass");
    ASSERT_TRUE(QLM_SetInternetSettings(&settings));

    // The record is built while http_proxy is set, and the variable is removed straight afterwards
    // so that later tests in the process do not inherit it.
    const UsageHostInfo startup = MakeStartupHostInfo();
    unsetenv("http_proxy");
    // At startup no phone is known, so the phone fields carry the text "0" while the device id
    // stays empty. Code that reads the record has to tell these two forms of "unknown" apart.
    EXPECT_STREQ(startup.phoneModel, "0");
    EXPECT_STREQ(startup.firmwareVersion, "0");
    EXPECT_STREQ(startup.platformType, "0");
    EXPECT_STREQ(startup.productId, "10008");
    EXPECT_STRNE(startup.programVersion, "");
    EXPECT_STREQ(startup.deviceId, "");
    EXPECT_STRNE(startup.proxy, "") << "the proxy in use is described";

    // The firmware version is left out on purpose of the facts given here: the login record must
    // fill that one field with "0" and still carry the model and the device id.
    HostPhoneFacts phone;
    phone.model = L"V9";
    phone.deviceId = L"dev-1";
    const UsageHostInfo login =
        MakeUsageHostInfo(HostMoment::Login, phone, L"2.1.0.0", L"proxy.example:3128");
    EXPECT_STREQ(login.phoneModel, "V9");
    EXPECT_STREQ(login.firmwareVersion, "0");
    EXPECT_STREQ(login.deviceId, "dev-1");

    for (const UsageHostInfo* info : {&startup, &login}) {
        // The whole structure is searched as raw bytes, so text left behind a terminator is found
        // as well, which a comparison of C strings would miss.
        const std::string bytes(reinterpret_cast<const char*>(info), sizeof(*info));
        EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
        EXPECT_EQ(bytes.find("alice"), std::string::npos);
        // The length is passed explicitly so that the full array is compared. An empty string
        // followed by leftover characters would fail.
        EXPECT_EQ(std::string(info->account, sizeof(info->account)),
                  std::string(sizeof(info->account), '\0'));
        EXPECT_EQ(std::string(info->proxyCredentials, sizeof(info->proxyCredentials)),
                  std::string(sizeof(info->proxyCredentials), '\0'));
    }
}

TEST(UsageHostInfo, LongTextsAreCutToTheirFieldWithATerminator) {
    HostPhoneFacts phone;
    phone.model = std::wstring(100, L'M');
    const UsageHostInfo info = MakeUsageHostInfo(HostMoment::Connect, phone, L"1", L"");
    // A length of exactly the field size less one proves both halves of the rule: the 100
    // characters fill the field, and the last position is kept for the terminator.
    EXPECT_EQ(std::strlen(info.phoneModel), sizeof(info.phoneModel) - 1);
    EXPECT_EQ(info.firmwareVersion[0], '0');
}

// The comparison is exact: case matters, the ".exe" ending is required, and extra text before or
// after a known name rules it out. An empty process name never matches.
TEST(CompetitorSuites, OnlyWholeExecutableNamesCount) {
    using vexa::platform::ProcessEntry;
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"91 PC Suite.exe", true},    {"wandoujia2.exe", true},
        {"QQPhoneManager.exe", true}, {"qqphonemanager.exe", false},
        {"wandoujia2", false},        {"xwandoujia2.exe", false},
        {"wandoujia2.exe|QQ", false}, {"", false},
    };
    for (const auto& c : cases) {
        // An unrelated process comes first in the list, so a match must be found beyond the first
        // entry.
        EXPECT_EQ(IsCompetitorSuiteAmong({ProcessEntry{1, "bash", 0}, ProcessEntry{2, c.name, 0}}),
                  c.found)
            << c.name;
    }
}

TEST(CompetitorSuites, ARunningSuiteIsSeenAndLeftAlone) {
    vexa::test::TempFolders folders;
    const std::string program = folders.root() + "/wandoujia2.exe";
    // A copy of sleep under a suite's file name gives a real process with the right name and no
    // other effect.
    std::filesystem::copy_file("/bin/sleep", program);
    ::chmod(program.c_str(), 0755);
    vexa::platform::Process suite;
    ASSERT_TRUE(suite.Start({program, "30"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool seen = false;
    // The check runs before the deadline is tested, so it happens at least once. Polling is needed
    // because the new process may not show its final name the moment Start returns.
    while (!(seen = IsCompetitorSuiteRunning()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(suite.Wait(100)) << "the suite still runs: it was only looked at";
    // Without the kill, the copy would go on sleeping for up to 30 seconds; the Wait after it
    // collects the ended process.
    suite.Kill();
    suite.Wait();
}

TEST(DeviceServiceStarter, StartsTheServiceBesideTheProgramWithItsSwitch) {
    vexa::test::TempFolders folders;
    const std::string record = folders.root() + "/arguments";
    const std::string service = folders.WriteFile("program/VexaDeviceService",
                                                  "#!/bin/sh\necho \"$@\" > '" + record + "'\n");
    ::chmod(service.c_str(), 0755);
    ASSERT_TRUE(DeviceServiceStarter::StartService(folders.programFolder()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The shell creates the file for the redirection before echo writes to it, so existence alone
    // does not mean the text is there. Reading at once could give an empty string.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(record), "-o\n");

    EXPECT_FALSE(DeviceServiceStarter::StartService(folders.root() + "/nowhere"))
        << "a missing service is reported, not fatal";
}

TEST(ApplicationDeviceList, LookupsCopyRecordsAndForgetAnUnpluggedCurrentPhone) {
    CVexaMobileZunariaApp app;
    // Value-initialisation zeroes both records, so fields that are not set below, such as the
    // second model, are empty strings.
    vexa::DeviceRecord records[2]{};
    std::wcscpy(records[0].serial, L"AAA1");
    std::wcscpy(records[0].model, L"V9");
    std::wcscpy(records[1].serial, L"BBB2");
    app.SetDeviceList(records, 2);
    EXPECT_EQ(app.GetDeviceCount(), 2);

    vexa::DeviceRecord out{};
    EXPECT_TRUE(app.GetDeviceAt(1, out));
    EXPECT_STREQ(out.serial, L"BBB2");
    // With two records the valid indexes are 0 and 1, so the count itself is already out of range,
    // as is a negative index.
    EXPECT_FALSE(app.GetDeviceAt(2, out));
    EXPECT_FALSE(app.GetDeviceAt(-1, out));

    EXPECT_FALSE(app.GetCurrentDevice(out)) << "no current phone";
    app.SetCurrentSerial(L"AAA1");
    ASSERT_TRUE(app.GetCurrentDevice(out));
    EXPECT_STREQ(out.model, L"V9");

    app.SetCurrentSerial(L"aaa1");
    EXPECT_FALSE(app.GetCurrentDevice(out)) << "the serial must match exactly";
    app.SetDeviceList(records + 1, 1);  // the phone was unplugged
    // The serial is made current while the list holds only BBB2. When both records return, AAA1
    // must not become current again by itself, which shows that the serial was dropped and not
    // merely unmatched.
    app.SetCurrentSerial(L"AAA1");
    EXPECT_FALSE(app.GetCurrentDevice(out));
    app.SetDeviceList(records, 2);
    EXPECT_FALSE(app.GetCurrentDevice(out)) << "the unplugged phone's serial was cleared";
    // A null pointer is accepted together with a count of zero and empties the list.
    app.SetDeviceList(nullptr, 0);
    EXPECT_EQ(app.GetDeviceCount(), 0);
}

}  // namespace
}  // namespace vexa::shell
