/*
 * Makes a font from a face and a size in tenths of a point, so 85 gives 8.5; refused input leaves
 * the earlier font.
 */
#include "platform/ui/point_font.h"

#include "platform/ui/qt_text.h"

CPointFont::CPointFont() = default;
CPointFont::~CPointFont() = default;

BOOL CPointFont::CreatePointFont(int pointSizeTenths, const wchar_t* faceName) {
    if (pointSizeTenths <= 0 || !faceName || !*faceName) {
        return FALSE;
    }
    QFont font(vexa::ui::ToQString(faceName));
    font.setPointSizeF(pointSizeTenths / 10.0);
    font_ = std::make_unique<FontObject>(FontObject{font});
    return TRUE;
}
