/*
 * Paints fills, frames, text and pictures through a QPainter after turning the window layer's
 * rectangles, colours and fonts into Qt's. Text and picture drawing save and restore the painter,
 * so their font, pen and scaling hint do not reach the caller's next step. Measuring and drawing
 * text choose the font through the same helper, so their sizes agree.
 */
#include "platform/ui/drawing.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/ui/geometry.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/wnd.h"

namespace {

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is ignored.
QColor ToQColor(COLORREF colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QFont FontOf(HFONT font) {
    if (!font) {
        font = GetStockObject(DEFAULT_GUI_FONT);
    }
    return font ? font->font : QFont();
}

}  // namespace

void FillSolidRect(QPainter& painter, const RECT& rect, COLORREF colour) {
    painter.fillRect(ToQRect(rect), ToQColor(colour));
}

void FrameRect(QPainter& painter, const RECT& rect, COLORREF colour) {
    // Without this, a rectangle of no width would still get a right edge, one pixel outside it.
    if (rect.IsEmpty()) {
        return;
    }
    const QColor qcolour = ToQColor(colour);
    const LONG w = rect.Width();
    const LONG h = rect.Height();
    painter.fillRect(QRect(rect.left, rect.top, w, 1), qcolour);
    // right and bottom lie just past the rectangle: with bottom 10, the last row inside is 9.
    painter.fillRect(QRect(rect.left, rect.bottom - 1, w, 1), qcolour);
    painter.fillRect(QRect(rect.left, rect.top, 1, h), qcolour);
    painter.fillRect(QRect(rect.right - 1, rect.top, 1, h), qcolour);
}

void DrawText(QPainter& painter, std::wstring_view text, const RECT& rect, HFONT font,
              COLORREF colour, UINT format) {
    const QFont qfont = FontOf(font);
    const QRect area = ToQRect(rect);
    QString line = vexa::ui::ToQString(text);
    if (format & DT_SINGLELINE) {
        // Done before the text is shortened, so that the width is measured on the text as drawn.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    if (format & DT_END_ELLIPSIS) {
        line = QFontMetrics(qfont).elidedText(line, Qt::ElideRight, area.width());
    }
    // DT_LEFT is 0 and cannot be tested, so it is what remains; DT_CENTER wins when DT_RIGHT is
    // set too.
    Qt::Alignment align = (format & DT_CENTER)  ? Qt::AlignHCenter
                          : (format & DT_RIGHT) ? Qt::AlignRight
                                                : Qt::AlignLeft;
    align |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    painter.save();
    painter.setFont(qfont);
    painter.setPen(ToQColor(colour));
    painter.drawText(area, static_cast<int>(align | Qt::TextSingleLine), line);
    painter.restore();
}

SIZE GetTextExtent(HFONT font, std::wstring_view text) {
    const QFontMetrics metrics(FontOf(font));
    // The height belongs to the font, not the text, so an empty text gives width 0 and a full
    // line's height.
    return SIZE{metrics.horizontalAdvance(vexa::ui::ToQString(text)), metrics.height()};
}

QImage LoadPicture(std::wstring_view path) {
    QImage image(vexa::ui::ToQString(path));
    // Converted once on loading, because QPainter draws this format fastest; a null image is
    // returned as it is.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void DrawPicture(QPainter& painter, const QImage& picture, const RECT& rect) {
    if (picture.isNull() || rect.IsEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(ToQRect(rect), picture);
    painter.restore();
}
