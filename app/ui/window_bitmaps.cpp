/*
 * Makes a white 32-bit image and opens an unsmoothed painter on it. The window is only checked for
 * presence: the size comes from the arguments and the format is fixed.
 */
#include "app/ui/window_bitmaps.h"

#include <QPainter>
#include <QWidget>

#include "platform/ui/wnd.h"

QImage CreateBitmapForWindow(CWnd* window, int width, int height) {
    if (!window || !window->GetWidget() || width <= 0 || height <= 0) {
        return QImage();
    }
    // A failed allocation gives a null image, which callers treat as "no bitmap".
    QImage bitmap(width, height, QImage::Format_RGB32);
    if (!bitmap.isNull()) {
        // A new QImage holds uninitialised pixels until it is filled.
        bitmap.fill(Qt::white);
    }
    return bitmap;
}

bool CreateMemDCForWindow(QPainter& memoryDc, QImage& bitmap, CWnd* window) {
    if (!window || bitmap.isNull() || !memoryDc.begin(&bitmap)) {
        return false;
    }
    memoryDc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    memoryDc.setRenderHint(QPainter::Antialiasing, false);
    return true;
}
