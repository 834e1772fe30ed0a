// The home page's restore of an older phone-side backup (".bkp"): the PC checks the file and
// the room on the phone, then the phone restores it itself.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app/shell/backup_file_check.h"
#include "app/shell/home_page.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/file_system.h"
#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/other_system.h"
#include "common/session.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace {

constexpr UINT kRestoreTitleId = 631;
constexpr UINT kRestoreFailedId = 633;
constexpr UINT kNoRoomId = 634;
constexpr UINT kNoBackupInFileId = 766;
constexpr UINT kRestoreDoneId = 775;
constexpr UINT kRestoringTipId = 777;
constexpr UINT kCheckingTipId = 778;
constexpr INT_PTR kWorkerDone = 1;
// Has the same value as IDCANCEL, and RestoreOldBackup relies on it: a failed worker and a
// cancelled dialog both show kRestoreFailedId. A new result code must differ from 2 unless it also
// means failure.
constexpr INT_PTR kWorkerFailed = 2;

vexa::TSession* ConnectedSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    // A session object that is no longer connected counts as none, so callers have a single null
    // test.
    return session && session->IsConnected() ? session : nullptr;
}

vexa::platform::UniqueFd OpenForReading(const std::wstring& path) {
    // The returned object closes the descriptor when it goes out of scope; a failed open shows as
    // valid() being false.
    return vexa::platform::UniqueFd(
        ::open(vexa::text::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
}

// The phone storage when it has room; a phone without one (total 0) may use a mounted SD
// card with room. Sizes in 64 bits.
bool PhoneHasRoom(vexa::TSession& session, std::int64_t size) {
    vexa::TFileSystem* files = session.GetFileSystem();
    if (!files) {
        return false;
    }
    // An exact fit is enough. With 500 needed, 300 free and a total of 1000, the answer is false
    // however empty the card is; the card counts only when the total is 0.
    if (files->GetPhoneStorageFree() >= size) {
        return true;
    }
    return files->GetPhoneStorageTotal() == 0 && files->IsSdCardMounted() &&
           files->GetSdCardFree() >= size;
}

// Progress is not displayed, so the arguments, the dialog among them, are ignored and the answer
// is the same each time.
bool IgnoreRestoreProgress(std::int64_t, std::int64_t, void*) {
    return true;
}

// Runs on the worker thread, and its result becomes the dialog's result through Close. The block
// around the check closes the file before Restore is given the same path.
INT_PTR RestoreOnWorker(const std::wstring& path, CAnimateDialog& dialog) {
    {
        const vexa::platform::UniqueFd file = OpenForReading(path);
        if (!file.valid() || !BackupFileCheck().Verify(file.get())) {
            return kWorkerFailed;
        }
    }
    dialog.PostTipText(LoadResString(kRestoringTipId) + L"...");
    // Looked up again because the phone may have gone while the file was being checked.
    vexa::TSession* session = ConnectedSession();
    vexa::TOtherSystem* other = session ? session->GetOtherSystem() : nullptr;
    if (!other || !other->Restore(path.c_str(), IgnoreRestoreProgress, &dialog)) {
        return kWorkerFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return kWorkerDone;
}

}  // namespace

void CHomePage::RestoreOldBackup(const std::wstring& path) {
    vexa::TSession* session = ConnectedSession();
    if (!session) {
        SetDeviceBusyState(vexa::kDeviceNotConnected);
        return;
    }
    std::int64_t size = 0;
    {
        const vexa::platform::UniqueFd file = OpenForReading(path);
        // The size is taken from the open descriptor, and the block closes the file before any
        // message box opens or the worker reads it.
        struct stat info {};
        if (!file.valid() || ::fstat(file.get(), &info) != 0) {
            korSetLastError(err_file_open_failed);
            SetDeviceBusyState(vexa::kDeviceIdle);
            return;
        }
        size = info.st_size;
    }
    if (size == 0) {
        ShowMessageBoxById(0, kNoBackupInFileId, MB_OK);
        SetDeviceBusyState(vexa::kDeviceIdle);
        return;
    }
    // Checked before the dialog and the worker exist, so a phone without room is refused with
    // nothing started.
    if (!PhoneHasRoom(*session, size)) {
        ShowMessageBoxById(0, kNoRoomId, MB_OK);
        SetDeviceBusyState(vexa::kDeviceIdle);
        return;
    }
    CAnimateDialog dialog(nullptr);
    dialog.m_strTitle = LoadResString(kRestoreTitleId);
    dialog.SetTipText(LoadResString(kCheckingTipId) + L"...");
    INT_PTR result = IDCANCEL;
    {
        // The worker waits for the shown event, so it cannot call Close before the dialog is open.
        // It uses path and dialog by reference, so the worker object sits in an inner block and
        // its lifetime ends before the dialog's.
        WorkerTask worker([&] {
            dialog.m_hShownEvent.Wait();
            dialog.Close(static_cast<int>(RestoreOnWorker(path, dialog)));
        });
        worker.Start();
        result = dialog.DoModal();
        dialog.m_hShownEvent.Set();  // a dialog that never opened releases the worker
    }
    UINT text = kRestoreFailedId;
    if (result != IDCANCEL) {
        m_deviceData.Refresh();
        text = kRestoreDoneId;
    }
    SetDeviceBusyState(vexa::kDeviceIdle);
    ShowMessageBoxById(0, text, MB_OK);
}
