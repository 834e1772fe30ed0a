// Instorix's window: the package's icon, name, version, size and the permissions it asks
// for; the install button (the tool's own install through the debug bridge), the button
// that starts the main program and hands the file to it, and drops of one ".apk" file.
// When the main program runs with a phone connected, opening a file hands it over and
// only a short tip shows.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/ole_drop_target.h"
#include "platform/ui/point_font.h"

namespace vexa::instorix {

inline constexpr UINT WM_INSTALL_RESULT = WM_USER + 1;

// The icon view: the package's icon on the dialog's grey, fitted or centred.
class CImageWnd : public CWnd {
  public:
    // Decodes the bytes (PNG, JPEG or WebP); bytes that do not decode show nothing.
    void SetImage(const unsigned char* bytes, std::size_t size);
    void Clear();
    bool HasImage() const { return !image_.isNull(); }

  protected:
    void OnPaint(QPainter& painter) override;

  private:
    QImage image_;
};

// The short tip after a hand-off: caption-less, closes itself after about 2 seconds.
class CTipDialog : public CDialog {
  public:
    explicit CTipDialog(std::wstring text);

  protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

  private:
    std::wstring text_;
    CPointFont font_;
    CStatic label_;
    int ticks_ = 0;
};

// How long the start button waits for the main program; tests shorten it.
struct StartTimings {
    std::uint32_t firstLookMs = 100;
    std::uint32_t pollMs = 2000;
    std::uint32_t windowLimitMs = 60000;
    std::uint32_t settleMs = 3000;
};

class CInstorixDlg : public CDialog {
  public:
    enum ControlId : UINT {
        kIdInstall = IDOK,
        kIdDetails = 1000,
        kIdStatus = 1001,
        kIdStartMain = 1003,
        kIdPermissions = 1005,
    };

    explicit CInstorixDlg(std::wstring apkPath, StartTimings timings = {});
    ~CInstorixDlg() override;

    // Files dropped on the window (also reached from the drop target).
    void OnFilesDropped(const std::vector<std::wstring>& files);

    // For tests and screenshots.
    std::wstring DetailsText() const { return details_.GetWindowText(); }
    std::wstring StatusText() const { return status_.GetWindowText(); }
    std::vector<std::wstring> PermissionLines() const;
    bool InstallEnabled() const { return install_.IsWindowEnabled(); }
    bool IconShown() const { return icon_.HasImage(); }
    bool Installing() const { return busy_; }
    const std::wstring& ApkPath() const { return apkPath_; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    class DropTarget;

    void CreateControls();
    void OpenFile();
    void ShowBroken();
    // Hands the file to the running main program and shows the tip; false when it did not
    // take it.
    bool TryHandOff();
    void StartMainProgramAndHandOff();
    LRESULT OnInstallResult(WPARAM result, LPARAM stringId);
    void WaitForInstall();

    std::wstring apkPath_;
    StartTimings timings_;
    CPointFont font_;
    CImageWnd icon_;
    CStatic details_;
    CStatic status_;
    CStatic permissionsTitle_;
    CListCtrl permissions_;
    CButton install_;
    CButton startMain_;
    std::unique_ptr<DropTarget> dropTarget_;
    std::thread installThread_;
    std::atomic<bool> busy_{false};
};

}  // namespace vexa::instorix
