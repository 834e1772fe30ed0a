// The firmware area of the home page (layout "mobile_version_wnd"): the connected phone's name,
// which the user can change, and its firmware version, with buttons to check for a newer
// firmware, to switch to another attached phone and to update from a firmware file on the PC.
// The check runs on a worker behind a wait dialog; an offer shows in CMobileUpdateInfoDlg and,
// once accepted, becomes a firmware download of the task centre (action "add_network_task").
// Only one firmware job runs at a time.
//
// The home page makes it a visible child (id 12305) in its node "mobile_version", gives it its
// own messages (SetHost, SetSwitchTarget) and calls ShowDevice once per connection; the main
// window forwards the task centre's reports about firmware tasks as message 1129.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/firmware_widget_rules.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"
#include "app/ui/vexa_edit.h"

namespace vexa::shell::mobile_version_skin {
inline constexpr wchar_t kLayout[] = L"mobile_version_wnd";
inline constexpr wchar_t kVersion[] = L"show_version";
inline constexpr wchar_t kName[] = L"show_name";
inline constexpr wchar_t kEditLayout[] = L"edit_layout";
inline constexpr wchar_t kEditHost[] = L"edit_name";
inline constexpr wchar_t kRename[] = L"rename_btn";
inline constexpr wchar_t kCheck[] = L"check_version_btn";
inline constexpr wchar_t kChangeDevice[] = L"change_device_btn";
inline constexpr wchar_t kLocalPackage[] = L"install_loacal_solid_pkg";
}  // namespace vexa::shell::mobile_version_skin

// What the main window hands on about a firmware task of the task centre (message 1129): the
// task's state, read under the task's lock, and its local file.
struct FirmwareTaskReport {
    int state = 0;  // 5 complete, 9 error; a deleted task ends its job in any state
    std::wstring localFile;
};

class CVexaProgressDlg;
namespace vexa::platform {
class WorkFolder;
}

class CMobileVersionHwnobj : public CSkinWnd {
  public:
    // wParam 1: ask for confirmation and check the free space; 0: neither.
    static constexpr UINT kFlashMessage = WM_USER + 2;    // 1026
    static constexpr UINT VM_CHECK_MOBILE = WM_USER + 3;  // 1027
    // wParam: a std::wstring* with the path of a web offer file (freed by the window layer).
    static constexpr UINT kWebOfferMessage = WM_USER + 4;  // 1028
    // Sent by the flash worker for what only the window's thread may do to the progress
    // dialog: wParam kFlashStartCreep, kFlashStopCreep or kFlashDisableCancel.
    static constexpr UINT kFlashDialogMessage = WM_USER + 6;  // 1030
    static constexpr WPARAM kFlashStartCreep = 1;
    static constexpr WPARAM kFlashStopCreep = 2;
    static constexpr WPARAM kFlashDisableCancel = 3;
    // wParam: a FirmwareTaskReport* (freed by the window layer); lParam 0 when the task centre
    // reported the task completed or failed, 4 when it reported it deleted.
    static constexpr UINT kTaskReportMessage = WM_USER + 105;  // 1129
    static constexpr LPARAM kTaskDeleted = 4;
    static constexpr UINT kNameEditId = 10000;
    // Retries a flash prompt that waits for a modal dialog to close.
    static constexpr UINT_PTR kFlashRetryTimer = 100;
    static constexpr wchar_t kDownloadedQuestion[] =
        L"手机固件已经下载完毕，是否立刻进行升级？\n若您放弃了本次操作，请使用首页的本地刷机功能手"
        L"动"
        L"选择固件文件进行升级！";
    // The texts the widget shows by itself.
    static constexpr wchar_t kDownloadRunningText[] =
        L"有固件下载任务正在进行，请删除或者完成固件升级任务之后再尝试！";
    static constexpr wchar_t kFirmwareJobRunningText[] =
        L"有固件任务正在进行，请删除或者完成固件升级任务之后再尝试！";

    // Picks the firmware file to update from (the desktop's file dialog unless replaced):
    // true with the path.
    using FileChooser =
        std::function<bool(CWnd* owner, const std::wstring& initialFolder, std::wstring& path)>;

    CMobileVersionHwnobj();
    ~CMobileVersionHwnobj() override;

    // The host's window and its proceed query, screen pause and backup messages.
    void SetHost(HWND host, UINT queryMessage, UINT pauseMessage, UINT backupMessage);
    // Where a phone chosen in the widget is asked to be connected.
    void SetSwitchTarget(HWND target, UINT message);
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Shows the connected phone's display name and firmware version; called once per
    // connection inside the caller's device operation. `serial` is empty over Wi-Fi.
    void ShowDevice(const std::wstring& serial);
    // A firmware file on the PC handed over by the main window: flashed after the
    // confirmation and the free-space check, as one the user picked; refused with a message
    // while another firmware job runs.
    void FlashFileFromPc(const std::wstring& path);

    // Set when the user picked another phone in the widget; the home page reads and clears
    // it while the connection changes.
    int m_bConnectRequest = 0;
    // A web offer or a flash is being handled; the user is flashing a local file.
    bool m_bJobBusy = false;
    bool m_bLocalFlash = false;
    // A firmware download task was added and has not ended.
    bool m_bDownloadRunning = false;
    // The user has pressed the check button; a connection no longer starts a check by itself.
    int m_bManualCheck = 0;
    vexa::shell::FirmwareSource m_nSource = vexa::shell::FW_SOURCE_CHECK;
    // The upload goes to the SD card instead of the phone storage.
    bool m_bUseSdCard = false;
    // The last check asked the other channel than the phone's.
    int m_bChannelSwitched = 0;

    // The host and its messages (a message goes out only when it is not 0).
    HWND m_hHost = nullptr;
    UINT m_nQueryMessage = static_cast<UINT>(-1);
    UINT m_nPauseMessage = static_cast<UINT>(-1);
    UINT m_nBackupMessage = 0;
    HWND m_hSwitchTarget = nullptr;
    UINT m_nSwitchMessage = 0;

    // The phone and the offer.
    std::wstring m_strSerial;
    std::wstring m_strDeviceType;
    std::wstring m_strDeviceId;
    std::wstring m_strFirmwareVersion;
    std::wstring m_strNewVersion;
    std::wstring m_strUrl;
    std::wstring m_strSizeMb;
    std::wstring m_strReleaseDate;
    std::wstring m_strTaskName;
    std::wstring m_strDescription;
    // A file picked by the user or a finished download.
    std::wstring m_strChosenFile;
    std::wstring m_strChosenSerial;

    // The flash: the file uploaded (the chosen one, or the "update.zip" unpacked from a
    // package into a private work folder), the firmware version inside it, how the phone's
    // departure after the update command is awaited (over USB), and the last failure code.
    std::wstring m_strUploadFile;
    bool m_bUnpacked = false;
    std::wstring m_strPackageVersion;
    UINT m_nLeavePollMs = 1500;
    UINT m_nLeaveLimitMs = 300000;
    int m_nFlashFailure = 0;

    // The name edit, for tests.
    CVexaEdit& NameEdit() { return m_nameEdit; }

  protected:
    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CMobileVersionHwnobj> kEvents[];

    // Skin events.
    LRESULT OnCheckClick(IPlugin*, int, int);
    LRESULT OnChangeDeviceClick(IPlugin*, int, int);
    LRESULT OnLocalPackageClick(IPlugin*, int, int);
    LRESULT OnRenameClick(IPlugin*, int, int);
    LRESULT OnVersionHover(IPlugin*, int, int);

    // Messages.
    LRESULT OnCheckMessage(WPARAM, LPARAM);
    LRESULT OnFlash(WPARAM wParam, LPARAM lParam);
    LRESULT OnWebOffer(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskReport(WPARAM wParam, LPARAM lParam);
    LRESULT OnFlashDialogMessage(WPARAM wParam, LPARAM);

    IPlugin* Node(const wchar_t* name) const;
    // The key of the phone's stored name: the device id over Wi-Fi, else the serial number.
    std::wstring NameKey() const;
    std::wstring LookUpName();
    void ShowName(const std::wstring& name);
    void CreateNameEdit();
    void OnNameEditLostFocus();
    void SendToHost(UINT message);

    // The check: under the device-operation guard, behind the wait dialog, then the offer.
    void RunCheck();
    // On the worker: the string number of the failure, 0 for an offer.
    UINT CheckOnWorker();
    void ShowOffer();
    void AcceptOffer(bool backupFirst);
    // False (with the message shown) when the offer fits nowhere on the phone.
    bool ChooseStorageForOffer();
    void AddDownloadTask();
    void ChooseDevice(int index);
    // The chosen file becomes a local file's flash (message 1026 with wParam 1).
    void FlashLocalFile(const std::wstring& path);

    // The flash (its own source file).
    void EndFlashJob(bool downloadToo);
    // On the worker: every step up to the phone's restart; the dialog ends with IDOK or
    // IDCANCEL and `failure` tells why.
    void FlashOnWorker(CVexaProgressDlg& dialog, int& failure, WPARAM wParam, bool downloaded);
    // A firmware package is unpacked until `cancel` is set.
    bool PrepareUploadFile(int& failure, bool downloaded, const std::atomic<bool>& cancel);
    bool CheckFlashRoom(int& failure);
    bool UploadAndUpdate(CVexaProgressDlg& dialog, int& failure);
    // Over USB: until the serial number has left the device list, or the time limit passed.
    bool AwaitPhoneDeparture(CVexaProgressDlg& dialog, int& failure);
    void ShowFlashFailure(int failure);
    static bool UploadProgress(std::int64_t total, std::int64_t done, void* dialog);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pVersion = nullptr;
    CVexaEdit m_nameEdit;
    CVexaRemindTextPopupWnd m_versionTip;
    int m_bVersionReviseFetched = 0;
    bool m_bWifi = false;  // the phone shown is connected over Wi-Fi
    FileChooser m_chooseFile;
    // The private folder a firmware package is unpacked into, for one flash.
    std::unique_ptr<vexa::platform::WorkFolder> m_unpackFolder;
    CVexaProgressDlg* m_pFlashDialog = nullptr;  // while the flash's dialog runs
};
