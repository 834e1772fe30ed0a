/*
 * Draws a crop frame over an image and tells which part of it lies under a point. The frame's rect
 * is the source for everything: RebuildHandles derives the eight grips from it, and hit testing
 * and outline drawing then use the stored grips. After a change of rect, RebuildHandles therefore
 * has to run before either of them, or the grips stay at the old place.
 */
#include "app/ui/crop_frame.h"

#include <QPainter>
#include <QPolygon>

#include "platform/ui/geometry.h"

namespace {

const QColor kHandleBlue(0, 128, 255);
// fromRgba keeps the alpha byte, 0x96 or 150 of 255, so the image shows through the grey; the
// QColor constructor for the same number would make it opaque.
const QColor kDimmed = QColor::fromRgba(0x96646464);

}  // namespace

void CropFrame::RebuildHandles() {
    const LONG l = rect.left;
    const LONG t = rect.top;
    const LONG r = rect.right;
    const LONG b = rect.bottom;
    const LONG mx = (l + r) / 2;
    const LONG my = (t + b) / 2;
    // Grips are 4 by 4 pixels. right and bottom lie one past the frame's last pixel, hence the
    // offsets -3 and +1 there: for a rect of 10, 10, 110, 60 the right grip is 107, 33, 111, 37,
    // around the line drawn at x = 109.
    handles = {
        {kTopLeft, RECT{l - 2, t - 2, l + 2, t + 2}},
        {kLeft, RECT{l - 2, my - 2, l + 2, my + 2}},
        {kBottomLeft, RECT{l - 2, b - 3, l + 2, b + 1}},
        {kTopRight, RECT{r - 3, t - 2, r + 1, t + 2}},
        {kRight, RECT{r - 3, my - 2, r + 1, my + 2}},
        {kBottomRight, RECT{r - 2, b - 3, r + 2, b + 1}},
        {kTop, RECT{mx - 2, t - 2, mx + 2, t + 2}},
        {kBottom, RECT{mx - 2, b - 3, mx + 2, b + 1}},
    };
}

int CropFrame::HitTest(POINT point) const {
    // Grips come before the inside test because they overlap the frame; the other way round, their
    // inner part would answer kInside.
    for (const auto& [code, handle] : handles) {
        if (handle.Contains(point)) {
            return code;
        }
    }
    return rect.Contains(point) ? kInside : kOutside;
}

void CropFrame::DrawFramePath(QPainter& painter) const {
    // The first corner is repeated at the end because a polyline does not close itself.
    const QPolygon outline({QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.top),
                            QPoint(rect.right - 1, rect.bottom - 1),
                            QPoint(rect.left, rect.bottom - 1), QPoint(rect.left, rect.top)});
    painter.drawPolyline(outline);
}

void CropFrame::DrawOutline(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // In opaque mode the gaps of the dotted pen are filled with the white background, so the line
    // shows on dark and light images alike.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    painter.setPen(QPen(kHandleBlue, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    DrawFramePath(painter);
    for (const auto& [code, handle] : handles) {
        painter.fillRect(ToQRect(handle), kHandleBlue);
    }
    painter.restore();
}

void CropFrame::Draw(QPainter& painter, const RECT& image) const {
    // Left and right strips take the full height, top and bottom just the frame's width, so no
    // pixel is dimmed twice. With an image of 200 by 100 and a rect of 50, 20, 150, 80 they are
    // two strips of 50 by 100 and two of 100 by 20.
    const QRect parts[] = {
        QRect(image.left, image.top, rect.left - image.left, image.Height()),
        QRect(rect.right, image.top, image.right - rect.right, image.Height()),
        QRect(rect.left, image.top, rect.Width(), rect.top - image.top),
        QRect(rect.left, rect.bottom, rect.Width(), image.bottom - rect.bottom),
    };
    painter.save();
    for (const QRect& part : parts) {
        // A frame touching the image's edge leaves a strip of no width or height, which is
        // skipped.
        if (part.width() > 0 && part.height() > 0) {
            painter.fillRect(part, kDimmed);
        }
    }
    painter.restore();
    DrawOutline(painter);
}

void CropFrame::DrawHighlight(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    // Square caps and mitred joins keep the corners of the 3 pixel line sharp.
    painter.setPen(QPen(QColor(255, 255, 0), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    DrawFramePath(painter);
    painter.restore();
}
