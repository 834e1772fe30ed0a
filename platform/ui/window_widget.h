// The Qt widgets behind windows (internal to the window layer). Each forwards the events
// that stand for window messages to its window object and leaves the rest, and whatever
// the window hands back to default processing, to its Qt base class.
#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QWidget>

#include <map>

#include "platform/ui/wnd.h"

namespace vexa::ui {

class WindowWidgetBase {
  public:
    WindowWidgetBase(CWnd* owner, bool nativeControl) : owner_(owner), native_(nativeControl) {}
    virtual ~WindowWidgetBase() = default;
    WindowWidgetBase(const WindowWidgetBase&) = delete;
    WindowWidgetBase& operator=(const WindowWidgetBase&) = delete;

    virtual QWidget* Widget() = 0;
    // The window text: the title of a plain window, the content of a control.
    virtual void SetText(const QString& text) { Widget()->setWindowTitle(text); }
    virtual QString Text() { return Widget()->windowTitle(); }

    CWnd* Owner() const { return owner_; }
    // The window is destroyed: the widget no longer reaches it.
    void Detach() { owner_ = nullptr; }

    // Marks the input message being dispatched for default processing by the Qt base class.
    void RequestDefault(UINT message);
    bool InInputDispatch(UINT message) const { return input_ && input_->message == message; }

  protected:
    // True when the event is finished (`result` holds what event() returns); false when the
    // Qt base class should process it.
    bool RouteEvent(QEvent* event, bool& result);
    // Tells the window what the Qt base class just did: moved, resized, shown, hidden,
    // focused; a top-level window's owned windows follow it.
    static bool TellsAfter(QEvent::Type type) {
        return type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
               type == QEvent::Hide || type == QEvent::FocusIn || type == QEvent::FocusOut ||
               type == QEvent::WindowStateChange || type == QEvent::WindowActivate;
    }
    void AfterEvent(QEvent* event);
    // What a top-level window did, for the windows it owns.
    void FollowOwnerState(QEvent* event);
    // Called from the concrete widget's destructor while the widget is still whole.
    void WidgetDestroyed();
    void PaintThroughOwner(QPaintEvent* event);
    bool IsNativeControl() const { return native_; }

  private:
    struct InputDispatch {
        UINT message;
        bool defaultRequested;
    };
    // Dispatches an input message; true when the window asked for default processing.
    bool DispatchInput(UINT message, WPARAM wParam, LPARAM lParam);
    bool RouteMouse(QEvent* event);
    bool RouteKey(QEvent* event);

    CWnd* owner_;
    bool native_;
    InputDispatch* input_ = nullptr;
};

template <class QtBase>
class WindowWidget : public QtBase, public WindowWidgetBase {
  public:
    WindowWidget(CWnd* owner, QWidget* parent, bool nativeControl)
        : QtBase(parent), WindowWidgetBase(owner, nativeControl) {}
    ~WindowWidget() override { WidgetDestroyed(); }
    QWidget* Widget() override { return this; }

  protected:
    bool event(QEvent* event) override {
        bool result = false;
        if (RouteEvent(event, result)) {
            return result;
        }
        // Only these events are told afterwards: a deferred delete, for one, leaves no widget
        // behind to tell.
        const bool tellAfter = TellsAfter(event->type());
        const bool handled = QtBase::event(event);
        if (tellAfter) {
            AfterEvent(event);
        }
        return handled;
    }
    void paintEvent(QPaintEvent* event) override {
        if (IsNativeControl()) {
            QtBase::paintEvent(event);
        } else {
            PaintThroughOwner(event);
        }
    }
};

// The plain window widget.
using PlainWindowWidget = WindowWidget<QWidget>;

// Reaches the window object's private parts from the layer's own code.
struct WindowAccess {
    static LRESULT Dispatch(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam) {
        return window->WindowProc(message, wParam, lParam);
    }
    static void WidgetLost(CWnd* window) { window->OnWidgetLost(); }
    static void Paint(CWnd* window, QPainter& painter) { window->OnPaint(painter); }
    static const std::map<UINT_PTR, int>& Timers(CWnd* window) { return window->timers_; }
};

// The window that a widget belongs to: the widget's own window or its nearest ancestor's
// within the same top-level window (none for a top-level Qt window that is no window).
CWnd* WindowOfWidget(const QWidget* widget);

// Key codes of the window layer for Qt keys (0 when there is none).
WPARAM VirtualKeyOf(int qtKey);
// The mouse-key state of wParam for Qt buttons and modifiers.
WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace vexa::ui
