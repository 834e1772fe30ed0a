/*
 * Turns Windows-style calls into operations on a Qt widget and routes numbered messages to the
 * window object's handlers. CreateEx builds the widget, registers a handle and then runs
 * WM_CREATE; from there a message passes through WindowProc, the class's message maps and
 * DefWindowProc, which calls a virtual handler or leaves the work to Qt. Parents, capture and
 * focus requests are kept as handles and looked up in the registry when needed, so a dead window
 * is found missing instead of being reached through a stale pointer. Handlers run inside many of
 * these calls and may destroy the window, so qwidget_ and handle_ are tested again after calls
 * that can run them. Both ways of ending a window meet in FinishDestroy, whose order of steps
 * matters.
 */
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QCursor>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "outside/jotter/jotter.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/owned_windows.h"
#include "platform/ui/posted_events.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_bridge.h"
#include "platform/ui/window_registry.h"
#include "platform/ui/window_widget.h"

using vexa::ui::WindowRegistry;

namespace {

// Not owned. FinishDestroy clears it when this window ends, so AfxGetMainWnd does not return an
// object whose window is gone.
CWnd* g_mainWindow = nullptr;
HWND g_focusRequest = nullptr;  // UI thread only

// `owned`: made with an owner. An owned window takes a window type that window systems keep
// above its owner (on X11 only such types carry the transient hint) and out of the task bar,
// as Windows does with owned windows.
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle, bool desktopChild, bool owned) {
    Qt::WindowFlags flags = Qt::Window;
    // The window type is assigned with = because Qt's types exclude one another; the hints below
    // are added with |=. An owned pop-up without a caption, for example, becomes Qt::Tool plus
    // FramelessWindowHint.
    if ((exStyle & WS_EX_TOOLWINDOW) || desktopChild) {
        flags = Qt::Tool;
    } else if (owned) {
        flags = (style & WS_CAPTION) == WS_CAPTION ? Qt::Dialog : Qt::Tool;
    }
    // WS_CAPTION is made of two bits, one of which is WS_BORDER, so the whole mask is compared: a
    // window with only a border still counts as having no caption.
    if ((style & WS_CAPTION) != WS_CAPTION || desktopChild) {
        flags |= Qt::FramelessWindowHint;
    }
    if ((exStyle & WS_EX_TOPMOST) || desktopChild) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (exStyle & WS_EX_TRANSPARENT) {
        flags |= Qt::WindowTransparentForInput;
    }
    if (desktopChild || (exStyle & WS_EX_NOACTIVATE)) {
        // A pop-up that must leave its owner's window the active one.
        flags |= Qt::WindowDoesNotAcceptFocus;
    }
    return flags;
}

// A window's geometry change on a hidden widget: Qt would tell the widget only when it is
// shown, windows learn it at once.
void SendPendingGeometryEvents(QWidget* widget, const QRect& old) {
    // The pending mark is cleared before the event is sent. Left set, it would make Qt report the
    // same move again on the next show, and clearing it afterwards would wipe out a new mark set
    // by a handler that moves the window once more.
    if (widget->testAttribute(Qt::WA_PendingMoveEvent)) {
        widget->setAttribute(Qt::WA_PendingMoveEvent, false);
        QMoveEvent move(widget->pos(), old.topLeft());
        QCoreApplication::sendEvent(widget, &move);
    }
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resize(widget->size(), old.size());
        QCoreApplication::sendEvent(widget, &resize);
    }
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (handle_) {
        DestroyWindow();
    }
}

// The window object keeps only a plain pointer to the widget. It is released by deleteLater in
// FinishDestroy or by its Qt parent, in which case OnWidgetLost runs.
vexa::ui::WindowWidgetBase* CWnd::CreateWidget(QWidget* parent) {
    return new vexa::ui::PlainWindowWidget(this, parent, false);
}

// A parent object that has no window at the moment passes a null handle, so the new window becomes
// a top-level one without owner, even with WS_CHILD.
BOOL CWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent ? parent->handle_ : nullptr, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                    const RECT& rect, HWND parent, UINT id) {
    // The refusals all come before anything is made or stored, so a failed call up to the parent
    // check leaves the object as it was.
    if (!vexa::ui::IsUiThread() || !vexa::ui::Application::Instance()) {
        LOG_Error(
            "[CWnd] windows are made on the user-interface thread of the application "
            "object only.%s:%d",
            __FILE__, __LINE__);
        return FALSE;
    }
    if (handle_) {
        LOG_Error("[CWnd] the window already exists.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    // The desktop is only a pseudo-handle with no CWnd behind it, so it is told apart before the
    // lookup; otherwise it would be refused as a missing parent.
    const bool desktopParent = parent == GetDesktopWindow();
    CWnd* parentWindow = (parent && !desktopParent) ? FromHandle(parent) : nullptr;
    if (parent && !desktopParent && !parentWindow) {
        LOG_Error("[CWnd] the parent window does not exist.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    // WS_CHILD makes a real child only under an existing window. With the desktop as parent the
    // window is top-level, and TopLevelFlags makes it a frameless tool window that stays on top
    // and takes no focus.
    const bool child = (style & WS_CHILD) && parentWindow;
    // An owned top-level window also gets its owner's widget as Qt parent. The window flags set
    // below make it a separate window but keep that parent, so the widget is deleted along with
    // its owner's.
    widget_ = CreateWidget(parentWindow ? parentWindow->qwidget_ : nullptr);
    qwidget_ = widget_->Widget();
    if (child && !(style & WS_VISIBLE)) {
        // A child made without WS_VISIBLE stays hidden until shown, also when its parent is
        // shown after it was made (Qt would show it with the parent).
        qwidget_->hide();
    }
    if (!child) {
        qwidget_->setWindowFlags(TopLevelFlags(style, exStyle, desktopParent && (style & WS_CHILD),
                                               parentWindow != nullptr));
        // ShowWindow reads this attribute again: a window that has it is neither raised nor
        // activated by SW_SHOW.
        if ((exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) || desktopParent) {
            qwidget_->setAttribute(Qt::WA_ShowWithoutActivating);
        }
        if (exStyle & WS_EX_LAYERED) {
            qwidget_->setAttribute(Qt::WA_TranslucentBackground);
        }
    }
    // Plain windows keep Qt's "no focus" policy: they take the keyboard focus only when given
    // it (SetFocus), so a click into one leaves the focus where it was; controls keep the
    // policy of their Qt class.
    style_ = style & ~(WS_VISIBLE | WS_DISABLED);
    exStyle_ = exStyle;
    id_ = id;
    className_ = className ? className : L"";
    parent_ = parentWindow ? parent : nullptr;
    // Registered before WM_CREATE, so that OnCreate can already use the handle to send messages,
    // set timers or make child windows. Text, geometry and enabled state are also in place by
    // then.
    handle_ = WindowRegistry::Instance().Register(this, qwidget_, parent_);
    qwidget_->setProperty(
        vexa::ui::bridge::kHandleProperty,
        QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(handle_))));
    if (windowName) {
        widget_->SetText(vexa::ui::ToQString(windowName));
    }
    qwidget_->setGeometry(ToQRect(rect));
    if (style & WS_DISABLED) {
        qwidget_->setEnabled(false);
    }
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The WM_CREATE handler may have destroyed the window itself and still returned something
    // other than -1.
    if (!handle_) {
        return FALSE;
    }
    // The first move and size are reported only after WM_CREATE, so their handlers can rely on
    // what OnCreate set up. Showing comes last, once the window is laid out.
    SendPendingGeometryEvents(qwidget_, QRect());
    if (handle_ && (style & WS_VISIBLE)) {
        ShowWindow(SW_SHOW);
    }
    return handle_ ? TRUE : FALSE;
}

// The destroying_ flag makes a nested call from a WM_DESTROY or WM_NCDESTROY handler return FALSE
// instead of tearing the window down twice.
BOOL CWnd::DestroyWindow() {
    if (!handle_ || destroying_) {
        return FALSE;
    }
    destroying_ = true;
    WindowProc(WM_DESTROY, 0, 0);
    FinishDestroy(false);
    return TRUE;
}

// The pointers are cleared first, because the handlers called below must not touch a widget that
// is being deleted. When the loss happens in the middle of a DestroyWindow, that call finishes the
// work and finds qwidget_ null.
void CWnd::OnWidgetLost() {
    if (!handle_) {
        return;
    }
    widget_ = nullptr;
    qwidget_ = nullptr;
    if (destroying_) {
        return;
    }
    destroying_ = true;
    WindowProc(WM_DESTROY, 0, 0);
    FinishDestroy(true);
}

// Dependents go first, while this window's handle still resolves for their handlers; then timers,
// capture and WM_NCDESTROY, and only after that is the handle withdrawn. With widgetAlreadyGone
// the steps that touch the widget are skipped, as its Qt timers ended with it.
void CWnd::FinishDestroy(bool widgetAlreadyGone) {
    // Collected into a local list, since each DestroyWindow below removes its window from the
    // registry. It holds owned top-level windows as well as children, because both record this
    // handle as parent_.
    std::vector<CWnd*> dependents = WindowRegistry::Instance().WindowsWithParent(handle_);
    for (CWnd* window : dependents) {
        window->DestroyWindow();
    }
    if (!widgetAlreadyGone && qwidget_) {
        for (const auto& [id, qtId] : timers_) {
            qwidget_->killTimer(qtId);
        }
    }
    timers_.clear();
    // Without this the application object would go on naming a dead handle as the capture window.
    if (auto* app = vexa::ui::Application::Instance(); app && app->CaptureWindow() == handle_) {
        app->SetCaptureWindow(nullptr);
    }
    WindowProc(WM_NCDESTROY, 0, 0);
    WindowRegistry::Instance().Unregister(handle_);
    if (!widgetAlreadyGone && qwidget_) {
        // Detach comes before the event and hide(), so that nothing the widget receives from here
        // on, its hide event included, reaches the window object, and its later deletion is not
        // taken for a lost widget.
        QWidget* widget = qwidget_;
        widget_->Detach();
        QEvent destroyed(vexa::ui::bridge::kWindowDestroyedEvent);
        QCoreApplication::sendEvent(widget, &destroyed);
        widget->setProperty(vexa::ui::bridge::kHandleProperty, QVariant());
        widget->hide();
        // Handlers of the widget's own events may still be on the stack.
        widget->deleteLater();
    }
    // Resetting these, destroying_ included, is what lets the same object create a window again.
    handle_ = nullptr;
    widget_ = nullptr;
    qwidget_ = nullptr;
    parent_ = nullptr;
    destroying_ = false;
    if (g_mainWindow == this) {
        g_mainWindow = nullptr;
    }
    // Must stay the last statement: an override may delete the object, so no member can be touched
    // afterwards.
    PostNcDestroy();
}

CWnd* CWnd::FromHandle(HWND handle) {
    return WindowRegistry::Instance().Find(handle);
}

// For an owned top-level window this returns the owner, since parent_ holds either relation.
CWnd* CWnd::GetParent() const {
    return parent_ ? FromHandle(parent_) : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
    if (!handle_) {
        return nullptr;
    }
    const CWnd* window = this;
    // The climb stops at the first widget that is a window of its own, so it does not go on to an
    // owner: from a button in a dialog owned by the main window the result is the dialog.
    while (window->qwidget_ && !window->qwidget_->isWindow()) {
        const CWnd* parent = window->GetParent();
        if (!parent) {
            break;
        }
        window = parent;
    }
    return const_cast<CWnd*>(window);
}

DWORD CWnd::GetStyle() const {
    // style_ is stored without the visible and disabled bits, which are read from the widget here
    // and so cannot go stale. isHidden() is the window's own state: a shown child of a hidden
    // parent has WS_VISIBLE although IsWindowVisible returns FALSE.
    DWORD style = style_;
    if (qwidget_ && !qwidget_->isHidden()) {
        style |= WS_VISIBLE;
    }
    if (qwidget_ && !qwidget_->isEnabled()) {
        style |= WS_DISABLED;
    }
    return style;
}

QWidget* CWnd::GetWidget() const {
    return qwidget_;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(handle_, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(handle_, message, wParam, lParam);
}

const MessageMap* CWnd::GetMessageMap() const {
    // The root of each chain of maps: no rows, and a null base that ends the search in WindowProc.
    // It is static because callers keep the pointer while they walk the chain.
    static const MessageMap map{nullptr, {}};
    return &map;
}

// Searches from the most derived class's map towards the root, and the first matching row wins.
// That handler replaces the default processing, unless it calls DefWindowProc itself.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message == message) {
                return (this->*entry.handler)(wParam, lParam);
            }
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

// Cases that return have dealt with the message. Those that break reach the end, where the widget
// is asked to let its Qt base class process the input.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            OnDestroy();
            return 0;
        // The control that sent the notification is asked first, and OnCommand runs only when it
        // declines. With wParam 0x00030064 the notification code is 3 and the command id 100. The
        // test against this keeps a window from being offered its own command as if it were a
        // child's.
        case WM_COMMAND: {
            CWnd* control = lParam ? FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
            if (control && control != this && control->OnChildNotify(HIWORD(wParam))) {
                return 0;
            }
            OnCommand(wParam, lParam);
            return 0;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            CWnd* control = header ? FromHandle(header->hwndFrom) : nullptr;
            LRESULT result = 0;
            if (control && control != this && control->OnNotifyReflect(*header, &result)) {
                return result;
            }
            return 0;
        }
        case WM_CLOSE:
            OnClose();
            return 0;
        // The low four bits of wParam are not part of the command and are masked off: 0xF063
        // becomes 0xF060, SC_CLOSE. Closing goes through WM_CLOSE, not DestroyWindow, so that a
        // class can still refuse in OnClose.
        case WM_SYSCOMMAND:
            // The window menu's commands, as the system carries them out.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(WM_CLOSE);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(SW_MINIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        // Positions are read as signed 16-bit halves, because a window may lie left of or above
        // the origin: lParam 0x0032FFF6 gives x = -10 and y = 50. Sizes in WM_SIZE are read
        // unsigned.
        case WM_MOVE:
            OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                   HIWORD(static_cast<DWORD_PTR>(lParam)));
            return 0;
        case WM_SETFONT:
            // Only the handle is kept, so the font object must outlive its use by this window and
            // by callers of GetFont. A null font is recorded but leaves the widget's present font
            // in place.
            font_ = reinterpret_cast<HFONT>(wParam);
            if (qwidget_ && font_) {
                qwidget_->setFont(font_->font);
                if (lParam) {
                    qwidget_->update();
                }
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        // Alt+F4 arrives at the window with the focus, often a child, so the close is sent to its
        // top-level window. Other system keys go on to Qt.
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4) {
                if (CWnd* top = GetTopLevelParent()) {
                    top->SendMessage(WM_CLOSE);
                }
                return 0;
            }
            break;
        default:
            break;
    }
    // After a handler has destroyed the window, or when its widget was lost, there is no widget
    // left to ask.
    if (widget_) {
        widget_->RequestDefault(message);
    }
    return 0;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}

// An override that does not call this keeps the window open.
void CWnd::OnClose() {
    DestroyWindow();
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

void CWnd::GetWindowRect(RECT* rect) const {
    if (!qwidget_) {
        *rect = RECT{};
        return;
    }
    // For a top-level window geometry() leaves out the frame, just as setGeometry() does, so a
    // rectangle read here can be given back to MoveWindow without the window creeping.
    const QPoint origin =
        qwidget_->isWindow() ? qwidget_->geometry().topLeft() : qwidget_->mapToGlobal(QPoint(0, 0));
    *rect = MakeRect(origin.x(), origin.y(), qwidget_->width(), qwidget_->height());
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = qwidget_ ? MakeRect(0, 0, qwidget_->width(), qwidget_->height()) : RECT{};
}

// Changes position, size or both in a single setGeometry call; a part not asked for keeps its old
// value. Moving a 300 by 200 window to (10, 20) with resize false gives (10, 20) and still 300 by
// 200.
void CWnd::ApplyGeometry(const QRect& geometry, bool move, bool resize) {
    if (!qwidget_) {
        return;
    }
    const QRect old = qwidget_->geometry();
    QRect next = old;
    if (move) {
        next.moveTopLeft(geometry.topLeft());
    }
    if (resize) {
        next.setSize(geometry.size());
    }
    qwidget_->setGeometry(next);
    // On a visible widget setGeometry runs the move and size handlers at once, and one of them may
    // have destroyed the window. On a hidden one the events are still pending and are sent here.
    if (qwidget_) {
        SendPendingGeometryEvents(qwidget_, old);
    }
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ApplyGeometry(QRect(x, y, std::max(0, width), std::max(0, height)), true, true);
    if (repaint && qwidget_) {
        qwidget_->update();
    }
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!qwidget_) {
        return FALSE;
    }
    ApplyGeometry(QRect(x, y, std::max(0, cx), std::max(0, cy)), !(flags & SWP_NOMOVE),
                  !(flags & SWP_NOSIZE));
    if (qwidget_ && !(flags & SWP_NOZORDER)) {
        // stackUnder works only among widgets with the same parent, so insertAfter counts for
        // child windows alone; a top-level window is raised instead.
        if (insertAfter && insertAfter->qwidget_ && !qwidget_->isWindow()) {
            qwidget_->stackUnder(insertAfter->qwidget_);
        } else {
            qwidget_->raise();
        }
    }
    if (qwidget_ && (flags & SWP_SHOWWINDOW)) {
        ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (qwidget_ && (flags & SWP_HIDEWINDOW)) {
        ShowWindow(SW_HIDE);
    }
    // FALSE here means that a handler destroyed the window along the way.
    return qwidget_ ? TRUE : FALSE;
}

void CWnd::ClientToScreen(POINT* point) const {
    if (qwidget_) {
        *point = ToPOINT(qwidget_->mapToGlobal(ToQPoint(*point)));
    }
}

void CWnd::ClientToScreen(RECT* rect) const {
    // Only the top-left corner is mapped and the rectangle shifted by the difference, so its size
    // stays. With the client area at (100, 200), the corner (10, 10) becomes (110, 210) and both
    // corners move by (100, 200).
    POINT topLeft{rect->left, rect->top};
    ClientToScreen(&topLeft);
    OffsetRect(rect, topLeft.x - rect->left, topLeft.y - rect->top);
}

void CWnd::ScreenToClient(POINT* point) const {
    if (qwidget_) {
        *point = ToPOINT(qwidget_->mapFromGlobal(ToQPoint(*point)));
    }
}

void CWnd::ScreenToClient(RECT* rect) const {
    POINT topLeft{rect->left, rect->top};
    ScreenToClient(&topLeft);
    OffsetRect(rect, topLeft.x - rect->left, topLeft.y - rect->top);
}

void CWnd::CenterWindow(CWnd* alternate) {
    if (!qwidget_) {
        return;
    }
    RECT area{};
    CWnd* over = alternate ? alternate : GetParent();
    if (over && over->qwidget_) {
        over->GetWindowRect(&area);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = ToRECT(screen->availableGeometry());
    }
    const RECT placed = CenteredRect(area, qwidget_->width(), qwidget_->height());
    // The centred rectangle is in screen coordinates, but MoveWindow expects a child's position in
    // its parent's client coordinates, so it is converted first.
    if (!qwidget_->isWindow()) {
        POINT topLeft{placed.left, placed.top};
        GetParent()->ScreenToClient(&topLeft);
        MoveWindow(topLeft.x, topLeft.y, qwidget_->width(), qwidget_->height());
    } else {
        MoveWindow(placed);
    }
}

BOOL CWnd::ShowWindow(int command) {
    if (!qwidget_) {
        return FALSE;
    }
    // Read before the change, since the result is the earlier state and not success. It is the
    // window's own flag, so a shown child of a hidden parent counts as visible.
    const BOOL wasVisible = qwidget_->isHidden() ? FALSE : TRUE;
    vexa::ui::ForgetHiddenWithOwner(qwidget_);
    switch (command) {
        case SW_HIDE:
            qwidget_->hide();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            qwidget_->showMinimized();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            qwidget_->showNormal();
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE: {
            // The attribute is set for this one show and then put back, so that a later SW_SHOW
            // activates the window as usual. show() can run handlers that destroy the window,
            // hence the test before restoring it.
            const bool quiet = qwidget_->testAttribute(Qt::WA_ShowWithoutActivating);
            qwidget_->setAttribute(Qt::WA_ShowWithoutActivating);
            qwidget_->show();
            if (qwidget_) {
                qwidget_->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
            }
            break;
        }
        // SW_SHOW and other commands without a case end here.
        default:
            qwidget_->show();
            if (qwidget_ && qwidget_->isWindow() &&
                !qwidget_->testAttribute(Qt::WA_ShowWithoutActivating)) {
                qwidget_->raise();
                qwidget_->activateWindow();
            }
            break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return qwidget_ && qwidget_->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!qwidget_) {
        return FALSE;
    }
    // The result is the state before the call: TRUE when the window was disabled. A caller can use
    // it to restore that state later.
    const BOOL wasDisabled = qwidget_->isEnabled() ? FALSE : TRUE;
    qwidget_->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return qwidget_ && qwidget_->isEnabled() ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus() {
    CWnd* previous = GetFocus();
    // Recorded before the focus moves, so that handlers running inside setFocus already see the
    // new request. As a handle it resolves to null in LastFocusRequest once the window is gone.
    g_focusRequest = handle_;
    if (qwidget_) {
        if (qwidget_->isWindow() && qwidget_->isVisible()) {
            qwidget_->activateWindow();
        }
        qwidget_->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

CWnd* CWnd::GetFocus() {
    // The focus may sit on a Qt widget inside a control; the lookup climbs from there to the
    // window that contains it.
    return vexa::ui::WindowOfWidget(QApplication::focusWidget());
}

CWnd* CWnd::LastFocusRequest() {
    return FromHandle(g_focusRequest);
}

void CWnd::SetWindowText(const wchar_t* text) {
    if (widget_) {
        widget_->SetText(vexa::ui::ToQString(text));
    }
}

std::wstring CWnd::GetWindowText() const {
    return widget_ ? vexa::ui::ToWide(widget_->Text()) : std::wstring();
}

void CWnd::SetFont(HFONT font, BOOL redraw) {
    // Sent as a message, so a class that maps WM_SETFONT sees this call too. Without a window
    // nothing is stored.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

void CWnd::Invalidate(BOOL) {
    if (qwidget_) {
        // update() only schedules a paint, and several calls are merged into one; UpdateWindow
        // paints before it returns.
        qwidget_->update();
    }
}

void CWnd::UpdateWindow() {
    if (qwidget_ && qwidget_->isVisible()) {
        qwidget_->repaint();
    }
}

CWnd* CWnd::SetCapture() {
    CWnd* previous = GetCapture();
    if (auto* app = vexa::ui::Application::Instance(); app && handle_) {
        app->SetCaptureWindow(handle_);
    }
    return previous;
}

CWnd* CWnd::GetCapture() {
    auto* app = vexa::ui::Application::Instance();
    return app ? FromHandle(app->CaptureWindow()) : nullptr;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse) {
    if (!qwidget_) {
        return 0;
    }
    // The old Qt timer is stopped before the new one starts; otherwise both would run and the map
    // would have lost the id needed to kill the first.
    if (const auto it = timers_.find(id); it != timers_.end()) {
        qwidget_->killTimer(it->second);
        timers_.erase(it);
    }
    // At least 1 ms, because a Qt timer with interval 0 fires each time the event loop has nothing
    // else to do.
    const int qtId = qwidget_->startTimer(static_cast<int>(std::max<UINT>(elapse, 1)));
    if (qtId == 0) {
        return 0;
    }
    timers_[id] = qtId;
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    const auto it = timers_.find(id);
    if (it == timers_.end() || !qwidget_) {
        return FALSE;
    }
    qwidget_->killTimer(it->second);
    timers_.erase(it);
    return TRUE;
}

HWND GetDesktopWindow() {
    return WindowRegistry::DesktopHandle();
}

BOOL IsWindow(HWND window) {
    return WindowRegistry::Instance().IsLive(window) ? TRUE : FALSE;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(window, message, wParam, lParam, nullptr);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, MessageData data) {
    // The event carries `data`, so the two are freed together. Ownership of the event passes to
    // Post, and it must not be touched after the call, even on failure.
    auto* event = new vexa::ui::PostedMessageEvent(message, wParam, lParam, std::move(data));
    return WindowRegistry::Instance().Post(window, event) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // On the user-interface thread the handler runs directly: waiting for a queued event there
    // would block the very thread that has to process it.
    if (vexa::ui::IsUiThread()) {
        CWnd* target = CWnd::FromHandle(window);
        return target ? vexa::ui::WindowAccess::Dispatch(target, message, wParam, lParam) : 0;
    }
    // Shared between this thread and the event, so it stays valid until both are done with it. The
    // caller blocks in Wait, so it must not hold a lock that the window's handlers need.
    auto completion = std::make_shared<vexa::ui::SendCompletion>();
    auto* event = new vexa::ui::CrossThreadSendEvent(message, wParam, lParam, completion);
    if (!WindowRegistry::Instance().Post(window, event)) {
        return 0;
    }
    return completion->Wait();
}

void PostQuitMessage(int exitCode) {
    // Queued so that the handler that calls this can finish first, and so that a call made before
    // the event loop starts still takes effect once it runs. It also brings calls from other
    // threads to the application's thread.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    }
}

CWnd* AfxGetMainWnd() {
    return g_mainWindow;
}

void AfxSetMainWnd(CWnd* window) {
    g_mainWindow = window;
}

BOOL ReleaseCapture() {
    if (auto* app = vexa::ui::Application::Instance()) {
        // The result is TRUE even when no window held the capture.
        app->SetCaptureWindow(nullptr);
        return TRUE;
    }
    return FALSE;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        return FALSE;
    }
    *point = ToPOINT(QCursor::pos());
    return TRUE;
}

RECT GetWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed 1024 by 768 area gives callers something usable to lay out in when no screen is
    // present.
    return screen ? ToRECT(screen->availableGeometry()) : RECT{0, 0, 1024, 768};
}

HFONT GetStockObject(int object) {
    if (object != DEFAULT_GUI_FONT) {
        return nullptr;
    }
    // Made on the first call, so QApplication must exist by then; later changes of the application
    // font are not picked up. The same object is returned each time, and callers must not free it.
    static FontObject defaultFont{QApplication::font()};
    return &defaultFont;
}
