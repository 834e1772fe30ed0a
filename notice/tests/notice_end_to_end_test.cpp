// The notice programs end to end: Debian's adb server, whole simulated phones, the simulated
// web services and a stand-in main program that records its arguments. The service runs as
// its own process and starts Notavo; Notavo's start-up, decision and notices also run in this
// process, where the test can click them.
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/ui/tests/popup_driver.h"
#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "notice/notavo/mobile_notice_dlg.h"
#include "notice/notavo/notavo_app.h"
#include "notice/notavo/notavo_dlg.h"
#include "notice/notavo/zunaria_dlg.h"
#include "phonesim/device/simulated_device.h"
#include "platform/base/named_object.h"
#include "platform/base/private_profile.h"
#include "platform/base/process.h"
#include "platform/base/text_convert.h"
#include "servicesim/service_simulator.h"
#include "testsupport/own_processes.h"
#include "testsupport/service_simulator_fixture.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vexa::app::test::ClickNode;
using vexa::app::test::WhenOpen;
using vexa::platform::NamedObject;

using vexa::test::WaitUntil;

class NoticeEndToEndTest : public korlib_test::BridgeTest {
  protected:
    // Has to happen before a test starts the service: programs that detach lose their parent, and
    // EndOwnProcesses can find them by name only while they are descendants of this process.
    static void SetUpTestSuite() { ASSERT_TRUE(vexa::test::AdoptLeftProcesses()); }
    void SetUp() override {
        BridgeTest::SetUp();
        bin_ = std::getenv("VEXA_BIN_DIR");
        // The programs and the skin are linked into the temporary program folder, next to the
        // settings file and the script below, so that they are found beside each other as in an
        // installed folder.
        for (const char* file : {"Notavo", "VexaDeviceService", "skin_notice"}) {
            std::filesystem::create_symlink(bin_ + "/" + file,
                                            folders_.programFolder() + "/" + file);
        }
        // The script writes its arguments under a temporary name and then renames the file.
        // MainArguments waits for the final name to exist, so it cannot read a half-written list.
        // The call "-type 0" is recorded as "-type\n0\n".
        const std::string main = folders_.WriteFile(
            "program/VexaPhoneZunari",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/main_arguments.tmp\"\n"
            "mv \"$(dirname \"$0\")/main_arguments.tmp\" \"$(dirname "
            "\"$0\")/main_arguments.txt\"\n");
        ::chmod(main.c_str(), 0755);
        // A fatal failure inside a helper returns from the helper alone; the macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
        ASSERT_TRUE(services_.Start());
        temp_.emplace("TEMP", folders_.root());
    }
    // Users go before what they use: first the bridge of this process, then the started programs,
    // and only then the phones and web services they may be talking to.
    void TearDown() override {
        korCleanup();
        EndOwnProcesses();
        devices_.clear();
        services_.Stop();
        temp_.reset();
        vexa::ui::test::FlushDeletes();
    }

    // The text in more follows directly after the [services] lines. It can add further keys to
    // that section or open a new one, as the app update test does with [cache]. The earlier
    // settings file is replaced, stored check times included.
    void WriteSettings(const std::string& services, const std::string& more = "") {
        folders_.WriteFile("program/Mobivane.ini", "[config]\n" +
                                                       vexa::test::ServiceSettingsLines(services_) +
                                                       "[services]\n" + services + more);
    }
    // The programs that the service started detached stayed below this program.
    static void EndOwnProcesses() {
        // The service goes first, because it could otherwise start another Notavo after the
        // running one was ended.
        vexa::test::EndDescendantsNamed("VexaDeviceService");
        vexa::test::EndDescendantsNamed("Notavo");
    }
    // The main program is a separate process and may still be writing after the notice has closed,
    // so this waits up to 60 seconds for its file while Qt events keep running.
    std::string MainArguments() const {
        const std::string path = folders_.programFolder() + "/main_arguments.txt";
        (void)QTest::qWaitFor(
            [&] {
                struct stat status {};
                return ::stat(path.c_str(), &status) == 0;
            }, 60000);
        return vexa::test::TempFolders::ReadFile(path);
    }
    // The returned reference stays valid when more phones are attached, because the vector holds
    // pointers and not the devices themselves. It ends when TearDown clears the vector.
    vexa::phonesim::SimulatedDevice& AttachWholePhone() {
        vexa::phonesim::SimulatedDeviceOptions options;
        options.fileRoot = folders_.root() + "/phone";
        std::filesystem::create_directories(options.fileRoot);
        options.companionAddress = "127.0.0.196";
        auto device = std::make_unique<vexa::phonesim::SimulatedDevice>(options);
        device->Companion().Store().UseSamplePhone(5);
        EXPECT_TRUE(device->AttachTo(server_.Endpoint()));
        devices_.push_back(std::move(device));
        return *devices_.back();
    }
    std::string Stored(const wchar_t* key) const {
        wchar_t value[64] = {};
        vexa::platform::GetPrivateProfileString(L"cache", key, L"", value, 64,
                                                folders_.programFolder() + "/Mobivane.ini");
        return vexa::text::WideToUtf8(value);
    }
    // Gives the first eight digits of a check time, with month and day padded: 5 March 2027 is
    // 20270305. Tests compare just this part, since the last four digits depend on the earlier
    // stamp.
    static std::string TodayPrefix() {
        const vexa::notice::CalendarDay today = vexa::notice::TodayLocal();
        char text[16];
        std::snprintf(text, sizeof(text), "%04d%02d%02d", today.year, today.month, today.day);
        return text;
    }

    std::string bin_;
    vexa::servicesim::ServiceSimulator services_;
    // Optional because the value is the folder path, which is known only once SetUp has run.
    std::optional<vexa::test::ScopedVariable> temp_;
    std::vector<std::unique_ptr<vexa::phonesim::SimulatedDevice>> devices_;
};

TEST_F(NoticeEndToEndTest, AttachedPhoneMakesTheServiceStartNotavoWithTheStartOffer) {
    // With this option alone neither update check runs, so the start offer is the only notice that
    // can come up, whatever the phone or the web services would answer.
    WriteSettings("CheckStartupWhenConnectPhone=1\n");
    // Set before the service is started, since a child process takes its environment from its
    // parent at the start.
    vexa::test::ScopedVariable display("WAYLAND_DISPLAY", std::string("vexa-test"));
    // The call returns while the service goes on running as a process of its own. Its progress is
    // therefore followed through its log and the named objects.
    const auto started = vexa::platform::RunAndCapture(
        {folders_.programFolder() + "/VexaDeviceService", "-o"}, 60000);
    ASSERT_TRUE(started.Succeeded());
    // The service's first device list tells only what is there.
    const std::string serviceLog = folders_.programFolder() + "/log/VexaDeviceService.log";
    // The phone may be added only after this first list. A phone already in it would count as
    // present from the beginning and would not lead to a notice.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return vexa::test::TempFolders::ReadFile(serviceLog).find(
                       "phone(s) of the maker attached.") != std::string::npos;
        }))
        << vexa::test::TempFolders::ReadFile(serviceLog);
    // Shows that starting the service alone does not start Notavo, so the name held further down
    // is due to the new phone.
    EXPECT_FALSE(NamedObject::IsHeld("Notavo"));

    AddPhone();
    ASSERT_TRUE(WaitUntil([] { return NamedObject::IsHeld("Notavo"); }))
        << "the service started Notavo";
    const std::string log = folders_.programFolder() + "/log/Notavo.log";
    // Holding the name only proves that Notavo runs; the log line proves that it got as far as a
    // window. The 2 is the kind of notice and not the -type request, which is 0 for the start
    // offer and 2 for firmware.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return vexa::test::TempFolders::ReadFile(log).find("[APP] notice 2 shown.") !=
                   std::string::npos;
        }))
        << vexa::test::TempFolders::ReadFile(log);
    EXPECT_TRUE(NamedObject::IsHeld("VexaPhoneZunaria")) << "held while the notice is up";
}

TEST_F(NoticeEndToEndTest, StartOfferOpensTheMainProgram) {
    WriteSettings("CheckStartupWhenConnectPhone=1\n");
    CNotavoApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.Kind(), vexa::notice::kStartOffer);
    EXPECT_TRUE(NamedObject::IsHeld("VexaPhoneZunaria"));
    // Tried while the first instance still holds its name and before ShowNotice, which does not
    // return until the notice is closed.
    CNotavoApp second;
    EXPECT_FALSE(second.InitInstance()) << "one instance";
    // The click has to be arranged before ShowNotice, because the test gets control back only when
    // the dialog has ended.
    WhenOpen<CZunariaDlg>([&](CZunariaDlg& open) {
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"open_btn"));
    });
    app.ShowNotice();
    app.ExitInstance();
    EXPECT_EQ(MainArguments(), "-type\n0\n");
    EXPECT_FALSE(NamedObject::IsHeld("VexaPhoneZunaria"));
}

TEST_F(NoticeEndToEndTest, NewerFirmwareOfTheSinglePhoneIsNoticedOncePerDay) {
    WriteSettings(
        "CheckMobileWhenConnectPhone=1\nCheckSoftWhenConnectPhone=0\n"
        "CheckStartupWhenConnectPhone=1\n");
    AttachWholePhone();
    {
        // The inner block ends this instance before the next one is created; while it lives, a
        // second InitInstance is refused.
        CNotavoApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(app.Kind(), vexa::notice::kFirmwareNotice);
        // The decision closes the phone session itself, so the phone is not kept busy while the
        // notice waits for a click.
        EXPECT_EQ(korGetBridge()->GetSession(), nullptr) << "closed before the notice";
        EXPECT_EQ(Stored(L"LastMobileCheckTime").substr(0, 8), TodayPrefix());
        WhenOpen<CMobileNoticeDlg>([&](CMobileNoticeDlg& open) {
            EXPECT_FALSE(open.Description().GetWindowText().empty());
            ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"ok_btn"));
        });
        app.ShowNotice();
    }
    EXPECT_EQ(MainArguments(), "-type\n2\n");

    CNotavoApp again;
    // The phone is still attached with the same firmware, so the stored stamp alone makes the
    // difference. The firmware check is skipped for today, the app check is off, and the start
    // offer remains.
    ASSERT_TRUE(again.InitInstance());
    EXPECT_EQ(again.Kind(), vexa::notice::kStartOffer) << "the firmware notice was today's";
}

TEST_F(NoticeEndToEndTest, AppUpdatesFromTheCacheAreMarkedForTheMainProgram) {
    const std::string xml = folders_.WriteFile(
        "cache/UpdateInfo/UpdateInfo.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><updataNum>2</updataNum>"
        "<AppInfo appName=\"com.a\" appSize=\"1MB\" oldVer=\"1\" newVer=\"2\" iconPath=\"\" "
        "displayName=\"甲\" isUpdate=\"0\"/><AppInfo appName=\"com.b\" appSize=\"2MB\" "
        "oldVer=\"1\" newVer=\"3\" iconPath=\"\" displayName=\"乙\" isUpdate=\"0\"/></root>\n");
    // The value ends in a slash and the program adds UpdateInfo/UpdateInfo.xml to it, which leads
    // to the file written above. The check time is stored later in this same section.
    WriteSettings("CheckSoftWhenConnectPhone=1\n",
                  "[cache]\nCachePath=" + folders_.root() + "/cache/\n");
    {
        CNotavoApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(app.Kind(), vexa::notice::kAppUpdateNotice);
        WhenOpen<CNotavoDlg>([&](CNotavoDlg& open) {
            // Checks only com.b, which makes the selection "01".
            ClickNode(open, CNotavoDlg::CheckBoxOf(open.Items()[1]));
            ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"key_update_btn"));
        });
        app.ShowNotice();
    }
    EXPECT_EQ(MainArguments(), "-type\n1\n");
    // The test never saves the cache here, so the changed mark was written by the app itself.
    const std::string saved = vexa::test::TempFolders::ReadFile(xml);
    // com.a keeps its 0 and comes first in the file; com.b gets the 1.
    EXPECT_LT(saved.find("isUpdate=\"0\""), saved.find("isUpdate=\"1\"")) << saved;
    EXPECT_EQ(Stored(L"LastSoftCheckTime").substr(0, 8), TodayPrefix());
}

TEST_F(NoticeEndToEndTest, NothingRunsBesideTheMainProgramOrWithoutTheSkin) {
    WriteSettings("CheckStartupWhenConnectPhone=1\n");
    {
        NamedObject mainProgram;
        // Holding this name is how a running main program is recognised, so the test takes it
        // instead of starting one.
        ASSERT_EQ(mainProgram.Create("VexaPhoneZunaria"), NamedObject::CreateResult::Created);
        CNotavoApp app;
        EXPECT_FALSE(app.InitInstance());
        // A refused start must not keep its own name, or later starts would be refused for the
        // wrong reason.
        EXPECT_FALSE(NamedObject::IsHeld("Notavo"));
    }
    // Removes the link in the temporary folder and leaves the built skin alone. The main program's
    // name was freed at the end of the block above, so the missing skin is now the reason for the
    // refusal.
    std::filesystem::remove(folders_.programFolder() + "/skin_notice");
    CNotavoApp app;
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    bool logged = false;
    // The app runs inside the test program here, so the test searches all logs in the folder and
    // does not rely on a file name.
    for (const auto& file :
         std::filesystem::directory_iterator(folders_.programFolder() + "/log")) {
        logged = logged || vexa::test::TempFolders::ReadFile(file.path())
                                   .find("Skin file " + folders_.programFolder() +
                                         "/skin_notice/config.xml not found.") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

}  // namespace
