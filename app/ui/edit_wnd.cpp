/*
 * Creates the edit box as a child when the window is created and fits it to the client area again
 * on each size change.
 */
#include "app/ui/edit_wnd.h"

#include "app/ui/skinned_window.h"

CEditWnd::~CEditWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

int CEditWnd::OnCreate() {
    if (CWnd::OnCreate() == -1) {
        return -1;
    }
    RECT client{};
    GetClientRect(&client);
    if (m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, client, this, kEditId)) {
        ApplySkinFont(m_edit);
    }
    return 0;
}

void CEditWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A size message may come while no edit exists yet.
    if (m_edit.GetSafeHwnd()) {
        RECT client{};
        GetClientRect(&client);
        m_edit.MoveWindow(client);
    }
}
