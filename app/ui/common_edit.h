// The coloured edit of the settings dialog and the quick-add-contact dialog: an edit control
// drawn on a highlight colour while it has the keyboard focus or holds text, and on its
// background colour otherwise, so that the field in use stands out.
#pragma once

#include <string>

#include "app/ui/colour_ref.h"
#include "platform/ui/edit.h"

class CCommonEdit : public CEdit {
  public:
    // The highlight: red 0, green 247, blue 247.
    static constexpr COLORREF kHighlightColour = RGB(0, 247, 247);

    // The colour request made before the control is painted: sets the text colour, reads the
    // text and answers the colour to fill the control with.
    COLORREF OnCtlColor();
    // Input on its way to the control: Backspace sets the backspace flag, and the focus flag
    // follows whether the control has the focus.
    BOOL PreTranslateMessage(MSG* msg) override;

    // The text as last read from the control.
    std::wstring m_strText;
    // Backspace has been pressed in the control.
    BOOL m_bBackspace = FALSE;
    // The control had the keyboard focus when last looked at.
    BOOL m_bFocus = FALSE;
    // Chosen by the owning dialog; black (the stock black brush and black text) by default.
    COLORREF m_crBackground = RGB(0, 0, 0);
    COLORREF m_crText = RGB(0, 0, 0);

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(WORD code) override;

  private:
    void ReadTextAndRedraw();
};
