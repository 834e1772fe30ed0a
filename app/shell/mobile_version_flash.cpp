// The firmware flash of the firmware area (message 1026): the questions on the user-interface
// thread, the work on a worker behind the progress dialog, and the end's message.
#include <chrono>
#include <thread>

#include "app/files/backup/zip_worker.h"
#include "app/shell/firmware_flash_rules.h"
#include "app/shell/mobile_update_dialogs.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/phone_firmware_check.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/common_util.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "platform/ui/dialog.h"

using namespace vexa::shell;

namespace {

constexpr UINT kHostBusyTextId = 664;
constexpr UINT kConfirmTitleId = 1122;
constexpr UINT kConfirmTextId = 1121;
constexpr UINT kFlashTitleId = 146;
constexpr UINT kFlashRemindId = 1086;
constexpr UINT kFlashStartedTextId = 145;
constexpr UINT kCreepTarget = 30;
constexpr UINT kCreepStepMs = 600;
// Upload progress stays below this mark, which leaves the last percents for the wait until the
// phone has gone.
constexpr int kUploadEndPercent = 96;
// Used twice: for the file taken out of an unpacked package and for the target on the phone,
// whatever the chosen file is called.
constexpr wchar_t kUpdateFileName[] = L"update.zip";

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

std::wstring Utf8(const std::string& text) {
    return vexa::text::Utf8ToWide(text);
}

// Whether the application's device list (refreshed by the device check thread) holds the
// serial number.
bool InDeviceList(const std::wstring& serial) {
    // The count is read once while another thread may change the list, so the result of
    // GetDeviceAt is tested for each index.
    const int count = theApp.GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        vexa::DeviceRecord record{};
        if (theApp.GetDeviceAt(index, record) && serial == record.serial) {
            return true;
        }
    }
    return false;
}

// One time stamp for every upload's progress, as the progress function has no state.
std::chrono::steady_clock::time_point g_lastUploadProgress;

}  // namespace

// Common way out for a flash that stops before its progress dialog. With downloadToo the download
// mark goes as well, which OnFlash reads to tell a downloaded firmware from a local one.
void CMobileVersionHwnobj::EndFlashJob(bool downloadToo) {
    m_bJobBusy = false;
    m_bLocalFlash = false;
    if (downloadToo) {
        m_bDownloadRunning = false;
    }
    SetDeviceBusyState(vexa::kDeviceIdle);
}

void CMobileVersionHwnobj::OnTimer(UINT_PTR id) {
    if (id != kFlashRetryTimer) {
        CSkinWnd::OnTimer(id);
        return;
    }
    // Waits until no modal dialog is open. The timer is stopped before the message is posted, so
    // one wait leads to one new attempt; that attempt runs with wParam 0 and so skips the extra
    // confirmation.
    if (ModalDialogDepth() == 0) {
        KillTimer(kFlashRetryTimer);
        PostMessage(kFlashMessage, 0, 0);
    }
}

// Asks all questions on the user-interface thread, then runs the worker behind a modal progress
// dialog and reports the end. A wParam of 1 adds a confirmation here and the room check on the
// worker. The busy state is set first, so an early return has to go through EndFlashJob, except
// while waiting for the retry timer.
LRESULT CMobileVersionHwnobj::OnFlash(WPARAM wParam, LPARAM) {
    SetDeviceBusyState(vexa::kDeviceFirmwareUpdate);
    // The host can refuse by writing 0 through the pointer it is sent. SendMessage returns only
    // after the host has handled it, so the local is still alive; without a host the answer stays
    // 1.
    int answer = 1;
    if (m_hHost && IsWindow(m_hHost) && m_nQueryMessage != 0 &&
        m_nQueryMessage != static_cast<UINT>(-1)) {
        ::SendMessage(m_hHost, m_nQueryMessage, reinterpret_cast<WPARAM>(&answer), 0);
    }
    if (answer == 0) {
        ShowMessageBox(L"", LoadResString(kHostBusyTextId).c_str(), MB_OK, this);
        EndFlashJob(true);
        return 0;
    }
    const bool downloaded = m_bDownloadRunning;
    if (downloaded) {
        if (ModalDialogDepth() > 0) {
            // The flash is still pending, so the job flags and the busy state are left set;
            // OnTimer brings the message back, and the host is asked again.
            SetTimer(kFlashRetryTimer, 100);
            return 0;
        }
        if (ShowMessageBox(L"", kDownloadedQuestion, MB_OKCANCEL, this) != IDOK) {
            EndFlashJob(true);
            return 0;
        }
    }
    if (wParam == 1 &&
        ShowMessageBox(LoadResString(kConfirmTitleId).c_str(),
                       LoadResString(kConfirmTextId).c_str(), MB_YESNO, this) != IDYES) {
        EndFlashJob(true);
        return 0;
    }
    // Held until this method returns, so it covers the worker and the closing message boxes too.
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        EndFlashJob(true);
        return 0;
    }
    SendToHost(m_nPauseMessage);

    CVexaProgressDlg dialog(this);
    dialog.m_strTitle = LoadResString(kFlashTitleId);
    dialog.m_strRemind = LoadResString(kFlashRemindId);
    dialog.m_bCancellable = 1;
    dialog.m_bCancelRequested = false;
    m_bUnpacked = false;
    // The start value, which stands if the run ends before a step has stored its own cause.
    int failure = kFlashSessionLost;
    INT_PTR result = IDCANCEL;
    {
        // The worker refers to locals of this method, so it has to be finished by the end of this
        // block, before failure is read. Setting m_pFlashDialog after the start is possible
        // because the worker first waits for the dialog's ready event.
        WorkerTask worker([&] { FlashOnWorker(dialog, failure, wParam, downloaded); });
        worker.Start();
        m_pFlashDialog = &dialog;
        result = dialog.DoModal();
        // Cleared at once, so that a late message from the worker finds no dialog and is ignored
        // by OnFlashDialogMessage.
        m_pFlashDialog = nullptr;
        dialog.m_hReadyEvent.Set();  // a dialog that never opened releases the worker
    }
    m_nFlashFailure = failure;
    m_bDownloadRunning = false;
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        main->UpdateWindow();
    }
    // The unpacked "update.zip" goes with its private folder, whatever the outcome.
    m_unpackFolder.reset();
    if (result == IDOK) {
        ShowMessageBox(L"", LoadResString(kFlashStartedTextId).c_str(), MB_OK, this);
        // The phone has taken the update and leaves to install it, so the state becomes not
        // connected rather than idle.
        SetDeviceBusyState(vexa::kDeviceNotConnected);
    } else {
        // A cancelled run can still hold a cause, such as kFlashUploadFailed after a stopped
        // upload, but the user is not told of a failure they asked for.
        if (!dialog.m_bCancelRequested) {
            ShowFlashFailure(failure);
        }
        SetDeviceBusyState(vexa::kDeviceIdle);
    }
    m_bJobBusy = false;
    m_bLocalFlash = false;
    return 0;
}

// Lets the worker change the dialog's controls on the thread that owns them. The worker uses
// SendMessage, so each change is complete before it goes on.
LRESULT CMobileVersionHwnobj::OnFlashDialogMessage(WPARAM wParam, LPARAM) {
    CVexaProgressDlg* dialog = m_pFlashDialog;
    if (!dialog || !dialog->GetSafeHwnd()) {
        return 0;
    }
    switch (wParam) {
        case kFlashStartCreep:
            dialog->m_nTargetPercent = kCreepTarget;
            dialog->SetTimer(CVexaProgressDlg::kCreepTimer, kCreepStepMs);
            break;
        case kFlashStopCreep:
            // Later progress runs from what the bar reached to 100.
            dialog->KillTimer(CVexaProgressDlg::kCreepTimer);
            dialog->m_nStartPercent = dialog->m_nAnimPercent;
            break;
        case kFlashDisableCancel:
            if (dialog->m_pCancelButton) {
                dialog->m_pCancelButton->SetDisabled(1);
                Plugin_Redraw(dialog->m_pCancelButton, 1);
            }
            break;
    }
    return 0;
}

// The first two causes have their own texts and are tested before the general table. A cause for
// which the table gives 0 opens the tip on other ways of updating.
void CMobileVersionHwnobj::ShowFlashFailure(int failure) {
    if (failure == kFlashPackageBroken) {
        ShowMessageBoxById(0, kPackageBrokenTextId, MB_OK, this);
    } else if (failure == kFlashBadSignature) {
        ShowMessageBox(L"", kBadSignatureText, MB_OK, this);
    } else if (const UINT textId = FlashFailureTextId(failure); textId != 0) {
        ShowMessageBox(L"", LoadResString(textId).c_str(), MB_OK, this);
    } else {
        CMobileUpdateTipDlg tip(this);
        tip.DoModal();
    }
}

// ---------------------------------------------------------------------------------------
// The worker

void CMobileVersionHwnobj::FlashOnWorker(CVexaProgressDlg& dialog, int& failure, WPARAM wParam,
                                         bool downloaded) {
    // Comes before all other work, since progress and end messages need a dialog window to go to.
    dialog.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!m_bVersionReviseFetched) {
        m_bVersionReviseFetched = 1;
        FetchVersionReviseFile();
    }
    auto fail = [&dialog] { dialog.PostEnd(IDCANCEL); };
    // A phone in the application's device list is on USB; over Wi-Fi nothing is awaited.
    const bool overUsb = !m_strSerial.empty() && InDeviceList(m_strSerial);

    // Preparing: the bar creeps on the dialog's own timer up to 30 %.
    SendMessage(kFlashDialogMessage, kFlashStartCreep, 0);
    // The creep is stopped before the result is looked at, so the bar also stands still when
    // preparing has failed.
    const bool prepared = PrepareUploadFile(failure, downloaded, dialog.m_bCancelRequested);
    SendMessage(kFlashDialogMessage, kFlashStopCreep, 0);
    if (!prepared) {
        fail();
        return;
    }
    // Other runs skip this check and keep m_bUseSdCard as it was, since only CheckFlashRoom
    // chooses the storage.
    if (wParam == 1 && !CheckFlashRoom(failure)) {
        fail();
        return;
    }
    if (!UploadAndUpdate(dialog, failure)) {
        fail();
        return;
    }
    // The phone has accepted the update by now and a cancel could not take it back, so the button
    // goes before the wait.
    SendMessage(kFlashDialogMessage, kFlashDisableCancel, 0);
    if (overUsb && !AwaitPhoneDeparture(dialog, failure)) {
        fail();
        return;
    }
    // Without USB there is no departure to watch, so the bar is filled here; AwaitPhoneDeparture
    // fills it itself.
    if (!overUsb) {
        dialog.SetProgress(100, 100, 0);
    }
    dialog.PostEnd(IDOK);
}

// Settles m_strUploadFile: the chosen file itself, or the "update.zip" out of a package. The
// signature is checked before unpacking, so a download that fails it is never opened as an
// archive. Each way out with false stores its cause first.
bool CMobileVersionHwnobj::PrepareUploadFile(int& failure, bool downloaded,
                                             const std::atomic<bool>& cancel) {
    // A downloaded firmware is flashed only with the maker's signature.
    if (downloaded && !DownloadedFirmwareIsSigned(m_strUrl, m_strChosenFile)) {
        LOG_Error("The downloaded firmware has no valid signature. %s:%d", __FILE__, __LINE__);
        failure = kFlashBadSignature;
        return false;
    }
    m_strUploadFile = m_strChosenFile;
    if (IsFirmwarePackagePath(m_strChosenFile)) {
        // Unpacked into a private folder, never beside the user's files.
        auto folder = vexa::platform::PrivateWorkFolder("firmware");
        vexa::backup::TZipWorker zip;
        if (folder) {
            // Kept in a member because the upload reads the unpacked file after this method has
            // returned; OnFlash deletes the folder at the end.
            m_unpackFolder = std::make_unique<vexa::platform::WorkFolder>(std::move(*folder));
            zip.m_strPackagePath = m_strChosenFile;
            zip.m_strTargetFolder = Utf8(m_unpackFolder->path()) + L"/";
            zip.m_pCancel = &cancel;
        }
        // The order matters: without a folder the worker has no paths set and must not run.
        if (!folder || !zip.Run()) {
            LOG_Error("TZipWorker PKG file failed. %s:%d", __FILE__, __LINE__);
            failure = kFlashPackageBroken;
            return false;
        }
        m_bUnpacked = true;
        m_strUploadFile = zip.m_strTargetFolder + kUpdateFileName;
    }
    m_strPackageVersion = PackageFirmwareVersion(m_strUploadFile);
    // A result other than 0 is itself the failure code and goes unchanged to ShowFlashFailure.
    if (const int compared = CompareFlashVersions(m_strFirmwareVersion, m_strPackageVersion);
        compared != 0) {
        failure = compared;
        return false;
    }
    if (!CCommonUtil::FileExists(m_strUploadFile)) {
        LOG_Error("file %s not exist. %s:%d", vexa::text::WideToUtf8(m_strUploadFile).c_str(),
                  __FILE__, __LINE__);
        failure = kFlashFileMissing;
        return false;
    }
    return true;
}

bool CMobileVersionHwnobj::CheckFlashRoom(int& failure) {
    // Stored up front, so each false return below reports this cause.
    failure = kFlashNoRoom;
    // 64 bits: a file of 2 GiB or more never passes as a negative size.
    const auto size = static_cast<std::int64_t>(CCommonUtil::GetFileByteSize(m_strUploadFile));
    vexa::TSession* session = CurrentSession();
    if (!session || !session->IsConnected()) {
        SetDeviceBusyState(vexa::kDeviceNotConnected);
        return false;
    }
    m_bUseSdCard = false;
    vexa::TFileSystem* files = session->GetFileSystem();
    if (!files) {
        return false;
    }
    // The phone's own storage comes first, and free space equal to the size is enough. A 900 MB
    // file with 500 MB free on the phone and 2,000 MB on the card goes to the card.
    if (files->GetPhoneStorageFree() >= size) {
        return true;
    }
    if (!files->IsSdCardMounted() || files->GetSdCardFree() < size) {
        SetDeviceBusyState(vexa::kDeviceIdle);
        return false;
    }
    m_bUseSdCard = true;
    return true;
}

bool CMobileVersionHwnobj::UploadAndUpdate(CVexaProgressDlg& dialog, int& failure) {
    vexa::TSession* session = CurrentSession();
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    if (!files) {
        LOG_Error("Get opened session failed. %s:%d", __FILE__, __LINE__);
        failure = kFlashNoSession;
        return false;
    }
    const wchar_t* root = m_bUseSdCard && files->IsSdCardMounted() ? files->GetSdCardPath()
                                                                   : files->GetPhoneStoragePath();
    std::wstring target = std::wstring(root ? root : L"") + L"/" + kUpdateFileName;
    // An older file of that name is removed first. A failed delete alone is no error, as there may
    // be nothing to delete; it ends the flash only when the connection is gone as well.
    if (!files->DeleteFile(target.c_str()) && !session->IsConnected()) {
        LOG_Error("Device is not connected. %s:%d", __FILE__, __LINE__);
        return false;
    }
    if (!files->UploadFile(m_strUploadFile.c_str(), target, &UploadProgress, &dialog)) {
        LOG_Error("Put local file  to  device failed. %s:%d", __FILE__, __LINE__);
        failure = kFlashUploadFailed;
        return false;
    }
    dialog.SetProgress(kUploadEndPercent, 100, 0);
    if (!session->UpdateFirmware(m_bUseSdCard)) {
        LOG_Error("Reboot failed. %s:%d", __FILE__, __LINE__);
        failure = kFlashRefused;
        return false;
    }
    // From here on, the phone staying attached is the one thing that can still fail.
    failure = kFlashStillAttached;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    return true;
}

// Takes the serial number's disappearance from the device list as the sign of success. The bar
// climbs by one at each poll, 97, 98, 99, and then holds, so 100 appears only once the phone has
// gone.
bool CMobileVersionHwnobj::AwaitPhoneDeparture(CVexaProgressDlg& dialog, int& failure) {
    UINT counter = kUploadEndPercent;
    for (UINT elapsed = 0;;) {
        if (counter < 99) {
            ++counter;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nLeavePollMs));
        elapsed += m_nLeavePollMs;
        dialog.SetProgress(counter, 100, 0);
        if (!InDeviceList(m_strSerial)) {
            dialog.SetProgress(100, 100, 0);
            return true;
        }
        // Elapsed time is the sum of the sleeps. With a poll of 300 and a limit of 1000 the wait
        // ends after the fourth poll, at 1200; the list is read first, so a departure seen in that
        // last poll still counts.
        if (elapsed > m_nLeaveLimitMs) {
            failure = kFlashStillAttached;
            return false;
        }
    }
}

bool CMobileVersionHwnobj::UploadProgress(std::int64_t total, std::int64_t done, void* context) {
    auto* dialog = static_cast<CVexaProgressDlg*>(context);
    // Returning false is how a cancel reaches the running upload; the context is the dialog that
    // UploadAndUpdate passed in.
    if (dialog->m_bCancelRequested) {
        return false;
    }
    // Below 100 bytes total / 100 would be 0 and the division further down would fail.
    if (total < 100) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    // Reports at most every 500 ms and stops at 96 percent, which UploadAndUpdate sets itself.
    // With a total of 50,000,000 one percent is 500,000, so 48,000,000 done gives 96 and is not
    // shown.
    if (done / (total / 100) < kUploadEndPercent &&
        now - g_lastUploadProgress >= std::chrono::milliseconds(500)) {
        g_lastUploadProgress = now;
        // Counted in thousands of bytes to fit a UINT: 5,000,000,000 exceeds 32 bits, 5,000,000
        // does not.
        dialog->SetProgress(static_cast<UINT>(done / 1000), static_cast<UINT>(total / 1000), 0);
    }
    return true;
}
