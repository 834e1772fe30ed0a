// The storage choice dialog of the task centre: where apps are installed, asked the first
// time an app task is added, or the news that a push went to the other storage because the
// preferred one was full. It answers yes by itself after three seconds.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"

namespace vexa::task {

namespace install_tip_skin {
inline constexpr wchar_t kLayout[] = L"install_tip_wnd";
inline constexpr wchar_t kYes[] = L"install_tip_wnd_btn_yes";
inline constexpr wchar_t kNo[] = L"install_tip_wnd_btn_no";
inline constexpr wchar_t kToMemory[] = L"radio_to_memory";
inline constexpr wchar_t kToSdCard[] = L"radio_to_sdcard";
inline constexpr wchar_t kTips[] = L"install_tip_tips";
inline constexpr wchar_t kContent[] = L"install_tip_contect";
inline constexpr wchar_t kClose[] = L"install_tip_close_btn";
}  // namespace install_tip_skin

class CInstallTipWnd : public CSkinDialog {
  public:
    static constexpr int kModeInstallPlace = 0;
    static constexpr int kModeUploadRedirected = 3;
    // The values of the upload-redirected mode.
    static constexpr int kPhoneFullUsedSdCard = 2;
    static constexpr int kSdCardFullUsedPhone = 1;
    static constexpr int kCountdownSeconds = 3;

    CInstallTipWnd(CWnd* owner, int mode, int value = 0);

    int m_nMode;
    int m_nValue;
    int m_nTicks = 0;
    std::wstring m_strYesText;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pYes = nullptr;
    IPlugin* m_pNo = nullptr;
    IPlugin* m_pToMemory = nullptr;
    IPlugin* m_pToSdCard = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    void OnTimer(UINT_PTR id) override;
    // Esc leaves the dialog up: it answers by button or by its countdown.
    void OnCancel() override {}

  private:
    static const PluginEventEntry<CInstallTipWnd> kEvents[];

    void FillInstallPlace();
    void FillUploadRedirected();
    void ShowCountdown(int seconds);
    // Stores the answer and ends the dialog with the result.
    void Answer(int result);
    LRESULT OnYes(IPlugin*, int, int);
    LRESULT OnNo(IPlugin*, int, int);
};

}  // namespace vexa::task
