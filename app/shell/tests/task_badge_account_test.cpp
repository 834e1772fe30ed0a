// The main window's task badge and account area with the product skin: the badge following
// task events, and the account area following logins and logouts against the simulated
// account service. The window with badge and welcome text is left in the artifact folder.
#include <QTest>

#include <gtest/gtest.h>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_types.h"
#include "app/shell/home_page.h"
#include "app/shell/login_manager.h"
#include "app/shell/main_frame.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/update_info_cache.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "platform/ui/window_class.h"
#include "servicesim/services/account_service.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using ui::test::FlushDeletes;
using ui::test::WaitFor;

// Runs a real main frame against the simulated services. LoginManager is created before the frame
// and deleted after it, because destroying the window with a login held still sends a logout.
class TaskBadgeAccountTest : public vexa::test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        // CreateEx finds the window class by this name, so it is registered first.
        WNDCLASS windowClass;
        windowClass.className = kMainWindowClass;
        AfxRegisterClass(windowClass);
        LoginManager::Create();
        frame_ = std::make_unique<CMainFrame>();
        AfxSetMainWnd(frame_.get());
        ASSERT_TRUE(frame_->CreateEx(0, kMainWindowClass, L"VEXA手机祖纳", WS_POPUP | WS_SYSMENU,
                                     RECT{0, 0, 980, 703}, nullptr, 0));
        frame_->ShowWindow(SW_SHOW);
        // Gives the event loop a moment to handle what showing the window has queued.
        QTest::qWait(20);
    }
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        // The frame may be gone already: the test of the held login destroys it itself.
        if (frame_) {
            frame_->DestroyWindow();
            frame_.reset();
        }
        FlushDeletes();
        LoginManager::Delete();
        ServiceSimulatorTest::TearDown();
    }
    IPlugin* Node(const wchar_t* name) const {
        return GetPluginByName(frame_->GetSafeHwnd(), name);
    }
    // A name that the skin does not have also counts as not shown.
    bool Shown(const wchar_t* name) const {
        IPlugin* node = Node(name);
        return node && Plugin_IsVisible(node);
    }
    std::wstring Text(IPlugin* node) const {
        return node && node->GetText() ? node->GetText() : L"<none>";
    }
    // SendMessage returns only when the frame has handled the event. Expectations can follow at
    // once, and the task may be a local variable of the test.
    void Notify(int event, task::TaskBase* task) {
        frame_->SendMessage(VM_TASK_NOTIFY, static_cast<WPARAM>(event),
                            reinterpret_cast<LPARAM>(task));
    }
    // The log keeps growing during a test, so callers compare with a count taken earlier.
    std::size_t Requests(const char* path) { return services_.Log().Matching(path).size(); }

    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(TaskBadgeAccountTest, TheBadgeIsPlacedByTheDigitsOfItsNumber) {
    TaskBadge& badge = frame_->Badge();
    // Each further digit widens the badge by 10 and moves it left by 5, which keeps its centre at
    // 200: 190 + 20/2, 185 + 30/2 and 180 + 40/2. The last row goes from 100 back to 1 to show
    // that the badge shrinks again.
    const struct {
        int count;
        int left;
        int width;
    } cases[] = {{9, 190, 20}, {10, 185, 30}, {99, 185, 30}, {100, 180, 40}, {1, 190, 20}};
    for (const auto& c : cases) {
        badge.SetCount(c.count);
        for (const wchar_t* name : {badge_skin::kCount, badge_skin::kBackground}) {
            EXPECT_EQ(Node(name)->GetLeft(), c.left) << c.count;
            EXPECT_EQ(Node(name)->GetWidth(), c.width) << c.count;
        }
        EXPECT_EQ(Text(Node(badge_skin::kCount)), std::to_wstring(c.count));
    }
}

// However a firmware download task ends, the home page's firmware area hears of it and its job
// ends with it, so that the next check or local flash is not refused.
TEST_F(TaskBadgeAccountTest, EveryEndOfAFirmwareTaskEndsTheFirmwareAreasJob) {
    // The widget's flags are reachable only through the concrete page type, hence the cast; a page
    // of another type would give null and stop here.
    auto* home = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
    ASSERT_NE(home, nullptr);
    CMobileVersionHwnobj& widget = home->FirmwareWidget();
    const struct {
        int event;
        int state;
        const char* how;
    } ends[] = {
        {task::TASK_DELETED, task::TASK_STATE_WAIT_DOWNLOAD, "deleted while it waited for a slot"},
        {task::TASK_DELETED, task::TASK_STATE_WAIT_INSTALL, "deleted after the phone had gone"},
        {task::TASK_DELETED, task::TASK_STATE_DOWNLOAD_PAUSED, "deleted while paused"},
        {task::TASK_FAILED, task::TASK_STATE_ERROR, "failed"},
    };
    for (const auto& end : ends) {
        task::TaskFirmware firmware;
        firmware.WriteState(end.state);
        // The flags are set by hand to put the widget in the middle of a download without starting
        // one. The task is then announced before it ends, so the badge sees a matching start for
        // every end.
        widget.m_bDownloadRunning = true;
        widget.m_bJobBusy = true;
        Notify(task::TASK_ADDED, &firmware);
        Notify(end.event, &firmware);
        EXPECT_FALSE(widget.m_bDownloadRunning) << end.how;
        EXPECT_FALSE(widget.m_bJobBusy) << end.how;
    }
    // A package task's end is none of the firmware area's business.
    task::TaskPackage package;
    package.WriteState(task::TASK_STATE_ERROR);
    // The flag is raised so that a wrong reset would show, and lowered again afterwards so that
    // the frame is not destroyed with a download apparently running.
    widget.m_bDownloadRunning = true;
    Notify(task::TASK_FAILED, &package);
    EXPECT_TRUE(widget.m_bDownloadRunning);
    widget.m_bDownloadRunning = false;
}

// The badge counts running and completed tasks. One task alone shows its own percentage and state;
// with more, the text is completed/total and the bar is that ratio. Once nothing runs, both counts
// start again from zero.
TEST_F(TaskBadgeAccountTest, TheBadgeFollowsTheRunningTasks) {
    TaskBadge& badge = frame_->Badge();
    EXPECT_FALSE(Shown(badge_skin::kCount));
    EXPECT_TRUE(badge.ClickNode()->IsDisabled());
    task::TaskPackage first;
    task::TaskPackage second;
    Notify(task::TASK_ADDED, &first);
    EXPECT_TRUE(Shown(badge_skin::kCount));
    EXPECT_TRUE(Shown(badge_skin::kBackground));
    EXPECT_TRUE(Shown(badge_skin::kProgress));
    EXPECT_FALSE(badge.ClickNode()->IsDisabled());
    // A single task shows its own progress.
    first.WriteState(task::TASK_STATE_DOWNLOADING);
    first.percent = 42;
    Notify(task::PROGRESS, &first);
    EXPECT_EQ(Node(badge_skin::kProgress)->GetPos(), 42);
    EXPECT_EQ(Text(badge.TextNode()), L"下载中");
    first.WriteState(task::TASK_STATE_INSTALLING);
    Notify(task::PROGRESS, &first);
    EXPECT_EQ(Text(badge.TextNode()), L"安装中");

    Notify(task::TASK_ADDED, &second);
    EXPECT_EQ(Text(Node(badge_skin::kCount)), L"2");
    EXPECT_EQ(Text(badge.TextNode()), L"0/2");
    // With two tasks, one task's progress no longer reaches the text.
    Notify(task::PROGRESS, &second);  // two tasks: the ratio stays
    EXPECT_EQ(Text(badge.TextNode()), L"0/2");
    SaveWindow(*frame_, "main_frame_task_badge");

    // One of two completes (the centre still runs one), then the other.
    first.WriteState(task::TASK_STATE_COMPLETE);
    // The badge is called directly so that the test can supply the number of tasks still running.
    // These tasks were never given to the task centre, which would report none. With 1 running and
    // 1 completed of 2, the bar stands at 50.
    badge.OnTaskEvent(task::TASK_COMPLETED, &first, [] { return 1; });
    EXPECT_EQ(Text(Node(badge_skin::kCount)), L"1");
    EXPECT_EQ(Node(badge_skin::kProgress)->GetPos(), 50);
    EXPECT_EQ(Text(badge.TextNode()), L"1/2");
    // Deleting a completed task changes nothing.
    Notify(task::TASK_DELETED, &first);
    EXPECT_EQ(badge.Doing(), 1);
    EXPECT_EQ(badge.Completed(), 1);
    second.WriteState(task::TASK_STATE_COMPLETE);
    // A running count of 0 ends the batch: badge and bar disappear, the default text returns and
    // the completed count is cleared, so the next task does not begin at 2/3.
    badge.OnTaskEvent(task::TASK_COMPLETED, &second, [] { return 0; });
    EXPECT_FALSE(Shown(badge_skin::kCount));
    EXPECT_FALSE(Shown(badge_skin::kProgress));
    EXPECT_EQ(Text(badge.TextNode()), L"任务中心");
    EXPECT_EQ(Node(badge_skin::kProgress)->GetPos(), 0);
    EXPECT_EQ(badge.Completed(), 0);

    // A waiting task deleted leaves the badge empty again.
    task::TaskPackage third;
    Notify(task::TASK_ADDED, &third);
    Notify(task::TASK_DELETED, &third);
    EXPECT_EQ(badge.Doing(), 0);
    EXPECT_FALSE(Shown(badge_skin::kCount));
}

// An upgrade is told from a plain install by its package name, which `install` leaves empty. The
// upper-case name shows that the cache is searched without regard to case.
TEST_F(TaskBadgeAccountTest, ACompletedUpgradeLeavesTheUpdateCache) {
    ASSERT_TRUE(UpdateInfoCache::Reset());
    for (const wchar_t* package : {L"org.sample.weather", L"org.sample.notes"}) {
        UpdateAppInfo info;
        info.appName = package;
        ASSERT_TRUE(UpdateInfoCache::AddAppInfo(info));
    }
    task::TaskPackage install;  // an install of a file: no upgrade
    task::TaskPackage upgrade;
    upgrade.packageName = L"ORG.SAMPLE.WEATHER";
    Notify(task::TASK_ADDED, &install);
    Notify(task::TASK_ADDED, &upgrade);
    Notify(task::TASK_COMPLETED, &install);
    Notify(task::TASK_COMPLETED, &upgrade);
    // RemoveApp serves as the probe: it succeeds only if the entry is still there. It also takes
    // the entry out, so each package can be asked for only once.
    EXPECT_FALSE(UpdateInfoCache::RemoveApp(L"org.sample.weather")) << "gone already";
    EXPECT_TRUE(UpdateInfoCache::RemoveApp(L"org.sample.notes")) << "kept";
    EXPECT_FALSE(Shown(badge_skin::kCount)) << "no task runs in the centre";
}

TEST_F(TaskBadgeAccountTest, TheAccountAreaFollowsLoginAndLogout) {
    EXPECT_TRUE(Shown(L"log_in_btn"));
    EXPECT_FALSE(Shown(L"welcome_user"));
    // The rectangle is read while the text is still hidden, to have the skin's own right edge to
    // compare with.
    RECT before{};
    Node(L"welcome_user")->GetRect(&before);

    ASSERT_TRUE(LoginManager::Instance()->Login(L"alice", L"wonderland"));
    // The account area changes only when the service's answer has come back, so the test waits for
    // it.
    ASSERT_TRUE(WaitFor([&] { return Shown(L"welcome_user"); }));
    EXPECT_EQ(Text(Node(L"welcome_user")), L"欢迎您，Alice");
    EXPECT_FALSE(Shown(L"log_in_btn"));
    EXPECT_TRUE(Shown(L"exit_longin_btn"));
    RECT after{};
    Node(L"welcome_user")->GetRect(&after);
    EXPECT_EQ(after.right, before.right) << "the text grows to the left";
    EXPECT_LT(after.left, before.left);
    SaveWindow(*frame_, "main_frame_welcome");

    // A logout that does not reach the service keeps the login and says so.
    std::string unreachable = vexa::test::ServiceSettingsLines(services_);
    const std::string server = "AccountServer=" + services_.BaseAddress();
    unreachable.replace(unreachable.find(server), server.size(),
                        "AccountServer=http://127.0.0.1:9");
    folders_.WriteFile("program/Mobivane.ini", "[config]\n" + unreachable);
    std::vector<std::wstring> boxes;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxes.push_back(box.m_strText);
        box.EndDialog(IDOK);
    });
    ClickNode(*frame_, Node(L"exit_longin_btn"));
    // The click returns before the outcome is known, so the button can be seen in its busy state.
    // The failure then has to restore its text and enable it again.
    EXPECT_EQ(Text(Node(L"exit_longin_btn")), L"正在退出");
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 1; }, 10000));
    EXPECT_EQ(boxes.front(), L"连接服务器失败");
    EXPECT_TRUE(Shown(L"welcome_user"));
    EXPECT_TRUE(Shown(L"exit_longin_btn"));
    EXPECT_EQ(Text(Node(L"exit_longin_btn")), L"[退出]");
    EXPECT_FALSE(Node(L"exit_longin_btn")->IsDisabled());

    // Writes the settings with the simulator's addresses again, so that the second logout gets
    // through.
    WriteSettings("");
    ClickNode(*frame_, Node(L"exit_longin_btn"));
    ASSERT_TRUE(WaitFor([&] { return Shown(L"log_in_btn"); }, 10000));
    EXPECT_FALSE(Shown(L"welcome_user"));
    EXPECT_FALSE(Shown(L"exit_longin_btn"));
    EXPECT_TRUE(LoginManager::Instance()->GetToken().empty());
}

// Destroying the window with a login held sends the logout and waits for it, but no longer than
// kExitLogoutLimitMs. The test takes over part of TearDown to measure that wait.
TEST_F(TaskBadgeAccountTest, AHeldLoginEndsOnceWithTheWindowWithinAShortLimit) {
    ASSERT_TRUE(LoginManager::Instance()->Login(L"alice", L"wonderland"));
    // Counted before the window goes, so that exactly one further request can be expected.
    const std::size_t before = Requests(servicesim::kAccountLogoutPath);
    // A stalled service holds the exit up for the limit at most.
    services_.Faults().Set({servicesim::Fault::kStall, servicesim::kAccountLogoutPath});
    const auto start = std::chrono::steady_clock::now();
    AfxSetMainWnd(nullptr);
    frame_->DestroyWindow();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The extra 2000 ms are slack for a slow machine, on top of the frame's own limit.
    EXPECT_LT(waited, std::chrono::milliseconds(CMainFrame::kExitLogoutLimitMs + 2000));
    EXPECT_EQ(Requests(servicesim::kAccountLogoutPath), before + 1);
    services_.Faults().Clear();
    // Deleting the frame object after its window must not send a second logout. TearDown then
    // finds no frame and skips that step.
    frame_.reset();
    EXPECT_EQ(Requests(servicesim::kAccountLogoutPath), before + 1) << "once";
}

}  // namespace
}  // namespace vexa::shell
