/*
 * Translates Qt events of a widget into window messages for the CWnd that owns it. RouteEvent sees
 * an event first and decides whether it ends there; AfterEvent reports moves, sizes, visibility
 * and focus once the widget's state can be read back. Input passes through DispatchInput, which
 * records whether the handler asked for default processing, and that decides whether a native
 * control gets the event as well. A handler may destroy its window, so owner_ can become null
 * during a dispatch and has to be checked again before further use.
 */
#include "platform/ui/window_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

#include "platform/ui/owned_windows.h"
#include "platform/ui/posted_events.h"
#include "platform/ui/window_bridge.h"

namespace vexa::ui {

namespace {

// A middle press has index 2 and gives 0x0201 + 6 = 0x0207. Buttons other than right and middle
// take index 0; a move ignores the index.
UINT MouseMessageOf(QEvent::Type type, Qt::MouseButton button) {
    const int index = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
    switch (type) {
        case QEvent::MouseButtonPress:
            return WM_LBUTTONDOWN + 3 * index;
        case QEvent::MouseButtonRelease:
            return WM_LBUTTONUP + 3 * index;
        case QEvent::MouseButtonDblClick:
            return WM_LBUTTONDBLCLK + 3 * index;
        case QEvent::MouseMove:
            return WM_MOUSEMOVE;
        default:
            return WM_NULL;
    }
}

// The key itself is tested too, because the modifiers need not include Alt while Alt is being
// pressed or released.
bool IsSystemKey(const QKeyEvent* key) {
    return (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt;
}

// Gives null for a null widget and for one that belongs to no window of ours.
HWND HandleOfWidget(const QWidget* widget) {
    const CWnd* window = WindowOfWidget(widget);
    return window ? window->GetSafeHwnd() : nullptr;
}

}  // namespace

CWnd* WindowOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // The nearest widget with a handle wins, starting with the widget itself, so an inner part
        // of a control resolves to the control's window.
        if (const HWND handle = bridge::WindowHandleOf(w)) {
            return CWnd::FromHandle(handle);
        }
        if (w->isWindow()) {
            // A pop-up of Qt's own (a control's calendar or menu) belongs to no window of
            // ours: its input does not pass the message filters of the control's dialog.
            return nullptr;
        }
    }
    return nullptr;
}

WPARAM VirtualKeyOf(int key) {
    // Qt's codes for letters and digits are their ASCII values, which are also the virtual key
    // codes: A is 0x41 in both.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<WPARAM>(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // F5 is four after F1, so it becomes 0x70 + 4 = 0x74.
        return VK_F1 + static_cast<WPARAM>(key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; the window layer sees plain Tab and has to
        // learn of Shift separately.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            // RouteKey still dispatches a key without a mapping, with 0 as its code.
            return 0;
    }
}

WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM state = 0;
    if (buttons & Qt::LeftButton) {
        state |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        state |= MK_RBUTTON;
    }
    if (buttons & Qt::MiddleButton) {
        state |= MK_MBUTTON;
    }
    if (modifiers & Qt::ShiftModifier) {
        state |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        state |= MK_CONTROL;
    }
    return state;
}

void WindowWidgetBase::RequestDefault(UINT message) {
    // Only the innermost running dispatch is marked, and only for its own message. A default
    // request for some other message sent from inside the handler must not let the input through
    // to the control.
    if (input_ && input_->message == message) {
        input_->defaultRequested = true;
    }
}

bool WindowWidgetBase::DispatchInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // The record lives on the stack and the previous one is put back afterwards, so a handler that
    // causes further input leaves the outer answer intact. The window may be gone when Dispatch
    // returns, but this object must still exist, because input_ is written again.
    InputDispatch dispatch{message, false};
    InputDispatch* outer = input_;
    input_ = &dispatch;
    WindowAccess::Dispatch(owner_, message, wParam, lParam);
    input_ = outer;
    return dispatch.defaultRequested;
}

// Returns true when the event ends here and false when Qt should process it further.
bool WindowWidgetBase::RouteMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const UINT message = MouseMessageOf(event->type(), mouse->button());
    // The position is relative to the widget, unlike that of the wheel message.
    const QPoint at = mouse->position().toPoint();
    const bool wantsDefault = DispatchInput(
        message, MouseKeyState(mouse->buttons(), mouse->modifiers()), MAKELPARAM(at.x(), at.y()));
    // A control gets the event when its window asked for default processing; a plain window
    // keeps its mouse input to itself, as windows do.
    return !(native_ && wantsDefault);
}

bool WindowWidgetBase::RouteKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool down = event->type() == QEvent::KeyPress;
    const bool system = IsSystemKey(key);
    const UINT message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The key message comes first because its answer decides whether characters follow: a handler
    // that keeps the key to itself gets no WM_CHAR.
    bool wantsDefault = DispatchInput(message, VirtualKeyOf(key->key()), 0);
    if (down && wantsDefault && !system && owner_) {
        for (const QChar ch : key->text()) {
            // One character handled without a default request is enough to withhold the whole key
            // event from the control. If a filter swallows the WM_CHAR for "a", the control never
            // sees that key press.
            if (!DispatchInput(WM_CHAR, ch.unicode(), 0)) {
                wantsDefault = false;
            }
            // The character's handler may have destroyed the window, and the next dispatch would
            // then have no owner.
            if (!owner_) {
                break;
            }
        }
    }
    return !(native_ && wantsDefault);
}

// Returning true means that the event is dealt with and result is its outcome; false leaves it to
// the widget's normal processing. The message carriers are handled before the owner check, since
// they must be consumed, and a sender answered, even when the window is gone.
bool WindowWidgetBase::RouteEvent(QEvent* event, bool& result) {
    result = true;
    const QEvent::Type type = event->type();
    if (type == kPostedMessageEvent) {
        auto* posted = static_cast<PostedMessageEvent*>(event);
        if (owner_) {
            WindowAccess::Dispatch(owner_, posted->message, posted->wParam, posted->lParam);
        }
        return true;
    }
    if (type == kCrossThreadSendEvent) {
        auto* sent = static_cast<CrossThreadSendEvent*>(event);
        const LRESULT value =
            owner_ ? WindowAccess::Dispatch(owner_, sent->message, sent->wParam, sent->lParam) : 0;
        // The completion is finished even without an owner, with 0, so the sending thread gets an
        // answer instead of waiting for a window that no longer exists.
        sent->completion->Finish(value);
        return true;
    }
    if (type == bridge::kSendMessageEvent) {
        auto* sent = static_cast<bridge::SendMessageEvent*>(event);
        if (owner_) {
            sent->result =
                WindowAccess::Dispatch(owner_, sent->message, sent->wParam, sent->lParam);
            // Lets the sender tell a handler's result of 0 from a window that was not there.
            sent->delivered = true;
        }
        return true;
    }
    if (!owner_) {
        return false;
    }
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (RouteMouse(event)) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint at = wheel->globalPosition().toPoint();
            // The rotation is cut to 16 bits before the shift so that its sign does not spill into
            // higher bits. One notch towards the user, -120, is 0xFF88 and with the left button
            // held gives 0xFF880001.
            const WPARAM wParam =
                MouseKeyState(wheel->buttons(), wheel->modifiers()) |
                (static_cast<WPARAM>(static_cast<WORD>(wheel->angleDelta().y())) << 16);
            // Unhandled wheel input goes on to the parent, as on Windows.
            return !DispatchInput(WM_MOUSEWHEEL, wParam, MAKELPARAM(at.x(), at.y()));
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (RouteKey(event)) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::Timer: {
            const int qtId = static_cast<QTimerEvent*>(event)->timerId();
            // The list maps the window's own timer ids to Qt's, and handlers know only the former.
            for (const auto& [id, running] : WindowAccess::Timers(owner_)) {
                if (running == qtId) {
                    WindowAccess::Dispatch(owner_, WM_TIMER, id, 0);
                    // Returning at once keeps the loop from going on over timers that the handler
                    // may have changed.
                    return true;
                }
            }
            // A timer that is not in the list, such as one a native control runs for itself, goes
            // on to Qt.
            return false;
        }
        case QEvent::Close:
            // An accepted close event would make Qt hide the widget. It is refused first, and the
            // handler of WM_CLOSE decides what happens.
            event->ignore();
            WindowAccess::Dispatch(owner_, WM_CLOSE, 0, 0);
            return true;
        case QEvent::Show:
            // Sent before the window is mapped: the transient hint must be there by then.
            PrepareOwnedShow(Widget());
            return false;
        default:
            return false;
    }
}

// Unlike RouteEvent, this consumes nothing; it reports a change that has already taken place.
// Owned windows are brought into line before the window's own handler hears of it.
void WindowWidgetBase::AfterEvent(QEvent* event) {
    if (!owner_) {
        return;
    }
    QWidget* self = Widget();
    if (self->isWindow()) {
        FollowOwnerState(event);
    }
    // Acting on the owned windows can run other handlers, and one of them may have destroyed this
    // window.
    if (!owner_) {
        return;
    }
    switch (event->type()) {
        case QEvent::Move: {
            const QPoint at = self->geometry().topLeft();
            WindowAccess::Dispatch(owner_, WM_MOVE, 0, MAKELPARAM(at.x(), at.y()));
            break;
        }
        case QEvent::Resize: {
            // Minimised is tested first because Qt keeps the maximised state on a window that is
            // minimised from it; the other order would report such a window as maximised.
            const WPARAM kind = self->isMinimized()   ? SIZE_MINIMIZED
                                : self->isMaximized() ? SIZE_MAXIMIZED
                                                      : SIZE_RESTORED;
            WindowAccess::Dispatch(owner_, WM_SIZE, kind,
                                   MAKELPARAM(self->width(), self->height()));
            break;
        }
        case QEvent::Show:
        case QEvent::Hide: {
            const bool shown = event->type() == QEvent::Show;
            WindowAccess::Dispatch(owner_, WM_SHOWWINDOW, shown ? TRUE : FALSE, 0);
            // The WM_SHOWWINDOW handler may have destroyed the window, and the handle is read
            // through owner_ below.
            if (!owner_) {
                break;
            }
            const QRect g = self->geometry();
            WINDOWPOS pos{owner_->GetSafeHwnd(),
                          g.x(),
                          g.y(),
                          g.width(),
                          g.height(),
                          shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW};
            WindowAccess::Dispatch(owner_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
            break;
        }
        case QEvent::FocusIn:
            WindowAccess::Dispatch(owner_, WM_SETFOCUS, 0, 0);
            break;
        case QEvent::FocusOut: {
            // Names the window that has the focus by now; null when Qt has no focus widget or it
            // belongs to no window of ours.
            const HWND other = HandleOfWidget(QApplication::focusWidget());
            WindowAccess::Dispatch(owner_, WM_KILLFOCUS, reinterpret_cast<WPARAM>(other), 0);
            break;
        }
        default:
            break;
    }
}

// Called for top-level widgets only. It passes on what happens to this window as an owner, so that
// the windows it owns can follow.
void WindowWidgetBase::FollowOwnerState(QEvent* event) {
    QWidget* self = Widget();
    switch (event->type()) {
        case QEvent::Move: {
            const auto* move = static_cast<QMoveEvent*>(event);
            // Passes the distance and not the new place: from (100, 50) to (130, 40) is (30, -10),
            // which lets owned windows keep their offset.
            OwnerMoved(self, move->pos() - move->oldPos());
            break;
        }
        case QEvent::Show:
            if (OwnerOf(self)) {
                // Shown again: above its owner, as a window new to the screen is.
                self->raise();
            }
            OwnerShown(self);
            break;
        case QEvent::Hide:
            OwnerHidden(self);
            break;
        case QEvent::WindowStateChange: {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // Minimising counts as hiding for the owned windows. They come back only when the
            // minimised state ends and the window is not hidden; a change between normal and
            // maximised does neither.
            if (self->isMinimized()) {
                OwnerHidden(self);
            } else if ((change->oldState() & Qt::WindowMinimized) && !self->isHidden()) {
                OwnerShown(self);
            }
            break;
        }
        case QEvent::WindowActivate:
            RaiseOwnedWindows(self);
            break;
        default:
            break;
    }
}

void WindowWidgetBase::WidgetDestroyed() {
    if (CWnd* owner = owner_) {
        // Cleared before the owner is told, so that events arriving during WidgetLost find no
        // owner and are not dispatched to it.
        owner_ = nullptr;
        WindowAccess::WidgetLost(owner);
    }
}

void WindowWidgetBase::PaintThroughOwner(QPaintEvent* event) {
    (void)event;
    if (owner_) {
        // The painter is local, so it has ended by the time the paint event returns, as Qt
        // requires.
        QPainter painter(Widget());
        WindowAccess::Paint(owner_, painter);
    }
}

}  // namespace vexa::ui
