// The busy animation windows that wait dialogs and pages embed: the frames are skin styles
// ("style_animate_1" to "_7", or "style_big_animate_1" to "_7") set one after the other on
// the node "static_animate", about ten a second, by a frame thread of the window's own. The
// owner sets m_hRunEvent while the window is shown (the frames run) and resets it while it is
// hidden (the animation stays on its frame).
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "app/ui/skinned_window.h"
#include "platform/base/event.h"

// The skin names the animation windows rely on.
namespace vexa::app::animate_skin {
inline constexpr wchar_t kLayout[] = L"animate_wnd";
inline constexpr wchar_t kBigLayout[] = L"big_animate_wnd";
inline constexpr wchar_t kBackground[] = L"static_wnd_bkg";
inline constexpr wchar_t kFrame[] = L"static_animate";
}  // namespace vexa::app::animate_skin

class CAnimateWnd : public CSkinWnd {
  public:
    // Messages to the window, both posted: 1025 starts the frame thread, 1026 shows a frame.
    static constexpr UINT kStartMessage = WM_USER + 1;
    static constexpr UINT kFrameMessage = WM_USER + 2;
    static constexpr int kFrameCount = 7;

    CAnimateWnd() = default;
    ~CAnimateWnd() override;

    // Creates the window as a child of `parent` (WS_CHILD, plus WS_VISIBLE when wanted).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The style of the background node "static_wnd_bkg": kept, and set at once when the
    // window exists.
    void SetBkgStyle(const std::wstring& style);
    // The frame shown last, 1 to 7 (0 before the first).
    int ShownFrame() const { return shownFrame_; }

    vexa::platform::Event m_hStopEvent{vexa::platform::Event::ResetMode::Auto};
    vexa::platform::Event m_hRunEvent{vexa::platform::Event::ResetMode::Manual};
    std::wstring m_strBkgStyle;

  protected:
    virtual const wchar_t* LayoutName() const { return vexa::app::animate_skin::kLayout; }
    virtual const wchar_t* FrameStylePrefix() const { return L"style_animate_"; }
    // Whether a frame message carries the frame node (wParam) and the frame (lParam) rather
    // than the frame alone (wParam).
    virtual bool FramesCarryNode() const { return false; }
    // 1026: shows the frame the message carries.
    virtual LRESULT OnFrame(WPARAM wParam, LPARAM lParam);
    // Sets frame `frame` on the node and redraws it.
    void ShowFrame(IPlugin* frameNode, int frame);

    int OnCreate() override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnStart(WPARAM wParam, LPARAM lParam);
    void FrameLoop(HWND window, IPlugin* frameNode, bool carryNode);
    void StopThread();

    std::thread m_hThread;
    std::atomic<bool> threadRunning_{false};
    int shownFrame_ = 0;
};

// The same animation in big frames; each frame message carries the frame node.
class CBigAnimateWnd : public CAnimateWnd {
  protected:
    const wchar_t* LayoutName() const override { return vexa::app::animate_skin::kBigLayout; }
    const wchar_t* FrameStylePrefix() const override { return L"style_big_animate_"; }
    bool FramesCarryNode() const override { return true; }
    LRESULT OnFrame(WPARAM wParam, LPARAM lParam) override;
};
