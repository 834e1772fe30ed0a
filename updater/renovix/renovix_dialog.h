// The updater's dialog: status text, progress bar, detail text and the OK and Cancel buttons.
// It starts the worker, shows each step the worker posts (WM_USER+1: step in wParam, message
// code or progress record in lParam) and ends with a message box after a failure or a cancel,
// or with OK counting down from 4 to 1 after a completed update.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/point_font.h"
#include "updater/renovix/renovix_strings.h"
#include "updater/renovix/update_worker.h"

namespace vexa::renovix {

inline constexpr UINT WM_RENOVIX_STEP = WM_USER + 1;

// The progress record that travels with steps 80 and 144.
struct ProgressRecord {
    std::uint32_t total = 0;
    std::uint32_t done = 0;
};

// The pattern with each "%d" and "%s" replaced by the next value, in order ("%%" gives "%").
std::wstring FillPattern(const std::wstring& pattern, std::initializer_list<std::wstring> values);

// The speed text of a rate in bytes per second: "%.2fkb/s" above 1000, else "%db/s".
std::wstring SpeedText(std::uint64_t bytesPerSecond);

class CRenovixDlg : public CDialog {
  public:
    enum ControlId : UINT {
        kIdProgress = 1000,
        kIdStatus = 1001,
        kIdDetail = 1002,
    };

    CRenovixDlg(const RenovixStrings& strings, WorkerSettings settings);
    ~CRenovixDlg() override;

    // For tests and screenshots: the texts shown now.
    std::wstring StatusText() const { return status_.GetWindowText(); }
    std::wstring DetailText() const { return detail_.GetWindowText(); }
    std::wstring OkText() const { return ok_.GetWindowText(); }
    bool CancelShown() const { return cancel_.IsWindowVisible(); }
    bool CloseOffered() const;
    int Position() { return progress_.GetPos(); }
    bool CancelRequested() const { return cancelFlag_.load(); }

  protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnStep(WPARAM step, LPARAM detail);
    void CreateControls();
    void WaitForWorker();
    void ShowFinalMessage(int code);
    void OnDownloadProgress(const ProgressRecord& record);
    void OnInstallProgress(const ProgressRecord& record);
    void OnComplete();

    const RenovixStrings& strings_;
    WorkerSettings settings_;
    CPointFont font_;
    CStatic status_;
    CProgressCtrl progress_;
    CStatic detail_;
    CButton ok_;
    CButton cancel_;
    std::atomic<bool> cancelFlag_{false};
    std::thread worker_;
    std::wstring speedText_;
    std::uint64_t lastSpeedTick_ = 0;
    std::uint64_t lastSpeedBytes_ = 0;
    int countdown_ = 0;
};

}  // namespace vexa::renovix
