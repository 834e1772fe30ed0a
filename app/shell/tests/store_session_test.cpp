// The store's pages in the whole main window with a simulated phone attached over USB and the
// simulated web services: the connected home page's recommendations, their hot-apps link
// opening the apps tab, and a login shown in the account area. The window is left in the
// artifact folder with its recommendations and with the badge and welcome text.
#include <QTest>
#include <QVariant>

#include <QWebEnginePage>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "app/apps/page/app_page.h"
#include "app/apps/store/store_links.h"
#include "app/apps/task/actions/task_action_handlers.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/task_types.h"
#include "app/apps/task/ui/task_animate_wnd.h"
#include "app/shell/home_page.h"
#include "app/shell/login_manager.h"
#include "app/shell/mobile_update_dialogs.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/task_phone_link.h"
#include "app/shell/tests/main_frame_session_fixture.h"
#include "app/ui/action_handler.h"
#include "app/ui/action_manager.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/session.h"
#include "platform/base/text_convert.h"
#include "platform/web/remote_html_view.h"
#include "servicesim/services/firmware_service.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenOpen;
using ui::test::WaitFor;

// An upper bound in milliseconds for slow steps such as page loads. The waits return as soon as
// their condition holds, so a passing run does not spend this time.
constexpr int kWaitMs = 60000;

// Joins the main window session with the simulated web services. The services must be running
// before the settings are written, because their base address becomes part of the settings text.
class StoreSessionTest : public MainFrameSessionTest {
  protected:
    StoreSessionTest() : MainFrameSessionTest("127.0.0.195") {}

    void SetUp() override {
        // This calls BridgeTest's step directly instead of MainFrameSessionTest's, so the services
        // and the settings file can be put in place before PrepareMainFrame runs.
        BridgeTest::SetUp();
        ASSERT_TRUE(services_.Start());
        const std::string base = services_.BaseAddress();
        // UrlType names the section that holds the store's page addresses, here tivola_sim, and
        // each address in it points at the simulator. The file is complete before the frame is
        // prepared and the login manager created.
        folders_.WriteFile(
            "program/Mobivane.ini",
            "[config]\nEverConnectedToPhone=1\n" + test::ServiceSettingsLines(services_) +
                "[tivola]\nUrlType=tivola_sim\n[tivola_sim]\nHomePage=" + base +
                "/pcsuite/home.html\nAppPage=" + base + "/pcsuite/apps.html\nGamePage=" + base +
                "/pcsuite/games.html\nAppRecommandPage=" + base + "/pcsuite/recommend.html\n");
        PrepareMainFrame();
        LoginManager::Create();
    }
    // The order is the reverse of the set-up: the window session ends first, then the login
    // manager, and the services stop last, so nothing that uses them outlives them.
    void TearDown() override {
        MainFrameSessionTest::TearDown();
        LoginManager::Delete();
        services_.Stop();
    }

    // Gives the address alone, with no statement about whether the page has finished loading. It
    // serves the failure messages and the search for the token.
    std::wstring Address(CDHtmlViewSpec& view) {
        std::wstring url;
        view.GetLocationURL(&url);
        return url;
    }
    // Stricter than comparing addresses: the view must hand out a document, and that document must
    // carry exactly the expected address, query included. The status is tested first, so the
    // pointer is not followed when there is no document.
    bool Loaded(CDHtmlViewSpec& view, const std::wstring& address) {
        std::shared_ptr<const HtmlDocument> document;
        return view.GetDocument(&document) == S_OK && document->url == address;
    }

    servicesim::ServiceSimulator services_;
};

TEST_F(StoreSessionTest, TheConnectedHomePageRecommendsAndItsHotAppsLinkOpensTheAppsTab) {
    OpenFrame();
    AttachPhone();
    // The wait runs the event loop, which lets the frame take in the phone's arrival. The steps
    // below need the connected home page and an open session.
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kWaitMs));
    auto* home = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
    ASSERT_NE(home, nullptr);
    CRecommAppView* recommendations = home->Recommendations();
    ASSERT_NE(recommendations, nullptr);
    TSession* session = korGetBridge()->GetSession();
    ASSERT_NE(session, nullptr);
    // The model is read from the session instead of being written into the test, so the expected
    // address follows whatever the simulated phone reports.
    const std::wstring model = session->GetDeviceInfoSystem()->GetDeviceType();
    const std::wstring base = text::Utf8ToWide(services_.BaseAddress());
    const std::wstring page =
        base + L"/pcsuite/recommend.html?mobileName=" + apps::store::PercentEncode(model);
    ASSERT_TRUE(WaitFor([&] { return Loaded(*recommendations->View(), page); }, kWaitMs))
        << text::WideToUtf8(Address(*recommendations->View()));
    EXPECT_TRUE(recommendations->IsWindowVisible());
    // A loaded document is not necessarily painted yet; the pause gives the page time to appear in
    // the saved picture.
    QTest::qWait(500);
    SaveWindow(*frame_, "home_page_recommendations");

    // The hot-apps link (in upper case) opens the store's apps section in the apps tab.
    recommendations->View()->Browser()->page()->runJavaScript(
        QStringLiteral("document.getElementById('hot_apps').click()"));
    // The script runs asynchronously in the page, so the tab change arrives some time after the
    // click. The dynamic_cast gives null for every other kind of page, which makes it the test for
    // the apps tab.
    ASSERT_TRUE(WaitFor([&] { return dynamic_cast<CAppPage*>(frame_->CurrentPage()) != nullptr; },
                        kWaitMs));
    auto* apps = dynamic_cast<CAppPage*>(frame_->CurrentPage());
    EXPECT_EQ(apps->CurrentEntry(), kNavStoreApps);
    EXPECT_TRUE(apps->StoreAreaShown());
    const std::wstring appsPage =
        base + L"/pcsuite/apps.html?mobileName=" + apps::store::PercentEncode(model);
    EXPECT_TRUE(WaitFor([&] { return Loaded(*apps->StoreHost().View(), appsPage); }, kWaitMs))
        << text::WideToUtf8(Address(*apps->StoreHost().View()));

    // A login shows the welcome text beside the task badge.
    ASSERT_TRUE(LoginManager::Instance()->Login(L"alice", L"wonderland"));
    // The lookup may give null, so the condition below checks the pointer before asking whether
    // the element is visible.
    IPlugin* welcome = GetPluginByName(frame_->GetSafeHwnd(), L"welcome_user");
    ASSERT_TRUE(WaitFor([&] { return welcome && Plugin_IsVisible(welcome); }));
    // The name shown is "Alice" while the account typed was "alice", so the text is not a plain
    // echo of the login name.
    EXPECT_EQ(std::wstring(welcome->GetText()), L"欢迎您，Alice");
    // The same object is announced as added here and as deleted at the end of the test. Its
    // address travels in the message, so it has to stay alive until the second notice has been
    // handled.
    task::TaskPackage task;
    frame_->SendMessage(VM_TASK_NOTIFY, task::TASK_ADDED, reinterpret_cast<LPARAM>(&task));
    QTest::qWait(300);
    SaveWindow(*frame_, "main_frame_badge_welcome");
    // The store page of the apps tab is loaded again with the token.
    const std::wstring token = LoginManager::Instance()->GetToken();
    // Only the token's part of the query is searched for, so the test does not depend on the other
    // parameters or their order. It polls because the reload follows the login with a delay.
    EXPECT_TRUE(WaitFor(
        [&] {
            return Address(*apps->StoreHost().View()).find(L"tivola-token=" + token) !=
                   std::wstring::npos;
        },
        kWaitMs));
    frame_->SendMessage(VM_TASK_NOTIFY, task::TASK_DELETED, reinterpret_cast<LPARAM>(&task));
}

// With the program's task centre: the firmware offer's download flies to the task centre and
// the badge counts it.
class StoreTaskSessionTest : public StoreSessionTest {
  protected:
    // Extends the store session with an action bus and a task manager. The bus turns the
    // add_network_task action into a call of its handler, which is how the offer's download
    // becomes a task.
    void SetUp() override {
        StoreSessionTest::SetUp();
        // An ASSERT that fails in the base set-up returns only from that function, so the failure
        // has to be asked for here. Going on would use services that may not be running.
        if (HasFatalFailure()) {
            return;
        }
        const std::string downloads = folders_.root() + "/downloads";
        std::filesystem::create_directories(downloads);
        // This is the same settings file that the base set-up wrote, so the lines for the services
        // are repeated. Both download paths lead into the test's own folder.
        folders_.WriteFile("program/Mobivane.ini", "[config]\nEverConnectedToPhone=1\n" +
                                                       test::ServiceSettingsLines(services_) +
                                                       "[download]\nFirmwarePath=" + downloads +
                                                       "\n[app]\nDownloadPath=" + downloads + "\n");
        folders_.WriteFile("program/ActionMap.xml",
                           "<ActionMap><Action><Name>add_network_task</Name>"
                           "<Handler>NetworkTaskAddHandler</Handler></Action></ActionMap>");
        ::RegisterTaskActionHandlers(registry_);
        // The bus works with registry_, a member of the fixture, so the registry is still there
        // when TearDown resets the global action manager.
        auto bus = std::make_unique<ActionManagerImpl>(registry_);
        ASSERT_TRUE(bus->Load(text::Utf8ToWide(folders_.programFolder() + "/ActionMap.xml")));
        g_pActionManager.Reset(std::move(bus));
        task::TaskManager::Links links;
        links.phone = ProgramTaskPhone();
        task::TaskManager::Load(std::move(links));
        temp_.emplace("TEMP", folders_.root());
        // The download waits, so that the test sees it running.
        services_.Faults().Set({servicesim::Fault::kStall, servicesim::kFirmwareArchivePath});
    }
    void TearDown() override {
        // The main window pointer is cleared before the window is destroyed, so that nothing can
        // reach the frame through it during the rest of the tear-down.
        AfxSetMainWnd(nullptr);
        // The frame is absent if set-up stopped early. Otherwise it goes before the task manager,
        // which it must not outlive as a receiver of task notices.
        if (frame_) {
            frame_->DestroyWindow();
            frame_.reset();
        }
        // The stall is lifted before the task manager shuts down, so the waiting download is no
        // longer held by the simulator at that point.
        services_.Faults().Clear();
        task::TaskManager::Shutdown();
        g_pActionManager.Reset();
        StoreSessionTest::TearDown();
        temp_.reset();
    }

    ActionHandlerRegistry registry_;
    std::optional<test::ScopedVariable> temp_;
};

TEST_F(StoreTaskSessionTest, TheFirmwareOffersDownloadFliesToTheTaskCentreAndIsCounted) {
    OpenFrame();
    AttachPhone();
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kWaitMs));
    auto* home = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
    ASSERT_NE(home, nullptr);
    CMobileVersionHwnobj& widget = home->FirmwareWidget();
    // The check needs the phone's firmware version, which the home page shows once read.
    IPlugin* version = GetPluginByName(widget.GetSafeHwnd(), mobile_version_skin::kVersion);
    ASSERT_NE(version, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return version->GetText() && std::wstring(version->GetText()) != L""; }, kWaitMs));
    // The widget runs one job at a time in the background; the test lets the current one end
    // before it clicks the check button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget.m_bJobBusy; }, kWaitMs));
    bool offered = false;
    // Both reactions are set up before the click that can open a window. They capture local
    // variables by reference, so they must run while this test is still in progress.
    WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
        offered = true;
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), mobile_update_skin::kOk));
    });
    std::wstring failure;
    // An unexpected message box is closed and its text kept, so it ends up in the failure message
    // instead of leaving the test waiting for an answer.
    app::test::WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        failure = box.m_strText;
        box.EndDialog(IDOK);
    });
    ClickNode(widget, GetPluginByName(widget.GetSafeHwnd(), mobile_version_skin::kCheck));
    // Either outcome ends the wait. If the check fails, the next line reports the box's text at
    // once rather than after the full minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered || !failure.empty(); }, 60000));
    ASSERT_TRUE(offered) << text::WideToUtf8(failure);
    EXPECT_NE(app::test::OpenWindowOf<task::CTaskAnimateWnd>(), nullptr) << "the icon flies";
    IPlugin* count = GetPluginByName(frame_->GetSafeHwnd(), badge_skin::kCount);
    // The archive is stalled, so the task cannot finish while the badge is being read. Both the
    // text and the counter can therefore be expected to stay at 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count && Plugin_IsVisible(count); }, 60000));
    EXPECT_EQ(std::wstring(count->GetText()), L"1");
    EXPECT_EQ(frame_->Badge().Doing(), 1);
    // Checked again at the end because a box could also open after the offer was accepted, for
    // instance while the task was being added.
    EXPECT_EQ(failure, L"");
}

}  // namespace
}  // namespace vexa::shell
