// A spinner: a child window that turns one picture on top of another, drawn by a render
// thread of its own about ten frames a second, and only while the window is visible. The
// home page shows the skin's "spinner.png" turning on "spinner_bkg.png".
#pragma once

#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/ui/animated_image.h"
#include "app/ui/colour_ref.h"
#include "platform/base/event.h"
#include "platform/ui/wnd.h"

class CRotateAnimateWnd : public CWnd {
  public:
    // Posted by the render thread when a new frame is ready.
    static constexpr UINT kFrameReadyMessage = WM_USER + 1;

    CRotateAnimateWnd() = default;
    ~CRotateAnimateWnd() override;

    // Loads the turning picture and the one behind it and starts over at angle 0; the render
    // thread runs while both loaded. TRUE when both pictures loaded.
    BOOL SetImages(const std::wstring& spinPath, const std::wstring& bkgPath);
    // The frame drawn last (a null image before the first).
    QImage Frame() const;

    std::unique_ptr<AnimatedImage> m_pSpinImage;
    std::unique_ptr<AnimatedImage> m_pBkgImage;
    vexa::platform::Event m_hStopEvent{vexa::platform::Event::ResetMode::Auto};
    vexa::platform::Event m_hRunEvent{vexa::platform::Event::ResetMode::Manual};
    std::atomic<COLORREF> m_crBackdrop{0};
    // The angle of the frame drawn last, 0 to 359, and the degrees added per frame.
    std::atomic<int> m_nAngle{0};
    std::atomic<int> m_nStep{30};

  protected:
    void OnDestroy() override;
    void OnPaint(QPainter& painter) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
    LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
    void RenderLoop(HWND window);
    QImage DrawFrame(int angle) const;
    void StopThread();
    void FreePictures();

    std::thread m_hThread;
    // The frame bitmap: drawn whole by the render thread, swapped in under the lock.
    mutable std::mutex frameMutex_;
    QImage m_pFrameBitmap;
};
