// Dialogs: a window made from a template, initialised with WM_INITDIALOG (OnInitDialog), run
// modally in a nested event loop until EndDialog, or shown modeless. Enter and Esc become the
// commands IDOK and IDCANCEL, as the dialog manager of the design does it.
#pragma once

#include "platform/ui/wnd.h"

class QEventLoop;

// What a dialog is made from: its style, size in dialog units, caption and extended style.
struct DialogTemplate {
    DWORD style = WS_POPUP;
    int cx = 0;
    int cy = 0;
    const wchar_t* caption = L"";
    DWORD exStyle = 0;
};

// Pixels of a template size: the suite's templates use 8-point dialog fonts, whose average
// character cell is 6 x 13 pixels (4 x 8 dialog units).
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// How many modal dialogs run now (nested loops included); the program is in modal state
// while it is above 0.
int ModalDialogDepth();

class CDialog : public CWnd {
  public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the dialog owned by the parent's top-level window (the main window when there
    // is no parent), initialises it, shows it and runs until EndDialog; destroys the window
    // and returns the result. -1 when the window could not be made or the program quit
    // first. The object can run again afterwards.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless; it shows itself when the template has WS_VISIBLE.
    BOOL Create(CWnd* parent = nullptr);
    // Ends a modal run with the result (also before the loop has started, as from
    // OnInitDialog); hides a modeless dialog.
    void EndDialog(int result);
    bool IsRunningModal() const { return loop_ != nullptr || inDoModal_; }
    // EndDialog was called since the dialog was last opened.
    bool HasEnded() const { return ended_; }

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    // FALSE when the dialog set the focus itself.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override { OnCancel(); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The parent given at construction.
    CWnd* m_pParentWnd;

  private:
    BOOL CreateFromTemplate(HWND owner);
    // True when the key is for a control of the dialog that takes Enter itself (the window
    // a key goes to is the one with the keyboard focus).
    bool TakesReturn(HWND keyTarget) const;
    // True for the dialog itself, its controls and the windows it owns.
    bool IsOfDialog(const CWnd* window) const;

    DialogTemplate template_;
    QEventLoop* loop_ = nullptr;
    bool inDoModal_ = false;
    bool ended_ = false;
    int result_ = -1;
};
