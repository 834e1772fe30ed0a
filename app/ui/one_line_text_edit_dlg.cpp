/*
 * Switches one text between a layout node that shows it and a native edit laid over that node.
 * There is no separate flag for editing: IsEditing asks whether the edit is visible, so showing or
 * hiding it changes the state. OnBorderClick starts editing, and TakeEditedText ends it on focus
 * loss or from OnOK. As focus loss alone already updates m_strText, the text may have changed even
 * when the dialog is cancelled.
 */
#include "app/ui/one_line_text_edit_dlg.h"

namespace skin = vexa::app::one_line_edit_skin;

namespace {

// How far the edit lies inside the text node: left and right, top and bottom.
constexpr int kInsetX = 4;
constexpr int kInsetY = 5;

}  // namespace

const PluginEventEntry<COneLineTextEditDlg> COneLineTextEditDlg::kEvents[] = {
    {skin::kBorder, PLUGIN_EVENT_CLICK, &COneLineTextEditDlg::OnBorderClick},
    {skin::kOk, PLUGIN_EVENT_CLICK, &COneLineTextEditDlg::OnOkButton},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &COneLineTextEditDlg::PostCancelNode},
    {skin::kClose, PLUGIN_EVENT_CLICK, &COneLineTextEditDlg::PostCancelNode},
    {nullptr, 0, nullptr},
};

COneLineTextEditDlg::COneLineTextEditDlg(CWnd* parent) : CSkinDialog(123, parent) {}

int COneLineTextEditDlg::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    m_pBorder = m_pRoot->FindChild(skin::kBorder);
    if (m_pBorder) {
        m_pBorder->SetText(m_strText.c_str());
    }
    // Created without WS_VISIBLE, so IsEditing is false until the first click on the node.
    if (!m_edit.Create(WS_CHILD | ES_AUTOHSCROLL, RECT{}, this, kEditId)) {
        return -1;
    }
    if (m_nMaxLength > 0) {
        // The limit bounds what the user types; it does not cut a longer m_strText set by the
        // program.
        m_edit.LimitText(m_nMaxLength);
    }
    m_pFont = SkinFont();
    m_edit.SetFont(m_pFont, TRUE);
    m_edit.EnableWindow(FALSE);
    PlaceOver(m_pRoot, ReferenceRect(GetParent()));
    AttachShadow();
    return 0;
}

LRESULT COneLineTextEditDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<COneLineTextEditDlg>(*this, kEvents, node, args);
}

LRESULT COneLineTextEditDlg::OnBorderClick(IPlugin* node, int, int) {
    if (IsEditing()) {
        return 1;
    }
    m_edit.SetWindowText(m_strText.c_str());
    RECT rect{};
    node->GetRect(&rect);
    // A node of 200 by 30 gives an edit of 192 by 20, which leaves a rim of the node around it.
    m_edit.MoveWindow(rect.left + kInsetX, rect.top + kInsetY, rect.Width() - 2 * kInsetX,
                      rect.Height() - 2 * kInsetY);
    m_edit.ShowWindow(SW_SHOW);
    m_edit.EnableWindow(TRUE);
    m_edit.SetFocus();
    const int end = static_cast<int>(m_edit.GetWindowText().size());
    m_edit.SetSel(end, end);
    m_edit.SendMessage(EM_SCROLLCARET);
    return 0;
}

LRESULT COneLineTextEditDlg::OnOkButton(IPlugin*, int, int) {
    PostMessage(WM_COMMAND, IDOK, 0);
    return 0;
}

void COneLineTextEditDlg::TakeEditedText() {
    m_strText = m_edit.GetWindowText();
    if (m_pBorder) {
        m_pBorder->SetText(m_strText.c_str());
        Plugin_Redraw(m_pBorder, 1);
    }
    // Hidden only after its text has been read; from then on IsEditing is false, so a later
    // EN_KILLFOCUS changes nothing.
    m_edit.ShowWindow(SW_HIDE);
    m_edit.EnableWindow(FALSE);
}

BOOL COneLineTextEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_KILLFOCUS) {
        if (IsEditing()) {
            TakeEditedText();
        }
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void COneLineTextEditDlg::OnOK() {
    // Enter can arrive with the focus still in the edit, when no focus loss has taken the text
    // yet.
    if (IsEditing()) {
        TakeEditedText();
    }
    CSkinDialog::OnOK();
}
