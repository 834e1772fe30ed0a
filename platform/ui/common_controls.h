// The plain native controls of dialogs: static text, push button and progress bar, as child
// windows. A push button tells its parent of a click with WM_COMMAND (BN_CLICKED, the
// button's id in the low word); the progress bar understands PBM_SETRANGE32, PBM_SETPOS and
// PBM_GETPOS.
#pragma once

#include "platform/ui/wnd.h"

inline constexpr WORD BN_CLICKED = 0;
inline constexpr UINT PBM_SETPOS = 0x0402;
inline constexpr UINT PBM_GETPOS = 0x0408;
inline constexpr UINT PBM_SETRANGE32 = 0x0406;

class CStatic : public CWnd {
  public:
    BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
};

class CButton : public CWnd {
  public:
    BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
};

class CProgressCtrl : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, lower, upper); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, position)); }
    int GetPos() { return static_cast<int>(SendMessage(PBM_GETPOS)); }

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The system message box: modal over `owner` (none: over no window), the caption and the
// text, OK alone (MB_OK) or OK and Cancel (MB_OKCANCEL). Returns IDOK or IDCANCEL.
int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
