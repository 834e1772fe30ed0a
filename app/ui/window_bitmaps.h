// Off-screen bitmaps for a window that draws pictures itself: a bitmap of the window's pixel
// format, and a painter that draws into such a bitmap the way the window paints (pixels are
// copied, never smoothed, so that rotations and flips stay exact).
#pragma once

#include <QImage>

class CWnd;
class QPainter;

// A width x height bitmap of the window's pixel format, filled white; a null image when the
// size is not positive, there is no window or the memory cannot be had.
QImage CreateBitmapForWindow(CWnd* window, int width, int height);

// Begins `memoryDc` on `bitmap` with the window's drawing settings; the caller ends it. False
// when the bitmap is null or painting cannot begin.
bool CreateMemDCForWindow(QPainter& memoryDc, QImage& bitmap, CWnd* window);
