// The edit control: text the user types, as a native child window; one line, or several
// with ES_MULTILINE (wrapped at the control's width, with a vertical scroll bar as needed
// when WS_VSCROLL is given). It tells its parent of changes and focus with WM_COMMAND
// (EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS) and understands the edit messages EM_SETSEL,
// EM_SCROLLCARET and EM_LIMITTEXT (the limit holds for one-line edits).
#pragma once

#include "platform/ui/wnd.h"

class CEdit : public CWnd {
  public:
    // Styles: ES_MULTILINE, WS_VSCROLL, ES_PASSWORD, ES_CENTER, ES_NUMBER (digits only),
    // ES_AUTOHSCROLL, ES_READONLY.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetSel(int start, int end);
    void LimitText(int maxCharacters);

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Sends a notification to the parent as WM_COMMAND.
    void Notify(WORD code);

  private:
    // The style being created with: the widget is made before the window has its style.
    DWORD creating_ = 0;
};
