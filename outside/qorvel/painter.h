// Painting of node looks: background colour or picture (nine-slice for bitmaps), border,
// icon and text, in that order.
#pragma once

#include <QPainter>
#include <QRect>
#include <QString>

#include "outside/qorvel/skin.h"

namespace qorvel {

struct TextOptions {
    bool wrap = false;
    // Used when the look gives no alignment.
    Qt::Alignment defaultAlign = Qt::AlignLeft | Qt::AlignVCenter;
};

void PaintLook(QPainter& painter, const Skin& skin, const QRect& rect, const Look& look,
               const QString& text, const TextOptions& options = {});

// Draws a picture into the target: an SVG drawing is rendered at the target's size; a
// bitmap is stretched, keeping its corners when slice margins are given.
void DrawPicture(QPainter& painter, const Picture& picture, const QRect& target,
                 const std::optional<QMargins>& slice);

// The size a single line of text takes in the look: its advance and line height plus the
// padding, and the icon when the look has one beside the text.
QSize MeasureText(const Skin& skin, const Look& look, const QString& text);

}  // namespace qorvel
