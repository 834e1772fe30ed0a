/*
 * Shows the offer of a newer version, with both version numbers and the release notes in a
 * read-only edit control. The constructor only stores the texts; OnInitDialog places them once the
 * layout is bound. Clicks and the check box come in through OnPluginEvent, which looks up the
 * handler in kEvents, while the posted caret message arrives through the message map.
 */
#include "app/shell/update_software_dlg.h"

namespace {

constexpr UINT kDialogTemplate = 114;
constexpr UINT kCaretToStartMessage = WM_USER + 1;

// A multi-line edit control breaks lines at CR LF, so a lone LF gets a CR in front: "a\nb" becomes
// "a\r\nb". An existing CR LF passes unchanged, because the last character copied is already a CR.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\n' && (out.empty() || out.back() != L'\r')) {
            out += L'\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

// The entry with a null name ends the table.
const PluginEventEntry<CUpdateSoftwareDlg> CUpdateSoftwareDlg::kEvents[] = {
    {L"newversion_close_btn", PLUGIN_EVENT_CLICK, &CUpdateSoftwareDlg::CancelNode},
    {L"newversion_ok_btn", PLUGIN_EVENT_CLICK, &CUpdateSoftwareDlg::OkNode},
    {L"newversion_cancle_btn", PLUGIN_EVENT_CLICK, &CUpdateSoftwareDlg::CancelNode},
    {L"no_more_notify_check", PLUGIN_EVENT_CHECK, &CUpdateSoftwareDlg::OnNoMoreNotify},
    {nullptr, 0, nullptr},
};

CUpdateSoftwareDlg::CUpdateSoftwareDlg(const std::wstring& runningVersion,
                                       const std::wstring& newVersion,
                                       const std::wstring& description, CWnd* parent)
    : CSkinDialog(kDialogTemplate, parent),
      m_strRunningVersion(runningVersion),
      m_strNewVersion(newVersion),
      m_strDescription(description) {}

const MessageMap* CUpdateSoftwareDlg::GetMessageMap() const {
    // Built once and linked to the base class map, so messages not listed here can still reach the
    // base handlers.
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {OnMessage(kCaretToStartMessage, &CUpdateSoftwareDlg::OnCaretToStart)}};
    return &map;
}

BOOL CUpdateSoftwareDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    IPlugin* root = BindLayout(L"new_version_dialog");
    if (!root) {
        return TRUE;
    }
    // Before the main window exists (the offer at start-up) the screen is the reference.
    PlaceOver(root, ReferenceRect(nullptr));
    IPlugin* running = FindNode(L"current_version_number");
    IPlugin* offered = FindNode(L"new_version_number");
    if (!running || !offered) {
        return TRUE;
    }
    running->SetText(m_strRunningVersion.c_str());
    offered->SetText(m_strNewVersion.c_str());
    // Created with an empty rectangle; the layout node UpdateDescribe, when the skin has one, is
    // then given the window.
    if (m_edit.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE, RECT{}, this,
                      kDescriptionEditId)) {
        if (IPlugin* host = FindNode(L"UpdateDescribe")) {
            host->AttachWindow(m_edit.GetSafeHwnd());
        }
        ApplySkinFont(m_edit);
        m_edit.SetWindowText(WithCrLf(m_strDescription).c_str());
        // Posted, not sent, so it waits in the queue while the focus is set below.
        PostMessage(kCaretToStartMessage);
        m_edit.SetFocus();
    }
    AttachShadow();
    // FALSE tells the dialog manager to leave the focus alone; TRUE would let it move to the
    // default control.
    return FALSE;
}

LRESULT CUpdateSoftwareDlg::OnCaretToStart(WPARAM, LPARAM) {
    if (m_edit.GetSafeHwnd()) {
        // Collapses the selection at the first character, then scrolls there so that long notes
        // open at their beginning.
        m_edit.SetSel(0, 0);
        m_edit.SendMessage(EM_SCROLLCARET);
    }
    return 0;
}

LRESULT CUpdateSoftwareDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CUpdateSoftwareDlg>(*this, kEvents, node, args);
}

LRESULT CUpdateSoftwareDlg::OnNoMoreNotify(IPlugin*, int checked, int) {
    m_bNoMoreNotify = checked != 0;
    return 0;
}
