/*
 * Joins a recipient field and a compose box in one modal dialog and carries data between them.
 * OnInitDialog binds the layout, creates both controls and only then fills in the title and the
 * texts, so the opener has to set the public fields before running the dialog. The compose box
 * asks for the recipients with one message and reports back with others; the handlers answer by
 * filling its fields, passing the outcome on to ownerWnd or closing the dialog.
 */
#include "app/messages/sms_edit_dlg.h"

#include "app/messages/recipient_candidates.h"
#include "app/messages/select_contact_or_number.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::messages::sms_edit_skin;

namespace {

constexpr UINT kNewTitleId = 258;
constexpr UINT kEditTitleId = 259;
constexpr UINT kForwardTitleId = 260;
constexpr UINT kOperationFailedId = 670;
constexpr int kChooseContactsEvent = 264;
constexpr DWORD kRecipientStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE;

UINT TitleOfMode(int mode) {
    switch (mode) {
        case CSmsEditDlg::kModeNew:
            return kNewTitleId;
        case CSmsEditDlg::kModeForward:
            return kForwardTitleId;
        case CSmsEditDlg::kModeEdit:
            return kEditTitleId;
        default:
            // 0 stands for no title: OnInitDialog then leaves the root's text as the layout has
            // it.
            return 0;
    }
}

}  // namespace

const PluginEventEntry<CSmsEditDlg> CSmsEditDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSmsEditDlg::CancelNode},
    {skin::kChooseContacts, PLUGIN_EVENT_CLICK, &CSmsEditDlg::OnChooseContacts},
    {nullptr, 0, nullptr},
};

CSmsEditDlg::CSmsEditDlg(CWnd* parent) : CSmsEditDlg(parent, kModeNew) {}

CSmsEditDlg::CSmsEditDlg(CWnd* parent, int mode)
    : CSkinDialog(kTemplateId, parent), editMode(mode), ownerWnd(parent) {}

CSmsEditDlg::~CSmsEditDlg() {
    // The window goes first, while recipientEdit and quickReply still exist: Windows destroys
    // child windows with their parent, and the members are destructed only after this body.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    FreeRecipientCandidates();
}

const MessageMap* CSmsEditDlg::GetMessageMap() const {
    // Built on the first call and shared by all instances; the base class's map is chained in
    // front of the dialog's own entries.
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {
            OnMessage(CQuickReplyWnd::kCollectRecipients, &CSmsEditDlg::OnCollectRecipients),
            OnMessage(CQuickReplyWnd::kOutcome, &CSmsEditDlg::OnMessageSaved),
            OnMessage(CQuickReplyWnd::kOperationRefused, &CSmsEditDlg::OnOperationRefused),
            OnMessage(CQuickReplyWnd::kSendFinished, &CSmsEditDlg::OnSendStarted),
        }};
    return &map;
}

LRESULT CSmsEditDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSmsEditDlg>(*this, kEvents, node, args);
}

BOOL CSmsEditDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    root_ = BindLayout(skin::kLayout);
    if (!root_) {
        return FALSE;
    }
    if (!CreateControls()) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    if (const UINT title = TitleOfMode(editMode)) {
        root_->SetText(LoadResString(title).c_str());
    }
    PlaceOver(root_, ReferenceRect(nullptr));
    recipientEdit.SetWindowText(recipientsText.c_str());
    quickReply.SetText(messageText);
    BuildRecipientCandidates();
    AttachShadow();
    // In a Windows dialog FALSE tells the dialog manager not to set the default focus itself.
    return FALSE;
}

// Each host node is looked up before its control is created, so a missing node leaves no stray
// window. A false return makes OnInitDialog end the dialog as cancelled.
bool CSmsEditDlg::CreateControls() {
    hiddenButton_.Create(L"BUTTON", L"", WS_CHILD | WS_VISIBLE, RECT{}, this, kHiddenButtonId);
    IPlugin* recipientHost = FindNode(skin::kRecipientHost);
    if (!recipientHost || !recipientEdit.Create(kRecipientStyle, RECT{}, this, kRecipientEditId)) {
        LOG_Error("[CSmsEditDlg] the recipient field cannot be made.%s:%d", __FILE__, __LINE__);
        return false;
    }
    recipientHost->AttachWindow(recipientEdit.GetSafeHwnd());
    IPlugin* composeHost = FindNode(skin::kComposeHost);
    if (!composeHost || !quickReply.Create(RECT{}, this, kComposeBoxId)) {
        LOG_Error("[CSmsEditDlg] the compose box cannot be made.%s:%d", __FILE__, __LINE__);
        return false;
    }
    // Only an edit tells the compose box which draft it works on; for a new or forwarded message
    // its editMode and draftId stay as they were.
    if (editMode == kModeEdit) {
        quickReply.editMode = kModeEdit;
        quickReply.draftId = draftId;
    }
    composeHost->AttachWindow(quickReply.GetSafeHwnd());
    quickReply.dialogRootNode = root_;
    quickReply.ApplyDialogStyles();
    ApplySkinFont(recipientEdit);
    ApplySkinFont(quickReply);
    quickReply.reportRefusedOperation = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Choosing contacts

LRESULT CSmsEditDlg::OnChooseContacts(IPlugin*, int, int) {
    tlyo_record(kChooseContactsEvent);
    const std::optional<std::vector<SelectedRecipient>> chosen = ChooseContacts();
    // ChooseContacts runs a modal dialog with its own message loop, during which this window can
    // be destroyed. The recipient field is touched only if the window is still there.
    if (GetSafeHwnd()) {
        AppendChosen(chosen ? &*chosen : nullptr);
    }
    return 0;
}

void CSmsEditDlg::AppendChosen(const std::vector<SelectedRecipient>* chosen) {
    recipientEdit.AppendEntries(chosen ? ContactInsertText(*chosen) : std::wstring());
}

// ---------------------------------------------------------------------------------------
// The compose box's reports

LRESULT CSmsEditDlg::OnCollectRecipients(WPARAM, LPARAM) {
    // The field is read afresh at each request, so recipients typed or chosen since the dialog
    // opened are included. The box gets the list form even for a single recipient.
    std::vector<std::wstring> recipients;
    recipientEdit.GetRecipients(recipients);
    quickReply.recipientList = std::move(recipients);
    quickReply.useRecipientNumber = false;
    quickReply.useRecipientList = true;
    return 0;
}

LRESULT CSmsEditDlg::OnMessageSaved(WPARAM wParam, LPARAM) {
    auto* outcome = reinterpret_cast<QuickReplyOutcome*>(wParam);
    if (!outcome || outcome->state == -1) {
        return 0;
    }
    // Filled in before the message goes on, so the opener can tell which draft the outcome belongs
    // to; it is 0 unless the opener set draftId.
    outcome->draftId = static_cast<std::int64_t>(draftId);
    if (ownerWnd && IsWindow(ownerWnd->GetSafeHwnd())) {
        // Sent, not posted: the outcome is passed by pointer, and the opener is done with this
        // call before the compose box continues.
        ownerWnd->SendMessage(kMessageSaved, wParam, editMode);
    }
    return 0;
}

LRESULT CSmsEditDlg::OnOperationRefused(WPARAM, LPARAM) {
    // The message box is modal, so the dialog closes only after the user has confirmed it.
    ShowMessageBox(L"", LoadResString(kOperationFailedId).c_str(), MB_OK, nullptr, -1);
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CSmsEditDlg::OnSendStarted(WPARAM, LPARAM) {
    OnCancel();
    ReleaseShadow();
    return 0;
}
