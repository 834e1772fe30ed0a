/*
 * Checks for a newer program version, remembers the answer for the next start and hands over to
 * the updater. RunUpdateCheck does the check for three callers: the start-up offer, the background
 * thread and the manual check with its progress dialog. A found version sets a mark and writes its
 * notes, and CheckAtStartup reads that mark to choose between offering at once and checking in the
 * background. The background thread shares its state with the window code through Background(),
 * and JoinBackgroundCheck must run before the program ends.
 */
#include "app/shell/zunaria_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/shell/new_version_info.h"
#include "app/shell/update_software_dlg.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/common_util.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/settings_records.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "platform/base/process.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"
#include "settings/QLM.h"
#include "updater/vernix/vernix.h"

namespace vexa::shell {
namespace {

constexpr wchar_t kManifestPath[] = L"/d/files/mobivane/PhoneZunari/manifest.xml";
constexpr UINT kTipTitle = 330;
constexpr UINT kCheckingTitle = 339;
constexpr UINT kUpdaterMissingText = 737;
constexpr UINT kNoNetworkText = 738;
constexpr UINT kBadManifestText = 739;
constexpr UINT kUpToDateText = 740;

// libVernix keeps one proxy for every check: checks run one at a time.
std::mutex g_checkMutex;

// The background check of the start-up and what it waits for.
struct BackgroundCheck {
    // Guards the fields below; `changed` is signalled when the window is set or a stop is
    // requested.
    std::mutex mutex;
    std::condition_variable changed;
    HWND mainWindow = nullptr;
    bool stopping = false;
    std::thread thread;
};

BackgroundCheck& Background() {
    // Built on first use. Destroying a std::thread that is still joinable terminates the program,
    // so JoinBackgroundCheck has to come before static destruction.
    static BackgroundCheck check;
    return check;
}

// Any code other than these three counts as a newer version, so a further failure code of the
// library would have to be added here.
bool FoundNewer(int result) {
    return result != LVSC_INTERNET_ERROR && result != LVSC_BAD_MANIFEST &&
           result != LVSC_UP_TO_DATE;
}

// The mark and "NewVerInfo.ot" say the same: a newer version with its notes, or none.
void RememberNewVersion(const UpdateCheckRequest& request) {
    QLM_SetNewVersionMark(1);
    WriteNewVersionInfo(&request.newVersion, &request.description);
}

void ForgetNewVersion() {
    QLM_SetNewVersionMark(0);
    WriteNewVersionInfo(nullptr, nullptr);
}

// A check that failed, for example without a network, clears the mark just as "up to date" does.
void RecordResult(const UpdateCheckRequest& request) {
    if (FoundNewer(request.result)) {
        RememberNewVersion(request);
    } else {
        ForgetNewVersion();
    }
}

bool IsProgramFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

void PostCaptionUpdate() {
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        main->PostMessage(VM_UPDATE_VERSION_CAPTION, 0, 0);
    }
}

void RunBackgroundCheck() {
    UpdateCheckRequest request;
    RunUpdateCheck(request);
    // Recorded before the waits below, so the result is kept even when the program closes before a
    // window appears.
    RecordResult(request);
    BackgroundCheck& check = Background();
    std::unique_lock lock(check.mutex);
    check.changed.wait(lock, [&] { return check.stopping || check.mainWindow; });
    // A moment for the window to settle before its caption changes.
    if (check.changed.wait_for(lock, std::chrono::milliseconds(500),
                               [&] { return check.stopping; })) {
        return;
    }
    ::PostMessage(check.mainWindow, VM_UPDATE_VERSION_CAPTION, 0, 0);
}

}  // namespace

// An address stored in the settings wins. Otherwise the fixed path, which brings its own leading
// slash, is appended to the download server.
std::wstring UpdateManifestAddress() {
    wchar_t address[1024] = L"";
    QLM_GetUpdateUrl(address, static_cast<int>(std::size(address)));
    if (address[0] != L'\0') {
        return address;
    }
    wchar_t server[1024] = L"";
    QLM_GetDownloadServerUrl(server, static_cast<int>(std::size(server)));
    return std::wstring(server) + kManifestPath;
}

// An empty server means a direct connection; that is the result for any proxyUsage other than 1.
// Credentials are set only along with a server and take the form "account:password", so an account
// without a password gives "account:".
UpdateProxy CurrentUpdateProxy() {
    UpdateProxy proxy;
    InternetSettings stored{};
    if (!QLM_GetInternetSettings(&stored) || stored.proxyUsage != 1) {
        return proxy;
    }
    proxy.server = CCommonUtil::QueryIeProxyServer();
    if (!proxy.server.empty() &&
        (stored.proxyAccount[0] != L'\0' || stored.proxyPassword[0] != L'\0')) {
        proxy.credentials = std::wstring(stored.proxyAccount) + L":" + stored.proxyPassword;
    }
    std::fill(std::begin(stored.proxyPassword), std::end(stored.proxyPassword), L'\0');
    return proxy;
}

// Holds g_checkMutex for the whole check, because the proxy set in the library applies to
// whichever check runs next. The proxy is cleared before and after, so no earlier server or
// credentials carry over.
void RunUpdateCheck(UpdateCheckRequest& request) {
    const std::wstring running = CModulePath::GetFileVersion();
    std::lock_guard lock(g_checkMutex);
    libVernix_SetProxyInfo(L"", L"");
    const UpdateProxy proxy = CurrentUpdateProxy();
    if (!proxy.server.empty()) {
        libVernix_SetProxyInfo(proxy.server.c_str(), proxy.credentials.c_str());
    }
    CAnimateDialog* dialog = request.dialog;
    // Waiting for the mutex can take as long as another check, so the user may have cancelled in
    // the meantime.
    if (dialog && dialog->m_bCancelRequested) {
        dialog->Close(IDCANCEL);
        return;
    }
    wchar_t version[kVernixVersionChars] = L"";
    wchar_t address[kVernixUrlChars] = L"";
    wchar_t description[kVernixDescChars] = L"";
    request.result = libVernix_Check(running.c_str(), UpdateManifestAddress().c_str(), version,
                                     address, description);
    libVernix_SetProxyInfo(L"", L"");
    // The library call is not interrupted by a cancel; the wish is honoured when it returns, and
    // the version texts are then not copied.
    if (dialog && dialog->m_bCancelRequested) {
        dialog->Close(IDCANCEL);
        return;
    }
    if (FoundNewer(request.result)) {
        request.newVersion = version;
        request.description = description;
    }
    if (dialog) {
        // Ends the caller's DoModal: IDOK for a newer version, 0 for every other outcome, which
        // CheckManually tells apart by request.result.
        dialog->Close(FoundNewer(request.result) ? IDOK : 0);
    }
}

// Only builds the argument list and the input; StartUpdater launches it. With server "host:8080"
// and credentials "u:p" the list ends in -x host:8080 -U - and the input is "u:p" plus a line
// feed. Without credentials the input stays empty.
UpdaterLaunch MakeUpdaterLaunch(const std::string& updaterPath, const std::wstring& version,
                                const std::wstring& manifest, const std::string& programFolder,
                                const UpdateProxy& proxy) {
    UpdaterLaunch launch;
    launch.arguments = {updaterPath,
                        "-lang",
                        "RenovixCn.dll",
                        "-app",
                        "VexaPhoneZunari",
                        "-ver",
                        text::WideToUtf8(version),
                        "-url",
                        text::WideToUtf8(manifest),
                        "-d",
                        programFolder};
    if (!proxy.server.empty()) {
        launch.arguments.insert(launch.arguments.end(), {"-x", text::WideToUtf8(proxy.server)});
        if (!proxy.credentials.empty()) {
            // Read from standard input: a command line is readable by every local user.
            launch.arguments.insert(launch.arguments.end(), {"-U", "-"});
            launch.input = text::WideToUtf8(proxy.credentials) + "\n";
        }
    }
    return launch;
}

// True only once the updater process has started. The callers rely on this to clear the mark and
// make way; both failures show the same message and return false.
bool ZunariaUpdate::StartUpdater() {
    const std::string updater = platform::ProgramFile("Renovix");
    const std::string folder = platform::ProgramFolder();
    if (!IsProgramFile(updater)) {
        LOG_Error("[AndroidZunari] Renovix.exe Missing. %s:%d", __FILE__, __LINE__);
        ShowMessageBox(L"", LoadResString(kUpdaterMissingText).c_str(), MB_OK, AfxGetMainWnd());
        return false;
    }
    const UpdaterLaunch launch =
        MakeUpdaterLaunch(updater, CModulePath::GetFileVersion(), UpdateManifestAddress(), folder,
                          CurrentUpdateProxy());
    platform::ProcessOptions options;
    options.input = launch.input;
    options.workingFolder = folder;
    platform::Process process;  // left running: the updater outlives this program
    if (!process.Start(launch.arguments, options)) {
        LOG_Error("[AndroidZunari] Renovix cannot be started: %s. %s:%d",
                  process.StartError().c_str(), __FILE__, __LINE__);
        ShowMessageBox(L"", LoadResString(kUpdaterMissingText).c_str(), MB_OK, AfxGetMainWnd());
        return false;
    }
    return true;
}

int ZunariaUpdate::CheckAtStartup(void*) {
    int automatic = 0;
    if (!QLM_GetAutoUpdate(&automatic) || automatic != 1) {
        return 0;
    }
    int mark = 0;
    QLM_GetNewVersionMark(&mark);
    // The mark was left by an earlier check. Only then is the start held up for a check and an
    // offer; otherwise the thread looks quietly, and what it finds is offered at the next start.
    if (mark == 1) {
        return CheckAndOfferNow();
    }
    StartBackgroundCheck();
    return 0;
}

// Checks again because the mark may be out of date by now. If the user declines or the updater
// does not start, the mark is set again and the next start repeats the offer.
int ZunariaUpdate::CheckAndOfferNow() {
    UpdateCheckRequest request;
    RunUpdateCheck(request);
    if (!FoundNewer(request.result)) {
        ForgetNewVersion();
        return 0;
    }
    CUpdateSoftwareDlg offer(CModulePath::GetFileVersion(), request.newVersion,
                             request.description);
    if (offer.DoModal() == IDOK && StartUpdater()) {
        ForgetNewVersion();
        return 1;
    }
    RememberNewVersion(request);
    return 0;
}

void ZunariaUpdate::StartBackgroundCheck() {
    BackgroundCheck& check = Background();
    std::lock_guard lock(check.mutex);
    // A thread that has finished but was not joined is still joinable, so at most one background
    // check starts until JoinBackgroundCheck is called.
    if (check.thread.joinable()) {
        return;
    }
    check.stopping = false;
    try {
        check.thread = std::thread(RunBackgroundCheck);
    } catch (const std::system_error&) {
        LOG_Error("[mobivane] Create Thread failed. %s:%d", __FILE__, __LINE__);
    }
}

// May come before or after the check finishes: the waiting thread tests the stored handle, so an
// early signal is not lost.
void ZunariaUpdate::SetMainWindow(HWND window) {
    BackgroundCheck& check = Background();
    std::lock_guard lock(check.mutex);
    check.mainWindow = window;
    check.changed.notify_all();
}

// The thread is moved out under the lock but joined after its release, since it needs the same
// mutex to leave its waits. A check still running in the library is not cut short, so this can
// block until it returns.
void ZunariaUpdate::JoinBackgroundCheck() {
    BackgroundCheck& check = Background();
    std::thread thread;
    {
        std::lock_guard lock(check.mutex);
        check.stopping = true;
        check.mainWindow = nullptr;
        check.changed.notify_all();
        thread = std::move(check.thread);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

// The check runs on a worker while the modal dialog keeps this thread busy. `request` and `dialog`
// are declared before the worker and so outlive it.
int ZunariaUpdate::CheckManually(CWnd* owner) {
    UpdateCheckRequest request;
    CAnimateDialog dialog(owner);
    dialog.m_strTitle = LoadResString(kCheckingTitle);
    dialog.m_bCanClose = TRUE;
    dialog.m_bCancelOnClose = TRUE;
    request.owner = owner;
    request.dialog = &dialog;
    INT_PTR ended = 0;
    {
        WorkerTask worker([&] {
            // Closing a dialog that is not up yet would have no effect on DoModal, so the check
            // waits until it is shown.
            dialog.m_hShownEvent.Wait();
            RunUpdateCheck(request);
        });
        worker.Start();
        ended = dialog.DoModal();
        // Should DoModal return without the dialog having been shown, this releases the worker,
        // which would otherwise wait forever.
        dialog.m_hShownEvent.Set();
    }  // the check has ended here
    // A cancelled check leaves the mark and the notes as they were.
    if (ended == IDCANCEL) {
        return 0;
    }
    if (!FoundNewer(request.result)) {
        UINT text = kUpToDateText;
        if (request.result == LVSC_INTERNET_ERROR) {
            text = kNoNetworkText;
            LOG_Error("[AndriodZunari] LVSC_INTERNET_ERROR. %s: %d", __FILE__, __LINE__);
        } else if (request.result == LVSC_BAD_MANIFEST) {
            text = kBadManifestText;
            LOG_Error("[AndriodZunari] LVSC_BAD_MANIFEST. %s: %d", __FILE__, __LINE__);
        }
        ForgetNewVersion();
        PostCaptionUpdate();
        ShowMessageBox(LoadResString(kTipTitle).c_str(), LoadResString(text).c_str(), MB_OK, owner);
        return 0;
    }
    CUpdateSoftwareDlg offer(CModulePath::GetFileVersion(), request.newVersion, request.description,
                             owner);
    // StartUpdater runs only after IDOK. Declining and a failed launch end alike: the version
    // stays marked for the next start.
    if (offer.DoModal() != IDOK || !StartUpdater()) {
        RememberNewVersion(request);
        PostCaptionUpdate();
        return 0;
    }
    ForgetNewVersion();
    PostCaptionUpdate();
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        main->ShowWindow(SW_HIDE);
        // Posted rather than sent, so this method can return before the window handles the close
        // request.
        main->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 1;
}

}  // namespace vexa::shell
