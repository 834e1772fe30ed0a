// Window classes: the names windows are created with, registered with their class styles.
// A window's class name is its identity (GetClassName): code that must tell its own kind of
// window from others registers a class and creates its windows with it. Any thread.
#pragma once

#include <string>

#include "platform/ui/window_types.h"

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_DROPSHADOW = 0x00020000;

struct WNDCLASS {
    UINT style = 0;
    std::wstring className;
};

// Registers the class; FALSE when the name is empty or a class of that name exists.
BOOL RegisterClass(const WNDCLASS& windowClass);
// Registers the class unless one of that name exists already; FALSE only when the name is
// empty.
BOOL AfxRegisterClass(const WNDCLASS& windowClass);
// The registered class of that name; FALSE (and `windowClass` unchanged) when there is none.
BOOL GetClassInfo(const wchar_t* className, WNDCLASS* windowClass);
