// The apps page's batch operations on the phone's apps: uninstall, move between phone memory
// and SD card, and export of the package files to a folder on the PC. Each runs a worker
// behind a modal progress dialog; the uninstall worker's row changes reach the lists on the
// page's thread (kWorkerRows, sent), never from the worker itself.
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/apps/page/app_page.h"
#include "app/ui/common_util.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/safe_paths.h"
#include "platform/ui/file_dialog.h"
#include "settings/QLM.h"

namespace {

// Passed to the device-operation guard with the line number, so each of the three operations
// identifies the place that took the guard.
constexpr wchar_t kSourceName[] = L"AppPageBatch";
constexpr UINT kUninstallRemind = 607;
constexpr UINT kUninstallQuestion = 608;
constexpr UINT kUninstallTitle = 609;
constexpr UINT kNothingToUninstall = 610;
constexpr UINT kInstallingNoUninstall = 648;
constexpr UINT kMoveQuestion = 1081;
constexpr UINT kMoveTitle = 1082;
constexpr UINT kMoveRemind = 1083;
constexpr UINT kMoveDone = 1084;
constexpr UINT kMoveCancelled = 1085;
constexpr int kUsageInstallFromPcEvent = 117;
constexpr wchar_t kExportTitle[] = L"软件导出";
constexpr wchar_t kExportQuestion[] = L"您选中%d个软件,确定导出吗？";
constexpr wchar_t kExportRemind[] = L"软件正在导出中……";
constexpr wchar_t kExportDone[] = L"成功导出%d个软件";
constexpr wchar_t kExportCancelled[] = L"导出已取消";
// The uninstall worker's pause between two apps, and every worker's pause once the dialog
// is up.
constexpr auto kUninstallPause = std::chrono::milliseconds(1000);
// Slept by WaitForDialog after the ready event, once per batch and before the first app is
// touched.
constexpr auto kStartPause = std::chrono::milliseconds(100);

// What the uninstall worker asks the page's thread to do with a package's rows.
struct WorkerRows {
    // Identifies the rows in both lists by package name, so removing them needs no app object.
    std::wstring package;
    vexa::Appakg* restore = nullptr;  // null: remove the rows; else add them back
};

// Folds three cases into null: no connection manager, no session, and a session that is no longer
// connected. Move and export ask again before each app, so a phone unplugged mid-batch is noticed
// at the next one.
vexa::TSession* ConnectedSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected() ? session : nullptr;
}

// Linear search by exact package name that skips empty slots. Null means the package is not in the
// cache. The result is borrowed from the cache and must not be used after a successful
// UninstallApk.
vexa::Appakg* FindInstalledApp(vexa::TAppakgSystem& apps, const std::wstring& package) {
    for (int i = 0; i < apps.GetCount(); ++i) {
        vexa::Appakg* app = apps.GetAt(i);
        if (app && package == app->GetPackage()) {
            return app;
        }
    }
    return nullptr;
}

// The format must hold exactly one integer placeholder, and the result has to fit 256 characters
// including the terminator. With 3, kExportQuestion becomes "您选中3个软件,确定导出吗？".
std::wstring Formatted(const std::wstring& format, int value) {
    wchar_t text[256];
    std::swprintf(text, 256, format.c_str(), value);
    return text;
}

// Each worker calls this first. RunBatch starts the thread before DoModal, so without the wait a
// fast worker could report progress or end the dialog before its window exists.
void WaitForDialog(CVexaProgressDlg& dialog) {
    dialog.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(kStartPause);
}

// The file an exported app goes to: its label made a plain local name, below the folder, and
// numbered when a file of that name is there already ("name(1).apk").
std::optional<std::wstring> ExportPath(const std::wstring& folder, const vexa::Appakg& app) {
    // The extension is added before the cleaning, so the name that is checked is the complete one
    // that will be written.
    const auto name = vexa::platform::LocalNameFromOutside(std::wstring(app.GetName()) + L".apk");
    // No usable name means no path. The export then passes over this app and carries on with the
    // next.
    if (!name) {
        return std::nullopt;
    }
    const auto path = vexa::platform::JoinUnder(folder, *name);
    if (!path) {
        return std::nullopt;
    }
    return CCommonUtil::GetUniquePath(*path);
}

}  // namespace

// The worker's return value decides everything: true ends the dialog with IDCANCEL and is returned
// to the caller, false ends it with IDOK. DoModal's own result is not used.
bool CAppPage::RunBatch(const std::wstring& title, const std::wstring& remind, std::size_t count,
                        const std::function<bool(CVexaProgressDlg&)>& worker) {
    CVexaProgressDlg dialog(nullptr);
    dialog.m_strTitle = title;
    dialog.m_strRemind = remind;
    // A batch of one cannot be cancelled, as the workers look at the cancel request only after
    // finishing an app. A count of 1 gives 0, a count of 2 gives 1.
    dialog.m_bCancellable = count > 1 ? 1 : 0;
    dialog.m_bCancelRequested = false;
    bool stopped = false;
    {
        // The lambda holds references to dialog, stopped and worker. The first two are declared
        // outside this block so that they outlive the task, whose destructor joins the thread at
        // the closing brace.
        WorkerTask task([&] {
            stopped = worker(dialog);
            dialog.PostEnd(stopped ? IDCANCEL : IDOK);
        });
        task.Start();
        // Set only around the modal loop, on the page's thread, so ActiveProgress never hands out
        // a pointer to a destroyed dialog.
        progress_ = &dialog;
        dialog.DoModal();
        progress_ = nullptr;
    }  // waits for the worker
    // Read after the join, so the worker's write to it is complete.
    return stopped;
}

// A user app can have a row in both lists, so both are switched. The system list is left out
// because the worker uninstalls user apps only.
void CAppPage::SetUninstallButtons(const std::vector<std::wstring>& packages, bool enabled) {
    for (const std::wstring& package : packages) {
        userList_.SetUninstallButtonState(package, enabled);
        upgradeList_.SetUninstallButtonState(package, enabled);
    }
}

// Takes ownership of the request and frees it on every return. The worker reads the vector by
// reference, which holds because RunBatch does not return before the worker has ended.
void CAppPage::OnUninstall(std::vector<std::wstring>* request) {
    std::unique_ptr<std::vector<std::wstring>> packages(request);
    if (!packages) {
        return;
    }
    SetUninstallButtons(*packages, false);
    int installing = 0;
    if (CWnd* frame = AfxGetMainWnd()) {
        // Sent, not posted: the receiver gets the address of a local variable and has to write to
        // it before the call returns. Without a main window the value stays 0 and the uninstall
        // goes ahead.
        frame->SendMessage(vexa::VM_QUERY_INSTALLING, reinterpret_cast<WPARAM>(&installing),
                           reinterpret_cast<LPARAM>(this));
    }
    if (installing != 0) {
        SetUninstallButtons(*packages, true);
        ShowMessageBox(L"", LoadResString(kInstallingNoUninstall).c_str(), MB_OK);
        return;
    }
    if (packages->empty()) {
        ShowMessageBox(L"", LoadResString(kNothingToUninstall).c_str(), MB_OK);
        return;
    }
    // Held until the function returns, so it covers the question, the whole worker run and the
    // final list update.
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    // From here on each way out has to set the idle state again, as the refused question and the
    // normal end both do.
    SetDeviceBusyState(vexa::kDeviceUninstallingApps);
    const int count = static_cast<int>(packages->size());
    if (ShowMessageBox(LoadResString(kUninstallTitle).c_str(),
                       Formatted(LoadResString(kUninstallQuestion), count).c_str(),
                       MB_OKCANCEL) != IDOK) {
        SetDeviceBusyState(vexa::kDeviceIdle);
        SetUninstallButtons(*packages, true);
        return;
    }
    // Fetched on the page's thread; the worker needs only this handle to reach the page.
    const HWND page = GetSafeHwnd();
    const bool stopped = RunBatch(
        LoadResString(kUninstallTitle), LoadResString(kUninstallRemind), packages->size(),
        [&](CVexaProgressDlg& dlg) {
            WaitForDialog(dlg);
            vexa::TSession* session = ConnectedSession();
            vexa::TAppakgSystem* apps = session ? session->GetAppakgSystem() : nullptr;
            if (!apps) {
                return false;
            }
            // Counts from 1 so that i is also the progress value: three packages report 1, 2 and 3
            // of 3.
            for (int i = 1; i <= count; ++i) {
                const std::wstring& package = (*packages)[static_cast<std::size_t>(i - 1)];
                vexa::Appakg* app = FindInstalledApp(*apps, package);
                // A package that has left the cache or is not a user app is passed over without an
                // error, but still advances the progress.
                if (app && app->GetType() == vexa::Appakg::kUser) {
                    // The rows point at the app, which a successful uninstall frees: they go
                    // first and come back when the phone refuses.
                    WorkerRows rows{package, nullptr};
                    ::SendMessage(page, kWorkerRows, reinterpret_cast<WPARAM>(&rows), 0);
                    if (!apps->UninstallApk(app)) {
                        LOG_Error("uninstall app failed .%s:%d", __FILE__, __LINE__);
                        // The refused uninstall has not freed the app, so the pointer is still
                        // good for building its rows again.
                        rows.restore = app;
                        ::SendMessage(page, kWorkerRows, reinterpret_cast<WPARAM>(&rows), 0);
                        return false;
                    }
                }
                dlg.SetProgress(static_cast<UINT>(i), static_cast<UINT>(count), 1);
                // Checked after the app is done, so a cancel never interrupts an uninstall in
                // progress.
                if (dlg.m_bCancelRequested) {
                    return true;
                }
                // No pause after the last app: three apps make two pauses.
                if (i < count) {
                    std::this_thread::sleep_for(kUninstallPause);
                }
            }
            return false;
        });
    // After a cancel during app 2 of 5, packages 3 to 5 still have their rows, with the buttons
    // disabled at the start.
    if (stopped) {
        SetUninstallButtons(*packages, true);
    }
    UpdateListCounts();
    PostMessage(kUpdateDetails);
    SetDeviceBusyState(vexa::kDeviceIdle);
}

// Runs inside the dialog's modal loop while the worker is blocked in SendMessage. The structure
// lives on the worker's stack, so the pointer is good for this call only and must not be kept.
LRESULT CAppPage::OnWorkerRowsMessage(WPARAM wParam, LPARAM) {
    const auto* rows = reinterpret_cast<const WorkerRows*>(wParam);
    if (!rows) {
        return 0;
    }
    if (rows->restore) {
        userList_.AddApp(rows->restore);
        // The upgrade cache is told only when the upgrade list reports that it took the app, and
        // only if the service was supplied.
        if (upgradeList_.AddApp(rows->restore) && services_.cacheUpgradableApp) {
            services_.cacheUpgradableApp(*rows->restore);
        }
        userList_.SetUninstallButtonState(rows->package, false);
        upgradeList_.SetUninstallButtonState(rows->package, false);
    } else {
        userList_.RemoveAppItem(rows->package);
        upgradeList_.RemoveAppItem(rows->package);
    }
    return 0;
}

// Owns the vector but not the apps in it, which belong to the session's cache. The target is 0 for
// phone memory and 1 for the SD card.
void CAppPage::OnMove(std::vector<vexa::Appakg*>* request, int target) {
    std::unique_ptr<std::vector<vexa::Appakg*>> apps(request);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!apps || !operation) {
        return;
    }
    const int count = static_cast<int>(apps->size());
    if (ShowMessageBox(LoadResString(kMoveTitle).c_str(),
                       Formatted(LoadResString(kMoveQuestion), count).c_str(),
                       MB_OKCANCEL) != IDOK) {
        return;
    }
    int moved = 0;
    const HWND page = GetSafeHwnd();
    const bool stopped = RunBatch(
        LoadResString(kMoveTitle), LoadResString(kMoveRemind), apps->size(),
        [&](CVexaProgressDlg& dlg) {
            WaitForDialog(dlg);
            for (int i = 1; i <= count; ++i) {
                vexa::TSession* session = ConnectedSession();
                vexa::TAppakgSystem* system = session ? session->GetAppakgSystem() : nullptr;
                if (!system) {
                    return true;  // the phone is gone: a cancellation
                }
                vexa::Appakg* app = (*apps)[static_cast<std::size_t>(i - 1)];
                // System apps and failed moves are skipped without ending the batch, unlike in the
                // uninstall, and do not advance the progress. With three apps of which the second
                // is a system app, the dialog shows 1 and 3 of 3 and moved ends at 2.
                if (app->GetType() != vexa::Appakg::kSystem && system->MoveApk(app, target) == 1) {
                    ++moved;
                    dlg.SetProgress(static_cast<UINT>(i), static_cast<UINT>(count), 1);
                    // Storage values are one above the targets: target 0 is stored as 1, target 1
                    // as 2.
                    app->SetStorage(target + 1);
                    const std::wstring package = app->GetPackage();
                    // The worker changes the app object itself but leaves the rows to the page's
                    // thread, which handles kAppMoved.
                    PostMessageWithData(page, kAppMoved, package, target);
                }
                if (dlg.m_bCancelRequested) {
                    return true;
                }
            }
            return false;
        });
    // A lost phone and a user's cancel give the same message. Apps moved before the stop stay
    // moved.
    if (stopped) {
        ShowMessageBoxById(0, kMoveCancelled, MB_OK);
    } else {
        ShowMessageBox(L"", Formatted(LoadResString(kMoveDone), moved).c_str(), MB_OK);
    }
}

// lParam carries the target, not the storage value, so the same +1 is applied here as in the
// worker: target 1 shows the text for storage 2.
LRESULT CAppPage::OnAppMovedMessage(WPARAM wParam, LPARAM lParam) {
    const auto* package = reinterpret_cast<const std::wstring*>(wParam);
    if (package) {
        const std::wstring storage = vexa::apps::StorageText(static_cast<int>(lParam) + 1);
        userList_.SetItemStorageText(*package, storage);
        systemList_.SetItemStorageText(*package, storage);
        upgradeList_.SetItemStorageText(*package, storage);
    }
    return 0;
}

// Owns the vector, not the apps. The folder is captured by reference and stays valid because
// RunBatch waits for the worker.
void CAppPage::OnExport(std::vector<vexa::Appakg*>* request, const std::wstring& folder) {
    std::unique_ptr<std::vector<vexa::Appakg*>> apps(request);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!apps || !operation) {
        return;
    }
    const int count = static_cast<int>(apps->size());
    if (ShowMessageBox(kExportTitle, Formatted(kExportQuestion, count).c_str(), MB_OKCANCEL) !=
        IDOK) {
        return;
    }
    int exported = 0;
    const bool stopped =
        RunBatch(kExportTitle, kExportRemind, apps->size(), [&](CVexaProgressDlg& dlg) {
            WaitForDialog(dlg);
            for (int i = 1; i <= count; ++i) {
                vexa::TSession* session = ConnectedSession();
                vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
                if (!files) {
                    return true;  // the phone is gone: a cancellation
                }
                vexa::Appakg* app = (*apps)[static_cast<std::size_t>(i - 1)];
                if (app->GetType() != vexa::Appakg::kSystem) {
                    const auto target = ExportPath(folder, *app);
                    // An app without a usable path or with a failed download is left out of the
                    // count and the batch goes on. Of four apps, one a system app and one failing,
                    // the closing message reports 2.
                    if (target &&
                        files->DownloadFile(app->GetPath(), target->c_str(), nullptr, nullptr)) {
                        ++exported;
                        dlg.SetProgress(static_cast<UINT>(i), static_cast<UINT>(count), 1);
                    }
                }
                if (dlg.m_bCancelRequested) {
                    return true;
                }
            }
            return false;
        });
    if (stopped) {
        ShowMessageBox(L"", kExportCancelled, MB_OK);
    } else {
        ShowMessageBox(L"", Formatted(kExportDone, exported).c_str(), MB_OK);
    }
}

void CAppPage::InstallFiles(const std::vector<std::wstring>& paths) {
    QueuePackageInstalls(paths);
}

void CAppPage::InstallFromPc() {
    std::vector<std::wstring> paths;
    std::wstring downloads;
    // Clearing after a failed call keeps a partly written path from reaching the file dialog.
    if (!QLM_GetDownloadPath(downloads)) {
        downloads.clear();
    }
    if (GetOpenFileNames(L"", {{L"Apk Files(*.apk)", L"*.apk"}}, true, paths, downloads)) {
        InstallFiles(paths);
    }
    // Done whether files were chosen or the dialog was cancelled.
    Plugin_Redraw(root_, 0);
}

LRESULT CAppPage::OnInstallFromPcMessage(WPARAM, LPARAM) {
    // Recorded before the file dialog opens, so cancelled attempts count too.
    tlyo_record(kUsageInstallFromPcEvent);
    InstallFromPc();
    return 0;
}

LRESULT CAppPage::OnInstallFileMessage(WPARAM wParam, LPARAM) {
    // The path is borrowed from the sender and not freed here, so it has to stay valid until the
    // message is handled. A null path is ignored.
    if (const auto* path = reinterpret_cast<const wchar_t*>(wParam)) {
        InstallFiles({path});
    }
    return 0;
}
