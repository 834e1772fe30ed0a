/*
 * Implements two skin dialogs, one offering a firmware with its notes and one pointing to a help
 * page. For the offer, the caller fills the public fields before opening it, and OnInitDialog
 * copies them into the layout's nodes. Clicks come back through an event table for each class, and
 * the handlers end the dialog. Whoever opened the offer learns the choice from the end result
 * together with m_bBackupFirst, so both have to be read.
 */
#include "app/shell/mobile_update_dialogs.h"

#include "app/shell/firmware_flash_rules.h"
#include "app/ui/string_table.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/shell_open.h"

namespace skin = vexa::shell::mobile_update_skin;

namespace {

// Release notes come with "\n" line ends; the edit shows "\r\n" ones.
std::wstring WithWindowsLineEnds(const std::wstring& text) {
    // Expects bare "\n" ends: "a\nb" becomes "a\r\nb", while a "\r" already in the text is copied
    // as it stands.
    std::wstring out;
    for (const wchar_t c : text) {
        if (c == L'\n') {
            out += L"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

const PluginEventEntry<CMobileUpdateInfoDlg> CMobileUpdateInfoDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CMobileUpdateInfoDlg::CancelNode},
    {skin::kOk, PLUGIN_EVENT_CLICK, &CMobileUpdateInfoDlg::OnOkNode},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CMobileUpdateInfoDlg::CancelNode},
    {skin::kBackupAndUpdate, PLUGIN_EVENT_CLICK, &CMobileUpdateInfoDlg::OnBackupAndUpdateNode},
    {nullptr, 0, nullptr},
};

CMobileUpdateInfoDlg::CMobileUpdateInfoDlg(CWnd* parent) : CSkinDialog(kTemplateId, parent) {}

const MessageMap* CMobileUpdateInfoDlg::GetMessageMap() const {
    // Chained to the base map, so that messages not listed here still reach CSkinDialog. It is
    // static because the caller receives a pointer that has to outlive this call.
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {OnMessage(kScrollToTopMessage, &CMobileUpdateInfoDlg::OnScrollToTop)}};
    return &map;
}

void CMobileUpdateInfoDlg::AppendToNode(const wchar_t* name, const std::wstring& value) {
    if (IPlugin* node = FindNode(name)) {
        // The node's text from the skin serves as the label and is kept in front of the value; a
        // null text counts as empty. A second call on the same node would append a second value.
        const std::wstring label = node->GetText() ? node->GetText() : L"";
        node->SetText((label + value).c_str());
    }
}

BOOL CMobileUpdateInfoDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kInfoLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    constexpr DWORD kNotesStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE;
    // Created with an empty rectangle, so without the host node the notes have no area to show in.
    if (m_edit.Create(kNotesStyle, RECT{}, this, kNotesEditId)) {
        if (IPlugin* host = FindNode(skin::kNotesHost)) {
            host->AttachWindow(m_edit.GetSafeHwnd());
        }
        ApplySkinFont(m_edit);
        m_edit.SetWindowText(WithWindowsLineEnds(m_strDescription).c_str());
    }
    AppendToNode(skin::kVersion, m_strVersion);
    AppendToNode(skin::kDate, m_strDate);
    AppendToNode(skin::kSize, m_strSize);
    if (m_nTitleId != 0) {
        m_pRoot->SetText(LoadResString(m_nTitleId).c_str());
    }
    if (m_bSigningKeyMissing) {
        ShowSigningKeyMissing();
    }
    // Queued rather than called, so the scroll runs after the focus change below and the rest of
    // this method.
    PostMessage(kScrollToTopMessage, 0, 0);
    m_edit.SetFocus();
    PlaceOver(m_pRoot, ReferenceRect(AfxGetMainWnd()));
    AttachShadow();
    return TRUE;
}

LRESULT CMobileUpdateInfoDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMobileUpdateInfoDlg>(*this, kEvents, node, args);
}

void CMobileUpdateInfoDlg::ShowSigningKeyMissing() {
    if (IPlugin* note = FindNode(skin::kSigningKeyNote)) {
        note->SetText(vexa::shell::kSigningKeyMissingText);
        Plugin_SetVisible(note, 1);
    }
    // Only the two accepting buttons are disabled; close and cancel still end the dialog.
    for (const wchar_t* name : {skin::kOk, skin::kBackupAndUpdate}) {
        if (IPlugin* button = FindNode(name)) {
            button->SetDisabled(1);
        }
    }
}

LRESULT CMobileUpdateInfoDlg::OnOkNode(IPlugin* node, int value1, int value2) {
    // Tested here as well as through the disabled button, so that no click event can accept the
    // update while the key is missing.
    if (m_bSigningKeyMissing) {
        return 0;
    }
    // The task icon flies from the pointer to the task centre.
    if (CWnd* frame = AfxGetMainWnd()) {
        POINT cursor{};
        GetCursorPos(&cursor);
        // Has to be sent, not posted: the message carries a pointer to the local cursor, which is
        // gone once this method returns.
        frame->SendMessage(vexa::VM_START_TASK_ANIMATION, reinterpret_cast<WPARAM>(&cursor), 0);
    }
    return OkNode(node, value1, value2);
}

LRESULT CMobileUpdateInfoDlg::OnBackupAndUpdateNode(IPlugin* node, int value1, int value2) {
    if (m_bSigningKeyMissing) {
        return 0;
    }
    // Set before the dialog ends, as both accepting buttons finish through OkNode and only this
    // flag tells them apart.
    m_bBackupFirst = 1;
    return OkNode(node, value1, value2);
}

LRESULT CMobileUpdateInfoDlg::OnScrollToTop(WPARAM, LPARAM) {
    // The edit may not have been created. Otherwise the caret is put at the start, and
    // EM_SCROLLCARET brings it into view.
    if (m_edit.GetSafeHwnd()) {
        m_edit.SetSel(0, 0);
        m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------

const PluginEventEntry<CMobileUpdateTipDlg> CMobileUpdateTipDlg::kEvents[] = {
    {skin::kMoreWays, PLUGIN_EVENT_CLICK, &CMobileUpdateTipDlg::OnMoreWays},
    {skin::kTipClose, PLUGIN_EVENT_CLICK, &CMobileUpdateTipDlg::OkNode},
    {skin::kTipOk, PLUGIN_EVENT_CLICK, &CMobileUpdateTipDlg::OkNode},
    {nullptr, 0, nullptr},
};

CMobileUpdateTipDlg::CMobileUpdateTipDlg(CWnd* parent) : CSkinDialog(kTemplateId, parent) {}

BOOL CMobileUpdateTipDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kTipLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    // Placed over its own parent, whereas the offer dialog is placed over the main window.
    PlaceOver(m_pRoot, ReferenceRect(m_pParentWnd));
    AttachShadow();
    return TRUE;
}

LRESULT CMobileUpdateTipDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMobileUpdateTipDlg>(*this, kEvents, node, args);
}

LRESULT CMobileUpdateTipDlg::OnMoreWays(IPlugin* node, int value1, int value2) {
    // A page that cannot be opened is only logged; the tip closes in both cases.
    if (!ShellOpenAddress(LoadResString(kMoreWaysAddressId))) {
        LOG_Error("[CMobileUpdateTipDlg] The help page cannot be opened.%s:%d", __FILE__, __LINE__);
    }
    return OkNode(node, value1, value2);
}
