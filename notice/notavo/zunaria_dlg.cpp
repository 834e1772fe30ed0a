/*
 * Shows the start offer and maps its nodes to outcomes: open starts the main program and ends the
 * dialog with IDOK, while close and ignore share the cancel handler. Binding and placing the
 * layout is left to CNoticeDialog.
 */
#include "notice/notavo/zunaria_dlg.h"

#include "notice/notavo/main_program_start.h"

const PluginEventEntry<CZunariaDlg> CZunariaDlg::kEvents[] = {
    {L"sysClose", PLUGIN_EVENT_CLICK, &CZunariaDlg::EndCancelNode},
    {L"sysOption", PLUGIN_EVENT_CLICK, &CZunariaDlg::OnOptionNode},
    {L"ignore_btn", PLUGIN_EVENT_CLICK, &CZunariaDlg::EndCancelNode},
    {L"open_btn", PLUGIN_EVENT_CLICK, &CZunariaDlg::OnOpenNode},
    {nullptr, 0, nullptr},
};

CZunariaDlg::CZunariaDlg(CWnd* parent) : CNoticeDialog(vexa::notice::kStartOffer, parent) {}

BOOL CZunariaDlg::OnInitDialog() {
    CNoticeDialog::OnInitDialog();
    BindNotice(L"mainframe_zuna");
    return TRUE;
}

LRESULT CZunariaDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CZunariaDlg>(*this, kEvents, node, args);
}

LRESULT CZunariaDlg::OnOpenNode(IPlugin*, int, int) {
    // Runs before EndDialog because the dialog's own window handle is passed along.
    vexa::notice::StartMainProgram(GetSafeHwnd(), vexa::notice::kStartAccepted);
    EndDialog(IDOK);
    return 0;
}
