// Rectangle arithmetic of the window layer. RECT ends one pixel after the last pixel inside
// (right = left + width), while QRect::right() is the last pixel itself; these helpers are
// the only place the two meet.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>

#include "platform/base/win_types.h"

inline QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline RECT ToRECT(const QRect& r) {
    return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
inline QPoint ToQPoint(POINT p) {
    return QPoint(p.x, p.y);
}
inline POINT ToPOINT(const QPoint& p) {
    return POINT{p.x(), p.y()};
}

inline RECT MakeRect(LONG left, LONG top, LONG width, LONG height) {
    return RECT{left, top, left + width, top + height};
}

inline void OffsetRect(RECT* r, int dx, int dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

// Grows the rectangle by dx on the left and right and by dy on the top and bottom.
inline void InflateRect(RECT* r, int dx, int dy) {
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}

inline BOOL PtInRect(const RECT* r, POINT p) {
    return r->Contains(p) ? TRUE : FALSE;
}

// The overlap of two rectangles; FALSE (and an empty result) when they do not overlap.
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.IsEmpty()) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

// A width x height rectangle centred over `area`: left = area.left + (area width - width) / 2,
// top likewise, the divisions truncating toward zero as the dialogs of the suite place
// themselves.
inline RECT CenteredRect(const RECT& area, LONG width, LONG height) {
    const LONG left = area.left + (area.Width() - width) / 2;
    const LONG top = area.top + (area.Height() - height) / 2;
    return RECT{left, top, left + width, top + height};
}
