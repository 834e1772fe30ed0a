/*
 * Stands between Qt and the widgets: notify sees each event first and offers mouse, key and wheel
 * input to FilterInput. That asks the topmost pop-up, then the window holding the mouse capture,
 * then the PreTranslateMessage filters of the target and its parents, which get the event as a
 * MSG. The first that takes it ends the search, and Qt's own delivery is skipped. After each
 * delivery that returns normally, the topmost pop-up is asked whether it is done.
 */
#include "platform/ui/application.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>

#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/key_state.h"
#include "platform/ui/window_registry.h"
#include "platform/ui/window_widget.h"

namespace vexa::ui {

namespace {

Application* g_instance = nullptr;

bool IsMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

bool IsKeyEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// isAncestorOf is false for the widget itself, hence the separate comparison. It also stops at
// window borders, so a separate top-level window counts as outside even when it is a child object.
bool IsInside(const QWidget* widget, const QWidget* window) {
    return widget == window || window->isAncestorOf(widget);
}

UINT MouseMessage(const QMouseEvent* mouse) {
    const Qt::MouseButton button = mouse->button();
    // The button messages lie three apart in the order left, right, middle: WM_LBUTTONDOWN is
    // 0x201, the right one 0x204 and the middle one 0x207.
    const UINT index = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
    switch (mouse->type()) {
        case QEvent::MouseButtonPress:
            return WM_LBUTTONDOWN + 3 * index;
        case QEvent::MouseButtonRelease:
            return WM_LBUTTONUP + 3 * index;
        case QEvent::MouseButtonDblClick:
            return WM_LBUTTONDBLCLK + 3 * index;
        default:
            return WM_MOUSEMOVE;
    }
}

// Builds the message an input event stands for; false for events that stand for none.
bool MessageOfEvent(QEvent* event, MSG& msg, const QWidget* target) {
    if (IsMouseEvent(event->type())) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // Relative to the window the message is for, which may not be the widget Qt chose as
        // receiver.
        const QPoint local = target->mapFromGlobal(global);
        msg.message = MouseMessage(mouse);
        msg.wParam = MouseKeyState(mouse->buttons(), mouse->modifiers());
        // Each coordinate keeps its low 16 bits. A redirected event can lie left of or above the
        // target, so readers must take both halves as signed.
        msg.lParam = MAKELPARAM(local.x(), local.y());
        msg.pt = ToPOINT(global);
        return true;
    }
    if (IsKeyEvent(event->type())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt is tested as a key too, because the modifiers need not include it in the event of
        // its own press or release.
        const bool system = (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt;
        const bool down = event->type() == QEvent::KeyPress;
        msg.message =
            down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        msg.wParam = VirtualKeyOf(key->key());
        // Bit 30 tells that the key was already down, which is what an auto-repeat means.
        msg.lParam = key->isAutoRepeat() ? (LPARAM{1} << 30) : 0;
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint global = wheel->globalPosition().toPoint();
        msg.message = WM_MOUSEWHEEL;
        // The turn goes into the high word: 120 gives 0x0078 and -120 gives 0xFF88. The cast to
        // WORD stops the sign of a negative turn from spreading into the bits above.
        msg.wParam = MouseKeyState(wheel->buttons(), wheel->modifiers()) |
                     (static_cast<WPARAM>(static_cast<WORD>(wheel->angleDelta().y())) << 16);
        // Wheel messages carry screen coordinates, unlike the mouse messages above.
        msg.lParam = MAKELPARAM(global.x(), global.y());
        msg.pt = ToPOINT(global);
        return true;
    }
    return false;
}

// Pop-ups and the edits over dialogs place themselves at absolute screen positions, which X11
// allows and Wayland does not: where an X server is reachable (XWayland on a Wayland session)
// the program uses it. A platform the user chose still wins.
int& PreferX11(int& argc) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if ((!chosen || !*chosen) && display && *display) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    return argc;
}

}  // namespace

// PreferX11 runs while the base's argument is evaluated, before QApplication picks its platform;
// in the constructor's body it would be too late. It hands argc back by reference because
// QApplication keeps that reference.
Application::Application(int& argc, char** argv) : QApplication(PreferX11(argc), argv) {
    g_instance = this;
    // The suite speaks Chinese: the controls' own texts (month and day names of the date
    // picker's calendar, ...) follow, whatever locale the process was started with.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    WindowRegistry::InstallLookupResponder(this);
}

Application::~Application() {
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

Application* Application::Instance() {
    return g_instance;
}

void Application::PopPopup(PopupRedirect* popup) {
    // Removes the entry wherever it stands, so pop-ups may end in any order; one that is not
    // listed changes nothing.
    popups_.erase(std::remove(popups_.begin(), popups_.end(), popup), popups_.end());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Exceptions must not travel through Qt's event loop, so a failing handler is logged and its
    // event reported as not handled.
    try {
        const QEvent::Type type = event->type();
        const bool input = IsMouseEvent(type) || IsKeyEvent(type) || type == QEvent::Wheel;
        // Lives to the end of the try block and so covers the filters, the delivery and the pop-up
        // check; for other events it stays empty.
        std::optional<InputModifiersScope> modifiers;
        if (input) {
            modifiers.emplace(static_cast<QInputEvent*>(event)->modifiers().toInt());
        }
        // Qt passes input to the native window object before the widget. Filtering only at widgets
        // keeps one click from running through the filters twice.
        if (receiver->isWidgetType() && input &&
            FilterInput(static_cast<QWidget*>(receiver), event)) {
            CheckPopupDone();
            return true;
        }
        // The delivery may delete the receiver, so it is not touched afterwards.
        const bool result = QApplication::notify(receiver, event);
        CheckPopupDone();
        return result;
    } catch (const std::exception& e) {
        LOG_Error("[Application] a handler failed: %s.%s:%d", e.what(), __FILE__, __LINE__);
    } catch (...) {
        LOG_Error("[Application] a handler failed.%s:%d", __FILE__, __LINE__);
    }
    return false;
}

void Application::CheckPopupDone() {
    if (!popups_.empty()) {
        PopupRedirect* top = popups_.back();
        // Only the topmost is asked; those below wait until it is gone. One without both callbacks
        // is left alone.
        if (top->done && top->done() && top->end) {
            top->end();
        }
    }
}

bool Application::FilterInput(QWidget* receiver, QEvent* event) {
    if (!popups_.empty() && RedirectToPopup(*popups_.back(), receiver, event)) {
        return true;
    }
    if (capture_ && IsMouseEvent(event->type()) && RedirectToCapture(receiver, event)) {
        return true;
    }
    CWnd* target = WindowOfWidget(receiver);
    if (!target || !target->GetWidget()) {
        return false;
    }
    MSG msg;
    msg.hwnd = target->GetSafeHwnd();
    if (!MessageOfEvent(event, msg, target->GetWidget())) {
        return false;
    }
    return PreTranslate(target, msg);
}

bool Application::RedirectToPopup(const PopupRedirect& popup, QWidget* receiver, QEvent* event) {
    CWnd* window = CWnd::FromHandle(popup.popup);
    QWidget* popupWidget = window ? window->GetWidget() : nullptr;
    // Input already inside the pop-up takes the normal way. This also ends the recursion:
    // sendEvent below comes back through notify, now with a receiver inside the pop-up.
    if (!popupWidget || IsInside(receiver, popupWidget)) {
        return false;
    }
    if (IsMouseEvent(event->type())) {
        DeliverRedirected(window, event);
        return true;
    }
    // Without takesKey the pop-up gets all keys. A key it declines goes on to the filters and the
    // window that has the focus.
    if (IsKeyEvent(event->type())) {
        if (popup.takesKey &&
            !popup.takesKey(VirtualKeyOf(static_cast<QKeyEvent*>(event)->key()))) {
            return false;
        }
        QWidget* focus = popupWidget->focusWidget();
        sendEvent(focus ? focus : popupWidget, event);
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* focus = popupWidget->focusWidget();
        QWidget* to = focus ? focus : popupWidget;
        // The position is worked out anew for the new receiver, while the screen position and the
        // turn stay the same. Key events carry no position and can be sent on as they are.
        QWheelEvent moved(to->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                          wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted());
        sendEvent(to, &moved);
        return true;
    }
    return false;
}

bool Application::RedirectToCapture(QWidget* receiver, QEvent* event) {
    CWnd* window = CWnd::FromHandle(capture_);
    QWidget* captureWidget = window ? window->GetWidget() : nullptr;
    if (!captureWidget) {
        // The capturing window is gone, so the capture is dropped and this event goes its normal
        // way.
        capture_ = nullptr;
        return false;
    }
    if (IsInside(receiver, captureWidget)) {
        return false;
    }
    DeliverRedirected(window, event);
    return true;
}

void Application::DeliverRedirected(CWnd* window, QEvent* event) {
    MSG msg;
    msg.hwnd = window->GetSafeHwnd();
    // The result can be ignored because both callers pass only mouse events, and those always make
    // a message.
    MessageOfEvent(event, msg, window->GetWidget());
    // A filter may destroy the window even when it returns false, so the saved handle is checked
    // before the pointer is used.
    if (!PreTranslate(window, msg) && IsWindow(msg.hwnd)) {
        window->SendMessage(msg.message, msg.wParam, msg.lParam);
    }
}

bool Application::PreTranslate(CWnd* target, MSG& msg) {
    // The filters of the window the input is for and of its parents, up to its top-level
    // window; the first that takes the message ends the walk.
    for (CWnd* window = target; window;) {
        // Taken before the filter runs: should the filter destroy the window, the handle can still
        // be tested without touching the object.
        const HWND handle = window->GetSafeHwnd();
        if (window->PreTranslateMessage(&msg)) {
            return true;
        }
        if (!IsWindow(handle) || !window->GetWidget() || window->GetWidget()->isWindow()) {
            break;
        }
        window = window->GetParent();
    }
    return false;
}

}  // namespace vexa::ui
