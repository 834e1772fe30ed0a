/*
 * Decodes a frame into an upright, size-capped bitmap, derives a turned copy from it and paints
 * that copy into a computed rectangle. New frames and rotations both end in RebuildDisplayBitmap,
 * which turns afresh from the upright bitmap and lays out again when m_bRelayout is set. The
 * bitmaps, sizes, rotation and layout rectangle are shared under m_lock. The free functions at the
 * top do the arithmetic and need no window.
 */
#include "app/shell/image_player_for_screenshot.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

#include "outside/jotter/jotter.h"

namespace vexa::shell {

// The smaller ratio keeps both sides within the cap: 1536x2048 gives s = 0.5 and so 768x1024.
// Smaller pictures are not enlarged.
SIZE CapScreenshotSize(int w, int h) {
    if (w > kScreenshotSizeCap || h > kScreenshotSizeCap) {
        const double s = std::min(static_cast<double>(kScreenshotSizeCap) / w,
                                  static_cast<double>(kScreenshotSizeCap) / h);
        w = static_cast<int>(w * s);
        h = static_cast<int>(h * s);
    }
    return SIZE{w, h};
}

// In an 800x600 client area a 400x800 picture gets s = min(2, 0.75) and lands at (250, 0, 550,
// 600). A 400x300 one stays at (200, 150, 600, 450) with naturalSize and fills the area without
// it.
RECT ScreenshotLayout(int cw, int ch, int w, int h, bool naturalSize) {
    // Without a picture both sizes are 0, which would divide by zero below.
    if (w <= 0 || h <= 0) {
        return RECT{};
    }
    if (w > cw || h > ch || !naturalSize) {
        const double s = std::min(static_cast<double>(cw) / w, static_cast<double>(ch) / h);
        w = static_cast<int>(w * s);
        h = static_cast<int>(h * s);
    }
    const int x = w < cw ? (cw - w) / 2 : 0;
    const int y = h < ch ? (ch - h) / 2 : 0;
    return RECT{x, y, x + w, y + h};
}

// The remainder keeps the sign of the sum: 3 + 1 gives 0, 0 - 1 gives -1 and -3 - 1 gives 0.
int TurnedRotation(int rotation, int quarterTurnsLeft) {
    return (rotation + quarterTurnsLeft) % 4;
}

QImage RotatedScreenshot(const QImage& picture, int rotation) {
    int degrees = 0;  // clockwise on the screen
    switch (rotation) {
        case 1:
        case -3:
            degrees = 270;
            break;
        case 2:
        case -2:
            degrees = 180;
            break;
        case 3:
        case -1:
            degrees = 90;
            break;
        default:
            // A deep copy, so the display bitmap does not share pixels with the upright one.
            return picture.copy();
    }
    return picture.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
}

}  // namespace vexa::shell

using namespace vexa::shell;

bool CImagePlayerForScreenshot::LoadFromStream(const ScreenFrame* stream, bool resetRotation,
                                               bool forceRelayout) {
    if (!stream || !GetSafeHwnd()) {
        return false;
    }
    std::lock_guard lock(m_lock);
    if (resetRotation && m_nRotation != 0) {
        m_nRotation = 0;
        m_bRelayout = true;
    }
    if (forceRelayout) {
        m_bRelayout = true;
    }
    QImage picture;
    if (!picture.loadFromData(stream->data(), static_cast<int>(stream->size()))) {
        LOG_Error("load stream failed.%s:%d", __FILE__, __LINE__);
        return false;
    }
    // Frames of the same size as the last one keep the layout rectangle; a changed size, as when
    // the phone is turned, asks for a new one.
    const SIZE size = CapScreenshotSize(picture.width(), picture.height());
    if (size.cx != m_nScaledWidth || size.cy != m_nScaledHeight) {
        m_bRelayout = true;
        m_nScaledWidth = size.cx;
        m_nScaledHeight = size.cy;
    }
    QImage scaled =
        picture.size() == QSize(size.cx, size.cy)
            ? picture
            : picture.scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A failed scaling or conversion gives a null image, which must not replace the last good
    // bitmap.
    scaled = scaled.convertToFormat(QImage::Format_RGB32);
    if (scaled.isNull()) {
        return false;
    }
    m_scaled = std::move(scaled);
    RebuildDisplayBitmap();
    return true;
}

// The caller holds m_lock and has already set m_bRelayout if the rotation changed.
void CImagePlayerForScreenshot::RebuildDisplayBitmap() {
    if (!m_scaled.isNull()) {
        // Odd turns swap the sides, so 768x1024 is shown as 1024x768. The abs is needed because -1
        // % 2 is -1 in C++.
        const bool quarter = std::abs(m_nRotation) % 2 == 1;
        m_nDisplayWidth = quarter ? m_nScaledHeight : m_nScaledWidth;
        m_nDisplayHeight = quarter ? m_nScaledWidth : m_nScaledHeight;
        QImage turned = RotatedScreenshot(m_scaled, m_nRotation);
        if (turned.isNull()) {
            LOG_Error("rotate bitmap failed.%s:%d", __FILE__, __LINE__);
        } else {
            m_display = std::move(turned);
        }
    }
    // Comes after the display sizes are updated, because Relayout reads them.
    if (m_bRelayout) {
        Relayout();
    }
    if (GetSafeHwnd()) {
        Invalidate(TRUE);
    }
}

// Without a window the client area counts as 0x0 and the rectangle is empty; OnSize computes it
// again from the real area.
void CImagePlayerForScreenshot::Relayout() {
    RECT client{};
    if (GetSafeHwnd()) {
        GetClientRect(&client);
    }
    m_rcLayout = ScreenshotLayout(client.right, client.bottom, m_nDisplayWidth, m_nDisplayHeight,
                                  m_bNaturalSize);
    m_bRelayout = false;
}

void CImagePlayerForScreenshot::RotateLeft() {
    std::lock_guard lock(m_lock);
    m_nRotation = TurnedRotation(m_nRotation, 1);
    m_bRelayout = true;
    RebuildDisplayBitmap();
}

void CImagePlayerForScreenshot::RotateRight() {
    std::lock_guard lock(m_lock);
    m_nRotation = TurnedRotation(m_nRotation, -1);
    m_bRelayout = true;
    RebuildDisplayBitmap();
}

void CImagePlayerForScreenshot::SetRotation(int rotation) {
    std::lock_guard lock(m_lock);
    // Compares stored values, not directions: after RotateRight has stored -1, a call with 3 still
    // rebuilds the same picture.
    if (rotation == m_nRotation) {
        return;
    }
    m_nRotation = rotation;
    m_bRelayout = true;
    RebuildDisplayBitmap();
}

void CImagePlayerForScreenshot::SetNaturalSize(bool natural) {
    if (natural == m_bNaturalSize) {
        return;
    }
    m_bNaturalSize = natural;
    std::lock_guard lock(m_lock);
    // Only the rectangle depends on this flag, so the display bitmap is not rebuilt.
    Relayout();
    if (GetSafeHwnd()) {
        Invalidate(TRUE);
    }
}

QImage CImagePlayerForScreenshot::CopyBitmap(Bitmap which) const {
    std::lock_guard lock(m_lock);
    // The deep copy is made under the lock, so later frames cannot alter the caller's image.
    return (which == Bitmap::kDisplay ? m_display : m_scaled).copy();
}

void CImagePlayerForScreenshot::SetBackgroundColor(COLORREF colour) {
    m_clrBackground = colour;
    if (GetSafeHwnd()) {
        Invalidate(TRUE);
    }
}

int CImagePlayerForScreenshot::Rotation() const {
    std::lock_guard lock(m_lock);
    return m_nRotation;
}

SIZE CImagePlayerForScreenshot::ScaledSize() const {
    std::lock_guard lock(m_lock);
    return SIZE{m_nScaledWidth, m_nScaledHeight};
}

SIZE CImagePlayerForScreenshot::DisplaySize() const {
    std::lock_guard lock(m_lock);
    return SIZE{m_nDisplayWidth, m_nDisplayHeight};
}

RECT CImagePlayerForScreenshot::LayoutRect() const {
    std::lock_guard lock(m_lock);
    return m_rcLayout;
}

void CImagePlayerForScreenshot::OnSize(UINT, int, int) {
    std::lock_guard lock(m_lock);
    m_bRelayout = true;
    Relayout();
}

void CImagePlayerForScreenshot::OnPaint(QPainter& painter) {
    // The window system paints into an off-screen buffer of the window and shows it in one
    // transfer, so the picture never flickers.
    RECT client{};
    GetClientRect(&client);
    // The whole area is filled first: the margins around a centred picture, or the entire window
    // when there is none, show this colour.
    painter.fillRect(0, 0, client.right, client.bottom, ToQColor(m_clrBackground));
    // Held while drawing, so that a frame loaded on another thread cannot replace the bitmap or
    // rectangle halfway.
    std::lock_guard lock(m_lock);
    if (m_display.isNull()) {
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(m_rcLayout.left, m_rcLayout.top, m_rcLayout.right - m_rcLayout.left,
                            m_rcLayout.bottom - m_rcLayout.top),
                      m_display, QRect(0, 0, m_nDisplayWidth, m_nDisplayHeight));
}
