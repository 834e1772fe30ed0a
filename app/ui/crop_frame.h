// The crop rectangle with its eight grab handles, kept as a plain value by the control that
// shows it. It knows its rectangle, the handle rectangles derived from it, which handle or
// area a point hits, and three ways of drawing itself; how a drag changes the rectangle is
// the owning control's business.
#pragma once

#include <map>

#include "platform/base/win_types.h"

class QPainter;

class CropFrame {
  public:
    // Results of HitTest besides the handle codes 2 to 9.
    static constexpr int kInside = 0;
    static constexpr int kOutside = 1;
    // Handle codes.
    static constexpr int kTopLeft = 2;
    static constexpr int kLeft = 3;
    static constexpr int kBottomLeft = 4;
    static constexpr int kTopRight = 5;
    static constexpr int kRight = 6;
    static constexpr int kBottomRight = 7;
    static constexpr int kTop = 8;
    static constexpr int kBottom = 9;

    // The frame in the client coordinates of the control.
    RECT rect{};
    // Handle code -> rectangle, in ascending code order; rebuilt by RebuildHandles.
    std::map<int, RECT> handles;

    void RebuildHandles();
    // The first handle in code order whose rectangle holds the point (right and bottom edges
    // excluded), else kInside or kOutside.
    int HitTest(POINT point) const;

    // The dotted blue outline with its handles filled in.
    void DrawOutline(QPainter& painter) const;
    // The parts of the image rectangle outside the frame dimmed, then the outline.
    void Draw(QPainter& painter, const RECT& image) const;
    // A solid yellow outline 3 pixels wide, without handles.
    void DrawHighlight(QPainter& painter) const;

  private:
    void DrawFramePath(QPainter& painter) const;
};
