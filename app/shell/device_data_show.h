// The home page's counts widget: the phone's message, contact and app totals on three buttons
// that switch the main window to the matching tab. A hidden child of the home page, made with
// CWnd::Create and hosted in the page's node "Device_Data_WndObj".
#pragma once

#include <cstdint>

#include "app/ui/skinned_window.h"

class CDeviceDataShow : public CSkinWnd {
  public:
    CDeviceDataShow() = default;
    ~CDeviceDataShow() override;

    // Where the tab buttons post their tab choice: the frame and its tab-select message.
    void SetTabTarget(HWND target, UINT message);
    // Reads the totals from the current session, puts them on the buttons and shows the
    // widget. The caller holds the device-operation guard.
    void Refresh();

    // The totals of the last refresh.
    std::int32_t ShortMsgTotal() const { return m_nShortMsgTotal; }
    std::int32_t ContactTotal() const { return m_nContactTotal; }
    std::int32_t AppTotal() const { return m_nAppTotal; }

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    LRESULT OnSmsTab(IPlugin*, int, int);
    LRESULT OnContactTab(IPlugin*, int, int);
    LRESULT OnAppTab(IPlugin*, int, int);
    void SelectTab(int usageEvent, WPARAM tab);
    void UpdateButtonTexts();

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pSmsButton = nullptr;
    IPlugin* m_pContactButton = nullptr;
    IPlugin* m_pAppButton = nullptr;

    std::int32_t m_nShortMsgTotal = 0;
    std::int32_t m_nContactTotal = 0;
    std::int32_t m_nAppTotal = 0;

    HWND m_hTabTarget = nullptr;
    UINT m_nTabMessage = 0;
};
