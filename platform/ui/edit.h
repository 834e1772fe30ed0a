// The edit control: one line of text the user types, as a native child window. It tells its
// parent of changes and focus with WM_COMMAND (EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS) and
// understands the edit messages EM_SETSEL, EM_SCROLLCARET and EM_LIMITTEXT.
#pragma once

#include "platform/ui/wnd.h"

class CEdit : public CWnd {
  public:
    // Styles: ES_PASSWORD, ES_CENTER, ES_NUMBER (digits only), ES_AUTOHSCROLL.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetSel(int start, int end);
    void LimitText(int maxCharacters);

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Sends a notification to the parent as WM_COMMAND.
    void Notify(WORD code);
};
