/*
 * Keeps one picture and the rectangle it is drawn into, and paints it over a background colour.
 * The file and memory loaders clear the old picture, decode the new one and meet in Load, which
 * premultiplies on request; AttachBitmap takes a ready picture and skips that step. Both then call
 * Place, which derives dest_ from the client area as it is at that moment. OnPaint uses the stored
 * rectangle, so the window needs its size and m_bNoEnlarge its value before a picture is set.
 */
#include "app/ui/image_player.h"

#include <QPainter>

#include <algorithm>
#include <cwctype>
#include <new>

#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/qt_text.h"

bool PremultiplyAlpha(QImage& image) {
    // The format test also makes a second call harmless: the first one changes the format, so
    // colours are not multiplied twice.
    if (image.format() != QImage::Format_ARGB32) {
        return true;
    }
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            const unsigned alpha = qAlpha(pixel);
            // Red 200 at alpha 128 becomes 25600 / 255 = 100; at alpha 0 every colour becomes 0.
            row[x] = qRgba(static_cast<int>(qRed(pixel) * alpha / 255),
                           static_cast<int>(qGreen(pixel) * alpha / 255),
                           static_cast<int>(qBlue(pixel) * alpha / 255), static_cast<int>(alpha));
        }
    }
    // The bytes are already multiplied, so only the format label changes. A real conversion would
    // multiply them again.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

bool IsPngPath(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    // A path without a dot is no PNG, even one that is just "png".
    if (dot == std::wstring::npos) {
        return false;
    }
    std::wstring extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return extension == L"png";
}

RECT CentredPlacement(int cw, int ch, int w, int h, bool noEnlarge) {
    if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0) {
        return RECT{};
    }
    // A 400 x 200 picture in a 100 x 100 area gets scale min(0.5, 0.25) = 0.25, so it is drawn at
    // 100 x 50 with top 25. A 40 x 20 picture with noEnlarge skips the scaling and lands at left
    // 30, top 40.
    if (!(w <= cw && h <= ch && noEnlarge)) {
        const double scale = std::min(static_cast<double>(ch) / h, static_cast<double>(cw) / w);
        w = static_cast<int>(w * scale);
        h = static_cast<int>(h * scale);
    }
    const int left = w < cw ? (cw - w) / 2 : 0;
    const int top = h < ch ? (ch - h) / 2 : 0;
    return RECT{left, top, left + w, top + h};
}

RECT CoverPlacement(int cw, int ch, int w, int h) {
    if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0) {
        return RECT{};
    }
    const double ratio = static_cast<double>(w) / h;
    // An area wider in proportion than the picture fixes the width: 200 x 100 with a square
    // picture gives 200 x 200. Otherwise the height is fixed: a 300 x 100 picture there gives 300
    // x 100.
    if (static_cast<double>(cw) / ch > ratio) {
        return RECT{0, 0, cw, static_cast<LONG>(cw / ratio)};
    }
    return RECT{0, 0, static_cast<LONG>(ratio * ch), ch};
}

// The window is destroyed here, while the object is still a CImagePlayer and its members exist.
CImagePlayer::~CImagePlayer() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CImagePlayer::LoadFile(const std::wstring& path) {
    Clear();
    QImage image(vexa::ui::ToQString(path));
    return Load(std::move(image), IsPngPath(path), Placement::Centred);
}

BOOL CImagePlayer::LoadFileFill(const std::wstring& path) {
    Clear();
    QImage image(vexa::ui::ToQString(path));
    return Load(std::move(image), IsPngPath(path), Placement::Cover);
}

BOOL CImagePlayer::LoadMemory(std::size_t size, const BYTE* bytes, BOOL premultiply) {
    return LoadFromMemory(size, bytes, premultiply != FALSE, Placement::Centred);
}

BOOL CImagePlayer::LoadMemoryFill(std::size_t size, const BYTE* bytes) {
    return LoadFromMemory(size, bytes, false, Placement::Cover);
}

BOOL CImagePlayer::LoadFromMemory(std::size_t size, const BYTE* bytes, bool premultiply,
                                  Placement placement) {
    Clear();
    if (!bytes || size == 0) {
        return FALSE;
    }
    QByteArray copy;
    try {
        copy = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    } catch (const std::bad_alloc&) {
        LOG_Error("[CImagePlayer] GlobalAlloc failed.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    // Bytes that cannot be decoded give a null image, which Load turns into FALSE.
    return Load(QImage::fromData(copy), premultiply, placement);
}

BOOL CImagePlayer::Load(QImage image, bool premultiply, Placement placement) {
    if (image.isNull()) {
        Clear();
        return FALSE;
    }
    image_ = std::move(image);
    if (premultiply) {
        ::PremultiplyAlpha(image_);
    }
    Place(placement);
    Invalidate(TRUE);
    return TRUE;
}

// A null bitmap is accepted too: its placement is empty and only the background is painted.
BOOL CImagePlayer::AttachBitmap(QImage bitmap) {
    Clear();
    image_ = std::move(bitmap);
    Place(Placement::Centred);
    Invalidate(TRUE);
    return TRUE;
}

void CImagePlayer::Clear() {
    image_ = QImage();
    dest_ = RECT{};
}

void CImagePlayer::Place(Placement placement) {
    RECT client{};
    GetClientRect(&client);
    dest_ = placement == Placement::Centred
                ? CentredPlacement(client.Width(), client.Height(), image_.width(), image_.height(),
                                   m_bNoEnlarge != FALSE)
                : CoverPlacement(client.Width(), client.Height(), image_.width(), image_.height());
}

BOOL CImagePlayer::PremultiplyAlpha() {
    // A 32-bit picture without alpha passes this test and is left unchanged, yet the answer is
    // still TRUE.
    if (image_.isNull() || image_.depth() != 32) {
        return FALSE;
    }
    ::PremultiplyAlpha(image_);
    return TRUE;
}

void CImagePlayer::EnableCropFrame(BOOL enable) {
    cropEnabled_ = enable;
    if (enable) {
        GetClientRect(&crop_.rect);
        // The handles have to be rebuilt after the frame's rectangle has been replaced.
        crop_.RebuildHandles();
    }
}

void CImagePlayer::OnPaint(QPainter& painter) {
    RECT client{};
    GetClientRect(&client);
    // The background covers the whole client area first, since the picture may leave margins or
    // have transparent parts.
    painter.fillRect(ToQRect(client), ToQColor(m_clrBackground));
    if (!image_.isNull() && !dest_.IsEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ToQRect(dest_), image_);
    }
    if (cropEnabled_) {
        crop_.DrawHighlight(painter);
    }
}
