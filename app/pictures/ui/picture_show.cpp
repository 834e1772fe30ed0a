/*
 * Shows one picture by stretching the working bitmap into display_, a rectangle in client
 * coordinates. Zooming and panning replace that rectangle and leave the bitmap alone, while a
 * quarter turn changes both. In crop mode the mouse drives frame_ instead: a hover sets hitCode_,
 * a press turns it into a drag, moves offer candidate frames, and the release cuts the framed part
 * out of the bitmap. The receiver window learns of frame changes through Notify. The rename edit
 * at the end shares no state with the view.
 */
#include "app/pictures/ui/picture_show.h"

#include <QCursor>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QWidget>

#include "app/pictures/ui/picture_decode.h"
#include "app/pictures/ui/picture_geometry.h"
#include "app/ui/window_bitmaps.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/qt_text.h"

using namespace vexa::pictures;

namespace {

// Values of dragMode_, which matters in crop mode only; panning outside it has its own flag.
constexpr int kDragNone = 0;
constexpr int kDragMove = 1;
constexpr int kDragResize = 2;

// Opposite corners share a cursor because both are pulled along the same diagonal. A code outside
// the frame falls through to the arrow.
Qt::CursorShape CursorOf(int hitCode) {
    switch (hitCode) {
        case CropFrame::kInside:
            return Qt::SizeAllCursor;
        case CropFrame::kTopLeft:
        case CropFrame::kBottomRight:
            return Qt::SizeFDiagCursor;
        case CropFrame::kLeft:
        case CropFrame::kRight:
            return Qt::SizeHorCursor;
        case CropFrame::kBottomLeft:
        case CropFrame::kTopRight:
            return Qt::SizeBDiagCursor;
        case CropFrame::kTop:
        case CropFrame::kBottom:
            return Qt::SizeVerCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// A copy of the picture in a bitmap of the window's kind.
QImage IntoWindowBitmap(CWnd* window, const QImage& picture) {
    QImage bitmap = CreateBitmapForWindow(window, picture.width(), picture.height());
    QPainter memoryDc;
    if (bitmap.isNull() || !CreateMemDCForWindow(memoryDc, bitmap, window)) {
        return QImage();
    }
    memoryDc.drawImage(QPoint(0, 0), picture);
    // The painter has to finish before the bitmap is handed on, because a QImage must not be
    // destroyed under an active painter.
    memoryDc.end();
    return bitmap;
}

}  // namespace

CPictureShow::~CPictureShow() {
    // The window has to go here, while virtual calls still reach this class; once the base
    // destructor runs, these overrides are gone.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CPictureShow::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"STATIC", L"", style & ~WS_BORDER, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

int CPictureShow::OnCreate() {
    // Qt reports moves without a pressed button only when tracking is on. Crop mode needs them,
    // since the hover in OnMouseMove sets the hitCode_ that OnLButtonDown relies on.
    GetWidget()->setMouseTracking(true);
    return CWnd::OnCreate();
}

const MessageMap* CPictureShow::GetMessageMap() const {
    static const MessageMap map{CWnd::GetMessageMap(),
                                {OnMessage(WM_LBUTTONDOWN, &CPictureShow::OnLButtonDown),
                                 OnMessage(WM_LBUTTONUP, &CPictureShow::OnLButtonUp),
                                 OnMessage(WM_MOUSEMOVE, &CPictureShow::OnMouseMove),
                                 OnMessage(WM_LBUTTONDBLCLK, &CPictureShow::OnLButtonDblClk),
                                 OnMessage(WM_MOUSEWHEEL, &CPictureShow::OnMouseWheel)}};
    return &map;
}

RECT CPictureShow::Client() const {
    RECT client{};
    GetClientRect(&client);
    return client;
}

// Reads and converts into locals and touches the members only after both steps worked, which is
// how a failure keeps the old picture. aspect_ comes from the size of the file, not of the bitmap:
// 4000 x 3000 gives 1.333.
BOOL CPictureShow::LoadPicture(const std::wstring& path) {
    if (!GetSafeHwnd()) {
        return FALSE;
    }
    QSize fileSize;
    const QImage picture = ReadWorkingPicture(path, &fileSize);
    if (picture.isNull()) {
        return FALSE;
    }
    QImage working = IntoWindowBitmap(this, picture);
    if (working.isNull()) {
        LOG_Error("[CPictureShow] no working bitmap of %dx%d pixels.%s:%d", picture.width(),
                  picture.height(), __FILE__, __LINE__);
        return FALSE;
    }
    working_ = std::move(working);
    // An earlier cut belongs to the picture just replaced, so it goes with it.
    crop_ = QImage();
    fileWidth_ = fileSize.width();
    fileHeight_ = fileSize.height();
    aspect_ = fileHeight_ > 0 ? static_cast<double>(fileWidth_) / fileHeight_ : 1.0;
    FitToWindow();
    return TRUE;
}

void CPictureShow::Clear() {
    working_ = QImage();
    crop_ = QImage();
    display_ = RECT{};
}

// Recomputes display_ from the bitmap and the client size, which drops any zoom or pan. It does
// not repaint; ShowActualOrFit invalidates after calling it.
void CPictureShow::FitToWindow() {
    const RECT client = Client();
    display_ =
        FitToView(working_.width(), working_.height(), client.Width(), client.Height(), scale_);
}

// Turns the bitmap and, about its centre, the rectangle, so the picture stays where it was.
// aspect_ is width over height, hence the reciprocal: 1.333 becomes 0.75, and the next zoom step
// works with the turned shape.
void CPictureShow::RotateLeft() {
    if (working_.isNull()) {
        return;
    }
    working_ = working_.transformed(QTransform().rotate(-90));
    display_ = TurnAboutCentre(display_);
    aspect_ = 1.0 / aspect_;
    Invalidate(FALSE);
}

void CPictureShow::RotateRight() {
    if (working_.isNull()) {
        return;
    }
    working_ = working_.transformed(QTransform().rotate(90));
    display_ = TurnAboutCentre(display_);
    aspect_ = 1.0 / aspect_;
    Invalidate(FALSE);
}

void CPictureShow::ZoomStep(bool zoomIn) {
    RECT zoomed{};
    // The helper fills a separate rectangle, so a refused step leaves display_ as it was.
    if (ZoomStepRect(display_, working_.width(), aspect_, zoomIn, zoomed)) {
        display_ = zoomed;
    }
    Invalidate(FALSE);
}

void CPictureShow::ShowActualOrFit(bool actual) {
    if (actual) {
        display_ = ActualSizeRect(display_, working_.width(), working_.height());
    } else {
        FitToWindow();
    }
    Invalidate(FALSE);
}

void CPictureShow::WheelZoom(int delta) {
    if (m_bCropMode) {
        return;
    }
    // A dropped step changes nothing, not even a percentage still on show. An accepted one sets
    // the tick count back to 0, so the text lasts from the latest step, not the first.
    const vexa::pictures::WheelZoom zoom =
        WheelZoomStep(display_, working_.width(), aspect_, delta, Client());
    if (zoom.dropped) {
        return;
    }
    percent_ = zoom.percent;
    display_ = zoom.rect;
    Invalidate(FALSE);
    if (!percent_.empty()) {
        SetTimer(kPercentTimer, 100);
        timerCount_ = 0;
    }
}

LRESULT CPictureShow::OnMouseWheel(WPARAM wParam, LPARAM) {
    // The delta is the signed high word, so the cast matters: 0xFF88 has to arrive as -120, not as
    // 65416.
    WheelZoom(static_cast<std::int16_t>(HIWORD(wParam)));
    return 0;
}

// At 100 ms a tick, ten ticks raise timerCount_ from 0 to 10 and the eleventh clears the text and
// stops the timer, about 1.1 seconds after the last step. OnPaint leaves the text out from 10 on,
// should a repaint come in between.
void CPictureShow::OnTimer(UINT_PTR id) {
    if (id != kPercentTimer) {
        return;
    }
    if (timerCount_ > kPercentTicks - 1) {
        percent_.clear();
        Invalidate(FALSE);
        timerCount_ = 0;
        KillTimer(kPercentTimer);
    } else {
        ++timerCount_;
    }
}

// Derives the starting frame from the shown picture and the view size. The notices are sent, not
// posted, so the receiver has handled them when this returns. Switching m_bCropMode and repainting
// are left to the caller.
void CPictureShow::InitCropFrame() {
    const RECT client = Client();
    frame_.rect =
        vexa::pictures::InitialCropFrame(display_, client.Width(), client.Height(), cropAspect_);
    frame_.RebuildHandles();
    Notify(PVM_CROP_BAR_MOVE, frame_.rect.right, frame_.rect.bottom, true);
    Notify(PVM_CROP_SIZE, frame_.rect.Width(), frame_.rect.Height(), true);
    Notify(PVM_CROP_LABEL_POS, display_.left, 0, true);
}

// A receiver that is not set or no longer exists simply misses the notice. Sending waits for the
// receiver; posting lets a mouse handler finish first.
void CPictureShow::Notify(UINT message, WPARAM wParam, LPARAM lParam, bool send) {
    if (!IsWindow(m_hReceiver)) {
        return;
    }
    if (send) {
        ::SendMessage(m_hReceiver, message, wParam, lParam);
    } else {
        ::PostMessage(m_hReceiver, message, wParam, lParam);
    }
}

// Empties crop_ first, so an early return leaves no cut instead of a stale one.
void CPictureShow::MakeCropBitmap() {
    crop_ = QImage();
    // Right and bottom of this rectangle hold a width and a height, not edges: {10, 20, 300, 200}
    // copies 300 x 200 pixels from (10, 20).
    const RECT source = CropSourceOf(frame_.rect, display_, scale_);
    if (working_.isNull() || source.right <= 0 || source.bottom <= 0) {
        return;
    }
    QImage cut = CreateBitmapForWindow(this, source.right, source.bottom);
    QPainter memoryDc;
    if (cut.isNull() || !CreateMemDCForWindow(memoryDc, cut, this)) {
        return;
    }
    memoryDc.drawImage(QPoint(0, 0), working_,
                       QRect(source.left, source.top, source.right, source.bottom));
    memoryDc.end();
    crop_ = std::move(cut);
}

// Cuts anew, so the file matches the frame as it stands now, even when no mouse release has made a
// cut yet.
bool CPictureShow::SaveCrop(const std::wstring& path) {
    MakeCropBitmap();
    if (crop_.isNull()) {
        return false;
    }
    QImageWriter writer(vexa::ui::ToQString(path));
    if (!writer.write(crop_)) {
        LOG_Error("[CPictureShow] the crop cannot be saved: %s.%s:%d",
                  writer.errorString().toUtf8().constData(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

// Draws into an off-screen buffer and copies it over in one go, which avoids flicker. The order
// matters: the crop frame or the percentage has to lie on top of the picture.
void CPictureShow::OnPaint(QPainter& painter) {
    const RECT client = Client();
    QImage buffer = CreateBitmapForWindow(this, client.Width(), client.Height());
    QPainter memoryDc;
    if (buffer.isNull() || !CreateMemDCForWindow(memoryDc, buffer, this)) {
        return;
    }
    if (!working_.isNull()) {
        memoryDc.setRenderHint(QPainter::SmoothPixmapTransform, true);
        memoryDc.drawImage(ToQRect(display_), working_);
    }
    if (m_bCropMode) {
        frame_.Draw(memoryDc, display_);
    } else if (timerCount_ < kPercentTicks && !percent_.empty()) {
        QFont font(QStringLiteral("SimSun"));
        font.setPixelSize(20);
        font.setBold(true);
        memoryDc.setFont(font);
        memoryDc.setPen(Qt::black);
        const QRect box((client.Width() - 60) / 2, (client.Height() - 24) / 2, 60, 24);
        memoryDc.drawText(box, Qt::AlignCenter, vexa::ui::ToQString(percent_));
    }
    memoryDc.end();
    painter.drawImage(QPoint(0, 0), buffer);
}

LRESULT CPictureShow::OnLButtonDown(WPARAM, LPARAM lParam) {
    last_ = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!m_bCropMode) {
        panning_ = true;
        SetCapture();
        return 0;
    }
    // No hit test is made here; the code comes from the last hover. The range check needs the
    // codes from kTopLeft to kBottom to be the handles and nothing else.
    if (hitCode_ == CropFrame::kInside ||
        (hitCode_ >= CropFrame::kTopLeft && hitCode_ <= CropFrame::kBottom)) {
        dragMode_ = hitCode_ == CropFrame::kInside ? kDragMove : kDragResize;
        SetCapture();
        Notify(PVM_CROP_BAR_HIDE, 0, 0, false);
    }
    return 0;
}

// Moves by the step since the last point, not since the press. hitCode_ is set only while nothing
// is dragged, so the grabbed handle stays the same even when the cursor runs off it.
LRESULT CPictureShow::OnMouseMove(WPARAM, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int dx = point.x - last_.x;
    const int dy = point.y - last_.y;
    if (!m_bCropMode) {
        ShowCursorOf(CropFrame::kOutside);
        if (panning_) {
            RECT moved = display_;
            OffsetRect(&moved, dx, dy);
            if (KeepsPictureInView(moved, Client())) {
                display_ = moved;
                Invalidate(FALSE);
            }
        }
    } else if (dragMode_ == kDragMove) {
        RECT moved = frame_.rect;
        OffsetRect(&moved, dx, dy);
        TakeFrame(moved);
    } else if (dragMode_ == kDragResize) {
        TakeFrame(ResizedFrame(dx, dy));
    } else {
        hitCode_ = frame_.HitTest(point);
        ShowCursorOf(hitCode_);
    }
    // Advances even when the move was refused, so the refused distance is not added to the next
    // step.
    last_ = point;
    return 0;
}

LRESULT CPictureShow::OnLButtonUp(WPARAM, LPARAM) {
    if (!m_bCropMode) {
        panning_ = false;
        if (GetCapture() == this) {
            ReleaseCapture();
        }
        return 0;
    }
    dragMode_ = kDragNone;
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    // The cut is made once, at the release, rather than on each move. The posted corner then tells
    // the receiver where the bar belongs after the drag.
    MakeCropBitmap();
    Notify(PVM_CROP_BAR_MOVE, frame_.rect.right, frame_.rect.bottom, false);
    return 0;
}

LRESULT CPictureShow::OnLButtonDblClk(WPARAM, LPARAM) {
    if (m_bCropMode && hitCode_ != CropFrame::kOutside) {
        Notify(PVM_CROP_DBLCLICK, 0, 0, false);
    }
    return 0;
}

// Moves just the edges of the grabbed handle: a step of (5, -3) on the top left corner adds 5 to
// left and -3 to top. The result is unchecked; TakeFrame decides on it.
RECT CPictureShow::ResizedFrame(int dx, int dy) const {
    RECT r = frame_.rect;
    switch (hitCode_) {
        case CropFrame::kTopLeft:
            r.left += dx;
            r.top += dy;
            break;
        case CropFrame::kLeft:
            r.left += dx;
            break;
        case CropFrame::kBottomLeft:
            r.left += dx;
            r.bottom += dy;
            break;
        case CropFrame::kTopRight:
            r.right += dx;
            r.top += dy;
            break;
        case CropFrame::kRight:
            r.right += dx;
            break;
        case CropFrame::kBottomRight:
            r.right += dx;
            r.bottom += dy;
            break;
        case CropFrame::kTop:
            r.top += dy;
            break;
        case CropFrame::kBottom:
            r.bottom += dy;
            break;
        default:
            break;
    }
    return r;
}

// A candidate is taken whole or not at all, never trimmed to fit. The handles are rebuilt at once
// so that they follow the new rectangle.
void CPictureShow::TakeFrame(const RECT& candidate) {
    if (!IsCropFrameAcceptable(candidate, display_, scale_)) {
        return;
    }
    frame_.rect = candidate;
    frame_.RebuildHandles();
    Invalidate(FALSE);
    Notify(PVM_CROP_SIZE, frame_.rect.Width(), frame_.rect.Height(), false);
}

void CPictureShow::ShowCursorOf(int hitCode) {
    if (QWidget* widget = GetWidget()) {
        widget->setCursor(CursorOf(m_bCropMode ? hitCode : CropFrame::kOutside));
    }
}

// MoveWindow wants a width and a height, hence the subtractions. The whole text is selected, so
// typing replaces the old name.
void CRenameEdit::BeginEdit(const std::wstring& text, int left, int top, int right, int bottom) {
    SetWindowText(text.c_str());
    MoveWindow(left, top, right - left, bottom - top);
    ShowWindow(SW_SHOW);
    SetFocus();
    SetSel(0, static_cast<int>(text.size()));
    SendMessage(EM_SCROLLCARET, 0, 0);
}

BOOL CRenameEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        ReleaseCapture();
        // The parent has finished with the commit when SendMessage returns. The key is swallowed
        // even without a parent.
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(kCommitMessage, 0, 0);
        }
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}
