/*
 * Shows one package's details and either installs it or passes it to the main program. A path
 * comes from the constructor or from a drop; OpenFile parses it, then hands it over and closes the
 * window, or fills the controls and enables the install button. An install runs on its own thread,
 * which works on a copy of the path and reports by a posted message, so the controls are touched
 * on the window's thread alone. busy_ turns away drops and further installs until that message is
 * handled, and WaitForInstall has to join the thread before it is replaced or destroyed.
 */
#include "apktool/instorix_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "apktool/core/direct_install.h"
#include "apktool/core/hand_off_client.h"
#include "apktool/core/instorix_texts.h"
#include "apktool/core/main_program.h"
#include "apktool/core/permission_table.h"
#include "outside/apsis/apsis.h"
#include "platform/base/text_convert.h"

namespace vexa::instorix {
namespace {

constexpr UINT_PTR kTipTimer = 1;
constexpr int kTipTicks = 20;
const QColor kBackground(217, 217, 217);
const QColor kNoPicture(192, 192, 192);

const DialogTemplate kDialogTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 320, 200,
                                     kInstorixCaption};
const DialogTemplate kTipTemplate{WS_POPUP, 184, 22, L""};

// A control's place from dialog units.
RECT Place(int x, int y, int width, int height) {
    const int left = DialogUnitsToPixelsX(x);
    const int top = DialogUnitsToPixelsY(y);
    // Width and height are converted apart from the position, so controls of equal size in units
    // stay equal in pixels wherever they stand.
    return RECT{left, top, left + DialogUnitsToPixelsX(width), top + DialogUnitsToPixelsY(height)};
}

void PaintGrey(CWnd& window) {
    QWidget* widget = window.GetWidget();
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kBackground);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Line ends as the label shows them.
std::wstring ForLabel(std::wstring text) {
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos;
         at = text.find(L"\r\n", at)) {
        // Drops the "\r" and keeps the "\n", so "a\r\nb" becomes "a\nb"; the search goes on from
        // the same index, which now holds the "\n".
        text.erase(at, 1);
    }
    return text;
}

std::optional<std::uint32_t> FileSize(const std::wstring& path) {
    std::error_code error;
    // The error_code form does not throw for a missing or unreadable file; the caller then passes
    // an empty size to the details text.
    const auto size = std::filesystem::file_size(text::WideToUtf8(path), error);
    if (error) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(size);  // taken as 32 bits, as the size text expects
}

}  // namespace

// ---- icon view ----

void CImageWnd::SetImage(const unsigned char* bytes, std::size_t size) {
    // Emptied first, so bytes that are missing or do not decode leave the plain grey field and not
    // the previous package's icon.
    image_ = QImage();
    if (bytes && size > 0) {
        image_.loadFromData(bytes, static_cast<int>(size));
    }
    Invalidate();
}

void CImageWnd::Clear() {
    image_ = QImage();
    Invalidate();
}

void CImageWnd::OnPaint(QPainter& painter) {
    RECT client;
    GetClientRect(&client);
    const QRect area(0, 0, client.right, client.bottom);
    if (image_.isNull()) {
        painter.fillRect(area, kNoPicture);
        return;
    }
    painter.fillRect(area, kBackground);
    // An image wider than the view, or at least as tall, is drawn over the whole area without
    // keeping its proportions; a smaller one is centred at its own size. In a 72 by 72 view, a 48
    // by 48 icon lands at (12, 12) and a 96 by 96 icon is shrunk to fit.
    if (area.width() < image_.width() || area.height() <= image_.height()) {
        painter.drawImage(area, image_);
    } else {
        painter.drawImage((area.width() - image_.width()) / 2,
                          (area.height() - image_.height()) / 2, image_);
    }
}

// ---- tip ----

CTipDialog::CTipDialog(std::wstring text) : CDialog(kTipTemplate), text_(std::move(text)) {}

BOOL CTipDialog::OnInitDialog() {
    PaintGrey(*this);
    font_.CreatePointFont(120, L"宋体");
    // The tip's dialog units are those of its 12-point font, half as large again as the
    // 8-point units of the layer's templates.
    const auto scaled = [](int units) { return units * 3 / 2; };
    // Integer arithmetic rounds down: 184 by 22 units become 276 by 33, and the label's top of 7
    // becomes 10.
    MoveWindow(0, 0, DialogUnitsToPixelsX(scaled(184)), DialogUnitsToPixelsY(scaled(22)));
    label_.Create(text_.c_str(), WS_VISIBLE, Place(scaled(2), scaled(7), scaled(181), scaled(8)),
                  this, 1006);
    label_.SetFont(font_.GetSafeHandle());
    if (auto* label = qobject_cast<QLabel*>(label_.GetWidget())) {
        label->setAlignment(Qt::AlignCenter);
    }
    CenterWindow();
    SetTimer(kTipTimer, 100);
    return TRUE;
}

void CTipDialog::OnTimer(UINT_PTR id) {
    // The count must exceed kTipTicks, so the tip closes on tick 21, about 2.1 s at 100 ms a tick.
    if (id == kTipTimer && ++ticks_ > kTipTicks) {
        KillTimer(kTipTimer);
        EndDialog(IDOK);
    }
}

// ---- drops ----

class CInstorixDlg::DropTarget : public COleDropTarget {
  public:
    // The dialog owns this object and revokes it in OnDestroy, which keeps the reference valid
    // while drops can arrive.
    explicit DropTarget(CInstorixDlg& dialog) : dialog_(dialog) {}
    // Every drag is accepted as a copy; the files themselves are judged after the drop, in
    // OnFilesDropped.
    DROPEFFECT OnDragEnter(CWnd*, POINT) override { return DROPEFFECT_COPY; }
    BOOL OnDrop(CWnd*, const std::vector<std::wstring>* files, POINT) override {
        if (!files) {
            return FALSE;
        }
        dialog_.OnFilesDropped(*files);
        return TRUE;
    }

  private:
    CInstorixDlg& dialog_;
};

// ---- dialog ----

CInstorixDlg::CInstorixDlg(std::wstring apkPath, StartTimings timings)
    : CDialog(kDialogTemplate), apkPath_(std::move(apkPath)), timings_(timings) {}

CInstorixDlg::~CInstorixDlg() {
    // Destroying a thread object that is still joinable would end the program, so the join is
    // repeated here in case OnDestroy did not run.
    WaitForInstall();
}

const MessageMap* CInstorixDlg::GetMessageMap() const {
    // Built on the first call and shared by all instances; the link to the base map lets messages
    // not listed here reach CDialog.
    static const MessageMap map{CDialog::GetMessageMap(),
                                {OnMessage(WM_INSTALL_RESULT, &CInstorixDlg::OnInstallResult)}};
    return &map;
}

void CInstorixDlg::CreateControls() {
    font_.CreatePointFont(90, L"宋体");
    install_.Create(L"安装", WS_VISIBLE, Place(263, 177, 50, 16), this, kIdInstall);
    details_.Create(L"", WS_VISIBLE, Place(67, 7, 209, 51), this, kIdDetails);
    status_.Create(L"请点击安装,把程序安装至手机", WS_VISIBLE, Place(7, 167, 252, 9), this,
                   kIdStatus);
    startMain_.Create(kStartMainProgramText, WS_VISIBLE, Place(7, 179, 84, 14), this, kIdStartMain);
    permissionsTitle_.Create(L"此应用程序具有以下权限：", WS_VISIBLE, Place(7, 62, 190, 8), this,
                             0xFFFF);
    permissions_.Create(WS_VISIBLE | LVS_REPORT, Place(7, 73, 306, 90), this, kIdPermissions);
    permissions_.InsertColumn(0, InstorixString(kIdsPermissionColumn), LVCFMT_LEFT, 400);
    for (CWnd* control :
         {static_cast<CWnd*>(&install_), static_cast<CWnd*>(&details_),
          static_cast<CWnd*>(&status_), static_cast<CWnd*>(&startMain_),
          static_cast<CWnd*>(&permissionsTitle_), static_cast<CWnd*>(&permissions_)}) {
        control->SetFont(font_.GetSafeHandle());
    }
    if (auto* label = qobject_cast<QLabel*>(details_.GetWidget())) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // This rectangle is in pixels, a square of 72, while the other controls are placed in dialog
    // units.
    icon_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{8, 8, 80, 80}, this, 0xFFFE);
}

BOOL CInstorixDlg::OnInitDialog() {
    PaintGrey(*this);
    // The controls must exist before OpenFile, which writes to them. The install button stays
    // disabled until a package has been parsed.
    CreateControls();
    install_.EnableWindow(FALSE);
    dropTarget_ = std::make_unique<DropTarget>(*this);
    dropTarget_->Register(this);
    CenterWindow();
    if (apkPath_.empty()) {
        status_.SetWindowText(InstorixString(kIdsDropHint).c_str());
    } else {
        OpenFile();
    }
    return TRUE;
}

void CInstorixDlg::ShowBroken() {
    // Clears what an earlier package left behind, since a broken file can be dropped on a window
    // that already shows a good one.
    permissions_.DeleteAllItems();
    icon_.Clear();
    details_.SetWindowText(InstorixString(kIdsBrokenApk).c_str());
    status_.SetWindowText(InstorixString(kIdsDropHint).c_str());
    install_.EnableWindow(FALSE);
}

void CInstorixDlg::OpenFile() {
    ApkInfo* info = libApsis_ParseFile(apkPath_.c_str());
    if (!info) {
        ShowBroken();
        return;
    }
    // Checked after parsing, so a file that cannot be read is shown as broken here and is not
    // handed over. When the hand-off fails, the window carries on as the install tool.
    if (MainWindowExists() && TryHandOff()) {
        libApsis_FreeInfo(info);
        EndDialog(IDOK);
        return;
    }
    status_.SetWindowText(InstorixString(kIdsPressInstall).c_str());
    install_.EnableWindow(TRUE);
    details_.SetWindowText(ForLabel(::DetailsText(info->GetApplicationName(),
                                                  info->GetVersionName(), FileSize(apkPath_)))
                               .c_str());
    icon_.SetImage(info->GetIconData(), info->GetIconSize());
    std::vector<std::wstring> names;
    for (int i = 0; i < info->GetPermissionCount(); ++i) {
        const wchar_t* name = info->GetPermissionName(i);
        // A missing name becomes an empty string, because a std::wstring cannot be built from a
        // null pointer.
        names.emplace_back(name ? name : L"");
    }
    permissions_.DeleteAllItems();
    for (const std::wstring& description : DescribePermissions(names)) {
        permissions_.InsertItem(permissions_.GetItemCount(), description, -1);
    }
    // Freed only now, as the texts and icon bytes used above are read through info; the hand-off
    // path frees it separately.
    libApsis_FreeInfo(info);
}

bool CInstorixDlg::TryHandOff() {
    const std::optional<int> answer = HandOffApk(apkPath_);
    if (!answer) {
        // Only a missing answer counts as failure. Any number the main program returns ends the
        // attempt, and HandOffTip picks the text for it.
        return false;
    }
    CTipDialog tip(HandOffTip(*answer));
    // Blocks until the tip closes, so the caller ends this dialog after the tip has been seen.
    tip.DoModal();
    return true;
}

std::vector<std::wstring> CInstorixDlg::PermissionLines() const {
    std::vector<std::wstring> lines;
    for (int row = 0; row < permissions_.GetItemCount(); ++row) {
        lines.push_back(permissions_.GetItemText(row, 0));
    }
    return lines;
}

void CInstorixDlg::OnFilesDropped(const std::vector<std::wstring>& files) {
    if (busy_) {
        return;
    }
    // The verdict can hold a path, a message to show, or neither, in which case the drop is
    // ignored silently.
    const DropVerdict verdict = CheckDrop(files);
    if (verdict.path) {
        apkPath_ = *verdict.path;
        OpenFile();
    } else if (!verdict.message.empty()) {
        MessageBox(GetSafeHwnd(), verdict.message.c_str(), kInstorixCaption, MB_OK);
    }
}

void CInstorixDlg::OnOK() {
    if (busy_ || apkPath_.empty()) {
        return;
    }
    install_.EnableWindow(FALSE);
    startMain_.EnableWindow(FALSE);
    status_.SetWindowText(InstorixString(kIdsInstalling).c_str());
    busy_ = true;
    // The thread object may still hold an earlier run; assigning over a joinable thread would end
    // the program.
    WaitForInstall();
    const HWND self = GetSafeHwnd();
    // Takes the window handle and a copy of the path, not the dialog, so apkPath_ is not shared
    // between threads.
    installThread_ = std::thread([self, path = apkPath_] {
        const InstallReport report = RunDirectInstall(path);
        ::PostMessage(self, WM_INSTALL_RESULT, static_cast<WPARAM>(report.result), report.stringId);
    });
}

LRESULT CInstorixDlg::OnInstallResult(WPARAM result, LPARAM stringId) {
    int text = kIdsInstalled;
    switch (static_cast<InstallResult>(result)) {
        case InstallResult::kInstalled:
            break;
        case InstallResult::kUnreachable:
            text = kIdsUnreachable;
            break;
        case InstallResult::kFailed:
            // The string id sent with the message is used for this result alone; the others have
            // fixed texts.
            text = static_cast<int>(stringId);
            break;
        case InstallResult::kSeveralPhones:
            text = kIdsSeveralPhones;
            break;
    }
    status_.SetWindowText(InstorixString(text).c_str());
    if (static_cast<InstallResult>(result) != InstallResult::kInstalled) {
        // After a success the button stays disabled until OpenFile accepts a package again.
        install_.EnableWindow(TRUE);
    }
    startMain_.EnableWindow(TRUE);
    // Posting this message was the thread's last step, so the join is short.
    WaitForInstall();
    busy_ = false;
    return 0;
}

BOOL CInstorixDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The install button carries IDOK and goes through the base class to OnOK.
    if (LOWORD(wParam) == kIdStartMain) {
        StartMainProgramAndHandOff();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CInstorixDlg::StartMainProgramAndHandOff() {
    // Hidden first, because the sleeps and the polling below block this thread and the window
    // could not repaint.
    ShowWindow(SW_HIDE);
    if (!MainWindowExists()) {
        StartMainProgram();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timings_.firstLookMs));
    const bool found = WaitForMainWindow(timings_.pollMs, timings_.windowLimitMs);
    if (found) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timings_.settleMs));
    }
    // TryHandOff runs only if the window was found. The dialog closes either way, and IDCANCEL
    // makes the program exit with 1.
    EndDialog(found && TryHandOff() ? IDOK : IDCANCEL);
}

void CInstorixDlg::WaitForInstall() {
    // The check makes repeated calls harmless, as a joined thread is no longer joinable.
    if (installThread_.joinable()) {
        installThread_.join();
    }
}

void CInstorixDlg::OnDestroy() {
    if (dropTarget_) {
        dropTarget_->Revoke();
    }
    // Closing the window during an install waits here until RunDirectInstall returns.
    WaitForInstall();
}

}  // namespace vexa::instorix
