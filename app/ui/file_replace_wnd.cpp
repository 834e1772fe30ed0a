/*
 * Runs a modal question with three buttons and a check box, and reports the answer as the dialog's
 * result. OnInitDialog binds the layout, finds the nodes, fills in texts and results and places
 * the window. From then on a click passes through OnPluginEvent and kEvents to a handler that ends
 * the dialog with a stored result; yes and no go through WithApplyToAll, cancel does not. The
 * public texts and flags are read during initialisation, so a caller sets them before DoModal.
 */
#include "app/ui/file_replace_wnd.h"

#include "app/ui/string_table.h"

namespace skin = vexa::app::file_replace_skin;

namespace {

constexpr UINT kDialogTemplate = 130;
constexpr UINT kYesText = 725;
constexpr UINT kNoText = 726;
constexpr UINT kCancelText = 722;
// Where the two buttons go when the cancel button is hidden.
constexpr int kYesLeftWithoutCancel = 70;
constexpr int kNoLeftWithoutCancel = 210;

}  // namespace

// The row with the null name ends the table, so new rows go above it.
const PluginEventEntry<CFileReplaceWnd> CFileReplaceWnd::kEvents[] = {
    {skin::kYes, PLUGIN_EVENT_CLICK, &CFileReplaceWnd::OnYes},
    {skin::kNo, PLUGIN_EVENT_CLICK, &CFileReplaceWnd::OnNo},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CFileReplaceWnd::OnCancelButton},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CFileReplaceWnd::EndCancelNode},
    {nullptr, 0, nullptr},
};

CFileReplaceWnd::CFileReplaceWnd(CWnd* owner, const wchar_t* title, const wchar_t* tips,
                                 const wchar_t* content)
    : CSkinDialog(kDialogTemplate, owner),
      m_strTitle(title ? title : L""),
      m_strTips(tips ? tips : L""),
      m_strContent(content ? content : L"") {}

BOOL CFileReplaceWnd::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pYes = m_pRoot->FindChild(skin::kYes);
    m_pNo = m_pRoot->FindChild(skin::kNo);
    m_pCancel = m_pRoot->FindChild(skin::kCancel);
    m_pApplyToAll = FindNode(skin::kApplyToAll);
    if (!m_pYes || !m_pNo || !m_pCancel || !m_pApplyToAll) {
        // A prompt the user cannot answer stops the transfer rather than stay up empty.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    if (IPlugin* tips = FindNode(skin::kTips)) {
        tips->SetText(m_strTips.c_str());
    }
    if (IPlugin* content = FindNode(skin::kContent)) {
        content->SetText(m_strContent.c_str());
    }
    m_pApplyToAll->SetCheck(1);
    if (m_bNoClose) {
        if (IPlugin* close = FindNode(skin::kClose)) {
            close->SetDisabled(1);
            Plugin_Redraw(close, 1);
        }
    }
    // These assignments overwrite whatever a caller stored in the three members before DoModal;
    // other results have to be set here.
    m_nResultYes = IDYES;
    m_nResultNo = IDNO;
    m_nResultCancel = IDCANCEL;
    m_pYes->SetText(LoadResString(kYesText).c_str());
    m_pNo->SetText(LoadResString(kNoText).c_str());
    m_pCancel->SetText(LoadResString(kCancelText).c_str());
    // Hiding the button does not take away the way out: Esc still ends the dialog with IDCANCEL
    // unless m_bNoClose is set.
    if (!m_bShowCancel) {
        Plugin_SetVisible(m_pCancel, 0);
        m_pYes->SetLeft(kYesLeftWithoutCancel);
        m_pNo->SetLeft(kNoLeftWithoutCancel);
    }
    PlaceOver(m_pRoot, m_rcCenter.IsEmpty() ? ReferenceRect(m_pParentWnd) : m_rcCenter);
    AttachShadow();
    SetCapture();
    SetFocus();
    return TRUE;
}

// Only a check state of exactly 1 adds the offset. Before OnInitDialog has found the box the
// pointer is null and the result passes unchanged.
int CFileReplaceWnd::WithApplyToAll(int result) const {
    return m_pApplyToAll && m_pApplyToAll->GetCheck() == 1 ? result + kApplyToAllOffset : result;
}

LRESULT CFileReplaceWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CFileReplaceWnd>(*this, kEvents, node, args);
}

LRESULT CFileReplaceWnd::OnYes(IPlugin*, int, int) {
    EndDialog(WithApplyToAll(m_nResultYes));
    return 0;
}

LRESULT CFileReplaceWnd::OnNo(IPlugin*, int, int) {
    EndDialog(WithApplyToAll(m_nResultNo));
    return 0;
}

LRESULT CFileReplaceWnd::OnCancelButton(IPlugin*, int, int) {
    EndDialog(m_nResultCancel);
    return 0;
}

BOOL CFileReplaceWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        // Enter and Space count as yes whatever has the focus, and go through OnYes so that the
        // check box is honoured: with the box checked they give 16, not 6.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE) {
            OnYes(m_pYes, 0, 0);
            return TRUE;
        }
        if (msg->wParam == VK_ESCAPE) {
            // Esc is consumed in both cases. Passing it on while m_bNoClose is set would leave it
            // to the base class's own key handling.
            if (!m_bNoClose) {
                EndDialog(IDCANCEL);
            }
            return TRUE;
        }
    }
    return CSkinDialog::PreTranslateMessage(msg);
}
