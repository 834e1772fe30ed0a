/*
 * Edits a whole number of seconds through a native edit and two step buttons. OnInitDialog puts
 * the edit into the layout and writes m_nInitSeconds into it; from then on the edit's text is the
 * current value, read again through EditNumber at each step. Here only OnOK writes m_nSeconds, so
 * a cancelled dialog leaves it as it was. The limit messages come from the string table through
 * ShowLimit.
 */
#include "app/ui/mms_page_time_set_dlg.h"

#include <climits>
#include <cwctype>
#include <string>

#include "app/ui/message_box.h"
#include "app/ui/string_table.h"

namespace skin = vexa::app::page_time_skin;

namespace {

constexpr UINT kTemplateId = 119;
// Posted by OnInitDialog: put the caret at the start once the edit is up.
constexpr UINT kCaretMessage = WM_USER + 1;

void ShowLimit(UINT textId) {
    // The string is kept in a local so that its buffer outlives the modal call that uses it.
    const std::wstring text = LoadResString(textId);
    ShowMessageBox(nullptr, text.c_str(), MB_OK, nullptr, -1);
}

}  // namespace

const PluginEventEntry<CMmsPageTimeSetDlg> CMmsPageTimeSetDlg::kEvents[] = {
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CMmsPageTimeSetDlg::CancelNode},
    {skin::kOk, PLUGIN_EVENT_CLICK, &CMmsPageTimeSetDlg::OkNode},
    {skin::kReduce, PLUGIN_EVENT_CLICK, &CMmsPageTimeSetDlg::OnReduce},
    {skin::kPlus, PLUGIN_EVENT_CLICK, &CMmsPageTimeSetDlg::OnPlus},
    {nullptr, 0, nullptr},
};

CMmsPageTimeSetDlg::CMmsPageTimeSetDlg(CWnd* parent) : CSkinDialog(kTemplateId, parent) {}

int CMmsPageTimeSetDlg::ReadNumber(const std::wstring& text) {
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) {
        negative = text[at] == L'-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        // Checked after each digit, so value is at most INT_MAX before the next step and the
        // product fits long long. 2147483648 ends here as INT_MAX, or as INT_MIN after a minus
        // sign.
        if (value > INT_MAX) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

const MessageMap* CMmsPageTimeSetDlg::GetMessageMap() const {
    static const MessageMap map{CSkinDialog::GetMessageMap(),
                                {OnMessage(kCaretMessage, &CMmsPageTimeSetDlg::OnCaretToStart)}};
    return &map;
}

BOOL CMmsPageTimeSetDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return TRUE;
    }
    // One line, so that Enter is the dialog's OK as in every other dialog.
    if (m_edit.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_CENTER, RECT{}, this, kEditId)) {
        if (IPlugin* host = FindNode(skin::kEditHost)) {
            host->AttachWindow(m_edit.GetSafeHwnd());
        }
        ApplySkinFont(m_edit);
        SetEditNumber(m_nInitSeconds);
    }
    PostMessage(kCaretMessage);
    PlaceOver(m_pRoot, ReferenceRect(GetParent()));
    AttachShadow();
    return TRUE;
}

LRESULT CMmsPageTimeSetDlg::OnCaretToStart(WPARAM, LPARAM) {
    if (m_edit.GetSafeHwnd()) {
        m_edit.SetSel(0, 0);
        m_edit.SendMessage(EM_SCROLLCARET);
    }
    return 0;
}

LRESULT CMmsPageTimeSetDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMmsPageTimeSetDlg>(*this, kEvents, node, args);
}

int CMmsPageTimeSetDlg::EditNumber() const {
    return ReadNumber(m_edit.GetWindowText());
}

void CMmsPageTimeSetDlg::SetEditNumber(int value) {
    m_edit.SetWindowText(std::to_wstring(value).c_str());
}

void CMmsPageTimeSetDlg::OnOK() {
    const int value = EditNumber();
    // Each branch sets m_nSeconds and then goes on to the base OnOK: 61 shows the maximum message
    // and gives 5, while an empty edit reads as 0 and takes the last branch.
    if (value > kMaxSeconds) {
        ShowLimit(kMaxMessageId);
        m_nSeconds = kDefaultSeconds;
    } else if (value >= kMinSeconds) {
        m_nSeconds = value;
    } else {
        ShowLimit(kMinMessageId);
        m_nSeconds = kDefaultSeconds;
    }
    CSkinDialog::OnOK();
}

LRESULT CMmsPageTimeSetDlg::OnReduce(IPlugin*, int, int) {
    int value = EditNumber();
    // Only the lower limit is tested: 5 becomes 4, while 1 stays 1 and brings the message. The
    // edit is rewritten either way, so 007 turns into 6.
    if (value > kMinSeconds) {
        --value;
    } else {
        ShowLimit(kMinMessageId);
    }
    SetEditNumber(value);
    return 0;
}

LRESULT CMmsPageTimeSetDlg::OnPlus(IPlugin*, int, int) {
    int value = EditNumber();
    // At 60 the message appears and 60 is written back; an empty edit reads as 0 and becomes 1.
    if (value < kMaxSeconds) {
        ++value;
    } else {
        ShowLimit(kMaxMessageId);
    }
    SetEditNumber(value);
    return 0;
}
