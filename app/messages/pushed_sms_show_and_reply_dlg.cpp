/*
 * Runs the reply dialog from opening to the chosen reply. SetNumber and SetContent have to be
 * called before the dialog opens, since OnInitDialog copies both strings into the controls once.
 * The three button handlers differ only in the choice they hand to OnReplyClicked, which stores
 * the reply and ends the dialog. The caller reads replyText and replyChoice after IDOK; nothing is
 * sent from here.
 */
#include "app/messages/pushed_sms_show_and_reply_dlg.h"

#include <cwchar>

#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/win_time.h"

namespace skin = vexa::app::pushed_sms_skin;

namespace {

constexpr int kEditorFontTenths = 100;
constexpr wchar_t kEditorFontFace[] = L"Simsun";
constexpr DWORD kEditorStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE;

// The SIM cards of the connected phone as its device information tells them.
struct SimState {
    bool known = false;
    bool dualSim = false;
    // Bit 1 stands for the first card and bit 2 for the second, so 3 means both are present and 0
    // means none.
    int mask = 0;
};

// Gives the default state (not dual, mask 0) when the operation guard refuses or a link from
// bridge to device information is null. ShowSimButtons then falls back to the single reply button.
SimState ReadSimState() {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return {};
    }
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    if (!info) {
        return {};
    }
    return SimState{true, info->IsDualSim(), info->GetSimMask()};
}

void SetShown(IPlugin* node, bool shown) {
    if (node) {
        Plugin_SetVisible(node, shown ? 1 : 0);
        Plugin_Redraw(node, 1);
    }
}

void SetEnabled(IPlugin* node, bool enabled) {
    if (node) {
        node->SetDisabled(enabled ? 0 : 1);
        Plugin_Redraw(node, 1);
    }
}

}  // namespace

// The hour keeps its natural width and the minute is padded: 9 and 5 give "9:05", 14 and 30 give
// "14:30".
std::wstring ClockText(int hour, int minute) {
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%d:%02d", hour, minute);
    return text;
}

const PluginEventEntry<CPushedSmsShowAndReplyDlg> CPushedSmsShowAndReplyDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CPushedSmsShowAndReplyDlg::CancelNode},
    {skin::kReply, PLUGIN_EVENT_CLICK, &CPushedSmsShowAndReplyDlg::OnReply},
    {skin::kSim1Reply, PLUGIN_EVENT_CLICK, &CPushedSmsShowAndReplyDlg::OnSim1Reply},
    {skin::kSim2Reply, PLUGIN_EVENT_CLICK, &CPushedSmsShowAndReplyDlg::OnSim2Reply},
    {nullptr, 0, nullptr},
};

CPushedSmsShowAndReplyDlg::CPushedSmsShowAndReplyDlg() : CSkinDialog(kTemplateId, nullptr) {}

// The window goes first, with the editors in it, while the font they use still lives.
CPushedSmsShowAndReplyDlg::~CPushedSmsShowAndReplyDlg() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CPushedSmsShowAndReplyDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    // InitControls needs the bound layout, because it finds its nodes there. Without both editors
    // the dialog is of no use and is cancelled.
    if (!InitControls()) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    m_replyEdit.SetFocus();
    // FALSE keeps the focus just given to the reply editor; TRUE would let the system move it to
    // the default control.
    return FALSE;
}

bool CPushedSmsShowAndReplyDlg::InitControls() {
    m_emptyButton.Create(L"BUTTON", L"", WS_CHILD | WS_VISIBLE, RECT{}, this, kEmptyButtonId);
    // The font has to exist before CreateEditor runs, which hands it to each editor. 100 tenths
    // make 10 points.
    m_font.CreatePointFont(kEditorFontTenths, kEditorFontFace);
    if (!CreateEditor(m_contentEdit, kContentEditId, skin::kContentArea) ||
        !CreateEditor(m_replyEdit, kReplyEditId, skin::kReplyArea)) {
        return false;
    }
    // The time shown is the PC's local time at opening, not a time carried by the message.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    if (IPlugin* time = FindNode(skin::kTime)) {
        time->SetText(ClockText(now.wHour, now.wMinute).c_str());
    }
    if (IPlugin* contact = FindNode(skin::kContact)) {
        contact->SetText(number.c_str());
    }
    m_contentEdit.SetWindowText(content.c_str());
    ShowSimButtons();
    return true;
}

bool CPushedSmsShowAndReplyDlg::CreateEditor(CEdit& editor, UINT id, const wchar_t* area) {
    IPlugin* host = FindNode(area);
    if (!host || !editor.Create(kEditorStyle, RECT{}, this, id)) {
        LOG_Error("[CPushedSmsShowAndReplyDlg] the editor %u cannot be made.%s:%d", id, __FILE__,
                  __LINE__);
        return false;
    }
    host->AttachWindow(editor.GetSafeHwnd());
    // Falls back to the skin's font when the point font could not be made, so the editor still
    // gets one.
    editor.SetFont(m_font.GetSafeHandle() ? m_font.GetSafeHandle() : SkinFont(), TRUE);
    return true;
}

// A single-SIM phone, or one whose SIM cards are unknown, replies with "Reply_Btn"; a dual-SIM
// phone with one button per SIM card, usable when the card is there.
void CPushedSmsShowAndReplyDlg::ShowSimButtons() {
    IPlugin* reply = FindNode(skin::kReply);
    IPlugin* sim1 = FindNode(skin::kSim1Reply);
    IPlugin* sim2 = FindNode(skin::kSim2Reply);
    const SimState sims = ReadSimState();
    if (!sims.dualSim) {
        SetShown(sim1, false);
        SetShown(sim2, false);
        return;
    }
    SetShown(reply, false);
    // With mask 1 the second button is disabled and the first keeps the layout's state; mask 2 is
    // the mirror case. Mask 0 leaves both visible but disabled, and any value above 3 changes
    // neither.
    switch (sims.mask) {
        case 3:
            SetShown(sim1, true);
            SetShown(sim2, true);
            SetEnabled(sim1, true);
            SetEnabled(sim2, true);
            break;
        case 1:
            SetEnabled(sim2, false);
            break;
        case 2:
            SetEnabled(sim1, false);
            break;
        case 0:
            SetEnabled(sim1, false);
            SetEnabled(sim2, false);
            break;
        default:
            break;
    }
}

// Both fields are overwritten at each click, so they describe the last click. An empty reply keeps
// the dialog open for another try; a reply of spaces counts as text.
void CPushedSmsShowAndReplyDlg::OnReplyClicked(int choice) {
    replyChoice = choice;
    replyText = m_replyEdit.GetWindowText();
    if (replyText.empty()) {
        ShowMessageBox(nullptr, L"回复内容不能为空", 0, nullptr, -1);
        return;
    }
    EndDialog(IDOK);
}

LRESULT CPushedSmsShowAndReplyDlg::OnReply(IPlugin*, int, int) {
    OnReplyClicked(kReplyDefault);
    return 0;
}

LRESULT CPushedSmsShowAndReplyDlg::OnSim1Reply(IPlugin*, int, int) {
    OnReplyClicked(kReplySim1);
    return 0;
}

LRESULT CPushedSmsShowAndReplyDlg::OnSim2Reply(IPlugin*, int, int) {
    OnReplyClicked(kReplySim2);
    return 0;
}

LRESULT CPushedSmsShowAndReplyDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CPushedSmsShowAndReplyDlg>(*this, kEvents, node, args);
}
