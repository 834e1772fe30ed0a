// A window that shows one picture scaled into its client area (photos, message pictures, the
// crop dialog's preview), optionally with the crop frame drawn over it as a highlight, and
// the alpha premultiplication that pictures drawn with alpha blending need.
#pragma once

#include <QImage>

#include <cstddef>
#include <string>

#include "app/ui/colour_ref.h"
#include "app/ui/crop_frame.h"
#include "platform/ui/wnd.h"

// Multiplies each colour byte of a 32-bit picture by its alpha (colour x alpha / 255,
// rounded down) and marks the picture as premultiplied; pictures of other depths, and those
// already premultiplied or opaque by format, stay as they are. Always true.
bool PremultiplyAlpha(QImage& image);

// Whether the path names a PNG file: the text after its last "." is "png" in any case.
bool IsPngPath(const std::wstring& path);

// Where a w x h picture goes in a cw x ch client area. Centred: kept at its size when it fits
// and `noEnlarge` is set, else scaled to fit; cover: scaled to cover the area from its top
// left corner (the rest is clipped). Empty for an empty area or picture.
RECT CentredPlacement(int cw, int ch, int w, int h, bool noEnlarge);
RECT CoverPlacement(int cw, int ch, int w, int h);

class CImagePlayer : public CWnd {
  public:
    CImagePlayer() = default;
    ~CImagePlayer() override;

    // Loads the picture, centred; a PNG file is premultiplied, memory when asked to.
    BOOL LoadFile(const std::wstring& path);
    BOOL LoadMemory(std::size_t size, const BYTE* bytes, BOOL premultiply);
    // As above, in cover placement; the memory variant never premultiplies.
    BOOL LoadFileFill(const std::wstring& path);
    BOOL LoadMemoryFill(std::size_t size, const BYTE* bytes);
    // Shows the bitmap (the player keeps it), centred. Returns 1.
    BOOL AttachBitmap(QImage bitmap);
    void Clear();
    // On: the crop frame covers the whole client area; off: it is no longer drawn. The owner
    // repaints.
    void EnableCropFrame(BOOL enable);
    // Premultiplies the picture shown; 0 when it is not 32 bits per pixel.
    BOOL PremultiplyAlpha();

    bool HasImage() const { return !image_.isNull(); }
    const QImage& Image() const { return image_; }
    // Where the picture is drawn, in client coordinates.
    const RECT& DestinationRect() const { return dest_; }
    BOOL IsCropFrameEnabled() const { return cropEnabled_; }
    CropFrame& GetCropFrame() { return crop_; }

    COLORREF m_clrBackground = RGB(0, 0, 0);
    BOOL m_bNoEnlarge = TRUE;

  protected:
    void OnPaint(QPainter& painter) override;

  private:
    enum class Placement { Centred, Cover };

    BOOL Load(QImage image, bool premultiply, Placement placement);
    BOOL LoadFromMemory(std::size_t size, const BYTE* bytes, bool premultiply, Placement placement);
    void Place(Placement placement);

    QImage image_;
    RECT dest_{};
    BOOL cropEnabled_ = FALSE;
    CropFrame crop_;
};
