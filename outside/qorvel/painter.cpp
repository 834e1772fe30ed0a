/*
 * Turns the optional fields of a look into paint calls, putting in a default wherever a field is
 * unset. PaintLook takes the padding off its rectangle, and IconRect and TextRect divide the rest
 * between icon and text. DrawPicture serves both the background and the icon. MeasureText adds up
 * the same font, padding, icon size and gap without painting, so a change to how space is shared
 * has to be made on both sides.
 */
#include "outside/qorvel/painter.h"

#include <QtWidgets/qdrawutil.h>
#include <QFontMetrics>
#include <QPainterPath>
#include <QSvgRenderer>

namespace qorvel {

namespace {

constexpr QSize kDefaultIconSize(16, 16);
constexpr int kDefaultIconGap = 4;

// Any word other than center, right or top puts the icon at the left. In a content 30 high a 16
// pixel icon starts (30 - 16) / 2 = 7 below the top.
QRect IconRect(const QRect& content, const Look& look) {
    const QSize size = look.iconSize.value_or(kDefaultIconSize);
    const QString where = look.iconAlign.value_or(QStringLiteral("left"));
    QRect icon(QPoint(0, 0), size);
    if (where == QLatin1String("center")) {
        icon.moveCenter(content.center());
    } else if (where == QLatin1String("right")) {
        // QRect::right() is the last pixel inside, 99 for a width of 100 from 0, and moveTopRight
        // counts the same way, so the icon ends flush with the content.
        icon.moveTopRight(
            QPoint(content.right(), content.top() + (content.height() - size.height()) / 2));
    } else if (where == QLatin1String("top")) {
        icon.moveTopLeft(
            QPoint(content.left() + (content.width() - size.width()) / 2, content.top()));
    } else {
        icon.moveTopLeft(
            QPoint(content.left(), content.top() + (content.height() - size.height()) / 2));
    }
    return icon;
}

// The part of the content that the text may take beside the icon.
QRect TextRect(const QRect& content, const Look& look) {
    if (!look.icon) {
        return content;
    }
    const QString where = look.iconAlign.value_or(QStringLiteral("left"));
    // With the defaults this is 16 + 4 = 20 pixels, taken off the side where the icon stands.
    const int room =
        look.iconSize.value_or(kDefaultIconSize).width() + look.iconGap.value_or(kDefaultIconGap);
    if (where == QLatin1String("left")) {
        return content.adjusted(room, 0, 0, 0);
    }
    if (where == QLatin1String("right")) {
        return content.adjusted(0, 0, -room, 0);
    }
    return content;
}

}  // namespace

void DrawPicture(QPainter& painter, const Picture& picture, const QRect& target,
                 const std::optional<QMargins>& slice) {
    // A drawing wins over a bitmap; a picture with neither paints nothing.
    if (picture.drawing) {
        picture.drawing->render(&painter, QRectF(target));
        return;
    }
    if (picture.bitmap.isNull()) {
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(picture.bitmap);
    if (slice) {
        // The same margins cut source and target, so the corners keep their pixel size and only
        // the edges and the middle stretch.
        qDrawBorderPixmap(&painter, target, *slice, pixmap, pixmap.rect(), *slice);
    } else {
        painter.drawPixmap(target, pixmap);
    }
}

void PaintLook(QPainter& painter, const Skin& skin, const QRect& rect, const Look& look,
               const QString& text, const TextOptions& options) {
    painter.save();
    const int radius = look.radius.value_or(0);
    // A picture replaces the background colour, and the radius does not round it.
    if (look.image) {
        DrawPicture(painter, skin.Image(*look.image), rect, look.slice);
    } else if (look.background && look.background->alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing, radius > 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*look.background);
        painter.drawRoundedRect(rect, radius, radius);
    }
    // A border colour alone gives a width of 1; a width without a colour draws nothing.
    const int borderWidth = look.borderWidth.value_or(look.border ? 1 : 0);
    if (look.border && borderWidth > 0) {
        painter.setRenderHint(QPainter::Antialiasing, radius > 0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(*look.border, borderWidth));
        // The pen runs along the middle of its path, so half its width is taken off each side to
        // keep the stroke inside the rectangle: 1 pixel for a width of 2.
        const qreal inset = borderWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius,
                                radius);
    }
    const QRect content = rect.marginsRemoved(look.padding.value_or(QMargins()));
    if (look.icon) {
        DrawPicture(painter, skin.Image(*look.icon), IconRect(content, look), std::nullopt);
    }
    if (!text.isEmpty()) {
        painter.setFont(skin.FontFor(look));
        painter.setPen(look.color.value_or(QColor(0x33, 0x33, 0x33)));
        int flags = static_cast<int>(look.align.value_or(options.defaultAlign));
        if (options.wrap) {
            flags |= Qt::TextWordWrap;
        }
        // The clip is undone by the restore below; without it the next look drawn with this
        // painter would be cut too.
        painter.setClipRect(content);
        painter.drawText(TextRect(content, look), flags, text);
    }
    painter.restore();
}

// An advance of 50 and a line height of 14, with padding 5 all round and a default icon at the
// left, give 50 + 10 + 20 = 80 wide and max(24, 26) = 26 high.
QSize MeasureText(const Skin& skin, const Look& look, const QString& text) {
    const QFontMetrics metrics(skin.FontFor(look));
    const QMargins padding = look.padding.value_or(QMargins());
    int width = metrics.horizontalAdvance(text) + padding.left() + padding.right();
    int height = metrics.height() + padding.top() + padding.bottom();
    if (look.icon) {
        const QSize icon = look.iconSize.value_or(kDefaultIconSize);
        const QString where = look.iconAlign.value_or(QStringLiteral("left"));
        if (where == QLatin1String("left") || where == QLatin1String("right")) {
            width += icon.width() + look.iconGap.value_or(kDefaultIconGap);
        }
        height = std::max(height, icon.height() + padding.top() + padding.bottom());
    }
    return QSize(width, height);
}

}  // namespace qorvel
