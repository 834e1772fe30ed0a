// Value types of the window layer: window and font handles, the message record and the
// small packing helpers that message parameters are written with.
#pragma once

#include <QFont>

#include <cstdint>

#include "platform/base/win_types.h"

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

// A window handle: an opaque number handed out by the window registry and never reused,
// so that a message to a window that is gone is refused instead of reaching another one.
// It is never dereferenced.
struct HWND__;
using HWND = HWND__*;

// A font object as windows and the skin engine hand it around (set with WM_SETFONT).
// Whoever creates a font keeps it alive while windows use it.
struct FontObject {
    QFont font;
};
using HFONT = FontObject*;

// One window message as the message filters see it: the window it is addressed to, its
// number and parameters, and the cursor position in screen coordinates.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// The header of a control's notification (WM_NOTIFY, lParam points to it): the control, its
// id and the notification code.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// The new place of a window after WM_WINDOWPOSCHANGED (lParam points to it).
struct WINDOWPOS {
    HWND hwnd = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

inline constexpr WORD LOWORD(DWORD_PTR value) {
    return static_cast<WORD>(value & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// Packs two signed 16-bit values, as mouse positions travel in lParam.
inline constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(
        static_cast<std::int32_t>(static_cast<DWORD>(static_cast<WORD>(low)) |
                                  (static_cast<DWORD>(static_cast<WORD>(high)) << 16)));
}
inline constexpr int GET_X_LPARAM(LPARAM value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}
inline constexpr int GET_Y_LPARAM(LPARAM value) {
    return static_cast<std::int16_t>((value >> 16) & 0xFFFF);
}
