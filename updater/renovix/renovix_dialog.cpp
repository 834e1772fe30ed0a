/*
 * Shows an update that runs on a second thread. OnInitDialog builds the controls and starts the
 * worker, whose callback only posts messages; OnStep receives them on the window's thread and is
 * where the step changes reach the controls. In the other direction the two share the atomic
 * cancel flag. The worker is joined before the dialog ends, on the final step, in OnDestroy or at
 * the latest in the destructor, because it uses members of the dialog.
 */
#include "updater/renovix/renovix_dialog.h"

#include <chrono>
#include <cstdio>

#include "platform/ui/window_close_command.h"

namespace vexa::renovix {
namespace {

constexpr UINT_PTR kCountdownTimer = 1;
const DialogTemplate kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 292, 100, L""};

// A steady clock, so setting the system time does not disturb the speed; only differences of these
// values carry meaning.
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A control's place from dialog units.
RECT Place(int x, int y, int width, int height) {
    const int left = DialogUnitsToPixelsX(x);
    const int top = DialogUnitsToPixelsY(y);
    return RECT{left, top, left + DialogUnitsToPixelsX(width), top + DialogUnitsToPixelsY(height)};
}

// A total of 0 gives 0 instead of a division by zero. The double avoids the 32-bit overflow that
// done * 100 would reach at about 43 million. The result is cut, not rounded: 2 of 3 gives 66.
int Percent(std::uint32_t done, std::uint32_t total) {
    return total > 0 ? static_cast<int>(static_cast<double>(done) / total * 100) : 0;
}

}  // namespace

// The letter is not checked against the value, as values are already text. "%d/%d" with 3 and 10
// gives "3/10"; with 3 alone it gives "3/%d", since a placeholder without a value is copied as it
// stands. Surplus values are ignored, and inserted text is not searched for placeholders again.
std::wstring FillPattern(const std::wstring& pattern, std::initializer_list<std::wstring> values) {
    std::wstring out;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'%' && i + 1 < pattern.size()) {
            const wchar_t kind = pattern[i + 1];
            if (kind == L'%') {
                out += L'%';
                ++i;
                continue;
            }
            if ((kind == L'd' || kind == L's') && value != values.end()) {
                out += *value++;
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// 1000 gives "1000b/s" and 1536 gives "1.50kb/s".
std::wstring SpeedText(std::uint64_t bytesPerSecond) {
    wchar_t text[64];
    if (bytesPerSecond > 1000) {
        std::swprintf(text, 64, L"%.2fkb/s", static_cast<double>(bytesPerSecond) / 1024);
    } else {
        std::swprintf(text, 64, L"%db/s", static_cast<int>(bytesPerSecond));
    }
    return text;
}

// The strings are kept by reference and must outlive the dialog, while the settings become its
// own.
CRenovixDlg::CRenovixDlg(const RenovixStrings& strings, WorkerSettings settings)
    : CDialog(kTemplate), strings_(strings), settings_(std::move(settings)) {}

CRenovixDlg::~CRenovixDlg() {
    // Destroying a thread that is still joinable would terminate the program.
    WaitForWorker();
}

// The map is built on first use and shared by all dialogs of this class; it is chained to the base
// class's map.
const MessageMap* CRenovixDlg::GetMessageMap() const {
    static const MessageMap map{CDialog::GetMessageMap(),
                                {OnMessage(WM_RENOVIX_STEP, &CRenovixDlg::OnStep)}};
    return &map;
}

void CRenovixDlg::CreateControls() {
    font_.CreatePointFont(90, L"宋体");
    status_.Create(L"作业准备中，请稍候...", WS_VISIBLE, Place(7, 7, 232, 8), this, kIdStatus);
    progress_.Create(WS_VISIBLE, Place(7, 23, 278, 14), this, kIdProgress);
    detail_.Create(L"---", WS_VISIBLE, Place(7, 55, 271, 8), this, kIdDetail);
    // OK and Cancel are created hidden in the same place. The step handlers show one at a time.
    ok_.Create(strings_.Get(kIdsOk).c_str(), 0, Place(235, 77, 50, 16), this, IDOK);
    cancel_.Create(strings_.Get(kIdsCancel).c_str(), 0, Place(235, 77, 50, 16), this, IDCANCEL);
    for (CWnd* control :
         {static_cast<CWnd*>(&status_), static_cast<CWnd*>(&progress_),
          static_cast<CWnd*>(&detail_), static_cast<CWnd*>(&ok_), static_cast<CWnd*>(&cancel_)}) {
        control->SetFont(font_.GetSafeHandle());
    }
}

BOOL CRenovixDlg::OnInitDialog() {
    SetWindowText(strings_.Get(kIdsCaption).c_str());
    CreateControls();
    CenterWindow();
    // The handle is copied for the callback, which needs nothing else of the dialog to post its
    // steps.
    const HWND self = GetSafeHwnd();
    // Started last, when the controls its steps will change exist. The thread reads settings_ and
    // cancelFlag_ through this, so it has to end before they do.
    worker_ = std::thread([this, self] {
        RunUpdate(settings_, cancelFlag_, [self](const StepReport& report) {
            // These two steps carry a pair of numbers and travel as a record; the others fit a
            // single code. OnStep must make the same distinction.
            if (report.step == kStepDownloadProgress || report.step == kStepInstallProgress) {
                auto record =
                    std::make_shared<ProgressRecord>(ProgressRecord{report.total, report.done});
                // Taken before the shared pointer is moved away, since it is empty afterwards; the
                // record itself keeps its address.
                const LPARAM address = reinterpret_cast<LPARAM>(record.get());
                ::PostMessage(self, WM_RENOVIX_STEP, report.step, address, std::move(record));
            } else {
                ::PostMessage(self, WM_RENOVIX_STEP, report.step, report.code);
            }
        });
    });
    return TRUE;
}

bool CRenovixDlg::CloseOffered() const {
    return IsCloseCommandEnabled(GetSafeHwnd()) != FALSE;
}

// May be called repeatedly, as a joined or never started thread is not joinable. It blocks the
// window's thread, which works because the worker posts its steps: sending them would leave both
// threads waiting for each other.
void CRenovixDlg::WaitForWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void CRenovixDlg::OnCancel() {
    // Cancel, Escape and Close only ask; the worker ends the dialog with its final step.
    cancelFlag_ = true;
}

void CRenovixDlg::OnDestroy() {
    KillTimer(kCountdownTimer);
    // A window closed from outside does not wait out a transfer; an install runs to its end.
    cancelFlag_ = true;
    // The flag has to be set before this wait, or a running transfer would be waited out. After it
    // no more steps are posted to the window being destroyed.
    WaitForWorker();
}

LRESULT CRenovixDlg::OnStep(WPARAM step, LPARAM detail) {
    switch (step) {
        case kStepCheck:
            status_.SetWindowText(strings_.Get(kIdsDownloadingManifest).c_str());
            progress_.SetRange32(0, 100);
            progress_.SetPos(0);
            detail_.SetWindowText(L"");
            break;
        case kStepDownload:
            // Cancel first becomes visible with the download, having been created hidden.
            cancel_.EnableWindow(TRUE);
            cancel_.ShowWindow(SW_SHOW);
            status_.SetWindowText(strings_.Get(kIdsDownloadingPackage).c_str());
            break;
        case kStepCheckFailed:
        case kStepFailed:
            // The worker has posted its last step, so this wait is for its remaining return. A
            // cancel ends here too, told apart only by its code.
            WaitForWorker();
            ShowFinalMessage(static_cast<int>(detail));
            EndDialog(IDCANCEL);
            break;
        case kStepDownloadProgress:
            // The value is an address only for the two progress steps; reading the code of another
            // step this way would be a wild pointer.
            OnDownloadProgress(*reinterpret_cast<const ProgressRecord*>(detail));
            break;
        case kStepInstall:
            // From here on nothing stops the install: neither button nor title bar offers it.
            cancel_.EnableWindow(FALSE);
            cancel_.ShowWindow(SW_HIDE);
            EnableCloseCommand(GetSafeHwnd(), FALSE);
            status_.SetWindowText(strings_.Get(kIdsInstalling).c_str());
            detail_.SetWindowText(L"");
            // The same bar starts again for the install and keeps the range of 0 to 100 set by the
            // check step.
            progress_.SetPos(0);
            break;
        case kStepInstallProgress:
            OnInstallProgress(*reinterpret_cast<const ProgressRecord*>(detail));
            break;
        case kStepComplete:
            OnComplete();
            break;
        default:
            break;
    }
    return 0;
}

void CRenovixDlg::ShowFinalMessage(int code) {
    // The general package failure, shown for a code that has no case below.
    int id = kIdsPackageFailed;
    switch (code) {
        case kCodeManifestFailed:
            id = kIdsManifestFailed;
            break;
        case kCodeBadManifest:
            id = kIdsBadManifest;
            break;
        case kCodeNoPackage:
            id = kIdsNoPackage;
            break;
        case kCodeCanceled:
            id = kIdsCanceled;
            break;
        default:
            break;
    }
    MessageBox(GetSafeHwnd(), strings_.Get(id).c_str(), L"Renovix", MB_OK);
}

void CRenovixDlg::OnDownloadProgress(const ProgressRecord& record) {
    // With an unknown total the bar stays where it is, and only the text moves on.
    if (record.total > 0) {
        progress_.SetPos(Percent(record.done, record.total));
    }
    const std::uint64_t now = NowMs();
    // The speed is measured anew after more than a second; records in between reuse the last text.
    // 512000 bytes in 2000 ms are 256000 per second, shown as "250.00kb/s". The first measurement
    // has no earlier point and shows 0.
    if (now - lastSpeedTick_ > 1000) {
        // If done falls behind the last measurement the difference counts as 0, since the unsigned
        // subtraction would wrap to a huge number.
        const std::uint64_t bytes =
            record.done >= lastSpeedBytes_ ? record.done - lastSpeedBytes_ : 0;
        speedText_ = SpeedText(lastSpeedTick_ == 0 ? 0 : bytes * 1000 / (now - lastSpeedTick_));
        lastSpeedTick_ = now;
        lastSpeedBytes_ = record.done;
    }
    detail_.SetWindowText(
        FillPattern(strings_.Get(kIdsDownloadProgress),
                    {std::to_wstring(record.done), std::to_wstring(record.total), speedText_})
            .c_str());
}

void CRenovixDlg::OnInstallProgress(const ProgressRecord& record) {
    progress_.SetPos(Percent(record.done, record.total));
    detail_.SetWindowText(FillPattern(strings_.Get(kIdsInstallProgress),
                                      {std::to_wstring(record.done), std::to_wstring(record.total)})
                              .c_str());
}

// The install step has already hidden Cancel, so OK can take its place.
void CRenovixDlg::OnComplete() {
    WaitForWorker();
    status_.SetWindowText(strings_.Get(kIdsComplete).c_str());
    progress_.ShowWindow(SW_HIDE);
    detail_.ShowWindow(SW_HIDE);
    ok_.EnableWindow(TRUE);
    ok_.ShowWindow(SW_SHOW);
    countdown_ = 5;
    SetTimer(kCountdownTimer, 1000);
}

void CRenovixDlg::OnTimer(UINT_PTR id) {
    if (id != kCountdownTimer) {
        return;
    }
    // Compares first, then decrements. From 5, the first four ticks leave 4, 3, 2 and 1 on the
    // button, and the fifth closes the dialog, about five seconds after completion. During the
    // first second OK shows no number.
    if (countdown_-- <= 1) {
        KillTimer(kCountdownTimer);
        EndDialog(IDOK);
        return;
    }
    ok_.SetWindowText(
        FillPattern(L"%s(%d)", {strings_.Get(kIdsOk), std::to_wstring(countdown_)}).c_str());
}

}  // namespace vexa::renovix
