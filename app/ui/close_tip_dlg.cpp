/*
 * Asks how closing the main window should behave and writes the answer to the settings. Opening
 * binds the layout, looks up the nodes and preselects the tray choice; clicks then go through the
 * event table. Only the OK path, by button or Enter, writes settings here.
 */
#include "app/ui/close_tip_dlg.h"

#include "settings/QLM.h"

namespace skin = vexa::app::close_tip_skin;

const PluginEventEntry<CCloseTipDlg> CCloseTipDlg::kEvents[] = {
    {skin::kOk, PLUGIN_EVENT_CLICK, &CCloseTipDlg::OnOkNode},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CCloseTipDlg::EndCancelNode},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CCloseTipDlg::EndCancelNode},
    {nullptr, 0, nullptr},
};

CCloseTipDlg::CCloseTipDlg(CWnd* parent) : CSkinDialog(113, parent) {}

BOOL CCloseTipDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    // The node pointers are looked up again after each binding, since the same dialog object can
    // be opened many times.
    if (!m_pRoot) {
        return FALSE;
    }
    m_pNoNotifyAgain = FindNode(skin::kNoNotifyAgain);
    m_pDirectClose = FindNode(skin::kDirectClose);
    m_pMinimizeToTray = FindNode(skin::kMinimizeToTray);
    if (m_pMinimizeToTray) {
        m_pMinimizeToTray->SetCheck(1);
    }
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    return TRUE;
}

LRESULT CCloseTipDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CCloseTipDlg>(*this, kEvents, node, args);
}

void CCloseTipDlg::OnOK() {
    OnOkNode(nullptr, 0, 0);
}

LRESULT CCloseTipDlg::OnOkNode(IPlugin*, int, int) {
    // The box is unticked whenever the dialog opens, so the stored answer follows the box
    // as the user left it, not a count of its toggles.
    const bool askAgain = !(m_pNoNotifyAgain && m_pNoNotifyAgain->GetCheck());
    QLM_SetEnquiryOfAppCloseOption(askAgain ? 1 : 0);
    // The tray choice is tested first and stored as 1, closing directly as 0. With neither ticked,
    // the stored option stays as it was.
    if (m_pMinimizeToTray && m_pMinimizeToTray->GetCheck()) {
        QLM_SetAppCloseOption(1);
    } else if (m_pDirectClose && m_pDirectClose->GetCheck()) {
        QLM_SetAppCloseOption(0);
    }
    EndDialog(IDOK);
    return 0;
}
