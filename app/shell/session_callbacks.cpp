/*
 * Connects a session's push events and install hand-offs to the main window and the task queue.
 * RegisterSessionCallbacks installs plain functions without a context pointer, so the target
 * window is kept in one atomic global, which each call or message event reads when it arrives.
 * Calls are sent and wait for the window, while new messages are posted. A handed-over package is
 * checked for connection, device state and file, in that order, before an install task is queued.
 */
#include "app/shell/session_callbacks.h"

#include <sys/stat.h>

#include <atomic>

#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/common_util.h"
#include "app/ui/device_busy_state.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"

namespace vexa::shell {
namespace {

constexpr int kCallBegins = 1;
constexpr int kHandOffStatistics = 87;

// Atomic because it is set by the program and read on the device library's threads.
std::atomic<HWND> g_callbackWindow{nullptr};

int OnCallEvent(int event, void*) {
    if (event == kCallBegins) {
        // Sent, not posted: the push thread waits until the window has taken the call.
        ::SendMessage(g_callbackWindow.load(), VM_INCOMING_CALL, 1, 0);
    }
    return 0;
}

int OnNewMessage(int, void* message) {
    // The message stays the session's; the window reads it while the session lives.
    ::PostMessage(g_callbackWindow.load(), VM_NEW_SHORT_MSG, reinterpret_cast<WPARAM>(message), 0);
    return 0;
}

int OnApkHandedOver(const wchar_t* path) {
    return AnswerApkHandOff(path);
}

int OnPkgHandedOver(const wchar_t*) {
    return 0;  // the main program has nothing to do with these
}

bool IsPhoneConnected() {
    IConnectionManager* bridge = korGetBridge();
    TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected();
}

void QueueInstallTask(const std::wstring& path) {
    ActionParams params;
    params.SetString("internet_uri", L"");
    params.SetString("task_name", CCommonUtil::GetFileTitle(path));
    params.SetString("local_file", path);
    params.SetString("task_type", L"package");
    g_pActionManager.Post("add_task", &params);
}

}  // namespace

void SetSessionCallbackWindow(HWND window) {
    g_callbackWindow = window;
}

void RegisterSessionCallbacks(TSession& session) {
    session.SetPushCallback(kPushNewMessages, OnNewMessage);
    session.SetPushCallback(kPushCallEvents, OnCallEvent);
    session.SetApkFileHandler(OnApkHandedOver);
    session.SetPkgFileHandler(OnPkgHandedOver);
}

bool IsInstallablePackageFile(const std::wstring& path) {
    constexpr std::wstring_view kExtension = L".apk";
    // The length test asks for at least one character besides the extension: "a.apk" has 5 and
    // goes on, a bare ".apk" has 4 and is refused.
    if (path.size() <= kExtension.size() || !text::EndsWithIgnoringCase(path, kExtension)) {
        return false;
    }
    struct stat status {};
    const std::string narrow = text::WideToUtf8(path);
    // A folder whose name ends in ".apk" fails the regular-file test; a link is followed to its
    // target.
    return ::stat(narrow.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int AnswerApkHandOff(const wchar_t* path) {
    // Recorded ahead of the checks, so refused hand-offs are counted too.
    tlyo_record(kHandOffStatistics);
    if (!IsPhoneConnected()) {
        return kDeviceNotConnected;
    }
    const DeviceBusyState state = GetDeviceBusyState();
    // Reloading the app list does not keep an install from being queued; another busy state is
    // passed back as the answer itself.
    if (state != kDeviceIdle && state != kDeviceReloadingApps) {
        return state;
    }
    // A null path becomes an empty one, which the file check then refuses.
    const std::wstring file = path ? path : L"";
    if (!IsInstallablePackageFile(file)) {
        LOG_Error("[CMainFrame] A handed-over path is no package file; nothing queued.%s:%d",
                  __FILE__, __LINE__);
        return kDeviceNotConnected;
    }
    QueueInstallTask(file);
    return 0;
}

}  // namespace vexa::shell
