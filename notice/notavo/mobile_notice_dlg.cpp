/*
 * The skin supplies the notice's nodes, and a real edit control is laid over one of them to show
 * the offer's description. Activation, focus and moves all lead to ShowDescriptionStart, which
 * keeps the text at its beginning. Closing and ignoring share one handler, while the OK button
 * also starts the main program.
 */
#include "notice/notavo/mobile_notice_dlg.h"

#include "notice/notavo/main_program_start.h"

const PluginEventEntry<CMobileNoticeDlg> CMobileNoticeDlg::kEvents[] = {
    {L"sysClose", PLUGIN_EVENT_CLICK, &CMobileNoticeDlg::EndCancelNode},
    {L"sysOption", PLUGIN_EVENT_CLICK, &CMobileNoticeDlg::OnOptionNode},
    {L"ignore_btn", PLUGIN_EVENT_CLICK, &CMobileNoticeDlg::EndCancelNode},
    {L"ok_btn", PLUGIN_EVENT_CLICK, &CMobileNoticeDlg::OnOkNode},
    {nullptr, 0, nullptr},
};

CMobileNoticeDlg::CMobileNoticeDlg(std::wstring deviceType,
                                   vexa::notice::FirmwareNoticeRecord offer, CWnd* parent)
    : CNoticeDialog(vexa::notice::kFirmwareNotice, parent),
      deviceType_(std::move(deviceType)),
      offer_(std::move(offer)) {}

BOOL CMobileNoticeDlg::OnInitDialog() {
    CNoticeDialog::OnInitDialog();
    // The nodes can be looked up only after the binding. If it fails, no description control is
    // created.
    IPlugin* root = BindNotice(L"mainframe_gujian");
    if (!root) {
        return FALSE;
    }
    if (IPlugin* name = FindNode(L"mobile_tip_name")) {
        name->SetText(deviceType_.c_str());
    }
    // Without the skin's box the rectangle stays empty and the edit control has no size.
    RECT area{};
    if (IPlugin* box = FindNode(L"updateDescribe")) {
        box->GetRect(&area);
    }
    description_.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, area, this,
                        kDescriptionId);
    ApplySkinFont(description_);
    description_.SetWindowText(vexa::notice::WithCarriageReturns(offer_.description).c_str());
    ShowDescriptionStart();
    return TRUE;
}

LRESULT CMobileNoticeDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMobileNoticeDlg>(*this, kEvents, node, args);
}

void CMobileNoticeDlg::OnMove(int x, int y) {
    CNoticeDialog::OnMove(x, y);
    ShowDescriptionStart();
}

LRESULT CMobileNoticeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CNoticeDialog::WindowProc(message, wParam, lParam);
    // The base class handles the message first, so the focus set here is the last word. A low word
    // of 0 means the window is being deactivated, and then the focus must not be pulled back.
    if (message == WM_SETFOCUS || (message == WM_ACTIVATE && LOWORD(wParam) != 0)) {
        ShowDescriptionStart();
    }
    return result;
}

void CMobileNoticeDlg::ShowDescriptionStart() {
    // Moves and activation can arrive before OnInitDialog has created the control.
    if (description_.GetSafeHwnd()) {
        description_.SetFocus();
        description_.SetSel(0, 0);
        description_.Invalidate();
    }
}

LRESULT CMobileNoticeDlg::OnOkNode(IPlugin*, int, int) {
    vexa::notice::StartMainProgram(GetSafeHwnd(), vexa::notice::kCheckFirmware);
    // The notice closes with IDOK even if the main program could not be started.
    EndDialog(IDOK);
    return 0;
}
