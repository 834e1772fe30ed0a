// Moving a window without a frame of the desktop's: the window's own caption area hands the
// drag to the window system, as a click on a native caption would.
#pragma once

#include "platform/ui/window_types.h"

class CWnd;

// Starts moving the top-level window with the pointer while the left button stays down; false
// where the window system cannot do that.
bool StartWindowMove(CWnd& window);
