/*
 * Computes the main window's opening rectangle by centring a fixed size and then clamping the
 * edges.
 */
#include "app/shell/main_frame_placement.h"

#include <algorithm>

namespace vexa::shell {

RECT PlaceMainFrame(const RECT& workArea) {
    const LONG areaWidth = workArea.right - workArea.left;
    const LONG areaHeight = workArea.bottom - workArea.top;
    RECT rect;
    rect.left = workArea.left + (areaWidth - kMainFrameWidth) / 2;
    rect.top = workArea.top + (areaHeight - kMainFrameHeight) / 2;
    rect.right = rect.left + kMainFrameWidth;
    rect.bottom = rect.top + kMainFrameHeight;
    // In an 800 wide work area starting at 0, centring gives -90 and 890, clamped to 0 and 800.
    rect.left = std::max(rect.left, workArea.left);
    rect.top = std::max(rect.top, workArea.top);
    rect.right = std::min(rect.right, workArea.right);
    rect.bottom = std::min(rect.bottom, workArea.bottom);
    return rect;
}

}  // namespace vexa::shell
