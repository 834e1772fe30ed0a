// The notification-area icon of a window (Shell_NotifyIcon): shown and removed on request,
// it reports mouse actions to its window as the callback message with the icon id in wParam
// and WM_LBUTTONDBLCLK or WM_RBUTTONUP in lParam. Where the desktop has no notification
// area nothing is shown, and IsShown stays false.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window_types.h"

class QSystemTrayIcon;

class CTrayIcon {
  public:
    CTrayIcon();
    ~CTrayIcon();  // removes
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Whether the desktop shows notification-area icons at all.
    static bool IsAvailable();

    // Shows the icon (NIM_ADD); adding it again only refreshes picture and tip. False when
    // the desktop has no notification area. UI thread.
    bool Add(HWND window, UINT id, UINT callbackMessage, const std::wstring& iconPath,
             const std::wstring& tip);
    // Removes the icon (NIM_DELETE).
    void Remove();
    bool IsShown() const;

  private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    HWND window_ = nullptr;
    UINT id_ = 0;
    UINT message_ = 0;
};

// One command of a small pop-up menu: its id (0 is a valid id), its text, whether it shows a
// check mark, whether it is a separator line instead, and whether it is greyed. A command
// with items opens them as a submenu under its text instead of being chosen itself.
struct MenuCommand {
    UINT id;
    std::wstring text;
    bool checked = false;
    bool separator = false;
    bool disabled = false;
    std::vector<MenuCommand> items{};
};

// Shows a menu at the point (screen coordinates) and sends the chosen command to the window
// as WM_COMMAND; returns the chosen id, 0 when the menu was closed without a choice. UI thread.
UINT TrackPopupMenu(const std::vector<MenuCommand>& commands, POINT at, HWND window);
