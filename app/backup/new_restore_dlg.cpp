/*
 * Restores a package in two stages on one worker: unpack it into the staging folder, then send the
 * kinds back to the phone. The constructor opens the package early, because its counts decide
 * which rows appear and are later handed to the run. The worker reports its end with a posted
 * message, unpack failed or finished, and the dialog's thread does the rest. The package has to
 * outlive the worker.
 */
#include "app/backup/new_restore_dlg.h"

#include "app/backup/dialog_support.h"
#include "app/backup/restore_run.h"
#include "app/files/backup/backup_package.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/element_update.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "settings/QLM.h"

namespace skin = vexa::backup::progress_skin;
using namespace vexa::backup;

CNewRestoreDlg::CNewRestoreDlg(std::wstring packagePath, int kindMask, CWnd* parent)
    : CKindProgressDialog(kindMask, parent), m_strPackagePath(std::move(packagePath)) {
    m_pPackage = BackupPackage::Open(m_strPackagePath.c_str());
    if (m_pPackage) {
        for (int kind = 0; kind < kBackupKindCount; ++kind) {
            // A negative count stays out of the map, and PackageCount gives 0 for a kind that is
            // not in it. Counts of -1, 0 and 5 thus read as 0, 0 and 5, and HasRow gives a row
            // only to the last.
            if (m_pPackage->GetCount(kind) >= 0) {
                m_counts[kind] = m_pPackage->GetCount(kind);
            }
        }
    }
}

CNewRestoreDlg::~CNewRestoreDlg() {
    // The worker may still be extracting from m_pPackage, so it has to end before the package is
    // released.
    m_worker.WaitPumping();
    if (m_pPackage) {
        m_pPackage->Release();
    }
}

const MessageMap* CNewRestoreDlg::GetMessageMap() const {
    static const MessageMap map{CKindProgressDialog::GetMessageMap(),
                                {OnMessage(kUnpackFailedMessage, &CNewRestoreDlg::OnUnpackFailed)}};
    return &map;
}

int CNewRestoreDlg::PackageCount(int kind) const {
    const auto count = m_counts.find(kind);
    return count == m_counts.end() ? 0 : count->second;
}

bool CNewRestoreDlg::HasRow(int kind) const {
    return PackageCount(kind) >= 1;
}

std::wstring CNewRestoreDlg::InitialCount(int kind) const {
    return std::to_wstring(PackageCount(kind));
}

unsigned CNewRestoreDlg::RowTextId(int kind, int state) const {
    return RestoreRowTextId(kind, state);
}

unsigned CNewRestoreDlg::PackageTextId() const {
    return kUnpackingText;
}

std::wstring CNewRestoreDlg::Title() const {
    return LoadResString(kRestoreTitleText);
}

void CNewRestoreDlg::StartWork() {
    EnableNode(skin::kClose, false);
    EnableNode(skin::kCancelAll, false);
    m_staging = vexa::platform::PrivateWorkFolder("restore");
    if (!m_staging) {
        LOG_Error("[CNewRestoreDlg] No staging folder.%s:%d", __FILE__, __LINE__);
        // The worker has not been started here, so the message's handler is called directly to
        // show the failure and close.
        OnUnpackFailed(0, 0);
        return;
    }
    if (m_onStaging) {
        m_onStaging(m_staging->path());
    }
    m_worker.Start([this] { RestoreThread(); });
}

void CNewRestoreDlg::RestoreThread() {
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TSession* session = operation ? CurrentBackupSession() : nullptr;
    if (!session || !session->IsConnected()) {
        PostWhenOpen(kFinishedMessage, 0, 0);
        return;
    }
    if (!m_pPackage || !UnpackPackage(*m_pPackage, m_staging->path(), *this)) {
        LOG_Error("[CNewRestoreDlg] The package did not unpack.%s:%d", __FILE__, __LINE__);
        PostWhenOpen(kUnpackFailedMessage, 0, 0);
        return;
    }
    PostUpdate(m_pCancelAll, vexa::app::kEnableElement, 0, L"");
    int installPlace = 0;
    QLM_GetAppInstallPlaceOption(&installPlace);
    RestoreRun run(session, m_nKindMask, m_counts, m_staging->path(), installPlace, m_cancel,
                   *this);
    run.ReadAll();
    // The result only tells a fully cancelled restore from the rest. A kind that failed was
    // reported through the sink and does not change it.
    PostWhenOpen(kFinishedMessage, EveryRowCancelled() ? 1 : 0, 0);
}

LRESULT CNewRestoreDlg::OnUnpackFailed(WPARAM, LPARAM) {
    m_worker.WaitPumping();
    ShowMessageBoxById(0, kRestoreFailedText, MB_OK, this);
    OnOK();
    return 0;
}

void CNewRestoreDlg::WorkFinished(WPARAM allCancelled) {
    if (!IsDeviceConnected() || allCancelled) {
        OnOK();
        return;
    }
    // The worker posts the finished message after ReadAll has returned, so the unpacked members
    // are no longer needed while the dialog stays open.
    RemoveStaging();
    EnableNode(skin::kClose, true);
    ShowNode(skin::kCancelAll, false);
    ShowNode(skin::kFinish, true);
    SetNodeText(skin::kStatus, LoadResString(kRestoreDoneText));
    PostProgress(nullptr, 100, 100);
    Plugin_Redraw(m_pRoot, 0);
}
