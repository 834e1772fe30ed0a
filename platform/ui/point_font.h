// A font of a face and a size in tenths of a point, as dialogs make one for their controls
// (CreatePointFont). Windows take it with WM_SETFONT; the object keeps the font alive and must
// outlive the windows that use it.
#pragma once

#include <memory>

#include "platform/ui/window_types.h"

class CPointFont {
  public:
    CPointFont();
    ~CPointFont();
    CPointFont(const CPointFont&) = delete;
    CPointFont& operator=(const CPointFont&) = delete;

    // Makes the font anew; FALSE for a size of 0 or below or an empty face. A face the
    // desktop does not have is replaced by the nearest one it has.
    BOOL CreatePointFont(int pointSizeTenths, const wchar_t* faceName);
    // Null before the font was made.
    HFONT GetSafeHandle() const { return font_.get(); }

  private:
    std::unique_ptr<FontObject> font_;
};
