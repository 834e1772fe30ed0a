// The screens of the desktop: the part of a screen that windows may take.
#pragma once

#include "platform/ui/window_types.h"

// The work area (without panels and docks) of the screen that holds the point, in desktop
// coordinates; the nearest screen's when no screen holds it.
RECT GetMonitorWorkArea(POINT point);
