// Painting for windows that draw themselves (owner-drawn rows, plain pop-ups): colours,
// filled and framed rectangles, single lines of text in a window font, and pictures, all in
// the window layer's RECT coordinates. The painter is the one a window's OnPaint gets.
#pragma once

#include <QImage>

#include <string>
#include <string_view>

#include "platform/ui/window_types.h"

class QPainter;

using COLORREF = DWORD;

inline constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}

// DrawText formats.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

void FillSolidRect(QPainter& painter, const RECT& rect, COLORREF colour);
// A frame one pixel wide along the inside of the rectangle.
void FrameRect(QPainter& painter, const RECT& rect, COLORREF colour);
// One line of text in the rectangle; a null font is the default window font.
void DrawText(QPainter& painter, std::wstring_view text, const RECT& rect, HFONT font,
              COLORREF colour, UINT format);
// The width and height a single line of text takes in the font.
SIZE GetTextExtent(HFONT font, std::wstring_view text);

// A picture file with premultiplied alpha; a null image when it cannot be read.
QImage LoadPicture(std::wstring_view path);
// Scales the whole picture into the rectangle.
void DrawPicture(QPainter& painter, const QImage& picture, const RECT& rect);
