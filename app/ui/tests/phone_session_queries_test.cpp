// The session queries against the simulated phone, through a Wi-Fi session that the device
// library opens and makes current.
#include "app/ui/phone_session_queries.h"

#include <gtest/gtest.h>

#include <string>

#include "app/ui/device_operation_guard.h"
#include "app/ui/phone_storage_paths.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "testsupport/free_port.h"
#include "testsupport/open_wifi_session.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::SimulatorOptions;

// A loopback address shared by the simulator, its discovery service and the library's settings, so
// that all three meet on this machine.
constexpr const char* kPhoneAddress = "127.0.0.121";

class PhoneSessionQueries : public vexa::test::TempFoldersTest {
  protected:
    // The simulator and its discovery service start first, because the settings file needs the
    // port numbers they really got. The file must be in place before korInitialize runs in a test.
    void SetUp() override {
        ASSERT_TRUE(phone_.Start());
        ASSERT_TRUE(phone_.Discovery().Start(kPhoneAddress, 0));
        // No bridge program: the library leaves every bridge server alone.
        folders_.WriteFile(
            "program/Korlib.ini",
            "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                std::to_string(phone_.ProtocolPort()) + "\n[discovery]\nAddress=" + kPhoneAddress +
                "\nPort=" + std::to_string(phone_.Discovery().Port()) +
                "\n[handoff]\nPort=" + std::to_string(vexa::test::FreeTcpPort()) + "\n");
    }
    // Runs while phone_ still exists, so the library lets go of its session before the simulator
    // is destroyed.
    void TearDown() override { korCleanup(); }

    // Opens a Wi-Fi session with the simulated phone; the library makes it current.
    vexa::TSession* OpenCurrentSession() {
        // Null means that the library did not start or that no session opened. Callers assert on
        // it, and the error code is not passed on.
        vexa::IConnectionManager* bridge = korInitialize();
        if (!bridge) {
            return nullptr;
        }
        int error = 0;
        return vexa::test::OpenWifiSessionWithin(bridge, L"1234", &error);
    }

    void SetServiceVersion(const std::string& version) {
        // The lock is held while the version changes because the simulator is already running at
        // this point. The tests set the version before they open the session.
        const auto lock = phone_.Store().Lock();
        phone_.Store().device.serviceVersion = version;
    }

    // Port 0 leaves the choice of port open; SetUp reads the real one back through ProtocolPort().
    PhoneSimulator phone_{SimulatorOptions{kPhoneAddress, 0}};
};

TEST_F(PhoneSessionQueries, AnswerFromTheConnectedSession) {
    SetServiceVersion("3.2");
    // Stands in for the main frame's guard. Without such an object the queries answer nothing even
    // when a session is open, as the "no main frame" case below shows.
    DeviceGuardState frame;
    ASSERT_NE(OpenCurrentSession(), nullptr);
    // Counted after the session is open, so that only records left behind by the queries
    // themselves would change the number.
    const std::size_t openBefore = ProtectionRecords().Count();

    EXPECT_TRUE(IsDeviceConnected());
    vexa::TMediaMsgSystem* messages = GetMmsSystem();
    EXPECT_NE(messages, nullptr);
    EXPECT_EQ(GetMmsSystem(), messages) << "the session's own system, made once";
    bool aboveOne = false;
    // The return value says whether the question could be put, and the answer comes through the
    // reference. It starts out false here, so true must come from the call.
    EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 1);
    EXPECT_TRUE(aboveOne);

    EXPECT_EQ(ProtectionRecords().Count(), openBefore) << "every query ended its operation";
    EXPECT_TRUE(frame.IsIdle());
}

TEST_F(PhoneSessionQueries, AServiceOfMajorVersionOneIsNotAboveOne) {
    SetServiceVersion("1.9");
    DeviceGuardState frame;
    ASSERT_NE(OpenCurrentSession(), nullptr);
    // Starts as the opposite of the expected answer, so a call that wrote nothing would fail the
    // test.
    bool aboveOne = true;
    EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 1);
    EXPECT_FALSE(aboveOne);
}

TEST_F(PhoneSessionQueries, AClosedSessionIsNotConnectedAndKeepsTheVersionAnswer) {
    DeviceGuardState frame;
    vexa::TSession* session = OpenCurrentSession();
    ASSERT_NE(session, nullptr);
    session->Close();  // stays current until the library releases it

    EXPECT_FALSE(IsDeviceConnected());
    bool aboveOne = true;
    // A result of 1 does not promise that the flag was written: with a closed but still current
    // session the caller's value stays. Callers must therefore set a sensible default first.
    EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 1);
    EXPECT_TRUE(aboveOne) << "left as it was";
}

TEST_F(PhoneSessionQueries, AnswerNothingWithoutASessionOrWhenTheGuardRefuses) {
    // One list of expectations serves each state in which the queries must give up. Most report
    // this with 0 or null, but the storage comparison uses -1, because 0 there means "same
    // storage".
    const auto expectNothing = [](const char* why) {
        SCOPED_TRACE(why);
        EXPECT_FALSE(IsDeviceConnected());
        EXPECT_EQ(GetMmsSystem(), nullptr);
        bool aboveOne = true;
        EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 0);
        EXPECT_TRUE(aboveOne);
        bool mounted = true;
        EXPECT_EQ(GetStorageMountState(mounted, mounted), 0);
        EXPECT_EQ(GetSdCardFreeSpace(), 0);
        EXPECT_EQ(CountUserApps(), 0);
        // Unlike the version flag, the path does not survive a refusal: it comes back empty.
        std::wstring path = L"/mnt/sdcard/a.txt";
        EXPECT_EQ(MakeUniquePhonePath(path), 0);
        EXPECT_EQ(path, L"");
        EXPECT_EQ(ComparePhoneStorage(L"/mnt/sdcard/a", L"/mnt/sdcard/b"), -1);
    };
    {
        // The inner block ends this guard's life, so that the later "no main frame" case really
        // runs without one.
        DeviceGuardState frame;
        expectNothing("no device library");
        ASSERT_NE(korInitialize(), nullptr);
        expectNothing("no session");
    }
    ASSERT_NE(OpenCurrentSession(), nullptr);
    expectNothing("no main frame");
    DeviceGuardState frame;
    // The session stays open all the while. Forbidding operations only makes the queries refuse,
    // and allowing them again brings the answers back at once.
    frame.ForbidOperations();
    expectNothing("a disconnect under way");
    frame.AllowOperations();
    EXPECT_TRUE(IsDeviceConnected());
}

TEST(PhoneStoragePaths, DisplayFormAndStorageComparison) {
    // These cases pass the roots in explicitly, so they need neither a session nor a guard. The
    // tables hold references to both objects, which must outlive them.
    const StorageRoots both{L"/mnt/sdcard", L"/mnt/sdcard/external_sd"};
    const StorageRoots noCard{L"/mnt/sdcard", L""};
    struct Case {
        const wchar_t* path;
        const StorageRoots& roots;
        const wchar_t* shown;
    };
    const Case display[] = {
        {L"/mnt/sdcard/DCIM", both, L"手机存储/DCIM"},
        {L"/mnt/sdcard/external_sd/DCIM", both, L"存储卡/DCIM"},  // the longer root first
        {L"/data/app", both, L"/data/app"},
        {L"/mnt/sdcard/external_sd/a", noCard, L"手机存储/external_sd/a"},
        {L"", noCard, L""},  // an unmounted storage's empty root matches nothing
    };
    for (const Case& c : display) {
        std::wstring path = c.path;
        ToStorageDisplayPath(path, c.roots);
        EXPECT_EQ(path, c.shown);
    }

    struct Pair {
        const wchar_t* first;
        const wchar_t* second;
        const StorageRoots& roots;
        int result;
    };
    // 0 means the same storage, 1 different ones, and -1 that there is nothing to compare. One
    // path on a known storage is enough for 1, as with "/data/a", unless a path is empty. In the
    // last row an empty card root must not match, or both paths would seem to share the card.
    const Pair pairs[] = {
        {L"/mnt/sdcard/a", L"/mnt/sdcard/b", both, 0},
        {L"/mnt/sdcard/a", L"/mnt/sdcard/external_sd/b", both, 1},
        {L"/mnt/sdcard/external_sd/a", L"/mnt/sdcard/external_sd/b", both, 0},
        {L"/data/a", L"/mnt/sdcard/b", both, 1},
        {L"/data/a", L"/system/b", both, -1},
        {L"", L"/mnt/sdcard/b", both, -1},
        {L"/data/a", L"/system/b", noCard, -1},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(ComparePhoneStorage(p.first, p.second, p.roots), p.result)
            << vexa::text::WideToUtf8(p.first) << " " << vexa::text::WideToUtf8(p.second);
    }
}

// The same with the sample phone's files and apps.
class SamplePhoneSessionQueries : public PhoneSessionQueries {
  protected:
    void SetUp() override {
        // The sample data goes into the store before the base SetUp starts the simulator.
        phone_.Store().UseSamplePhone(3);
        PhoneSessionQueries::SetUp();
    }
};

TEST_F(SamplePhoneSessionQueries, StorageAndAppAnswersFromTheSession) {
    DeviceGuardState frame;
    vexa::TSession* session = OpenCurrentSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->GetFileSystem()->RefreshStorage());  // as the frame does on connect

    bool phoneMounted = false;
    bool cardMounted = false;
    ASSERT_EQ(GetStorageMountState(phoneMounted, cardMounted), 1);
    EXPECT_TRUE(phoneMounted);
    EXPECT_TRUE(cardMounted);
    EXPECT_GT(GetPhoneStorageFreeSpace(), 0);
    EXPECT_GT(GetSdCardFreeSpace(), 0);
    EXPECT_GT(GetPhoneDataFreeSpace(), 0);

    // This overload takes no roots, so the result depends on the storage refresh done above.
    std::wstring shown = L"/mnt/sdcard/external_sd/Photos";
    ToStorageDisplayPath(shown);
    EXPECT_EQ(shown, L"存储卡/Photos");
    EXPECT_EQ(ComparePhoneStorage(L"/mnt/sdcard/DCIM", L"/mnt/sdcard/external_sd/Photos"), 1);

    // Names are compared without regard to case; "(n)" goes before the file's extension.
    std::wstring unique = L"/mnt/sdcard/Documents/README.TXT";
    EXPECT_GT(MakeUniquePhonePath(unique), 0);
    EXPECT_EQ(unique, L"/mnt/sdcard/Documents/README(1).TXT");
    unique = L"/mnt/sdcard/Documents/fresh.txt";
    MakeUniquePhonePath(unique);
    EXPECT_EQ(unique, L"/mnt/sdcard/Documents/fresh.txt");

    vexa::TAppakgSystem* apps = session->GetAppakgSystem();
    ASSERT_NE(apps, nullptr);
    // The list must be fetched before GetCount and GetAt have anything to offer; 0 means success.
    ASSERT_EQ(apps->ListPackages(), 0);
    int userApps = 0;
    const vexa::Appakg* someUserApp = nullptr;
    for (int i = 0; i < apps->GetCount(); ++i) {
        if (apps->GetAt(i)->GetType() == vexa::Appakg::kUser) {
            ++userApps;
            someUserApp = apps->GetAt(i);
        }
    }
    // At least one user app must exist, or the count below could match with a plain 0.
    ASSERT_NE(someUserApp, nullptr);
    EXPECT_EQ(CountUserApps(), userApps);
    // Compares pointers: the answer is the entry in the session's own list, not a copy of it.
    EXPECT_EQ(FindInstalledApp(someUserApp->GetPackage()), someUserApp);
    EXPECT_EQ(FindInstalledApp(L"no.such.app"), nullptr);
}

}  // namespace
