/*
 * Draws a turning picture on a render thread and paints the latest finished frame on the window's
 * thread. The render thread stores a frame under frameMutex_ and posts kFrameReadyMessage, which
 * invalidates the window so that OnPaint draws a copy. The two source pictures have no lock, so
 * the thread must be stopped before they are replaced or freed. m_hRunEvent follows the window's
 * visibility, and m_hStopEvent ends the thread.
 */
#include "app/ui/rotate_animate_wnd.h"

#include <QPainter>

namespace {

constexpr std::uint32_t kFramePeriodMs = 100;

}  // namespace

CRotateAnimateWnd::~CRotateAnimateWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    StopThread();
}

BOOL CRotateAnimateWnd::SetImages(const std::wstring& spinPath, const std::wstring& bkgPath) {
    StopThread();
    FreePictures();
    m_nAngle = 0;
    // At 20 degrees a frame, a full turn takes 18 frames.
    m_nStep = 20;
    m_crBackdrop = RGB(204, 232, 204);
    auto background = std::make_unique<AnimatedImage>();
    if (background->LoadFile(bkgPath)) {
        m_pBkgImage = std::move(background);
    }
    auto spin = std::make_unique<AnimatedImage>();
    if (spin->LoadFile(spinPath)) {
        m_pSpinImage = std::move(spin);
    }
    if (!m_pSpinImage || !m_pBkgImage) {
        return FALSE;
    }
    // The thread needs a window to post to. Without one the result is still TRUE but nothing
    // turns, so the window has to exist before this call.
    if (GetSafeHwnd()) {
        m_hThread = std::thread(&CRotateAnimateWnd::RenderLoop, this, GetSafeHwnd());
    }
    return TRUE;
}

QImage CRotateAnimateWnd::Frame() const {
    // QImage shares its pixels, so the copy is cheap, and the render thread replaces the bitmap
    // instead of drawing into it.
    std::lock_guard lock(frameMutex_);
    return m_pFrameBitmap;
}

QImage CRotateAnimateWnd::DrawFrame(int angle) const {
    const QImage& spin = m_pSpinImage->Image();
    const int w = spin.width();
    const int h = spin.height();
    QImage frame(w, h, QImage::Format_RGB888);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(0, 0, w, h, ToQColor(m_crBackdrop));
    painter.drawImage(QRect(0, 0, w, h), m_pBkgImage->Image());
    // Moves the origin to the centre, turns, and moves it back, so the picture turns about its
    // middle and not its top left corner.
    painter.translate(w / 2, h / 2);
    painter.rotate(angle);
    painter.translate(-(w / 2), -(h / 2));
    painter.drawImage(QRect(0, 0, w, h), spin);
    painter.resetTransform();
    return frame;
}

void CRotateAnimateWnd::RenderLoop(HWND window) {
    for (;;) {
        QImage frame = DrawFrame(m_nAngle);
        {
            std::lock_guard lock(frameMutex_);
            m_pFrameBitmap = std::move(frame);
        }
        ::PostMessage(window, kFrameReadyMessage, static_cast<WPARAM>(m_nAngle.load()), 0);
        if (m_hStopEvent.Wait(kFramePeriodMs)) {
            return;
        }
        // A hidden spinner waits here, on the frame it drew last, and turns on from it when
        // shown again.
        const int woken = vexa::platform::Event::WaitAny({&m_hStopEvent, &m_hRunEvent},
                                                         vexa::platform::kInfinite);
        // Index 1 is the run event, which stays set while the window is shown, so the wait then
        // passes at once. Another result ends the thread.
        if (woken != 1) {
            return;
        }
        int angle = m_nAngle + m_nStep;
        // Keeps the angle below 360: 340 + 20 becomes 0.
        if (angle >= 360) {
            angle -= 360;
        }
        m_nAngle = angle;
    }
}

const MessageMap* CRotateAnimateWnd::GetMessageMap() const {
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {OnMessage(kFrameReadyMessage, &CRotateAnimateWnd::OnFrameReady),
         OnMessage(WM_WINDOWPOSCHANGED, &CRotateAnimateWnd::OnWindowPosChanged)}};
    return &map;
}

LRESULT CRotateAnimateWnd::OnFrameReady(WPARAM, LPARAM) {
    if (IsWindowVisible()) {
        Invalidate(TRUE);
    }
    return 0;
}

LRESULT CRotateAnimateWnd::OnWindowPosChanged(WPARAM wParam, LPARAM lParam) {
    DefWindowProc(WM_WINDOWPOSCHANGED, wParam, lParam);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (pos && (pos->flags & SWP_HIDEWINDOW)) {
        m_hRunEvent.Reset();  // stops on the current frame
    } else if (GetStyle() & WS_VISIBLE) {
        m_hRunEvent.Set();
    }
    return 0;
}

void CRotateAnimateWnd::OnPaint(QPainter& painter) {
    const QImage frame = Frame();
    if (!frame.isNull()) {
        painter.drawImage(QPoint(0, 0), frame);
    }
}

void CRotateAnimateWnd::OnDestroy() {
    StopThread();
    FreePictures();
    CWnd::OnDestroy();
}

void CRotateAnimateWnd::StopThread() {
    if (m_hThread.joinable()) {
        m_hStopEvent.Set();
        m_hThread.join();
    }
    // Clears a stop signal that no wait consumed, which would otherwise end the next thread after
    // its first frame.
    m_hStopEvent.Reset();
}

void CRotateAnimateWnd::FreePictures() {
    m_pSpinImage.reset();
    m_pBkgImage.reset();
    std::lock_guard lock(frameMutex_);
    m_pFrameBitmap = QImage();
}
