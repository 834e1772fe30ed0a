// The application object of every program with windows. It stands where the message pump of
// the design stood: before an input event reaches its widget it offers it to the message
// filters (PreTranslateMessage) of the window it is addressed to and of that window's
// parents, and it hands input to the window that holds the mouse capture or runs a popup
// loop. Create exactly one, on the main thread, before the first window. Its controls speak
// Chinese (the default locale is zh_CN), like the rest of the suite. Unless QT_QPA_PLATFORM
// names a platform, it opens its windows on X11 where DISPLAY names a server (under Wayland,
// XWayland's), because the suite's pop-ups place themselves at absolute positions.
#pragma once

#include <QApplication>

#include <functional>
#include <vector>

#include "platform/ui/window_types.h"

class CWnd;

namespace vexa::ui {

class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The running instance, or null when the process has none (or a plain QApplication).
    static Application* Instance();

    bool notify(QObject* receiver, QEvent* event) override;

    // Mouse capture: mouse input addressed outside the capture window reaches the capture
    // window instead, as window messages in its client coordinates.
    void SetCaptureWindow(HWND window) { capture_ = window; }
    HWND CaptureWindow() const { return capture_; }

    // A popup loop in progress (innermost last). While one runs, mouse input addressed
    // outside its popup reaches the popup as window messages, and keys and the wheel go to
    // the popup; `done` is asked after every event and ends the loop when it says so.
    struct PopupRedirect {
        HWND popup = nullptr;
        std::function<bool()> done;
        std::function<void()> end;
        // When set, only the keys (virtual key codes) it takes go to the popup; the others
        // keep their target.
        std::function<bool(WPARAM key)> takesKey;
    };
    void PushPopup(PopupRedirect* popup) { popups_.push_back(popup); }
    void PopPopup(PopupRedirect* popup);

  private:
    // True when the event was consumed: redirected or swallowed by a message filter.
    bool FilterInput(QWidget* receiver, QEvent* event);
    bool RedirectToPopup(const PopupRedirect& popup, QWidget* receiver, QEvent* event);
    bool RedirectToCapture(QWidget* receiver, QEvent* event);
    // Hands a redirected mouse event to the window as a message, through its filters.
    void DeliverRedirected(CWnd* window, QEvent* event);
    static bool PreTranslate(CWnd* target, MSG& msg);
    void CheckPopupDone();

    HWND capture_ = nullptr;
    std::vector<PopupRedirect*> popups_;
};

}  // namespace vexa::ui
