// CImagePlayerForScreenshot: the window that shows the phone's screen. It keeps the last
// picture capped to 1024 pixels on its longer side (the scaled bitmap, upright), turns it in
// quarter turns into the display bitmap and paints that into its client area, at its own
// size or filling the window. The full-screen view uses a subclass.
#pragma once

#include <QImage>

#include <mutex>

#include "app/shell/screenshot_provider.h"
#include "app/ui/colour_ref.h"
#include "platform/ui/wnd.h"

namespace vexa::shell {

// Pictures are capped to this many pixels on their longer side before anything else.
inline constexpr int kScreenshotSizeCap = 1024;

// The size of a w x h picture after the cap (each side truncated).
SIZE CapScreenshotSize(int w, int h);
// Where a w x h display bitmap goes in a cw x ch client area: scaled down to fit (and up as
// well without the natural-size flag) keeping its proportions, and centred.
RECT ScreenshotLayout(int cw, int ch, int w, int h, bool naturalSize);
// The stored rotation after a turn to the left (+1) or the right (-1): quarter turns as the
// remainder of a truncating division by 4, so from -3 to 3.
int TurnedRotation(int rotation, int quarterTurnsLeft);
// The picture turned by the rotation (1 or -3 a quarter turn to the left, 2 or -2 a half
// turn, 3 or -1 a quarter turn to the right, anything else none), pixels copied exactly.
QImage RotatedScreenshot(const QImage& picture, int rotation);

}  // namespace vexa::shell

class CImagePlayerForScreenshot : public CWnd {
  public:
    enum class Bitmap { kDisplay, kScaled };

    CImagePlayerForScreenshot() = default;
    ~CImagePlayerForScreenshot() override = default;

    // Shows the frame's picture. resetRotation turns it upright again; forceRelayout lays it
    // out anew. False (the old picture stays) without a frame or window, or when the picture
    // cannot be decoded.
    bool LoadFromStream(const ScreenFrame* stream, bool resetRotation, bool forceRelayout);
    void RotateLeft();
    void RotateRight();
    // 0 to 3; nothing when it is the rotation already.
    void SetRotation(int rotation);
    // True: a picture that fits is shown at its own size; false: it fills the window.
    void SetNaturalSize(bool natural);
    // A copy of the picture as shown (kDisplay) or upright (kScaled); null without one.
    QImage CopyBitmap(Bitmap which) const;

    void SetBackgroundColor(COLORREF colour);
    COLORREF BackgroundColor() const { return m_clrBackground; }

    // State, for the owners and tests.
    int Rotation() const;
    bool IsNaturalSize() const { return m_bNaturalSize; }
    SIZE ScaledSize() const;
    SIZE DisplaySize() const;
    RECT LayoutRect() const;

  protected:
    void OnPaint(QPainter& painter) override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    // Under the lock.
    void RebuildDisplayBitmap();
    void Relayout();

    QImage m_display;
    QImage m_scaled;
    int m_nScaledWidth = 0;
    int m_nScaledHeight = 0;
    int m_nDisplayWidth = 0;
    int m_nDisplayHeight = 0;
    RECT m_rcLayout{};
    bool m_bRelayout = true;
    int m_nRotation = 0;
    bool m_bNaturalSize = true;
    COLORREF m_clrBackground = RGB(0, 0, 0);
    mutable std::recursive_mutex m_lock;
};
