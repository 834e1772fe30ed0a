// Helpers of the phone-screen tests: pictures made in memory and read back.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "app/shell/screenshot_provider.h"

namespace vexa::shell::test {

inline ScreenFrame EncodeFrame(const QImage& picture, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return ScreenFrame(bytes.begin(), bytes.end());
}

inline QImage Decode(const ScreenFrame& frame) {
    QImage picture;
    picture.loadFromData(frame.data(), static_cast<int>(frame.size()));
    return picture;
}

// A w x h picture, grey, with a 4-pixel square of its own colour in each corner.
struct Corners {
    QRgb topLeft, topRight, bottomLeft, bottomRight;
};
inline constexpr Corners kUpright{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                  qRgb(255, 255, 0)};

inline QImage CornerPicture(int w, int h, const Corners& c = kUpright) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            picture.setPixel(x, y, c.topLeft);
            picture.setPixel(w - 1 - x, y, c.topRight);
            picture.setPixel(x, h - 1 - y, c.bottomLeft);
            picture.setPixel(w - 1 - x, h - 1 - y, c.bottomRight);
        }
    }
    return picture;
}

// The colours at the picture's four corners, one pixel inside.
inline Corners CornersOf(const QImage& picture) {
    const int r = picture.width() - 2;
    const int b = picture.height() - 2;
    return Corners{picture.pixel(1, 1) | 0xFF000000u, picture.pixel(r, 1) | 0xFF000000u,
                   picture.pixel(1, b) | 0xFF000000u, picture.pixel(r, b) | 0xFF000000u};
}

inline bool operator==(const Corners& a, const Corners& b) {
    return a.topLeft == b.topLeft && a.topRight == b.topRight && a.bottomLeft == b.bottomLeft &&
           a.bottomRight == b.bottomRight;
}

}  // namespace vexa::shell::test
