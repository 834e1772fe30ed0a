// Windows with numbered messages. A CWnd object owns one Qt widget that lives exactly as long
// as the window exists: Create makes it (and a new handle), DestroyWindow ends it, and the
// object may create a window again afterwards. Messages keep their Windows numbers and
// meanings; a class handles them through its message map (by number) or through the
// virtual handlers below, which the default processing calls.
#pragma once

#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window_messages.h"
#include "platform/ui/window_types.h"

class QPainter;
class QWidget;
class CWnd;

namespace vexa::ui {
class WindowWidgetBase;
struct WindowAccess;
}  // namespace vexa::ui

// One row of a message map: a message number and the member that handles it. The handler
// returns the message result; it may call DefWindowProc for the default processing.
using MessageHandler = LRESULT (CWnd::*)(WPARAM, LPARAM);
struct MessageMapEntry {
    UINT message;
    MessageHandler handler;
};

// A class's message map: its own rows, then (when no row matched) its base class's map.
struct MessageMap {
    const MessageMap* base;
    std::vector<MessageMapEntry> entries;
};

// Makes a message-map row from a handler of any window class.
template <class T>
MessageMapEntry OnMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
    static_assert(std::is_base_of_v<CWnd, T>, "message handlers belong to window classes");
    return MessageMapEntry{message, static_cast<MessageHandler>(handler)};
}

// Data that travels with a posted message and that the window layer frees once the message
// was handled, or dropped because its window is gone.
using MessageData = std::shared_ptr<void>;

class CWnd {
  public:
    CWnd();
    // Destroys the window when it still exists (the derived class's handlers no longer run
    // then: owners destroy their windows before they delete the objects).
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Creates the window: a child of `parent` with WS_CHILD, else a top-level window owned
    // by `parent` (none for null or the desktop window). `rect` is in the parent's client
    // coordinates for a child, in screen coordinates otherwise. Sends WM_CREATE; when
    // OnCreate returns -1 the window is destroyed again and the result is FALSE. UI thread.
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                  const RECT& rect, HWND parent, UINT id);
    BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                CWnd* parent, UINT id);
    // Sends WM_DESTROY, destroys the windows this one parents or owns, then WM_NCDESTROY;
    // the handle is dead afterwards. FALSE when there is no window.
    BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return handle_; }
    // The window object of a live handle; null for a dead one. UI thread.
    static CWnd* FromHandle(HWND handle);
    UINT GetDlgCtrlID() const { return id_; }
    CWnd* GetParent() const;
    // The top-level window this one belongs to (itself when it is top-level).
    CWnd* GetTopLevelParent() const;
    const std::wstring& GetClassName() const { return className_; }
    DWORD GetStyle() const;
    DWORD GetExStyle() const { return exStyle_; }

    // Message handling entry points; also callable as ::SendMessage and ::PostMessage.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Geometry: window rectangles in screen coordinates, client rectangles from (0, 0).
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    // Position in the parent's client coordinates for a child, screen coordinates otherwise.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    // insertAfter: null keeps the stacking unless SWP_NOZORDER is absent, in which case the
    // window is raised.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    // Centres the window over `alternate` (its parent when null, else the screen).
    void CenterWindow(CWnd* alternate = nullptr);

    // State.
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    // Gives this window the keyboard focus; returns the window that had it (or null).
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // The window SetFocus was last called for (null when it is gone): a window of another
    // top-level window gets the keyboard only once the window system has activated that one,
    // and GetFocus answers only from then on.
    static CWnd* LastFocusRequest();
    void SetWindowText(const wchar_t* text);
    std::wstring GetWindowText() const;
    void SetFont(HFONT font, BOOL redraw = TRUE);
    HFONT GetFont() const { return font_; }
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    // Mouse capture for this window (see vexa::ui::Application).
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // Timers: WM_TIMER with wParam = id every `elapse` ms until killed or the window is gone.
    // Setting an id again restarts it with the new period.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);

    // The message filter: called for input addressed to this window or its children
    // before it is handled; TRUE swallows the message.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // The Qt widget of the window while it exists (null otherwise). Only the window layer,
    // the skin engine and painting code use it.
    QWidget* GetWidget() const;

  protected:
    // Dispatch: the message map first, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing: calls the virtual handlers below for the messages they stand for.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual const MessageMap* GetMessageMap() const;

    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    // After the window is gone (handle dead, widget released); a self-owning window may delete
    // itself here.
    virtual void PostNcDestroy() {}
    // WM_COMMAND: command id in the low word, notification code in the high word, the
    // control's handle in lParam. TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A notification (WM_COMMAND) that this control sent to its parent, offered back to the
    // control first; TRUE when the control handled it.
    virtual BOOL OnChildNotify(WORD code) {
        (void)code;
        return FALSE;
    }
    // A notification (WM_NOTIFY) that this control sent to its parent, offered back to the
    // control first; TRUE when the control handled it, with the message result in `result`.
    virtual BOOL OnNotifyReflect(const NMHDR& header, LRESULT* result) {
        (void)header;
        (void)result;
        return FALSE;
    }
    // WM_CLOSE: destroys the window.
    virtual void OnClose();
    virtual void OnTimer(UINT_PTR id) { (void)id; }
    virtual void OnMove(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual void OnSize(UINT type, int cx, int cy) {
        (void)type;
        (void)cx;
        (void)cy;
    }
    // Paints the window; only windows of the plain widget kind are painted through it.
    virtual void OnPaint(QPainter& painter) { (void)painter; }

    // The widget that backs the window; native controls return a Qt control here.
    virtual vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent);

  private:
    friend class vexa::ui::WindowWidgetBase;
    friend struct vexa::ui::WindowAccess;

    void FinishDestroy(bool widgetAlreadyGone);
    // The widget was deleted under the window (its parent widget went away).
    void OnWidgetLost();
    void ApplyGeometry(const QRect& geometry, bool move, bool resize);

    HWND handle_ = nullptr;
    vexa::ui::WindowWidgetBase* widget_ = nullptr;
    QWidget* qwidget_ = nullptr;
    HWND parent_ = nullptr;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    UINT id_ = 0;
    std::wstring className_;
    HFONT font_ = nullptr;
    std::map<UINT_PTR, int> timers_;
    bool destroying_ = false;
};

// The pseudo-handle of the desktop: as a parent it makes a top-level window without owner.
HWND GetDesktopWindow();
BOOL IsWindow(HWND window);
// Posts the message to the window's thread, in order with every other posted message.
// Callable from any thread; FALSE when the window does not exist (the data is freed then).
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, MessageData data);
// Posts `message` with wParam = the address of a copy of `data` that stays valid while the
// handler runs (the handler may move from it) and is freed afterwards.
template <class T>
BOOL PostMessageWithData(HWND window, UINT message, T data, LPARAM lParam = 0) {
    auto owned = std::make_shared<T>(std::move(data));
    const WPARAM wParam = reinterpret_cast<WPARAM>(owned.get());
    return PostMessage(window, message, wParam, lParam, std::move(owned));
}
// Runs the window's handler and returns its result: directly on the user-interface thread,
// else by blocking until that thread has run it. 0 when the window does not exist or is
// destroyed before it could run the handler.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the message loops of the program with the exit code (queued).
void PostQuitMessage(int exitCode);

// The application's main window (null before it is created and after it is gone).
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* window);

// Ends the mouse capture, whichever window holds it.
BOOL ReleaseCapture();
// The mouse pointer's position in screen coordinates.
BOOL GetCursorPos(POINT* point);

// The part of the primary screen that windows may take (without panels and docks).
RECT GetWorkArea();

// A stock font; DEFAULT_GUI_FONT is the application's default font. Never freed.
HFONT GetStockObject(int object);
