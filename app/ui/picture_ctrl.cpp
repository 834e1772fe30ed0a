/*
 * Shows a picture scaled into a control, lets the user drag a crop frame over it and hands the
 * cut-out to the parent. The source, held at working size, is the base: Layout derives the scale,
 * the picture's rectangle and the frame from it, and UpdateResult maps the frame back to source
 * pixels. Hence the order after a change: source and size, Layout, UpdateResult, then the parent's
 * message where one is due. During a drag the frame alone follows the pointer; releasing the
 * button makes the new cut-out.
 */
#include "app/ui/picture_ctrl.h"

#include <QCursor>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/ui/window_bitmaps.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/qt_text.h"

namespace {

// Truncates toward zero, as the frame arithmetic does everywhere.
LONG Truncate(double value) {
    return static_cast<LONG>(value);
}

// Opposite corners share a cursor, since both are dragged along the same diagonal.
Qt::CursorShape CursorOf(int hitCode) {
    switch (hitCode) {
        case CropFrame::kInside:
            return Qt::SizeAllCursor;
        case CropFrame::kTopLeft:
        case CropFrame::kBottomRight:
            return Qt::SizeFDiagCursor;
        case CropFrame::kBottomLeft:
        case CropFrame::kTopRight:
            return Qt::SizeBDiagCursor;
        case CropFrame::kLeft:
        case CropFrame::kRight:
            return Qt::SizeHorCursor;
        case CropFrame::kTop:
        case CropFrame::kBottom:
            return Qt::SizeVerCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// The working size of a w x h picture: its own when the longer side is at most `limit`,
// else the longer side becomes `limit` and the other keeps the proportion.
QSize WorkingSize(int w, int h, int limit) {
    const int longer = std::max(w, h);
    if (longer <= limit) {
        return QSize(w, h);
    }
    // For 4000 x 3000 and a limit of 1000 this gives 1000 x 750. The product is formed in long
    // long because side times limit may not fit in an int.
    return w >= h ? QSize(limit, static_cast<int>(static_cast<long long>(h) * limit / longer))
                  : QSize(static_cast<int>(static_cast<long long>(w) * limit / longer), limit);
}

}  // namespace

BOOL GetPngEncoderClsid(QByteArray* format) {
    if (!QImageWriter::supportedMimeTypes().contains(QByteArrayLiteral("image/png"))) {
        return FALSE;
    }
    if (format) {
        *format = QByteArrayLiteral("png");
    }
    return TRUE;
}

CPictureCtrl::~CPictureCtrl() {
    // The window is destroyed here, while this class's members and overrides still exist; in the
    // base destructor they would be gone.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CPictureCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"STATIC", L"", style & ~WS_BORDER, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

int CPictureCtrl::OnCreate() {
    // The frame's cursor follows the pointer also while no button is down.
    GetWidget()->setMouseTracking(true);
    return CWnd::OnCreate();
}

const MessageMap* CPictureCtrl::GetMessageMap() const {
    static const MessageMap map{CWnd::GetMessageMap(),
                                {OnMessage(WM_LBUTTONDOWN, &CPictureCtrl::OnLButtonDown),
                                 OnMessage(WM_LBUTTONUP, &CPictureCtrl::OnLButtonUp),
                                 OnMessage(WM_MOUSEMOVE, &CPictureCtrl::OnMouseMove)}};
    return &map;
}

BOOL CPictureCtrl::LoadImage(const std::wstring& path) {
    if (!GetSafeHwnd()) {
        return FALSE;
    }
    if (path.empty()) {
        LOG_Error("[CPictureCtrl] no picture was given.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    QImageReader reader(vexa::ui::ToQString(path));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        LOG_Error("[CPictureCtrl] the picture cannot be read: %s.%s:%d",
                  reader.errorString().toUtf8().constData(), __FILE__, __LINE__);
        return FALSE;
    }
    const QSize working = WorkingSize(picture.width(), picture.height(), kMaxWorkingSide);
    // Members are replaced only once the working copy is drawn, so a failed load leaves the
    // earlier picture and cut-out in place.
    QImage source = CreateBitmapForWindow(this, working.width(), working.height());
    QPainter memoryDc;
    if (!CreateMemDCForWindow(memoryDc, source, this)) {
        LOG_Error("[CPictureCtrl] no working copy of %dx%d pixels.%s:%d", working.width(),
                  working.height(), __FILE__, __LINE__);
        return FALSE;
    }
    memoryDc.drawImage(QRect(QPoint(0, 0), working), picture);
    // The painter has to let go of the image before it is moved into the member.
    memoryDc.end();
    m_hSource = std::move(source);
    m_hResult = QImage();
    m_nSourceWidth = working.width();
    m_nSourceHeight = working.height();
    Layout();
    UpdateResult();
    return TRUE;
}

void CPictureCtrl::Layout() {
    if (m_hSource.isNull()) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    const double ratio = static_cast<double>(m_nSourceWidth) / m_nSourceHeight;
    // Fits by width first, then by height if that is too tall. A source of 800 x 400 in a client
    // of 400 x 300 gives ratio 2, a shown size of 400 x 200, scale 0.5 and an origin of (0, 50).
    int dispH = static_cast<int>(w / ratio);
    int dispW = w;
    if (dispH > h) {
        dispH = h;
        dispW = static_cast<int>(ratio * h);
    }
    m_dScale = static_cast<double>(dispW) / m_nSourceWidth;
    const int x0 = (w - dispW) / 2;
    const int y0 = (h - dispH) / 2;
    // One pixel inside the shown picture on each side: {1, 51, 399, 249} in the example.
    m_rcImage = RECT{x0 + 1, y0 + 1, x0 + dispW - 1, y0 + dispH - 1};

    int frameW = dispW / 2;
    int frameH = dispH / 2;
    if (m_dAspect > 0) {
        // m_dAspect is height over width. With 400 x 200 shown and an aspect of 1, 0.5 <= 1 picks
        // the full height 200 and a width of 200 / 1 = 200. A free frame keeps half of each side.
        if (static_cast<double>(dispH) / dispW <= m_dAspect) {
            frameH = dispH;
            frameW = static_cast<int>(dispH / m_dAspect);
        } else {
            frameW = dispW;
            frameH = static_cast<int>(dispW * m_dAspect);
        }
    }
    m_frame.rect = RECT{x0 + 1, y0 + 1, x0 + frameW - 1, y0 + frameH - 1};
    m_frame.RebuildHandles();
}

void CPictureCtrl::UpdateResult() {
    m_hResult = QImage();
    if (m_dScale <= 0) {
        return;  // the picture has no room in the control
    }
    const RECT& frame = m_frame.rect;
    // From control to source pixels: subtract the picture's corner, divide by the scale. At scale
    // 0.5, a frame {1, 51, 199, 149} on a picture starting at (1, 51) cuts from (0, 0) a width of
    // 198 / 0.5 = 396 and a height of 98 / 0.5 = 196.
    const int x = static_cast<int>(Truncate((frame.left - m_rcImage.left) / m_dScale));
    const int y = static_cast<int>(Truncate((frame.top - m_rcImage.top) / m_dScale));
    const int w = static_cast<int>(Truncate(frame.Width() / m_dScale));
    const int h = static_cast<int>(Truncate(frame.Height() / m_dScale));
    QImage result = CreateBitmapForWindow(this, w, h);
    if (!m_hSource.isNull() && !result.isNull()) {
        QPainter memoryDc;
        if (CreateMemDCForWindow(memoryDc, result, this)) {
            memoryDc.drawImage(QPoint(0, 0), m_hSource, QRect(x, y, w, h));
        }
    }
    m_hResult = std::move(result);
}

// A posted message is handled later, when m_hResult may already be another image, so it carries a
// copy; a sent one is handled before the call returns and can point at the member itself.
void CPictureCtrl::NotifyParent(bool post) {
    CWnd* parent = GetParent();
    if (!parent || m_nNotifyMessage == 0) {
        return;
    }
    if (post) {
        // The receiver gets its own reference to the cut-out of this moment.
        auto copy = std::make_shared<QImage>(m_hResult);
        // Read before the call, which moves copy away.
        const LPARAM image = reinterpret_cast<LPARAM>(copy.get());
        ::PostMessage(parent->GetSafeHwnd(), m_nNotifyMessage, 0, image, std::move(copy));
    } else {
        parent->SendMessage(m_nNotifyMessage, 0, reinterpret_cast<LPARAM>(&m_hResult));
    }
}

void CPictureCtrl::SetAspect(double ratio) {
    // Values closer than 0.01 to the present aspect count as equal, so a repeated setting does not
    // reset the frame.
    if (std::fabs(ratio - m_dAspect) < 0.01) {
        return;
    }
    if (ratio <= 0) {
        // Zero or less frees the proportion; the frame stays where it is and the parent gets no
        // message.
        m_dAspect = -1;
        return;
    }
    m_dAspect = ratio;
    Layout();
    UpdateResult();
    NotifyParent(false);
}

// Common end of the rotation and the flips; a failure returns before any member changes.
// layOutAgain also resets the frame, which is needed when width and height change places.
void CPictureCtrl::ReplaceSource(const QImage& changed, bool layOutAgain) {
    QImage source = CreateBitmapForWindow(this, changed.width(), changed.height());
    QPainter memoryDc;
    if (!CreateMemDCForWindow(memoryDc, source, this)) {
        LOG_Error("[CPictureCtrl] no bitmap for the changed picture.%s:%d", __FILE__, __LINE__);
        return;
    }
    memoryDc.drawImage(QPoint(0, 0), changed);
    memoryDc.end();
    m_hSource = std::move(source);
    m_nSourceWidth = m_hSource.width();
    m_nSourceHeight = m_hSource.height();
    if (layOutAgain) {
        Layout();
    }
    UpdateResult();
    Invalidate(TRUE);
    NotifyParent(true);
}

void CPictureCtrl::Rotate90() {
    if (m_hSource.isNull()) {
        return;
    }
    // A quarter turn clockwise: the source's top-left corner goes to the top-right.
    ReplaceSource(m_hSource.transformed(QTransform().rotate(90)), true);
}

void CPictureCtrl::FlipHorizontal() {
    if (m_hSource.isNull()) {
        return;
    }
    // Mirroring keeps the size, so the scale and the frame stay valid; the frame then covers the
    // mirrored content at the same place.
    ReplaceSource(m_hSource.mirrored(true, false), false);
}

void CPictureCtrl::FlipVertical() {
    if (m_hSource.isNull()) {
        return;
    }
    ReplaceSource(m_hSource.mirrored(false, true), false);
}

bool CPictureCtrl::WriteResultPng(QIODevice& device) const {
    QByteArray format;
    if (!GetPngEncoderClsid(&format)) {
        LOG_Error("[CPictureCtrl] no PNG encoder.%s:%d", __FILE__, __LINE__);
        return false;
    }
    if (m_hResult.isNull()) {
        LOG_Error("[CPictureCtrl] there is no cut-out to save.%s:%d", __FILE__, __LINE__);
        return false;
    }
    QImage small(kSavedSide, kSavedSide, QImage::Format_ARGB32);
    if (small.isNull()) {
        return false;
    }
    // New image memory is uninitialised, so it is cleared before drawing.
    small.fill(Qt::transparent);
    {
        // The inner block ends the painter before the writer reads the image.
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, kSavedSide, kSavedSide), m_hResult);
    }
    QImageWriter writer(&device, format);
    if (!writer.write(small)) {
        LOG_Error("[CPictureCtrl] the cut-out cannot be written: %s.%s:%d",
                  writer.errorString().toUtf8().constData(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

BOOL CPictureCtrl::SaveResult(const std::wstring& path) {
    QFile file(vexa::ui::ToQString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LOG_Error("[CPictureCtrl] the cut-out file cannot be opened.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    const bool written = WriteResultPng(file);
    file.close();
    // Checked after close, which flushes buffered bytes. Opening has already emptied an earlier
    // file, so on failure the incomplete one is removed.
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return FALSE;
    }
    return TRUE;
}

void CPictureCtrl::OnPaint(QPainter& painter) {
    RECT client{};
    GetClientRect(&client);
    painter.fillRect(ToQRect(client), Qt::white);
    if (m_hSource.isNull()) {
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(ToQRect(m_rcImage), m_hSource);
    if (m_bCropEnabled) {
        m_frame.DrawOutline(painter);
    }
}

LRESULT CPictureCtrl::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    if (!m_bCropEnabled) {
        return 0;
    }
    DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
    m_ptLast = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The hit code comes from the last move outside a drag; no new hit test is made here. The
    // range test after this one relies on the codes from kTopLeft to kBottom being consecutive.
    if (m_nHitCode == CropFrame::kInside) {
        m_nDragMode = kDragMove;
        SetCapture();
    } else if (m_nHitCode >= CropFrame::kTopLeft && m_nHitCode <= CropFrame::kBottom) {
        m_nDragMode = kDragResize;
        SetCapture();
    } else {
        m_nDragMode = kDragNone;
    }
    return 0;
}

LRESULT CPictureCtrl::OnMouseMove(WPARAM, LPARAM lParam) {
    if (!m_bCropEnabled) {
        ShowCursorOf(CropFrame::kOutside);
        return 0;
    }
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int dx = point.x - m_ptLast.x;
    const int dy = point.y - m_ptLast.y;
    if (m_nDragMode == kDragMove) {
        RECT moved = m_frame.rect;
        OffsetRect(&moved, dx, dy);
        ApplyCandidate(moved);
    } else if (m_nDragMode == kDragResize) {
        ApplyCandidate(ResizedFrame(dx, dy));
    } else {
        // Tested just outside a drag: m_nHitCode must keep naming the grabbed handle, since
        // ResizedFrame picks its edges by it.
        m_nHitCode = m_frame.HitTest(point);
        ShowCursorOf(m_nHitCode);
    }
    // Taken over even when ApplyCandidate refuses the step, so dx and dy are measured from the
    // previous pointer position, not from the frame.
    m_ptLast = point;
    return 0;
}

LRESULT CPictureCtrl::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    if (!m_bCropEnabled) {
        return 0;
    }
    m_nDragMode = kDragNone;
    // A press outside the frame takes no capture, and another window may have taken it since, so
    // ownership is tested first.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    UpdateResult();
    NotifyParent(false);
    DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    return 0;
}

// Moves the edges of the grabbed handle and keeps the opposite ones. With a fixed aspect, corner
// and side handles follow dx alone and derive the height from the new width; top and bottom follow
// dy and derive the width. The result is a mere proposal that ApplyCandidate may refuse.
RECT CPictureCtrl::ResizedFrame(int dx, int dy) const {
    LONG l = m_frame.rect.left;
    LONG t = m_frame.rect.top;
    LONG r = m_frame.rect.right;
    LONG b = m_frame.rect.bottom;
    const double a = m_dAspect;
    const bool free = a <= 0;
    switch (m_nHitCode) {
        case CropFrame::kTopLeft:
            l += dx;
            t = free ? t + dy : b - Truncate((r - l) * a);
            break;
        case CropFrame::kLeft:
            l += dx;
            if (!free) {
                // The bottom edge stays: with an aspect of 1, frame {1, 51, 199, 249} and dx = 10,
                // l becomes 11 and t = 249 - 188 = 61.
                t = b - Truncate((r - l) * a);
            }
            break;
        case CropFrame::kBottomLeft:
            l += dx;
            b = free ? b + dy : t + Truncate((r - l) * a);
            break;
        case CropFrame::kTopRight:
            r += dx;
            t = free ? t + dy : b - Truncate((r - l) * a);
            break;
        case CropFrame::kRight:
            r += dx;
            if (!free) {
                b = t + Truncate((r - l) * a);
            }
            break;
        case CropFrame::kBottomRight:
            r += dx;
            b = free ? b + dy : t + Truncate((r - l) * a);
            break;
        case CropFrame::kTop:
            t += dy;
            if (!free) {
                // The right edge stays here; for the bottom handle it is the left one.
                l = r - Truncate((b - t) / a);
            }
            break;
        case CropFrame::kBottom:
            b += dy;
            if (!free) {
                r = l + Truncate((b - t) / a);
            }
            break;
        default:
            break;
    }
    return RECT{l, t, r, b};
}

void CPictureCtrl::ApplyCandidate(const RECT& candidate) {
    if (m_dScale <= 0) {
        return;
    }
    // A candidate is taken whole or not at all instead of being clamped, since clamping one edge
    // would break a fixed proportion.
    const bool onPicture = candidate.left >= m_rcImage.left && candidate.right <= m_rcImage.right &&
                           candidate.top >= m_rcImage.top && candidate.bottom <= m_rcImage.bottom;
    // The minimum counts in source pixels: at scale 0.5 a candidate 100 wide is 200 for this test.
    const bool largeEnough = Truncate(candidate.Width() / m_dScale) >= kMinCutSide &&
                             Truncate(candidate.Height() / m_dScale) >= kMinCutSide;
    if (!onPicture || !largeEnough) {
        return;
    }
    m_frame.rect = candidate;
    m_frame.RebuildHandles();
    Invalidate(TRUE);
}

void CPictureCtrl::ShowCursorOf(int hitCode) {
    if (QWidget* widget = GetWidget()) {
        // With cropping off the hit code is ignored, so no resize cursor lingers over a frame that
        // is not drawn.
        widget->setCursor(CursorOf(m_bCropEnabled ? hitCode : CropFrame::kOutside));
    }
}
