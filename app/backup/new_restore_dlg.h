// CNewRestoreDlg: the restore's progress dialog. Its worker unpacks the package into a
// private staging folder and restores every chosen kind that the package holds; the dialog
// ends with the finish button, or closes at once when the package does not unpack, the phone
// is gone or every row was cancelled. It always ends with IDOK.
#pragma once

#include <map>
#include <string>

#include "app/backup/kind_progress_dialog.h"

namespace vexa::backup {
class BackupPackage;
}

class CNewRestoreDlg : public CKindProgressDialog {
  public:
    // Posted by the worker when the package did not unpack.
    static constexpr UINT kUnpackFailedMessage = WM_USER + 7;

    CNewRestoreDlg(std::wstring packagePath, int kindMask, CWnd* parent = nullptr);
    ~CNewRestoreDlg() override;

  protected:
    bool HasRow(int kind) const override;
    std::wstring InitialCount(int kind) const override;
    unsigned RowTextId(int kind, int state) const override;
    unsigned PackageTextId() const override;
    std::wstring Title() const override;
    bool RedFailures() const override { return true; }
    void StartWork() override;
    // wParam: 1 when every row was cancelled.
    void WorkFinished(WPARAM allCancelled) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnUnpackFailed(WPARAM, LPARAM);
    void RestoreThread();
    int PackageCount(int kind) const;

    std::wstring m_strPackagePath;
    vexa::backup::BackupPackage* m_pPackage = nullptr;
    std::map<int, int> m_counts;
};
