// The full-screen view of the phone's screen, for demonstrations: the live picture over the
// whole PC screen, following the phone's orientation, with tool bars that appear when the
// pointer comes near the top or bottom edge. The phone screen panel runs it modally inside
// its device operation; the view has its own frame source and image window.
#pragma once

#include "app/shell/full_screen_bars.h"
#include "app/shell/image_player_for_screenshot.h"
#include "app/shell/screenshot_provider.h"
#include "app/ui/skinned_window.h"

namespace vexa::shell {

// The dialog's rectangle for a cx x cy screen: one pixel past every edge.
RECT FullScreenRect(int cx, int cy);

}  // namespace vexa::shell

// The view's image window: tells the dialog to show the bars when the pointer is within the
// top or bottom edge, and to hide them when it is between.
class CImagePlayerForFullscreenDemo : public CImagePlayerForScreenshot {
  public:
    void SetNotify(HWND window, UINT showMessage, UINT hideMessage, int topEdge, int bottomEdge);
    bool BarsShown() const { return m_bBarsShown; }

  protected:
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);

    HWND m_hNotify = nullptr;
    UINT m_nShowMessage = 0;
    UINT m_nHideMessage = 0;
    int m_nTopEdge = 52;
    int m_nBottomEdge = 70;
    bool m_bBarsShown = false;
};

class CFullScreenDemonstrateDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 132;
    enum : UINT {
        kShowBars = WM_USER + 1,  // 1025
        kHideBars,
        kFrame,
        kFailure,
        kClose,
        kRotateRight,  // 1030, the first of the bottom bar's ten
        kRotateLeft,
        kStartLive,
        kStopLive,
        kRefresh,
        kSave,
        kCopy,
        kIncludeShell,
        kFillWindow,
        kNaturalSize,
        kOrientation,  // 1040
        kWatchOrientation,
    };
    static constexpr int kTopEdge = 52;
    static constexpr int kBottomEdge = 70;

    explicit CFullScreenDemonstrateDlg(int modelShell, CWnd* parent = nullptr);
    ~CFullScreenDemonstrateDlg() override;

    CImagePlayerForFullscreenDemo& ImageWindow() { return m_imagePlayer; }
    CTopBarOfFullscreenDemo& TopBar() { return m_topBar; }
    CBottomBarOfFullscreenDemo& BottomBar() { return m_bottomBar; }
    ScreenshotProvider& Provider() { return m_provider; }
    const RECT& FullRect() const { return m_rcFull; }
    int m_nIncludeShell = 0;

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnShowBars(WPARAM, LPARAM);
    LRESULT OnHideBars(WPARAM, LPARAM);
    LRESULT OnFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnFailure(WPARAM, LPARAM);
    LRESULT OnCloseView(WPARAM, LPARAM);
    LRESULT OnRotateRight(WPARAM, LPARAM);
    LRESULT OnRotateLeft(WPARAM, LPARAM);
    LRESULT OnStartLive(WPARAM, LPARAM);
    LRESULT OnStopLive(WPARAM, LPARAM);
    LRESULT OnRefresh(WPARAM, LPARAM);
    LRESULT OnSave(WPARAM, LPARAM);
    LRESULT OnCopy(WPARAM, LPARAM);
    LRESULT OnIncludeShell(WPARAM wParam, LPARAM);
    LRESULT OnFillWindow(WPARAM, LPARAM);
    LRESULT OnNaturalSize(WPARAM, LPARAM);
    LRESULT OnOrientation(WPARAM wParam, LPARAM lParam);
    LRESULT OnWatchOrientation(WPARAM, LPARAM);

    void StopWatching();
    void ShowBars(bool shown);
    // A screenshot saved (save) or copied, with the live picture paused meanwhile.
    void TakeScreenshot(bool save);

    IPlugin* m_pRoot = nullptr;
    CImagePlayerForFullscreenDemo m_imagePlayer;
    RECT m_rcFull{};
    ScreenshotProvider m_provider;
    CTopBarOfFullscreenDemo m_topBar;
    CBottomBarOfFullscreenDemo m_bottomBar;
};
