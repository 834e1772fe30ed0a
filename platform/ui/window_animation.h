// Showing and hiding a window with an animation, as the system's window animation does it:
// fading (AW_BLEND, top-level windows only), sliding or rolling from an edge, or growing from
// the centre. The call returns when the animation has ended and the window is in its end
// state (shown or hidden); meanwhile timers, posted messages and painting go on, while input
// waits until the end, as it does for a window the system animates. Where the screen cannot
// show the steps (offscreen) the animation still takes its time and ends the same way.
#pragma once

#include "platform/ui/window_types.h"

inline constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
inline constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
inline constexpr DWORD AW_VER_POSITIVE = 0x00000004;
inline constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
inline constexpr DWORD AW_CENTER = 0x00000010;
inline constexpr DWORD AW_HIDE = 0x00010000;
inline constexpr DWORD AW_ACTIVATE = 0x00020000;
inline constexpr DWORD AW_SLIDE = 0x00040000;
inline constexpr DWORD AW_BLEND = 0x00080000;

// Animates the window for `timeMs` milliseconds (200 for 0): shows it, or hides it with
// AW_HIDE; AW_ACTIVATE activates a window being shown (unless it never takes the focus).
// FALSE without animating when the window does not exist, is already in the state asked for,
// when AW_BLEND is asked for a child window, or when a slide or roll has no direction; a
// window that was only hidden because its owner is hidden is then taken as hidden for good.
// User-interface thread only.
BOOL AnimateWindow(HWND window, DWORD timeMs, DWORD flags);
