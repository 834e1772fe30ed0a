/*
 * Lets the user switch one kind of notice on or off through a yes node and a no node. The kind
 * given to the constructor selects the QLM getter and setter as well as the option text. Opening
 * the dialog loads the stored value into the nodes, and the OK node writes the state of the yes
 * node back before it ends the dialog.
 */
#include "notice/notavo/setting_dlg.h"

#include "settings/QLM.h"

namespace {

using vexa::notice::NoticeKind;

// Template 103: 186 x 94 dialog units.
const DialogTemplate& SettingsTemplate() {
    static const DialogTemplate settings{WS_POPUP, 186, 94, L""};
    return settings;
}

int ReadOption(NoticeKind kind) {
    int value = 0;
    // Stays 0 for a kind outside the enum, so the answer is then 1, just as after a failed read.
    int read = 0;
    switch (kind) {
        case vexa::notice::kFirmwareNotice:
            read = QLM_IsCheckMobileWhenConnectPhone(&value);
            break;
        case vexa::notice::kAppUpdateNotice:
            read = QLM_IsCheckSoftWhenConnectPhone(&value);
            break;
        case vexa::notice::kStartOffer:
            read = QLM_IsCheckStartupWhenConnectPhone(&value);
            break;
    }
    return read ? value : 1;  // unreadable: taken as set
}

void StoreOption(NoticeKind kind, int value) {
    switch (kind) {
        case vexa::notice::kFirmwareNotice:
            QLM_SetCheckMobileWhenConnectPhone(value);
            break;
        case vexa::notice::kAppUpdateNotice:
            QLM_SetCheckSoftWhenConnectPhone(value);
            break;
        case vexa::notice::kStartOffer:
            QLM_SetCheckStartupWhenConnectPhone(value);
            break;
    }
}

}  // namespace

// Ties node names to handlers for OnPluginEvent; the all-null last row marks the end of the table.
const PluginEventEntry<CSettingDlg> CSettingDlg::kEvents[] = {
    {L"sysClose", PLUGIN_EVENT_CLICK, &CSettingDlg::EndCancelNode},
    {L"btn_settings_dlg_ok", PLUGIN_EVENT_CLICK, &CSettingDlg::OnOkNode},
    {nullptr, 0, nullptr},
};

CSettingDlg::CSettingDlg(NoticeKind kind, CWnd* parent)
    : CSkinDialog(SettingsTemplate(), parent), kind_(kind) {}

BOOL CSettingDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    IPlugin* root = BindLayout(L"settings_dialog");
    if (!root) {
        return FALSE;
    }
    m_pNoticeYes = FindNode(L"notice_yes");
    m_pNoticeNo = FindNode(L"notice_no");
    if (m_pNoticeYes) {
        m_pNoticeYes->SetText(kind_ == vexa::notice::kStartOffer ? vexa::notice::kStartOptionText
                                                                 : vexa::notice::kUpdateOptionText);
    }
    PlaceOver(root, ReferenceRect(nullptr));
    const bool set = ReadOption(kind_) != 0;
    // Both nodes must exist before either is set, so the pair is not left half initialised.
    if (m_pNoticeYes && m_pNoticeNo) {
        m_pNoticeYes->SetCheck(set ? 1 : 0);
        m_pNoticeNo->SetCheck(set ? 0 : 1);
    }
    return TRUE;
}

LRESULT CSettingDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSettingDlg>(*this, kEvents, node, args);
}

LRESULT CSettingDlg::OnOkNode(IPlugin*, int, int) {
    // The value is reduced to exactly 0 or 1, because IsOptionSet in the notice decision accepts
    // nothing but 1 as set. Without a yes node it is 0.
    StoreOption(kind_, m_pNoticeYes && m_pNoticeYes->GetCheck() ? 1 : 0);
    EndDialog(IDOK);
    return 0;
}
