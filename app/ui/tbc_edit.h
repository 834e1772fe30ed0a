// Native edit boxes over placeholder nodes of a skinned dialog. The edit is not a child of
// the dialog but a pop-up window it owns, placed in screen coordinates over the node, 16
// pixels high, in the skin font. As owned windows they stay above the dialog, move with it
// and vanish while it is minimised (the window layer sees to that). A process-wide registry
// keeps, per dialog, the edits placed on it and watches the dialog, so that the edits follow
// its nodes when it is resized, vanish with it, are repainted once after its first paint, and
// take Tab in turn.
// Input typed into an edit is offered to the dialog's message filter first, as it is for the
// dialog's own children (Enter, Esc and Tab reach the dialog). Nothing here ever logs what an
// edit holds: password boxes are made with these.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

class CTBCEdit {
  public:
    // The edit's height in pixels, and how far it stays from the placeholder's sides.
    static constexpr int kHeight = 16;
    static constexpr int kSideInset = 5;

    CTBCEdit() = default;
    // Leaves the edit window to its dialog, which destroys it; the dialog forgets this object.
    virtual ~CTBCEdit();
    CTBCEdit(const CTBCEdit&) = delete;
    CTBCEdit& operator=(const CTBCEdit&) = delete;

    // Places an edit of the style (WS_POPUP | WS_VISIBLE | ES_AUTOHSCROLL, with ES_PASSWORD for
    // a password) over the node `placeholder` below the node `container` of the dialog's
    // layout, owned by the dialog, and registers it. FALSE when the window cannot be made. A
    // placeholder missing from the layout gives an edit of size zero at the dialog's top-left.
    BOOL Create(HWND dialog, const std::wstring& container, const std::wstring& placeholder,
                DWORD style);

    // Moves the focus to the dialog's next edit in creation order (after the last comes the
    // first; the first when none of them has the focus). Does nothing for a dialog with fewer
    // than two edits. For the dialog's PreTranslateMessage on Tab.
    static void FocusNext(HWND dialog);
    // Forgets every dialog; for a dialog's destructor, when its windows are gone.
    static void ReleaseAll();

    HWND GetEditHandle() const { return m_hEdit; }
    CWnd* GetEdit() const { return CWnd::FromHandle(m_hEdit); }
    // Where the edit belongs, in the dialog's client coordinates (empty when the placeholder
    // is missing).
    RECT Placement() const;
    // Puts the edit where it belongs over the dialog as it stands now.
    void FollowDialog() const;

  private:
    HWND m_hEdit = nullptr;
    std::wstring m_strPlaceholder;
    HWND m_hDialog = nullptr;
    std::wstring m_strContainer;
    DWORD m_dwStyle = 0;
};
