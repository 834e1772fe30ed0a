// The program's own update against the simulated download server, on the offscreen screen:
// "NewVerInfo.ot", the start-up check in its three cases, the manual check with each answer of
// the manifest, the cancelled wait, the offer, and the start of the updater (a stand-in
// Renovix beside the program that records its arguments, standard input and folder).
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell/new_version_info.h"
#include "app/shell/update_software_dlg.h"
#include "app/shell/zunaria_update.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/settings_records.h"
#include "common/vm_messages.h"
#include "platform/base/text_convert.h"
#include "servicesim/services/update_service.h"
#include "settings/QLM.h"
#include "testsupport/service_simulator_fixture.h"
#include "updater/renovix/command_line.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;
using ui::test::FlushDeletes;
using ui::test::RecordingWindow;
using ui::test::WaitFor;

namespace fs = std::filesystem;

// These notes use CR LF, while the manifest below uses LF alone; both hold an empty line, which
// must not end the description early.
constexpr char kNotes[] = "修复了连接问题\r\n新增备份功能\r\n\r\n第三行";

// Stands a recording window in the main window's place, so that tests can count the messages the
// update sends it. The tests share their state through the settings file, the "NewVerInfo.ot" file
// and the simulator's manifest.
class ZunariaUpdateTest : public test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        services_.Update().SetManifest(
            "manifest_notes.xml",
            "<application><baseLocation>{base}</baseLocation><package id=\"p.zip\" "
            "version=\"2.0.1.5\"><desc>修复了连接问题\n新增备份功能\n\n第三行</desc></package>"
            "</application>");
        ASSERT_TRUE(main_.CreateEx(0, L"main", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 980, 703},
                                   nullptr, 0));
        // The update is to find this window as the program's main window; TearDown clears it
        // before the window is destroyed.
        AfxSetMainWnd(&main_);
    }
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        main_.DestroyWindow();
        FlushDeletes();
        ServiceSimulatorTest::TearDown();
    }

    // The settings: the simulator's addresses, the manifest, and the lines given.
    void Configure(const std::string& manifest, const std::string& more = "") {
        WriteSettings("UpdateUrl=" + services_.BaseAddress() + servicesim::kUpdateFolder +
                      manifest + "\n" + more);
    }
    static int Mark() {
        // Starts at -1 so that a mark that was not read differs from both 0 and 1.
        int mark = -1;
        QLM_GetNewVersionMark(&mark);
        return mark;
    }
    // "(none)" means that there is no file. An empty string means a file that was emptied, which
    // is what a cleared version looks like.
    std::string InfoFile() const {
        return fs::exists(NewVersionInfoPath()) ? test::TempFolders::ReadFile(NewVersionInfoPath())
                                                : "(none)";
    }
    // A stand-in updater that records what it gets beside itself.
    void PlaceRenovix() {
        // The script writes one argument per line, then copies its standard input until that is
        // closed, and creates the cwd file last. Once that file exists, the other two are
        // complete.
        const std::string path = folders_.programFolder() + "/Renovix";
        // The stream is a temporary and closes at the end of this statement, so the script is
        // complete before it is made executable.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                               "cat > \"$0.input\"\npwd > \"$0.cwd\"\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string Recorded(const char* what) const {
        const std::string path = folders_.programFolder() + "/Renovix." + what;
        return fs::exists(path) ? test::TempFolders::ReadFile(path) : "(none)";
    }
    void ExpectNoOffer() { EXPECT_EQ(app::test::OpenWindowOf<CUpdateSoftwareDlg>(), nullptr); }

    RecordingWindow main_;
};

// The first line break separates version and notes; later ones belong to the notes.
TEST(NewVersionInfo, KeepsAManyLineDescriptionAndSplitsAtTheFirstLineBreak) {
    test::TempFolders folders;
    const std::wstring version = L"2.0.1.5";
    const std::wstring notes = text::Utf8ToWide(kNotes);
    WriteNewVersionInfo(&version, &notes);
    EXPECT_EQ(test::TempFolders::ReadFile(NewVersionInfoPath()),
              text::WideToAnsi(version + L"\r\n" + notes))
        << "ANSI code page, no terminator";
    std::wstring readVersion, readNotes;
    ASSERT_TRUE(ReadNewVersionInfo(readNotes, readVersion));
    EXPECT_EQ(readVersion, version);
    EXPECT_EQ(readNotes, notes);

    // Null for both values empties the file but leaves it in place.
    WriteNewVersionInfo(nullptr, nullptr);
    EXPECT_EQ(test::TempFolders::ReadFile(NewVersionInfoPath()), "");
    EXPECT_FALSE(ReadNewVersionInfo(readNotes, readVersion)) << "empty: nothing known";
    EXPECT_EQ(readVersion, version) << "outputs kept";
    // Without a line break there is no telling version from notes, so nothing is read.
    folders.WriteFile("program/NewVerInfo.ot", "2.0.1.5 without a line break");
    EXPECT_FALSE(ReadNewVersionInfo(readNotes, readVersion));
}

// Other processes can read a command line, so the account goes through standard input and "-U -"
// only announces it. The colon, space and quote in the password need no escaping there; a line
// feed ends the input.
TEST(UpdaterLaunch, CredentialsGoToStandardInputNeverOnTheCommandLine) {
    const std::vector<std::string> base = {
        "/p/Renovix", "-lang",   "RenovixCn.dll", "-app",           "VexaPhoneZunari",
        "-ver",       "1.0.1.0", "-url",          "http://h/m.xml", "-d",
        "/p"};
    // `more` is what a row adds behind the common arguments. An account without a proxy adds
    // nothing and gives no input.
    const struct {
        const char* name;
        UpdateProxy proxy;
        std::vector<std::string> more;
        std::optional<std::string> input;
    } cases[] = {
        {"no proxy", {}, {}, std::nullopt},
        {"proxy alone", {L"proxy:3128", L""}, {"-x", "proxy:3128"}, std::nullopt},
        {"proxy with account",
         {L"proxy:3128", L"walter:pa ss:\"x"},
         {"-x", "proxy:3128", "-U", "-"},
         std::string("walter:pa ss:\"x\n")},
        {"credentials without proxy", {L"", L"walter:pw"}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const UpdaterLaunch launch =
            MakeUpdaterLaunch("/p/Renovix", L"1.0.1.0", L"http://h/m.xml", "/p", c.proxy);
        std::vector<std::string> expected = base;
        expected.insert(expected.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(launch.arguments, expected) << c.name;
        EXPECT_EQ(launch.input, c.input) << c.name;

        // What Renovix itself makes of them.
        std::vector<std::wstring> tokens;
        // Argument 0 is the program's own path, which the parser does not expect among its tokens.
        for (std::size_t i = 1; i < launch.arguments.size(); ++i) {
            tokens.push_back(text::Utf8ToWide(launch.arguments[i]));
        }
        const renovix::UpdateArguments parsed = renovix::ParseUpdateArguments(tokens);
        EXPECT_EQ(renovix::ArgumentsError(parsed), std::nullopt) << c.name;
        // For rows without credentials the value is compared with itself, so the proxy is checked
        // here only where credentials are given.
        EXPECT_EQ(parsed.x, c.proxy.credentials.empty() ? parsed.x : c.proxy.server) << c.name;
        EXPECT_EQ(parsed.credentialsOnInput, c.input.has_value()) << c.name;
        EXPECT_FALSE(parsed.credentialsRefused) << c.name;
    }
}

TEST(UpdateProxy, OnlyTheSystemProxyIsUsedWithTheStoredAccount) {
    test::TempFolders folders;
    test::ScopedVariable systemProxy("http_proxy", std::string("proxy.lan:3128"));
    // Usage 1 is the only value here that yields a proxy. The colon stays when one half of the
    // account is missing ("walter:" or ":pw"), but with both halves empty the credentials are
    // empty too.
    const struct {
        int usage;
        const wchar_t* account;
        const wchar_t* password;
        UpdateProxy expected;
    } cases[] = {
        {0, L"", L"", {}},
        {1, L"", L"", {L"proxy.lan:3128", L""}},
        {1, L"walter", L"", {L"proxy.lan:3128", L"walter:"}},
        {1, L"", L"pw", {L"proxy.lan:3128", L":pw"}},
        {2, L"walter", L"pw", {}},
        {3, L"walter", L"pw", {}},
    };
    for (const auto& c : cases) {
        // wstring::copy writes no terminator; the zeroed structure supplies it.
        InternetSettings stored{};
        stored.proxyUsage = c.usage;
        std::wstring(c.account).copy(stored.proxyAccount, 255);
        std::wstring(c.password).copy(stored.proxyPassword, 255);
        ASSERT_TRUE(QLM_SetInternetSettings(&stored));
        const UpdateProxy proxy = CurrentUpdateProxy();
        EXPECT_EQ(proxy.server, c.expected.server) << c.usage;
        EXPECT_EQ(proxy.credentials, c.expected.credentials) << c.usage;
    }
}

// The check ends in a message box for an equal version, an unreachable manifest and a malformed
// one. In all three cases the mark is reset and the stored version emptied, also when the check
// itself failed.
TEST_F(ZunariaUpdateTest, ManualCheckTellsEachAnswerAndClearsTheMark) {
    const struct {
        const char* manifest;
        const wchar_t* text;
    } cases[] = {
        {"manifest_same.xml", L"您的手机祖纳已为最新版本。"},
        {"manifest_missing.xml", L"无法连接网络，请检查您的网络设置"},
        {"manifest_broken.xml", L"Manifest文件格式错误"},
    };
    for (const auto& c : cases) {
        // The old mark and file are planted so that clearing them shows.
        Configure(c.manifest, "HaveNewVersion=1\n");
        folders_.WriteFile("program/NewVerInfo.ot", "2.0\r\nold");
        std::wstring title, shown;
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            title = box.m_strTitle;
            shown = box.m_strText;
            box.EndDialog(IDOK);
        });
        // The window counts over all rows, so each row needs its own starting point.
        const size_t captions = main_.Count(VM_UPDATE_VERSION_CAPTION);
        EXPECT_EQ(ZunariaUpdate().CheckManually(&main_), 0) << c.manifest;
        EXPECT_EQ(title, L"提示") << c.manifest;
        EXPECT_EQ(shown, c.text) << c.manifest;
        EXPECT_EQ(Mark(), 0) << c.manifest;
        EXPECT_EQ(InfoFile(), "") << c.manifest;
        // The caption message may arrive only after the check has returned, hence the wait.
        EXPECT_TRUE(WaitFor([&] { return main_.Count(VM_UPDATE_VERSION_CAPTION) > captions; }))
            << c.manifest;
    }
}

// Declining gives the same return value 0 as finding nothing new. The difference lies in what is
// kept: the mark is 1 and the file holds the version and every line of its notes.
TEST_F(ZunariaUpdateTest, ADeclinedOfferKeepsTheVersionForTheCaption) {
    Configure("manifest_notes.xml");
    WhenOpen<CUpdateSoftwareDlg>([&](CUpdateSoftwareDlg& offer) {
        const HWND window = offer.GetSafeHwnd();
        EXPECT_EQ(std::wstring(GetPluginByName(window, L"current_version_number")->GetText()),
                  L"1.0.1.0");
        EXPECT_EQ(std::wstring(GetPluginByName(window, L"new_version_number")->GetText()),
                  L"2.0.1.5");
        EXPECT_EQ(offer.DescriptionEdit().GetWindowText(),
                  L"修复了连接问题\n新增备份功能\n\n第三行")
            << "every line of the notes";
        SaveWindow(offer, "new_version_dialog");
        ClickNode(offer, GetPluginByName(window, L"newversion_cancle_btn"));
    });
    EXPECT_EQ(ZunariaUpdate().CheckManually(&main_), 0);
    EXPECT_EQ(Mark(), 1);
    std::wstring version, notes;
    ASSERT_TRUE(ReadNewVersionInfo(notes, version));
    EXPECT_EQ(version, L"2.0.1.5");
    EXPECT_EQ(notes, L"修复了连接问题\n新增备份功能\n\n第三行");
    EXPECT_TRUE(WaitFor([&] { return main_.Count(VM_UPDATE_VERSION_CAPTION) == 1; }));
    // The program is asked to close only after an accepted offer.
    EXPECT_EQ(main_.Count(WM_SYSCOMMAND), 0u);
}

TEST_F(ZunariaUpdateTest, AnAcceptedOfferStartsRenovixWithCredentialsOnItsInputAndCloses) {
    Configure("manifest.xml");
    InternetSettings proxy{};
    // Usage 1 selects the system proxy, which is set through http_proxy below. The copy lengths 6
    // and 7 are the exact lengths of the two texts.
    proxy.proxyUsage = 1;
    std::wstring(L"walter").copy(proxy.proxyAccount, 6);
    std::wstring(L"se cret").copy(proxy.proxyPassword, 7);
    ASSERT_TRUE(QLM_SetInternetSettings(&proxy));
    // The system proxy: the simulator's proxy face, so the check still reaches the manifest.
    test::ScopedVariable systemProxy("http_proxy", services_.BaseAddress());
    // The updater must lie in the program folder before the offer is accepted, because accepting
    // starts it.
    PlaceRenovix();
    WhenOpen<CUpdateSoftwareDlg>([](CUpdateSoftwareDlg& offer) {
        ClickNode(offer, GetPluginByName(offer.GetSafeHwnd(), L"newversion_ok_btn"));
    });
    // A return value of 1 means that the updater was started and the program is to end. The mark
    // and the stored version are cleared by then.
    EXPECT_EQ(ZunariaUpdate().CheckManually(&main_), 1);
    EXPECT_EQ(Mark(), 0);
    EXPECT_EQ(InfoFile(), "");
    EXPECT_TRUE(WaitFor([&] { return main_.Count(WM_SYSCOMMAND) == 1; }));
    EXPECT_EQ(main_.Last(WM_SYSCOMMAND)->wParam, SC_CLOSE);
    EXPECT_FALSE(main_.IsWindowVisible());

    // The updater is a process of its own and may start late on a busy machine, so the test waits
    // for its last file.
    ASSERT_TRUE(WaitFor([&] { return Recorded("cwd") != "(none)"; }, 60000));
    const std::string manifest = services_.BaseAddress() + servicesim::kUpdateManifestPath;
    EXPECT_EQ(Recorded("args"),
              "-lang\nRenovixCn.dll\n-app\nVexaPhoneZunari\n-ver\n1.0.1.0\n-url\n" + manifest +
                  "\n-d\n" + folders_.programFolder() + "\n-x\n" + services_.BaseAddress() +
                  "\n-U\n-\n");
    EXPECT_EQ(Recorded("input"), "walter:se cret\n");
    EXPECT_EQ(Recorded("cwd"), folders_.programFolder() + "\n");
}

// No updater is placed in the program folder here, so accepting the offer leads to the error box,
// whose handler must be set before the click.
TEST_F(ZunariaUpdateTest, AMissingRenovixIsReportedAndTheProgramKeepsRunning) {
    Configure("manifest.xml");
    std::wstring shown;
    WhenOpen<CUpdateSoftwareDlg>([&](CUpdateSoftwareDlg& offer) {
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            shown = box.m_strText;
            box.EndDialog(IDOK);
        });
        ClickNode(offer, GetPluginByName(offer.GetSafeHwnd(), L"newversion_ok_btn"));
    });
    EXPECT_EQ(ZunariaUpdate().CheckManually(&main_), 0);
    EXPECT_EQ(shown, L"程序文件丢失，请重新安装本程序!");
    EXPECT_EQ(Mark(), 1) << "the update is still to be made";
    // Leaves time for a close message to arrive, so that its absence below means something.
    QTest::qWait(50);
    EXPECT_EQ(main_.Count(WM_SYSCOMMAND), 0u);
    EXPECT_TRUE(main_.IsWindowVisible());
}

// Cancelling must leave the mark and the stored version as they were, open neither offer nor box,
// and send no caption message.
TEST_F(ZunariaUpdateTest, CancellingTheWaitChangesNothing) {
    Configure("manifest.xml", "HaveNewVersion=1\n");
    folders_.WriteFile("program/NewVerInfo.ot", "2.0\r\nold");
    services_.Faults().Set({servicesim::Fault::kStall, "manifest.xml"});
    WhenOpen<CAnimateDialog>([&](CAnimateDialog& wait) {
        // Waits until the request has reached the server, so that the cancel meets a check under
        // way and not one yet to start.
        ASSERT_TRUE(services_.Log().WaitForCount(1, std::chrono::seconds(60)));
        ClickNode(wait, GetPluginByName(wait.GetSafeHwnd(), L"animate_close_btn"));
        // Lifting the stall lets the simulator go back to normal answers after the cancel.
        services_.Faults().Clear();
    });
    EXPECT_EQ(ZunariaUpdate().CheckManually(&main_), 0);
    ExpectNoOffer();
    EXPECT_EQ(app::test::OpenBox(), nullptr);
    EXPECT_EQ(Mark(), 1);
    EXPECT_EQ(InfoFile(), "2.0\r\nold");
    EXPECT_EQ(main_.Count(VM_UPDATE_VERSION_CAPTION), 0u);
}

TEST_F(ZunariaUpdateTest, StartUpChecksOnlyWithAutomaticUpdateAndOffersAFoundVersionFirst) {
    // Off: nothing is asked, whatever the mark says.
    Configure("manifest_notes.xml", "AutoUpdate=0\nHaveNewVersion=1\n");
    EXPECT_EQ(ZunariaUpdate().CheckAtStartup(nullptr), 0);
    // This case has to come first, since the log counts every request made during the test.
    EXPECT_EQ(services_.Log().Count(), 0u);

    // A version found before: the offer comes at once; declined, it stays known.
    Configure("manifest_notes.xml", "AutoUpdate=1\nHaveNewVersion=1\n");
    bool offered = false;
    WhenOpen<CUpdateSoftwareDlg>([&](CUpdateSoftwareDlg& offer) {
        offered = true;
        ClickNode(offer, GetPluginByName(offer.GetSafeHwnd(), L"newversion_close_btn"));
    });
    EXPECT_EQ(ZunariaUpdate().CheckAtStartup(nullptr), 0);
    EXPECT_TRUE(offered);
    EXPECT_EQ(Mark(), 1);
    EXPECT_EQ(text::AnsiToWide(InfoFile()).substr(0, 9), L"2.0.1.5\r\n");

    // Otherwise a background check that records what it finds and tells the main window.
    for (const auto& [manifest, mark] :
         {std::pair{"manifest_notes.xml", 1}, {"manifest_same.xml", 0}}) {
        Configure(manifest, "AutoUpdate=1\nHaveNewVersion=0\n");
        // Taken before the check starts, so that a quick answer is not missed.
        const size_t captions = main_.Count(VM_UPDATE_VERSION_CAPTION);
        EXPECT_EQ(ZunariaUpdate().CheckAtStartup(nullptr), 0);
        ExpectNoOffer();
        // The check is started before it knows a window, as at program start. The caption message
        // must arrive even if the result was there first.
        ZunariaUpdate::SetMainWindow(main_.GetSafeHwnd());
        EXPECT_TRUE(
            WaitFor([&] { return main_.Count(VM_UPDATE_VERSION_CAPTION) > captions; }, 60000))
            << manifest;
        // Joining makes sure that the background thread has finished before the mark is read.
        ZunariaUpdate::JoinBackgroundCheck();
        EXPECT_EQ(Mark(), mark) << manifest;
    }

    // Joined before the window exists: the check ends without telling anyone.
    Configure("manifest_same.xml", "AutoUpdate=1\nHaveNewVersion=0\n");
    // Forgets the window of the earlier rounds. Joining must still return when there is no window
    // to tell.
    ZunariaUpdate::SetMainWindow(nullptr);
    EXPECT_EQ(ZunariaUpdate().CheckAtStartup(nullptr), 0);
    ZunariaUpdate::JoinBackgroundCheck();
}

}  // namespace
}  // namespace vexa::shell
