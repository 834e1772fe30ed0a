// The screens of the desktop: the part of a screen that windows may take.
#pragma once

#include "platform/ui/window_types.h"

// The work area (without panels and docks) of the screen that holds the point, in desktop
// coordinates; the nearest screen's when no screen holds it.
RECT GetMonitorWorkArea(POINT point);

// GetSystemMetrics indices: the primary screen's width and height in pixels.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The value of a metric; 0 for other indices or without a screen.
int GetSystemMetrics(int index);
