// CNewBackUpDialog: the backup's progress dialog. Its worker writes every chosen kind into a
// member file of a private staging folder and packs the members into the package file; the
// dialog ends with the finish and open-folder buttons (IDOK), or closes at once when nothing
// was written: IDCANCEL when the phone went or every kind was cancelled, kFailedResult after
// the failure message. Only IDOK stands for a backup made.
#pragma once

#include <functional>
#include <string>

#include "app/backup/kind_progress_dialog.h"

class CNewBackUpDialog : public CKindProgressDialog {
  public:
    CNewBackUpDialog(int kindMask, std::wstring packagePath, CWnd* parent = nullptr);
    ~CNewBackUpDialog() override;

    // Shows the package's folder in the desktop's file manager; replaceable for tests.
    std::function<bool(const std::wstring& folder)> m_openFolder;

  protected:
    bool HasRow(int kind) const override;
    unsigned RowTextId(int kind, int state) const override;
    unsigned PackageTextId() const override;
    void StartWork() override;
    // wParam: 1 when the package file was written.
    void WorkFinished(WPARAM written) override;
    void OnOpenFolder() override;

  private:
    void BackupThread();

    std::wstring m_strPackagePath;
};
