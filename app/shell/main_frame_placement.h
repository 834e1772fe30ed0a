// Where the main window opens: 980 by 703 pixels centred in the work area, never beyond it.
#pragma once

#include "platform/base/win_types.h"

namespace vexa::shell {

inline constexpr int kMainFrameWidth = 980;
inline constexpr int kMainFrameHeight = 703;

// Centred (halves truncated toward zero), then each edge held inside the work area, so a work
// area smaller than the window gives a window of the work area's size.
RECT PlaceMainFrame(const RECT& workArea);

}  // namespace vexa::shell
