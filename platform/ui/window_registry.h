// The registry of live windows (internal to the window layer): handles are numbers that are
// never handed out twice. Lookups and posts are safe from any thread; a widget is never
// deleted while a post to it holds the registry lock.
#pragma once

#include <QEvent>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/window_types.h"

class CWnd;
class QObject;
class QWidget;

namespace vexa::ui {

class WindowRegistry {
  public:
    static WindowRegistry& Instance();

    // User-interface thread only.
    HWND Register(CWnd* window, QWidget* widget, HWND parent);
    void Unregister(HWND handle);
    CWnd* Find(HWND handle) const;
    QWidget* FindWidget(HWND handle) const;
    // The windows whose parent or owner is `parent`, oldest first.
    std::vector<CWnd*> WindowsWithParent(HWND parent) const;

    // Any thread.
    bool IsLive(HWND handle) const;
    // Queues the event for the window's widget; deletes it and returns false when the window
    // does not exist.
    bool Post(HWND handle, QEvent* event);

    // The pseudo-handle of the desktop; never a real window.
    static HWND DesktopHandle();

    // Creates the object below the application that answers handle lookups of other
    // modules (see window_bridge.h).
    static void InstallLookupResponder(QObject* application);

  private:
    struct Entry {
        CWnd* window;
        QWidget* widget;
        HWND parent;
    };
    mutable std::mutex mutex_;
    std::unordered_map<HWND, Entry> windows_;
    std::uintptr_t next_ = 0x10000;
};

}  // namespace vexa::ui
