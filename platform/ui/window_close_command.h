// The Close command of a top-level window's system menu, greyed and enabled again as
// EnableMenuItem on its system menu does with SC_CLOSE: greyed, the window's title bar offers
// no close button, so the desktop gives the user no way to close it.
#pragma once

#include "platform/ui/window_types.h"

// FALSE when the window does not exist or is not a top-level window. User-interface thread
// only.
BOOL EnableCloseCommand(HWND window, BOOL enable);
// Whether the window offers its Close command; FALSE when the window does not exist.
BOOL IsCloseCommandEnabled(HWND window);
