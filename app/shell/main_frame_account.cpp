// The main window's task badge and account area: the task centre's and the login manager's
// reports, re-posted to the window and shown there.
#include <algorithm>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "app/shell/home_page.h"
#include "app/shell/main_frame.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/update_info_cache.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace {

constexpr UINT kWelcomeText = 1091;
constexpr UINT kConnectFailedText = 1127;
constexpr UINT kLoggingOutText = 1135;
constexpr UINT kLogoutText = 1136;
constexpr int kUsageLogin = 40;
constexpr wchar_t kWelcomeNode[] = L"welcome_user";
constexpr wchar_t kLoginNode[] = L"log_in_btn";
constexpr wchar_t kLogoutNode[] = L"exit_longin_btn";

void SetVisible(IPlugin* node, bool shown) {
    if (node) {
        Plugin_SetVisible(node, shown ? 1 : 0);
    }
}

// Sets the measuring text along with the shown text, so the node's size follows its caption;
// ShowLoggedInLook reads the rectangle before and after this call to find the growth.
void SetMeasured(IPlugin* node, const std::wstring& text) {
    if (node) {
        node->SetText(text.c_str());
        node->SetMeasureText(text.c_str());
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Observers: only posts

void CMainFrame::OnTaskEvent(int event, vexa::task::TaskBase* task) {
    // The report comes on a task centre thread, so the handle is read from the atomic member
    // instead of the window object; while it is null the event is dropped.
    if (HWND window = m_hSelf.load()) {
        ::PostMessage(window, vexa::VM_TASK_NOTIFY, static_cast<WPARAM>(event),
                      reinterpret_cast<LPARAM>(task));
    }
}

void CMainFrame::OnTaskListLoaded(int, vexa::task::TaskManager*) {}

void CMainFrame::OnLoginStateChanged() {
    if (HWND window = m_hSelf.load()) {
        ::PostMessage(window, vexa::VM_LOGIN_STATE_CHANGED, 0, 0);
    }
}

// ---------------------------------------------------------------------------------------
// Task badge

int CMainFrame::RunningTaskCount() {
    vexa::task::TaskManager* manager = vexa::task::TaskManager::Instance();
    if (!manager) {
        return 0;
    }
    std::vector<vexa::task::TaskBase*> doing;
    manager->LockTasks();
    const int count = manager->GetDoingTasks(doing);
    manager->UnlockTasks();
    return count;
}

void CMainFrame::AttachTaskAndAccountDisplays() {
    // The order matters: the badge gets its window first, then the tasks already running, handed
    // over while the lock holds the list still, and after that the frame starts to observe.
    m_taskBadge.Bind(GetSafeHwnd());
    if (vexa::task::TaskManager* manager = vexa::task::TaskManager::Instance()) {
        std::vector<vexa::task::TaskBase*> doing;
        manager->LockTasks();
        manager->GetDoingTasks(doing);
        m_taskBadge.ShowRunning(doing);
        manager->UnlockTasks();
        manager->AddObserver(this);
    }
    if (LoginManager* login = LoginManager::Instance()) {
        login->AddObserver(this);
        // A login from before this point causes no change report, so its look is set here; a token
        // that is not empty stands for being logged in.
        if (!login->GetToken().empty()) {
            ShowLoggedInLook(login->GetUserName());
        }
    }
}

void CMainFrame::DetachTaskAndAccountDisplays() {
    // Both observers are removed first, so that no new report is posted to a window on its way
    // out.
    if (vexa::task::TaskManager* manager = vexa::task::TaskManager::Instance()) {
        manager->RemoveObserver(this);
    }
    LoginManager* login = LoginManager::Instance();
    if (login) {
        login->RemoveObserver(this);
    }
    // A running logout is waited for before the token is read, so a login it has already ended is
    // not logged out twice. Its thread also uses this object and must not outlive it.
    JoinLogoutThread();
    // A held login ends with the window, within a short limit: a stalled service must not
    // hold up the exit.
    if (login && !login->GetToken().empty()) {
        LOG_Info("[CMainFrame] Logging out.%s:%d", __FILE__, __LINE__);
        login->LogoutWithin(kExitLogoutLimitMs / 1000);
    }
}

LRESULT CMainFrame::OnTaskNotify(WPARAM wParam, LPARAM lParam) {
    const int event = static_cast<int>(wParam);
    auto* task = reinterpret_cast<vexa::task::TaskBase*>(lParam);
    m_taskBadge.OnTaskEvent(event, task, &CMainFrame::RunningTaskCount);
    switch (event) {
        case vexa::task::TASK_COMPLETED:
        case vexa::task::TASK_DELETED:
        case vexa::task::TASK_FAILED:
            // The firmware area hears how each firmware task ends, so that its job ends too.
            if (task && task->GetType() == vexa::task::TASK_TYPE_FIRMWARE) {
                if (CHomePage* home = HomePage(); home && home->FirmwareWidget().GetSafeHwnd()) {
                    FirmwareTaskReport report;
                    report.state = task->GetState();
                    report.localFile = task->localFile;
                    // Sent, not posted: the report is a local whose address travels in wParam, so
                    // it must be read before this block ends. The last argument tells a deleted
                    // task from a completed or failed one.
                    home->FirmwareWidget().SendMessage(
                        CMobileVersionHwnobj::kTaskReportMessage, reinterpret_cast<WPARAM>(&report),
                        event == vexa::task::TASK_DELETED ? CMobileVersionHwnobj::kTaskDeleted : 0);
                }
            } else if (event == vexa::task::TASK_COMPLETED && task &&
                       task->GetType() == vexa::task::TASK_TYPE_PACKAGE) {
                const auto* package = static_cast<vexa::task::TaskPackage*>(task);
                // An upgraded app leaves the update cache; a package with an empty upgrade name
                // was no upgrade and changes nothing there.
                if (!package->GetUpgradePackage().empty()) {
                    UpdateInfoCache::RemoveApp(package->GetUpgradePackage());
                }
            }
            break;
        case vexa::task::LIST_REFRESHED:
            if (theApp.m_cmdInfo.TypeNumber() == 1) {
                UpdateInfoCache::UpgradeMarkedApps();
            }
            break;
        default:
            break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Account area

void CMainFrame::ShowLoggedOutLook() {
    const HWND window = GetSafeHwnd();
    if (IPlugin* welcome = GetPluginByName(window, kWelcomeNode)) {
        welcome->SetText(L"");
        SetVisible(welcome, false);
    }
    if (IPlugin* logout = GetPluginByName(window, kLogoutNode)) {
        // The button is about to be hidden, yet its caption and enabled state are put back,
        // because OnLogoutButton left it disabled with the logging-out text.
        SetMeasured(logout, LoadResString(kLogoutText));
        logout->SetDisabled(0);
        SetVisible(logout, false);
    }
    SetVisible(GetPluginByName(window, kLoginNode), true);
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 1);
    }
}

void CMainFrame::ShowLoggedInLook(const std::wstring& userName) {
    const HWND window = GetSafeHwnd();
    if (IPlugin* welcome = GetPluginByName(window, kWelcomeNode)) {
        std::wstring text = LoadResString(kWelcomeText);
        // A plain replacement of the first %s, two characters long, so a percent sign in the name
        // is kept as it is; a text without the placeholder shows no name.
        if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos) {
            text.replace(at, 2, userName);
        }
        RECT before{};
        welcome->GetRect(&before);
        SetMeasured(welcome, text);
        RECT after{};
        welcome->GetRect(&after);
        // The text grows to the left: its right edge stays where it was.
        if (after.right != before.right) {
            // With the left edge at 700, a right edge that moved from 800 to 850 gives 700 + 800 -
            // 850 = 650, which puts the right edge back at 800.
            welcome->SetLeft(welcome->GetLeft() + before.right - after.right);
        }
        SetVisible(welcome, true);
    }
    if (IPlugin* logout = GetPluginByName(window, kLogoutNode)) {
        SetMeasured(logout, LoadResString(kLogoutText));
        logout->SetDisabled(0);
        SetVisible(logout, true);
    }
    SetVisible(GetPluginByName(window, kLoginNode), false);
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 1);
    }
}

LRESULT CMainFrame::OnLogoutButton(IPlugin* node, int, int) {
    // The thread stays joinable from StartLogout until OnLogoutFinished joins it, so a second
    // click in between does nothing.
    if (m_logoutThread.joinable()) {
        return 0;  // a logout runs
    }
    if (node) {
        SetMeasured(node, LoadResString(kLoggingOutText));
        node->SetDisabled(1);
        Plugin_Redraw(node, 1);
    }
    StartLogout();
    return 0;
}

void CMainFrame::StartLogout() {
    // Assigning to a thread object that is still joinable would end the program, so the old thread
    // is joined first.
    JoinLogoutThread();
    m_logoutThread = std::thread([this] {
        LoginManager* login = LoginManager::Instance();
        const bool done = login && login->Logout();
        // Posted, since the window's thread may be waiting in JoinLogoutThread, where a sent
        // message would block both for ever. The value 0 means logged out; 1 also covers a missing
        // login manager.
        if (HWND window = m_hSelf.load()) {
            ::PostMessage(window, vexa::VM_LOGOUT_FINISHED, done ? 0 : 1, 0);
        }
    });
}

void CMainFrame::JoinLogoutThread() {
    if (m_logoutThread.joinable()) {
        m_logoutThread.join();
    }
}

LRESULT CMainFrame::OnLogoutFinished(WPARAM wParam, LPARAM) {
    // Posting was the thread's last step, so this join is short, and it lets the logout button
    // start a new logout.
    JoinLogoutThread();
    LoginManager* login = LoginManager::Instance();
    // A failed logout leaves the login in place: the area keeps its logged-in look, so that
    // the user can try again.
    if (wParam != 0 && login && !login->GetToken().empty()) {
        ShowLoggedInLook(login->GetUserName());
    } else {
        // Reached as well after a failure that left no token: there is no login left to keep on
        // show.
        ShowLoggedOutLook();
    }
    if (wParam != 0) {
        ShowMessageBox(L"", LoadResString(kConnectFailedText).c_str(), MB_OK, this);
    }
    return 0;
}

LRESULT CMainFrame::OnLoginStateMessage(WPARAM, LPARAM) {
    LoginManager* login = LoginManager::Instance();
    if (login && !login->GetToken().empty()) {
        tlyo_record(kUsageLogin);
        ReportHostToStatistics(vexa::shell::HostMoment::Login);
        ShowLoggedInLook(login->GetUserName());
    } else {
        ShowLoggedOutLook();
    }
    return 0;
}
