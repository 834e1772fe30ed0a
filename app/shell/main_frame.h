// The program's main window: the skin layout "mainframe" with its caption buttons, the six
// tab pages (each made on the first selection of its tab), the options menu, the
// notification-area icon, the close behaviour and every message the program sends the main
// window. It owns the device-operation guard's state.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/apps/task/task_observer.h"
#include "app/messages/sms_and_call_remind_dlg.h"
#include "app/shell/device_check_thread.h"
#include "app/shell/device_connector.h"
#include "app/shell/device_service_starter.h"
#include "app/shell/load_data_helper.h"
#include "app/shell/login_manager.h"
#include "app/shell/task_badge.h"
#include "app/shell/usage_host_info.h"
#include "app/ui/close_tip_dlg.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/popup_menu.h"
#include "app/ui/remind_popup.h"
#include "app/ui/shadow_dialog.h"
#include "app/ui/tab_page_wnd.h"
#include "app/ui/worker_group.h"
#include "common/vm_messages.h"
#include "outside/qorvel/qorvel.h"
#include "platform/base/named_object.h"
#include "platform/ui/tray_icon.h"
#include "platform/ui/wnd.h"

namespace vexa::shell {

inline constexpr wchar_t kMainWindowClass[] = L"VexaMobileZunariaWnd";
inline constexpr char kMainWindowClassNarrow[] = "VexaMobileZunariaWnd";
// The property by which a second start recognises the first copy's window, and its value.
inline constexpr char kInstanceProperty[] = "VexaPhoneZunaria";
inline constexpr std::uint64_t kInstancePropertyValue = 0x9D4E;

// Tray icon id and the tray menu's commands.
inline constexpr UINT kTrayIconId = 100;
inline constexpr UINT kTrayRestoreCommand = 32781;
inline constexpr UINT kTrayExitCommand = 32782;

// The copy data of a firmware offer from a web page.
inline constexpr std::uint64_t kWebFirmwareRequest = 3;

// The tabs in the order of the tab row and of VM_SELECT_TAB's index.
enum class Tab : int { Home, Messages, Contacts, Apps, Pictures, Themes };
inline constexpr int kTabCount = 6;

}  // namespace vexa::shell

class CHomePage;
class CMessagePage;
namespace vexa::task {
class CTaskManageWnd;
class TaskFlight;
}  // namespace vexa::task

class CMainFrame : public CWnd, public vexa::task::ITaskObserver, public ILoginStateObserver {
  public:
    // How long the logout at exit may take.
    static constexpr int kExitLogoutLimitMs = 3000;

    CMainFrame();
    ~CMainFrame() override;

    // The task centre's reports and the login manager's changes, on their threads: each only
    // posts a message to the window.
    void OnTaskEvent(int event, vexa::task::TaskBase* task) override;
    void OnTaskListLoaded(int event, vexa::task::TaskManager* manager) override;
    void OnLoginStateChanged() override;
    vexa::shell::TaskBadge& Badge() { return m_taskBadge; }

    // The guard state that BeginDeviceOperation and EndDeviceOperation use.
    DeviceGuardState& GuardState() { return m_guardState; }

    // The page of a tab, null until the tab was first selected (home: made with the window).
    CTabPageWnd* Page(vexa::shell::Tab tab) const;
    CTabPageWnd* CurrentPage() const { return m_pCurrentPage; }
    IPlugin* TabButton(vexa::shell::Tab tab) const;
    bool IsTrayIconShown() const { return m_trayIcon.IsShown(); }
    bool HasWarnedOfCompetitors() const { return m_bCompetitorWarned; }
    CCloseTipDlg& CloseTipDialog() { return m_closeTipDlg; }

    // The close button: asks when the settings say so, then hides to the notification area
    // or ends the program as the close option says.
    void OnCloseButton();

    // Ends the phone session: notices to the window, close, wait until no guarded operation
    // runs, release. Worker threads only: it waits without a time limit.
    void DisconnectDevice();
    bool IsDeviceConnected() const { return m_bConnected; }
    // The phone file manager's modal window registers itself while it runs (null when it
    // ends), so that a disconnect can close it.
    void SetFileManagerWindow(HWND window) { m_hFileManager = window; }

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnMove(int x, int y) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CMainFrame> kEvents[];

    // Skin events.
    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionButton(IPlugin* node, int, int);
    LRESULT OnCloseNode(IPlugin*, int, int);
    LRESULT OnMinimizeNode(IPlugin*, int, int);
    LRESULT OnTabSelected(IPlugin* node, int value, int);
    LRESULT OnUpdateButton(IPlugin*, int, int);
    LRESULT OnFeedbackButton(IPlugin*, int, int);
    LRESULT OnLoginButton(IPlugin*, int, int);
    LRESULT OnLogoutButton(IPlugin*, int, int);
    LRESULT OnTaskCentreButton(IPlugin*, int, int);

    // Messages.
    LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceConnected(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceDisconnected(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectTab(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceListChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnIncomingCall(WPARAM wParam, LPARAM lParam);
    LRESULT OnNewShortMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceReleased(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefreshDeviceList(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryTrue(WPARAM wParam, LPARAM lParam);
    LRESULT OnDisconnectDevice(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnectDevice(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnectFinished(WPARAM wParam, LPARAM lParam);
    LRESULT OnAutoConnect(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnectResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseAppPage(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateVersionCaption(WPARAM wParam, LPARAM lParam);
    LRESULT OnAfterCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnLogoutFinished(WPARAM wParam, LPARAM lParam);
    LRESULT OnFlashFirmwareFile(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowAbout(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowSettings(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenMakerSite(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenPhoneSite(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenForum(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenDownloadSite(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenFaq(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckProgramUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginStateMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskAnimationStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowPushedSms(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefreshMessages(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageDataLoaded(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoadPageData(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowStorePage(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryInstalling(WPARAM wParam, LPARAM lParam);
    LRESULT OnStartTaskAnimation(WPARAM wParam, LPARAM lParam);

    bool BindMainLayout();
    void PlaceWindow();
    void AddTrayIcon();
    void BuildOptionsMenu();
    void CreateTaskCentreWindow();
    // The fly animation's end: the middle of the lower edge of the task centre's node.
    void PlaceTaskFlightEnd();
    void RefreshUpdateCaption();
    void SetPhoneTabsEnabled(bool enabled);
    // Shows the tab's page (made on first use) and hides the one shown before.
    void SelectTab(vexa::shell::Tab tab);
    void ShowPage(vexa::shell::Tab tab);
    void HidePage(vexa::shell::Tab tab);
    // Hides the window to the notification area; minimises it where there is none, so that
    // the window can always be reached again.
    void HideToTray();
    void ToggleFromTray();
    void OpenWebLink(int statisticsEvent, UINT linkTextId);
    void ShowCaptionTip(POINT cursor);
    // The caption row outside its buttons (screen coordinates).
    bool IsOnCaption(POINT cursor) const;
    void DestroyPages();
    std::unique_ptr<CTabPageWnd> MakePage(vexa::shell::Tab tab);
    // The apps page, wired to the upgrade check and the update cache.
    std::unique_ptr<CTabPageWnd> MakeAppPage();
    CHomePage* HomePage() const;
    CMessagePage* MessagePage() const;

    // The device session.
    void RunDeviceListWorker();
    bool IsConnectedSessionLost() const;
    // Holds "VexaZunariaConnecting" and shows the wait dialog while a worker pauses the
    // device check and runs `connect`.
    void RunConnectWorker(const std::function<void()>& connect);
    CDeviceConnector::Target ConnectTarget() const;
    void ShowConnectFailure();
    void ForEachPageInSessionOrder(const std::function<void(CTabPageWnd&)>& visit);
    void ReportHostToStatistics(vexa::shell::HostMoment moment);
    // The account area: logged out (login button) or logged in (welcome text and logout).
    void ShowLoggedOutLook();
    void ShowLoggedInLook(const std::wstring& userName);
    // The logout thread: the service's logout, then VM_LOGOUT_FINISHED.
    void StartLogout();
    void JoinLogoutThread();
    // The badge follows the task centre and the account area the login manager (from the
    // window's creation to its destruction, which ends a held login).
    void AttachTaskAndAccountDisplays();
    void DetachTaskAndAccountDisplays();
    // The number of running tasks of the task centre, read under its list lock.
    static int RunningTaskCount();
    void FitInstallPlaceToStorage();
    void ShowToast(vexa::ShortMsg* message);
    // Sends the reply behind a wait dialog; IDCANCEL when the dialog was closed first.
    int SendPushedSmsReply(const std::wstring& number, const std::wstring& text, int simChoice,
                           bool& sent);

    // The guard state first: it lives as long as the frame.
    DeviceGuardState m_guardState;
    IPlugin* m_pRoot = nullptr;
    std::unique_ptr<CShadowDialog> m_pShadow;
    // The task centre window, made hidden with the frame.
    std::unique_ptr<vexa::task::CTaskManageWnd> m_pTaskManageWnd;
    // The flying task icon and its tick thread, from construction to destruction.
    std::unique_ptr<vexa::task::TaskFlight> m_pTaskFlight;
    std::array<std::unique_ptr<CTabPageWnd>, vexa::shell::kTabCount> m_pages;
    std::unique_ptr<CDeviceCheckThread> m_pDeviceCheck;
    // Loader threads post their results to this window.
    CLoadDataHelper m_loadHelper{[this](PageType page, int result) {
        ::PostMessage(GetSafeHwnd(), vexa::VM_PAGE_DATA_LOADED, static_cast<WPARAM>(page), result);
    }};
    CTabPageWnd* m_pCurrentPage = nullptr;
    int m_nCurrentTab = 0;
    vexa::shell::TaskBadge m_taskBadge;
    std::thread m_logoutThread;
    // Set from VM_DEVICE_CONNECTED until VM_DEVICE_DISCONNECTED; read by workers.
    std::atomic<bool> m_bConnected{false};
    // The companion-install code of the last USB connect, set by the connect worker.
    std::atomic<int> m_nConnectError{0};
    // The window's handle for workers, which must not ask the window object.
    std::atomic<HWND> m_hSelf{nullptr};
    std::unique_ptr<CDeviceConnector> m_pConnector;
    HWND m_hFileManager = nullptr;
    WorkerGroup m_deviceListWorkers;
    // Every reminder toast made, until the window goes.
    std::vector<std::unique_ptr<CSmsAndCallRemindDlg>> m_toasts;
    // Number and text of each message pushed in this session, by the address its toast
    // hands back: the reply dialog reads these copies, never a message the session may
    // have freed meanwhile.
    struct PushedMessage {
        std::wstring number;
        std::wstring text;
    };
    std::map<const vexa::ShortMsg*, PushedMessage> m_pushedMessages;
    std::array<IPlugin*, vexa::shell::kTabCount> m_tabButtons{};
    CCloseTipDlg m_closeTipDlg;
    CTrayIcon m_trayIcon;
    IPlugin* m_pUpdateButton = nullptr;
    IPlugin* m_pOptionButton = nullptr;
    IPlugin* m_pMinimizeButton = nullptr;
    IPlugin* m_pCloseButton = nullptr;
    IPlugin* m_pFeedbackButton = nullptr;
    CVexaRemindTextPopupWnd m_captionTip;
    vexa::platform::NamedObject m_initOver;
    vexa::shell::DeviceServiceStarter m_serviceStarter;
    CPopupMenu m_optionsMenu;
    HWND m_hConnectTarget = nullptr;
    UINT m_nConnectTargetMessage = 0;
    bool m_bCompetitorWarned = false;
};
