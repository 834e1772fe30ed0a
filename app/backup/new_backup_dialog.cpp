/*
 * Runs a backup behind the progress dialog. StartWork makes the staging folder and starts the
 * worker, which writes the kinds and packs them; its posted finish message brings control back to
 * WorkFinished on the dialog's thread. The worker reaches the window only through posted messages
 * and shares the cancel flags and the staging path with it, so the folder must exist before the
 * worker starts.
 */
#include "app/backup/new_backup_dialog.h"

#include <filesystem>

#include "app/backup/dialog_support.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/element_update.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/shell_open.h"

namespace skin = vexa::backup::progress_skin;
using namespace vexa::backup;

namespace {

bool OpenFolderInFileManager(const std::wstring& folder) {
    return ShellOpenFolder(folder);
}

}  // namespace

CNewBackUpDialog::CNewBackUpDialog(int kindMask, std::wstring packagePath, CWnd* parent)
    : CKindProgressDialog(kindMask, parent),
      m_openFolder(&OpenFolderInFileManager),
      m_strPackagePath(std::move(packagePath)) {}

CNewBackUpDialog::~CNewBackUpDialog() {
    // The worker runs BackupThread on this object and reads m_strPackagePath, which is gone by the
    // time the base destructor runs, so the wait has to happen here.
    m_worker.WaitPumping();
}

bool CNewBackUpDialog::HasRow(int) const {
    return true;
}

unsigned CNewBackUpDialog::RowTextId(int kind, int state) const {
    return BackupRowTextId(kind, state);
}

unsigned CNewBackUpDialog::PackageTextId() const {
    return kPackingText;
}

void CNewBackUpDialog::StartWork() {
    m_staging = vexa::platform::PrivateWorkFolder("backup");
    if (!m_staging) {
        LOG_Error("[CNewBackUpDialog] No staging folder.%s:%d", __FILE__, __LINE__);
        ShowMessageBoxById(0, kPackageFailedText, MB_OK, this);
        EndFailed();
        return;
    }
    if (m_onStaging) {
        m_onStaging(m_staging->path());
    }
    EnableNode(skin::kClose, false);
    m_worker.Start([this] { BackupThread(); });
}

void CNewBackUpDialog::BackupThread() {
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TSession* session = operation ? CurrentBackupSession() : nullptr;
    // A refused operation scope leaves the session null, so it ends like a lost phone: result 0
    // and no package file.
    if (!session || !session->IsConnected()) {
        PostWhenOpen(kFinishedMessage, 0, 0);
        return;
    }
    BackupRun run(session, m_nKindMask, m_staging->path(), m_cancel, *this);
    run.WriteAll();
    // Checked before packing, so that a lost phone or a backup with every chosen kind cancelled
    // never reaches Pack.
    if (m_cancel.AllSet(m_nKindMask) || !run.IsConnected()) {
        PostWhenOpen(kFinishedMessage, 0, 0);
        return;
    }
    PostUpdate(m_pCancelAll, vexa::app::kSetElementVisible, 0, L"");
    const bool written = run.Pack(m_strPackagePath);
    PostProgress(nullptr, 100, 100);
    PostWhenOpen(kFinishedMessage, written ? 1 : 0, 0);
}

void CNewBackUpDialog::WorkFinished(WPARAM written) {
    // Result 0 has several causes. The connection and the rows are asked first, so that a lost
    // phone or a full cancel closes without the failure message.
    if (!IsDeviceConnected() || EveryRowCancelled()) {
        OnCancel();
        return;
    }
    if (written) {
        ShowNode(skin::kCancelAll, false);
        ShowNode(skin::kOpenFolder, true);
        ShowNode(skin::kFinish, true);
        EnableNode(skin::kClose, true);
        SetNodeText(skin::kStatus, LoadResString(kBackupDoneText));
        Plugin_Redraw(m_pRoot, 0);
        return;
    }
    ShowMessageBoxById(0, kPackageFailedText, MB_OK, this);
    EndFailed();
}

void CNewBackUpDialog::OnOpenFolder() {
    const std::filesystem::path package(vexa::text::WideToUtf8(m_strPackagePath));
    if (m_openFolder) {
        m_openFolder(vexa::text::Utf8ToWide(package.parent_path().string()));
    }
    OnOK();
}
