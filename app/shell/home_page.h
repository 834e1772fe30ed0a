// The home page, the first tab page of the main window (layout "home_page"). Without a phone
// it shows "disconnected_area" with the connect window; with a phone "connected_area" with
// the firmware area, the phone screen, the counts and storage widgets, the time of the last
// backup and the store's recommendations. It runs the backup and restore that start from its
// buttons and takes the firmware offers of web pages that the main window hands on.
//
// The main window creates it as a child and, before that, gives it its window and the four
// message numbers the page asks it with (SetFrameTarget). It then calls the tab-page notices,
// RefreshDeviceList when the attached phones changed, and OnWebFirmwareRequest for a web
// offer.
#pragma once

#include <memory>
#include <string>

#include "app/shell/connect_hwndobj.h"
#include "app/shell/device_data_show.h"
#include "app/shell/recomm_app_view.h"
#include "app/shell/memory_data.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/phone_player.h"
#include "app/ui/rotate_animate_wnd.h"
#include "app/ui/skinned_window.h"
#include "app/ui/tab_page_wnd.h"
#include "common/connection_manager.h"
#include "platform/ui/window_endpoint_adapter.h"

namespace vexa::shell::home_page_skin {
inline constexpr wchar_t kLayout[] = L"home_page";
inline constexpr wchar_t kDisconnectedArea[] = L"disconnected_area";
inline constexpr wchar_t kConnectedArea[] = L"connected_area";
inline constexpr wchar_t kBackupTime[] = L"backup_time";
inline constexpr wchar_t kDisconnect[] = L"try_to_disconnect";
inline constexpr wchar_t kMoreRecommend[] = L"more_recommend";
inline constexpr wchar_t kFindMore[] = L"find_more_btn";
}  // namespace vexa::shell::home_page_skin

namespace vexa::shell {

// The maker's informational web site, opened by "find_more_btn".
inline constexpr wchar_t kInformationSiteAddress[] = L"https://phone.vexa.invalid/";

// Control ids of the page's child windows.
enum HomePageControl : UINT {
    kDeviceDataId = 12301,
    kMemoryDataId = 12302,
    kConnectWindowId = 12303,
    kSpinnerId = 12304,
    kMobileVersionId = 12305,
    kRecommendationsId = 12306,
    kPhonePlayerId = 12307,
};

}  // namespace vexa::shell

class CHomePage : public CTabPageWnd {
  public:
    CHomePage();
    ~CHomePage() override;

    // Before Create: the main window and its tab-select message, proceed query, disconnect
    // request and connect request.
    void SetFrameTarget(HWND frame, UINT selectTabMessage, UINT queryTrueMessage,
                        UINT disconnectMessage, UINT connectMessage);

    void OnShow() override;
    void OnHide() override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataLoaded(int) override {}

    // The attached phones changed: the connect window (when it exists) lists them again.
    void RefreshDeviceList();
    // A firmware offer of a web page (its data is a text in the ANSI code page). True when
    // the page took it (also when the firmware area was busy and dropped it); false without
    // a phone, when the user is told to connect one first unless a modal dialog is open.
    bool OnWebFirmwareRequest(const COPYDATASTRUCT* data);
    // The restore of an older phone-side backup (".bkp"), inside the restore flow's device
    // operation with the busy state "backup or restore": the file's check and room on the
    // phone, then the phone restores it behind a wait dialog; the counts are refreshed after
    // a success. The busy state ends idle, or "not connected" without a phone.
    void RestoreOldBackup(const std::wstring& path);

    // Whether the connected phone's Android version offers the phone screen; false without a
    // session.
    bool IsPhoneScreenSupported() const;
    // Shows the age of the connected phone's last backup in "backup_time", or hides the node
    // when the phone does not offer its backup.
    void UpdateBackupTime();

    // The parts, for the main window and tests.
    bool IsConnected() const { return m_bConnected; }
    bool IsPhoneScreenShown() const { return m_bPhoneScreenSupported; }
    CConnectHwndobj* ConnectWindow() {
        return m_connectWnd.GetSafeHwnd() ? &m_connectWnd : nullptr;
    }
    CMobileVersionHwnobj& FirmwareWidget() { return m_mobileVersion; }
    CDeviceDataShow& CountsWidget() { return m_deviceData; }
    CPhonePlayer& PhoneScreen() { return m_phonePlayer; }
    CMemoryData& StorageWidget() { return m_memoryData; }
    CRecommAppView* Recommendations() const { return m_pRecommView.get(); }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CHomePage> kEvents[];

    // Skin events.
    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDisconnectNode(IPlugin*, int, int);
    LRESULT OnMoreRecommendNode(IPlugin*, int, int);
    LRESULT OnFindMoreNode(IPlugin*, int, int);

    // Private messages.
    LRESULT OnConnectRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefreshMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryProceed(WPARAM wParam, LPARAM lParam);
    LRESULT OnStopScreen(WPARAM wParam, LPARAM lParam);
    LRESULT OnBackupRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnBackupMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRestoreClicked(WPARAM wParam, LPARAM lParam);

    void CreateChildren();
    // Creates a child window in the named node; false (logged) when it cannot be made.
    bool CreateChild(CWnd& child, const wchar_t* node, UINT id, bool visible);
    void CreateConnectWindow();
    void DestroyConnectWindow();
    void ShowDisconnectedArea();
    void ShowConnectedArea();
    // The steps of a connection shown on the page, from the area switch to the redraw.
    void ShowConnection();
    void OnRefresh();
    void StopPhoneScreen();
    void RedrawPage();
    // The phone's key for its stored name and backup time: the device id over Wi-Fi, the
    // serial number over USB. Inside a device operation.
    std::wstring PhoneKey() const;
    // The main window's answer to the proceed query (1 when there is no main window).
    int QueryFrameProceed();
    void OnBackup();
    // Stops the phone screen, counts the usage event and runs the flow as a device
    // operation with the busy state "backup or restore"; idle again afterwards.
    void RunBackupOrRestore(int usageEvent, void (CHomePage::*run)());
    void RunBackup();
    void OnRestore();
    void RunRestore();

    CMobileVersionHwnobj m_mobileVersion;
    CPhonePlayer m_phonePlayer;
    CDeviceDataShow m_deviceData;
    CMemoryData m_memoryData;
    CConnectHwndobj m_connectWnd;
    CRotateAnimateWnd m_spinner;
    std::unique_ptr<CRecommAppView> m_pRecommView;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pDisconnectedArea = nullptr;
    IPlugin* m_pConnectedArea = nullptr;

    HWND m_hFrame = nullptr;
    UINT m_nSelectTabMessage = 0;
    UINT m_nQueryTrueMessage = 0;
    UINT m_nDisconnectMessage = 0;
    UINT m_nConnectMessage = 0;

    bool m_bConnected = false;
    bool m_bFirstRefreshDone = false;
    bool m_bPhoneScreenSupported = false;
    // The connected phone's record over USB; zero otherwise.
    vexa::DeviceRecord m_device{};
};
