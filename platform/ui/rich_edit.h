// The rich edit control: a multi-line edit whose characters carry effects (underline and
// protected). Protected text cannot be changed by the user: a key, a typed character or a
// paste that would change it first asks the parent with the notification EN_PROTECTED
// (WM_NOTIFY with an ENPROTECTED record, offered back to the control as a reflected
// notification); a non-zero answer refuses the change. The edit works as the system control
// does: a typed character arrives as WM_CHAR and is inserted when its default processing
// runs, Backspace arrives as WM_CHAR 0x08, Delete is carried out on its WM_KEYDOWN, and
// mouse input reaches the window as mouse messages in its client coordinates.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

// Character effects (CHARFORMAT dwMask and dwEffects).
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_PROTECTED = 0x00000010;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_PROTECTED = 0x00000010;

// Event mask: send EN_PROTECTED.
inline constexpr DWORD ENM_PROTECTED = 0x00200000;

// The notification code of a change to protected text.
inline constexpr UINT EN_PROTECTED = 0x0704;

struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0;
};

struct CHARFORMAT {
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
};

// lParam of EN_PROTECTED: the message that causes the change and the range it touches.
struct ENPROTECTED {
    NMHDR nmhdr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CHARRANGE chrg;
};

class CRichEditCtrl : public CWnd {
  public:
    // Styles: ES_MULTILINE, WS_VSCROLL, ES_READONLY.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    DWORD SetEventMask(DWORD mask);
    DWORD GetEventMask() const { return eventMask_; }

    // The selection as (anchor-independent) start and end; SetSel puts the anchor at `start`
    // and the caret at `end` (-1 for `end`: the end of the text).
    void GetSel(long& start, long& end) const;
    void SetSel(long start, long end);
    // Replaces the selection with plain text (no effects) and leaves the caret after it.
    void ReplaceSel(const std::wstring& text);
    // Sets or clears the effects of dwMask on the selection to those of dwEffects.
    BOOL SetSelectionCharFormat(const CHARFORMAT& format);
    // The effects of dwMask that every character of the selection carries (for an empty
    // selection: the character before the caret).
    CHARFORMAT GetSelectionCharFormat() const;
    // Whether the character at `position` is protected (false outside the text).
    bool IsProtectedAt(long position) const;
    long GetTextLength() const;
    // The client position of the character's top-left corner.
    POINT PosFromChar(long position) const;

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    friend class RichEditAccess;
    // Asks the parent before a change of [from, to) that touches protected text; true when it
    // may go ahead.
    bool MayChange(UINT message, WPARAM wParam, long from, long to);
    bool TouchesProtected(long from, long to) const;
    void InsertTyped(wchar_t ch);
    void DeleteBackward();
    void DeleteForward();

    DWORD eventMask_ = 0;
};
