// CPhonePlayer: the phone screen panel of the home page (layout "phone_player"). It shows the
// connected phone's screen inside the skin's phone shell, refreshes it once or plays it live,
// takes screenshots into a file or onto the clipboard and opens the full-screen view. The
// home page hosts it in its node "phone_player" and calls Start on the first refresh after a
// connect, StopAutoplay whenever it leaves the phone alone and Reset on disconnect.
#pragma once

#include <string>
#include <vector>

#include "app/shell/image_player_for_screenshot.h"
#include "app/shell/screenshot_provider.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"
#include "platform/ui/tray_icon.h"

namespace vexa::shell::phone_player_skin {
inline constexpr wchar_t kLayout[] = L"phone_player";
inline constexpr wchar_t kImagePlayer[] = L"image_player";
inline constexpr wchar_t kPhoneModel[] = L"phone_model";
inline constexpr wchar_t kScreenshot[] = L"screenshot_button";
inline constexpr wchar_t kSetting[] = L"screenshot_setting_button";
inline constexpr wchar_t kRefresh[] = L"screenshot_refresh_button";
inline constexpr wchar_t kFullScreen[] = L"screenshot_fullscreen_button";
inline constexpr wchar_t kAutoplay[] = L"screenshot_autoplay_button";
inline constexpr wchar_t kStopAutoplay[] = L"screenshot_stop_autoplay_button";
}  // namespace vexa::shell::phone_player_skin

class CPhonePlayer : public CSkinWnd {
  public:
    // From the panel's frame source.
    static constexpr UINT kFrameMessage = WM_USER + 1;
    static constexpr UINT kFailureMessage = WM_USER + 2;
    // The screenshot setting menu and the right-button menu.
    static constexpr UINT kSaveModeCommand = 32773;
    static constexpr UINT kCopyModeCommand = 32774;
    static constexpr UINT kIncludeShellCommand = 32778;
    static constexpr UINT kScreenshotCommand = 32923;
    static constexpr UINT kFullScreenCommand = 32918;
    static constexpr UINT kPlayCommand = 32919;
    static constexpr UINT kStopCommand = 32920;
    static constexpr UINT kImageWindowId = 1;
    static constexpr UINT kToolTipId = 101;

    enum ScreenshotMode { kSaveToFile = 0, kCopyToClipboard = 1 };

    CPhonePlayer();
    ~CPhonePlayer() override;

    void Start();
    // One new picture; fromButton counts the usage event. Nothing while live.
    void Refresh(bool fromButton);
    void StartAutoplay();
    void StopAutoplay();
    void TakeScreenshot(int mode);
    void ShowFullScreen();
    void Reset();

    // The two menus as they would open now.
    std::vector<MenuCommand> SettingMenu() const;
    std::vector<MenuCommand> RightButtonMenu() const;

    CImagePlayerForScreenshot& ImageWindow() { return m_imagePlayer; }
    ScreenshotProvider& Provider() { return m_provider; }
    IPlugin* Node(const wchar_t* name) const;
    CVexaRemindTextPopupWnd& ToolTip() { return m_toolTip; }
    bool IsLive() const { return m_provider.IsContinuous(); }

    int m_nScreenshotMode = kSaveToFile;
    int m_nIncludeShell = 0;
    int m_nModelShell = 0;
    int m_nRelayoutCountdown = 0;
    // The shell the panel applies.
    std::wstring m_strShellName;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CPhonePlayer> kEvents[];

    LRESULT OnScreenshotNode(IPlugin*, int, int);
    LRESULT OnSettingNode(IPlugin*, int, int);
    LRESULT OnRefreshNode(IPlugin*, int, int);
    LRESULT OnFullScreenNode(IPlugin*, int, int);
    LRESULT OnAutoplayNode(IPlugin*, int, int);
    LRESULT OnStopAutoplayNode(IPlugin*, int, int);

    LRESULT OnFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnFailure(WPARAM wParam, LPARAM lParam);
    LRESULT OnRButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);

    void ShowRightButtonMenu();
    // The tool tip of the button under the point (client coordinates), unless a mouse
    // button is down or a tip is up.
    void ShowToolTip(POINT at, WPARAM keys);
    void ApplyShell();
    void EnableButtons(bool enable);
    // The autoplay button, or the stop button while live.
    void ShowAutoplayButton(bool autoplay);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pImageNode = nullptr;
    IPlugin* m_pPhoneModel = nullptr;
    IPlugin* m_pScreenshot = nullptr;
    IPlugin* m_pSetting = nullptr;
    IPlugin* m_pRefresh = nullptr;
    IPlugin* m_pFullScreen = nullptr;
    IPlugin* m_pAutoplay = nullptr;
    IPlugin* m_pStopAutoplay = nullptr;

    CImagePlayerForScreenshot m_imagePlayer;
    ScreenshotProvider m_provider;
    CVexaRemindTextPopupWnd m_toolTip;
};
