/*
 * Drives a compose box that sends a short message to one or many recipients or stores it as a
 * draft. A click or key reaches Send or OnSaveClicked, which take the device operation guard,
 * refresh shortMsgSystem, ask the parent to fill in the recipients, validate them and copy the
 * editor's text into a member. The slow work then runs on a worker thread behind a modal dialog,
 * and the result goes to the parent in outcome. In outcome.state, 0 means sent, 1 means stored as
 * a draft and -1 means not done. The SIM mask decides which send buttons are shown and enabled.
 */
#include "app/messages/quick_reply_wnd.h"

#include <QGuiApplication>

#include <chrono>
#include <thread>

#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/messages/select_contact_or_number.h"
#include "app/messages/sms_counter.h"
#include "app/messages/sms_sending.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/expression_insert_dlg.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/recipient_entry.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::messages::quick_reply_skin;
using vexa::messages::CountSms;
using vexa::messages::kSmsMaxChars;

namespace {

// Strings of the compose box.
constexpr UINT kPromptTitleId = 330;
constexpr UINT kSendCaptionId = 294;
constexpr UINT kLoadFailedId = 355;
constexpr UINT kCounterId = 396;
constexpr UINT kNoRecipientId = 397;
constexpr UINT kSaveTitleId = 398;
constexpr UINT kSavedId = 399;
constexpr UINT kSaveFailedTitleId = 400;
constexpr UINT kSaveFailedId = 401;
constexpr UINT kNoTextId = 402;
constexpr UINT kSendingTipId = 403;
constexpr UINT kSentId = 404;
constexpr UINT kSendTitleId = 405;
constexpr UINT kSendFailedId = 406;
constexpr UINT kSendFailedTitleId = 407;
constexpr UINT kManyFailedId = 408;
constexpr UINT kSendingToId = 409;
constexpr UINT kManyStoppedId = 410;
constexpr UINT kExpressionTipId = 411;
constexpr UINT kContactTipId = 412;
constexpr UINT kCtrlEnterSendsId = 615;
constexpr UINT kEnterSendsId = 616;
constexpr UINT kLimitId = 617;
constexpr UINT kSavePartlyId = 641;
constexpr UINT kBadNumberId = 643;
constexpr UINT kSavingToId = 644;
constexpr UINT kNoSimId = 858;

// Usage events.
constexpr int kInsertExpressionEvent = 265;
constexpr int kInsertContactEvent = 266;
constexpr int kSaveEvent = 267;
constexpr int kSendEvent = 268;
constexpr int kEnterSendsEvent = 269;
constexpr int kCtrlEnterSendsEvent = 270;

// Both progress workers wait this long after the dialog reports ready, before their first progress
// update.
constexpr int kDialogReadyPauseMs = 100;
constexpr SIZE kExpressionTipSize{120, 24};
constexpr SIZE kContactTipSize{76, 24};

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

bool SessionConnected() {
    vexa::TSession* session = CurrentSession();
    return session && session->IsConnected();
}

vexa::TDeviceInfoSystem* DeviceInfo() {
    vexa::TSession* session = CurrentSession();
    return session ? session->GetDeviceInfoSystem() : nullptr;
}

// 0 stands for "no card" as well as "no device information"; callers treat the two alike.
int SimMask() {
    vexa::TDeviceInfoSystem* info = DeviceInfo();
    return info ? info->GetSimMask() : 0;
}

void SetShown(IPlugin* node, bool shown) {
    if (node) {
        Plugin_SetVisible(node, shown ? 1 : 0);
    }
}

void Disable(IPlugin* node, bool disabled) {
    if (node) {
        node->SetDisabled(disabled ? 1 : 0);
    }
}

// The right and bottom edges are outside: a node from 10 to 30 takes x from 10 to 29. A null or
// hidden node contains no point, so callers may pass the result of Node unchecked.
bool PointIn(IPlugin* node, POINT point) {
    RECT r{};
    if (!node || !Plugin_IsVisible(node) || !node->GetRect(&r)) {
        return false;
    }
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

// Blocks the calling thread, so it is called from the workers and not from the window's own
// thread.
void PauseMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::wstring Str(UINT id) {
    return LoadResString(id);
}

}  // namespace

// Joins the entries from the last row to the first: rows A, B, C give the text C, B, A. No rows
// give an empty string.
std::wstring ContactInsertText(const std::vector<SelectedRecipient>& rows) {
    std::wstring text;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        text += RecipientListEntry(row->name, row->number);
    }
    return text;
}

// The two insert buttons appear twice, once for the click and once for the mouse leaving, which
// hides their tips.
const PluginEventEntry<CQuickReplyWnd> CQuickReplyWnd::kEvents[] = {
    {skin::kSave, PLUGIN_EVENT_CLICK, &CQuickReplyWnd::OnSaveClicked},
    {skin::kSend, PLUGIN_EVENT_CLICK, &CQuickReplyWnd::OnSendClicked},
    {skin::kSim1Send, PLUGIN_EVENT_CLICK, &CQuickReplyWnd::OnSim1SendClicked},
    {skin::kSim2Send, PLUGIN_EVENT_CLICK, &CQuickReplyWnd::OnSim2SendClicked},
    {skin::kSendMode, PLUGIN_EVENT_CLICK, &CQuickReplyWnd::OnSendModeButtonClicked},
    {skin::kInsertExpression, PLUGIN_EVENT_CLICK, &CQuickReplyWnd::OnInsertExpression},
    {skin::kInsertContact, PLUGIN_EVENT_CLICK, &CQuickReplyWnd::OnInsertContact},
    {skin::kInsertExpression, PLUGIN_EVENT_MOUSE_LEAVE, &CQuickReplyWnd::OnExpressionLeave},
    {skin::kInsertContact, PLUGIN_EVENT_MOUSE_LEAVE, &CQuickReplyWnd::OnContactLeave},
    {nullptr, 0, nullptr},
};

CQuickReplyWnd::CQuickReplyWnd() = default;

// The window is destroyed here while the members and overrides of this class still exist; messages
// sent during destruction can still reach them.
CQuickReplyWnd::~CQuickReplyWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

// The map is built on the first call and shared by all boxes. It chains to the base class's map,
// so messages not listed here are looked up there.
const MessageMap* CQuickReplyWnd::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {
            OnMessage(CSearchEdit::kPaintedMessage, &CQuickReplyWnd::OnTextChanged),
            OnMessage(WM_MOUSEMOVE, &CQuickReplyWnd::OnMouseMove),
            OnMessage(kShowLimitNotice, &CQuickReplyWnd::ShowLimitNotice),
        }};
    return &map;
}

BOOL CQuickReplyWnd::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"QUICK_REPLY_WND", L"", WS_CHILD | WS_VISIBLE, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

// ---------------------------------------------------------------------------------------
// Creation

int CQuickReplyWnd::OnCreate() {
    // The layout comes first because later steps look up nodes in it. Returning -1 makes the
    // window's creation fail, so a box without layout, session or editor does not come into being.
    if (CSkinWnd::OnCreate() == -1 || !AttachLayout() || !TakeShortMsgSystem()) {
        return -1;
    }
    UpdateSimButtons();
    if (!CreateEditor()) {
        return -1;
    }
    CreateTips();
    counterNode = Node(skin::kCounter);
    if (counterNode) {
        // Shows an empty message until the first count arrives: 160 characters left, 0 parts.
        counterNode->SetText(FillFormat(Str(kCounterId), {L"160", L"0"}).c_str());
    }
    // The check marks have to agree with ctrlEnterSends and enterSends; OnCommand changes both
    // together.
    sendModeMenu = {{kCtrlEnterSendsCommand, Str(kCtrlEnterSendsId), true},
                    {kEnterSendsCommand, Str(kEnterSendsId), false}};
    return 0;
}

bool CQuickReplyWnd::AttachLayout() {
    rootNode = BindLayout(skin::kLayout);
    return rootNode != nullptr;
}

// Fetches the sending system of the current session into shortMsgSystem. Send and OnSaveClicked
// call it again before each use, and the workers then read the member, so it has to succeed before
// either starts one.
bool CQuickReplyWnd::TakeShortMsgSystem() {
    vexa::TSession* session = CurrentSession();
    if (!session) {
        LOG_Error("[CQuickReplyWnd] no session to send with.%s:%d", __FILE__, __LINE__);
        return false;
    }
    shortMsgSystem = session->GetShortMsgSystem();
    return shortMsgSystem != nullptr;
}

bool CQuickReplyWnd::CreateEditor() {
    IPlugin* host = Node(skin::kEditorHost);
    // The multi-line editor takes Enter as a line break and scrolls as the text grows.
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE;
    if (!host || !editor.Create(kStyle, RECT{}, this, kEditorId)) {
        LOG_Error("[CQuickReplyWnd] the editor cannot be made.%s:%d", __FILE__, __LINE__);
        return false;
    }
    editor.LimitText(kSmsMaxChars);
    host->AttachWindow(editor.GetSafeHwnd());
    ApplySkinFont(editor);
    return true;
}

void CQuickReplyWnd::CreateTips() {
    expressionTip_.Create(this, kExpressionTipClick);
    contactTip_.Create(this, kContactTipClick);
}

IPlugin* CQuickReplyWnd::Node(const wchar_t* name) const {
    return rootNode ? rootNode->FindChild(name) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Host interface

void CQuickReplyWnd::SetSingleRecipient(const std::wstring& number) {
    recipientNumber = number;
    recipientNumberCount = 1;
    useRecipientNumber = true;
    useRecipientList = false;
    limitNoticeShown = false;
}

// Reads the SIM state anew and fits the buttons to it. It only ever disables buttons; enabling
// them is left to EnableInput, which does so before calling this.
void CQuickReplyWnd::UpdateSimButtons() {
    vexa::TDeviceInfoSystem* info = DeviceInfo();
    const int mask = info ? info->GetSimMask() : 0;
    const bool dual = info && info->IsDualSim();
    // A dual-SIM phone with no card counts as single here: mask 0 shows the single layout with its
    // send and mode buttons disabled.
    dualSim = dual && mask != 0;
    noSim = mask == 0;
    SetShown(Node(skin::kSingleSimLayout), !dualSim);
    SetShown(Node(skin::kDualSimLayout), dualSim);
    if (noSim) {
        Disable(Node(skin::kSend), true);
        Disable(Node(skin::kSendMode), true);
    }
    // With mask 1 the second card's button is disabled, with mask 2 the first one's. Mask 3 leaves
    // both as they were.
    if (dualSim && mask == 1) {
        Disable(Node(skin::kSim2Send), true);
    } else if (dualSim && mask == 2) {
        Disable(Node(skin::kSim1Send), true);
    }
    if (rootNode) {
        Plugin_Redraw(rootNode, 1);
    }
}

// The order matters: all listed buttons are set first, then UpdateSimButtons disables again those
// without a card. In the reverse order, EnableInput(true) would enable a send button for a missing
// SIM.
void CQuickReplyWnd::EnableInput(bool enabled) {
    for (const wchar_t* name : {skin::kSim1Send, skin::kSim2Send, skin::kInsertContact, skin::kSave,
                                skin::kSend, skin::kSendMode}) {
        Disable(Node(name), !enabled);
    }
    UpdateSimButtons();
}

void CQuickReplyWnd::ApplyDialogStyles() {
    if (!rootNode) {
        return;
    }
    rootNode->SetStyle(L"style_gray_background");
    const auto style = [this](const wchar_t* name, const wchar_t* value) {
        if (IPlugin* node = Node(name)) {
            node->SetStyle(value);
        }
    };
    style(skin::kSave, L"style_save_msg_popup");
    // Relies on dualSim from UpdateSimButtons, so this has to run after the window was created.
    if (dualSim) {
        style(skin::kSim1Send, L"style_save_msg_popup");
        style(skin::kSim2Send, L"style_save_msg_popup");
    } else {
        style(skin::kSend, L"style_send_msg_left_popup");
        style(skin::kSendMode, L"style_send_msg_right_popup");
    }
    Plugin_Redraw(rootNode, 1);
}

std::wstring CQuickReplyWnd::GetText() const {
    return editor.GetSafeHwnd() ? editor.GetWindowText() : std::wstring();
}

void CQuickReplyWnd::SetText(const std::wstring& value) {
    editor.SetWindowText(value.c_str());
}

// Returns once the parent has handled the message. That is why recipients asked for this way are
// ready on the next line, and why a pointer to outcome may travel in wParam.
void CQuickReplyWnd::SendToParent(UINT message, WPARAM wParam) {
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(message, wParam, 0);
    }
}

// Queues the message and returns at once, so the parent handles it later. It carries no data,
// since a pointer could be stale by then.
void CQuickReplyWnd::PostToParent(UINT message) {
    if (CWnd* parent = GetParent()) {
        parent->PostMessage(message, 0, 0);
    }
}

void CQuickReplyWnd::ReportRefused() {
    if (reportRefusedOperation) {
        PostToParent(kOperationRefused);
    }
}

// ---------------------------------------------------------------------------------------
// The counter

LRESULT CQuickReplyWnd::OnTextChanged(WPARAM wParam, LPARAM) {
    const auto* current = reinterpret_cast<const std::wstring*>(wParam);
    const vexa::messages::SmsCount count = CountSms(current ? *current : GetText());
    // The flag is set before the message is posted, so further paints at the limit do not queue a
    // second notice. It stays set even when the text gets shorter again.
    if (count.atLimit && !limitNoticeShown) {
        // The count comes from inside the editor's paint: the notice opens once that is over.
        limitNoticeShown = true;
        PostMessage(kShowLimitNotice, 0, 0);
    }
    if (counterNode) {
        const std::wstring shown = FillFormat(
            Str(kCounterId), {std::to_wstring(count.remaining), std::to_wstring(count.parts)});
        // Counting happens at each paint, but the node is redrawn only when the shown numbers
        // differ.
        if (shown != counterNode->GetText()) {
            counterNode->SetText(shown.c_str());
            Plugin_Redraw(counterNode, 0);
        }
    }
    return 0;
}

LRESULT CQuickReplyWnd::ShowLimitNotice(WPARAM, LPARAM) {
    // Paints what is still pending in the parent first, because the message box then holds up this
    // handler.
    if (CWnd* parent = GetParent()) {
        parent->UpdateWindow();
    }
    ShowMessageBox(Str(kPromptTitleId).c_str(), Str(kLimitId).c_str(), MB_OK, nullptr, -1);
    editor.SetFocus();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Send buttons and keys

LRESULT CQuickReplyWnd::OnSendClicked(IPlugin*, int, int) {
    // Asks the phone again instead of using noSim, as the card may have been removed since the
    // buttons were last updated.
    if (SimMask() == 0) {
        ShowMessageBox(L"", Str(kNoSimId).c_str(), MB_OK);
        return 0;
    }
    SendByButton(vexa::messages::kSendDefault);
    return 0;
}

LRESULT CQuickReplyWnd::OnSim1SendClicked(IPlugin*, int, int) {
    SendByButton(vexa::messages::kSendSim1);
    return 0;
}

LRESULT CQuickReplyWnd::OnSim2SendClicked(IPlugin*, int, int) {
    SendByButton(vexa::messages::kSendSim2);
    return 0;
}

void CQuickReplyWnd::SendByButton(int choice) {
    tlyo_record(kSendEvent);
    simChoice = choice;
    Send();
}

BOOL CQuickReplyWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
        // In Enter mode the key sends with or without Ctrl; in Ctrl+Enter mode a plain Enter falls
        // through to the editor as a line break.
        if ((ctrlEnterSends && ctrl) || enterSends) {
            if (!noSim) {
                tlyo_record(kSendEvent);
                // With two cards Enter does not say which one to use, so the choice is left to the
                // buttons.
                if (!dualSim) {
                    Send();
                }
            }
            // The key is consumed even when nothing is sent, so the editor does not get a line
            // break from it.
            return TRUE;
        }
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

LRESULT CQuickReplyWnd::OnSendModeButtonClicked(IPlugin* node, int, int) {
    RECT r{};
    if (node) {
        node->GetRect(&r);
    }
    // The menu opens at the button's lower left corner. Without a node the rectangle is all zeros
    // and the menu opens at the window's origin.
    POINT at{r.left, r.bottom};
    ClientToScreen(&at);
    TrackPopupMenu(sendModeMenu, at, GetSafeHwnd());
    return 0;
}

BOOL CQuickReplyWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == kCtrlEnterSendsCommand || id == kEnterSendsCommand) {
        const bool ctrlEnter = id == kCtrlEnterSendsCommand;
        tlyo_record(ctrlEnter ? kCtrlEnterSendsEvent : kEnterSendsEvent);
        ctrlEnterSends = ctrlEnter;
        enterSends = !ctrlEnter;
        // The two commands act as a radio pair: choosing one checks it and clears the other, as
        // the two flags do.
        for (MenuCommand& command : sendModeMenu) {
            command.checked = command.id == id;
        }
    }
    return CSkinWnd::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// Sending

bool CQuickReplyWnd::Send() {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        ReportRefused();
        return false;
    }
    // The box may outlive the session it was made with: send through the current one.
    if (!TakeShortMsgSystem()) {
        return false;
    }
    // The parent fills in the recipient fields while handling this message, so validation has to
    // come after it.
    SendToParent(kCollectRecipients);
    if (!ValidateRecipients()) {
        return false;
    }
    // The text is copied into a member here on the window's thread; the workers read that copy and
    // leave the editor alone.
    text = GetText();
    if ((useRecipientNumber && recipientNumber.empty()) ||
        (useRecipientList && recipientList.empty())) {
        ShowMessageBoxById(0, kNoRecipientId, MB_OK);
        return false;
    }
    if (text.empty()) {
        ShowMessageBox(nullptr, Str(kNoTextId).c_str(), MB_OK);
        return false;
    }
    SendToParent(kSendStarting);
    if (OneRecipient()) {
        SendToOne();
    } else {
        SendToMany();
    }
    SendToParent(kOutcome, reinterpret_cast<WPARAM>(&outcome));
    PostToParent(kSendFinished);
    return true;
}

// A fixed number takes precedence over the list. In list mode one bad number refuses the whole
// list, so nothing goes out to part of it.
bool CQuickReplyWnd::ValidateRecipients() {
    if (useRecipientNumber) {
        if (!IsDigitsAndPlusOnly(recipientNumber)) {
            ShowMessageBoxById(0, kBadNumberId, MB_OK);
            return false;
        }
        return true;
    }
    if (useRecipientList) {
        for (const std::wstring& number : recipientList) {
            if (!IsDigitsAndPlusOnly(number)) {
                ShowMessageBox(L"", Str(kBadNumberId).c_str(), MB_OK);
                return false;
            }
        }
    }
    return true;
}

bool CQuickReplyWnd::OneRecipient() const {
    return (useRecipientNumber && recipientNumberCount == 1) ||
           (useRecipientList && recipientList.size() == 1);
}

// In number mode the same number is repeated: a count of 3 gives three equal entries and thus
// three messages.
std::vector<std::wstring> CQuickReplyWnd::Recipients() const {
    if (useRecipientNumber) {
        return std::vector<std::wstring>(recipientNumberCount, recipientNumber);
    }
    return useRecipientList ? recipientList : std::vector<std::wstring>();
}

void CQuickReplyWnd::SendToOne() {
    CAnimateDialog dialog(nullptr);
    dialog.m_strTitle = Str(kSendCaptionId);
    dialog.SetTipText(Str(kSendingTipId));
    bool sent = false;
    INT_PTR result = IDCANCEL;
    {
        WorkerTask worker([&] {
            const std::wstring number =
                useRecipientNumber ? recipientNumber : recipientList.front();
            outcome.sentCount = 1;
            outcome.number = number;
            sent = vexa::messages::SendSms(*shortMsgSystem, number, text, simChoice);
            // A quick send could finish before the dialog is up. Waiting for the shown event keeps
            // Close from reaching a window that does not exist yet.
            dialog.m_hShownEvent.Wait();
            dialog.Close(1);
        });
        worker.Start();
        result = dialog.DoModal();
        dialog.m_hShownEvent.Set();  // a dialog that never opened releases the worker
    }
    if (result == IDCANCEL) {
        ShowMessageBox(nullptr, Str(kLoadFailedId).c_str(), MB_OK);
        return;
    }
    if (sent) {
        ShowMessageBox(Str(kSendTitleId).c_str(), Str(kSentId).c_str(), MB_OK);
        // The text is cleared only after success; a failed message stays in the editor for another
        // try.
        SetText(L"");
        outcome.state = 0;
    } else {
        ShowMessageBox(Str(kSendFailedTitleId).c_str(), Str(kSendFailedId).c_str(), MB_OK);
        // Not sent: the host must not take the text as gone (nor drop an edited draft).
        outcome.state = -1;
    }
}

void CQuickReplyWnd::SendToMany() {
    CVexaProgressDlg dialog(nullptr);
    dialog.m_strTitle = Str(kSendTitleId);
    dialog.m_strRemind = FillFormat(Str(kSendingToId), {L"..."});
    dialog.m_bCancellable = 1;
    const std::vector<std::wstring> numbers = Recipients();
    const int total = static_cast<int>(numbers.size());
    vexa::messages::ManySendResult result;
    INT_PTR ended = IDCANCEL;
    {
        WorkerTask worker([&] {
            dialog.m_hReadyEvent.Wait();
            PauseMs(kDialogReadyPauseMs);
            // The session may have gone while the dialog opened. Ending with IDCANCEL leads to the
            // stopped message below.
            if (!CurrentSession()) {
                dialog.PostEnd(IDCANCEL);
                return;
            }
            dialog.SetProgress(0, total, 1);
            vexa::messages::ManySendHooks hooks;
            // Lets the sending loop stop for a cancel click or for a lost connection.
            hooks.shouldStop = [&] {
                return dialog.m_bCancelRequested.load() || !SessionConnected();
            };
            hooks.beforeSend = [&](const std::wstring& number) {
                dialog.SetRemindText(FillFormat(Str(kSendingToId), {number}));
            };
            hooks.progress = [&](int done, int all) { dialog.SetProgress(done, all, 1); };
            hooks.pauseMs = recipientPauseMs_;
            result =
                vexa::messages::SendSmsToMany(*shortMsgSystem, numbers, text, simChoice, hooks);
            dialog.PostEnd(result.stopped ? IDCANCEL : IDOK);
        });
        worker.Start();
        ended = dialog.DoModal();
        // The cancel flag is set before the ready event. If the dialog never opened, the worker is
        // still waiting on that event; once released it finds the cancel already requested.
        dialog.m_bCancelRequested = dialog.m_bCancelRequested.load() || ended == IDCANCEL;
        dialog.m_hReadyEvent.Set();
    }
    failedNumbers = result.failedNumbers;
    if (ended == IDCANCEL) {
        ShowMessageBox(Str(kSendTitleId).c_str(),
                       FillFormat(Str(kManyStoppedId), {std::to_wstring(result.sent),
                                                        std::to_wstring(total - result.sent)})
                           .c_str(),
                       MB_OK);
    } else if (result.allOk) {
        ShowMessageBox(Str(kSendTitleId).c_str(), Str(kSentId).c_str(), MB_OK);
    } else {
        ShowMessageBox(Str(kSendFailedTitleId).c_str(),
                       FillFormat(Str(kManyFailedId), {failedNumbers}).c_str(), MB_OK);
    }
    // One attempt is enough to report state 0 and clear the text, even if some numbers failed;
    // those are kept in failedNumbers. With no attempt the text stays and the state is -1.
    if (result.attempted != 0) {
        outcome.sentCount = result.sent;
        outcome.state = 0;
        SetText(L"");
    } else {
        outcome.state = -1;
    }
}

// ---------------------------------------------------------------------------------------
// Drafts

LRESULT CQuickReplyWnd::OnSaveClicked(IPlugin*, int, int) {
    tlyo_record(kSaveEvent);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        ReportRefused();
        return 0;
    }
    if (!TakeShortMsgSystem()) {
        return 0;
    }
    // The page is set busy after the last early return, so each path from here on reaches the
    // matching SetBusy(false).
    if (g_messagePage) {
        g_messagePage->SetBusy(true);
    }
    text = GetText();
    if (text.empty()) {
        ShowMessageBox(nullptr, Str(kNoTextId).c_str(), MB_OK, nullptr, -1);
    } else {
        SendToParent(kCollectRecipients);
        if (ValidateRecipients()) {
            SendToParent(kSendStarting);
            PostToParent(kSendFinished);
            if ((useRecipientNumber && recipientNumber.empty()) ||
                (useRecipientList && recipientList.empty())) {
                SaveDraft(L"");
            } else if (useRecipientNumber) {
                SaveDraft(recipientNumber);
            } else if (useRecipientList && recipientList.size() == 1) {
                SaveDraft(recipientList.front());
            } else if (useRecipientList) {
                SaveDrafts();
            }
        }
    }
    if (g_messagePage) {
        g_messagePage->SetBusy(false);
    }
    return 0;
}

void CQuickReplyWnd::SaveDraft(const std::wstring& number) {
    if (!StoreDraft(number)) {
        ShowMessageBoxById(kSaveFailedTitleId, kSaveFailedId, MB_OK);
        return;
    }
    // The parent gets the outcome while the editor still holds the text; the editor is cleared
    // afterwards. A failed save leaves it untouched.
    ShowMessageBoxById(kSaveTitleId, kSavedId, MB_OK);
    outcome.state = 1;
    SendToParent(kOutcome, reinterpret_cast<WPARAM>(&outcome));
    SetText(L"");
}

// Edit mode 2 overwrites the draft draftId with the new number and text; other modes add a new
// draft.
bool CQuickReplyWnd::StoreDraft(const std::wstring& number) {
    if (editMode == 2) {
        return vexa::messages::UpdateDraft(*shortMsgSystem, draftId, number, text);
    }
    return vexa::messages::AddDraft(*shortMsgSystem, number, text);
}

// Used for several recipients in edit mode 2. The existing draft can hold just one of them, so the
// first takes its place and the rest become new drafts: three recipients give one update and two
// additions. Updating each time would leave only the last number.
bool CQuickReplyWnd::StoreDraftOnce(const std::wstring& number) {
    if (firstDraftUpdate) {
        firstDraftUpdate = false;
        return vexa::messages::UpdateDraft(*shortMsgSystem, draftId, number, text);
    }
    return vexa::messages::AddDraft(*shortMsgSystem, number, text);
}

// Stores one draft per number in recipientList, which the worker reads directly, so the list must
// not change until the dialog has ended.
void CQuickReplyWnd::SaveDrafts() {
    SendToParent(kSendStarting);
    CVexaProgressDlg dialog(nullptr);
    dialog.m_strTitle = Str(kSaveTitleId);
    dialog.m_strRemind = FillFormat(Str(kSavingToId), {L"..."});
    dialog.m_bCancellable = 1;
    const int total = static_cast<int>(recipientList.size());
    int saved = 0;
    {
        WorkerTask worker([&] {
            dialog.m_hReadyEvent.Wait();
            PauseMs(kDialogReadyPauseMs);
            if (!CurrentSession()) {
                dialog.PostEnd(IDCANCEL);
                return;
            }
            dialog.SetProgress(0, total, 1);
            for (int index = 0; index < total; ++index) {
                // Checked before each draft, so a cancel or lost connection keeps the drafts
                // already stored.
                if (dialog.m_bCancelRequested || !SessionConnected()) {
                    dialog.PostEnd(IDCANCEL);
                    return;
                }
                const std::wstring& number = recipientList[index];
                dialog.SetRemindText(FillFormat(Str(kSavingToId), {number}));
                PauseMs(recipientPauseMs_);
                // A draft that fails is not counted but does not end the loop; the next number is
                // still tried.
                if (editMode == 2 ? StoreDraftOnce(number) : StoreDraft(number)) {
                    ++saved;
                }
                dialog.SetProgress(index + 1, total, 1);
            }
            dialog.PostEnd(IDOK);
        });
        worker.Start();
        const INT_PTR ended = dialog.DoModal();
        dialog.m_bCancelRequested = dialog.m_bCancelRequested.load() || ended == IDCANCEL;
        dialog.m_hReadyEvent.Set();
    }
    // Cancelling after 2 of 5 reports 2 stored and 3 not, and keeps the text. One stored draft is
    // enough for state 1; none gives -1.
    if (saved == total) {
        ShowMessageBox(Str(kSaveTitleId).c_str(), Str(kSavedId).c_str(), MB_OK);
        SetText(L"");
    } else {
        ShowMessageBox(
            Str(kSaveFailedTitleId).c_str(),
            FillFormat(Str(kSavePartlyId), {std::to_wstring(saved), std::to_wstring(total - saved)})
                .c_str(),
            MB_OK);
    }
    outcome.state = saved > 0 ? 1 : -1;
    SendToParent(kOutcome, reinterpret_cast<WPARAM>(&outcome));
}

// ---------------------------------------------------------------------------------------
// Insert buttons and their tips

LRESULT CQuickReplyWnd::OnInsertExpression(IPlugin* node, int, int) {
    tlyo_record(kInsertExpressionEvent);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        ReportRefused();
        return 0;
    }
    expressionTip_.ShowWindow(SW_HIDE);
    CExpressionInsertDlg dialog;
    RECT anchor{};
    if (node) {
        node->GetRect(&anchor);
    }
    // The dialog takes its anchor in screen coordinates, while the node's rectangle is relative to
    // this window.
    ClientToScreen(&anchor);
    dialog.m_rcAnchor = anchor;
    if (dialog.DoModal() == IDOK) {
        // The chosen expression is added at the end of the text, not at the caret.
        SetText(GetText() + dialog.m_strResult);
    }
    ReleaseCapture();
    return 0;
}

LRESULT CQuickReplyWnd::OnInsertContact(IPlugin*, int, int) {
    tlyo_record(kInsertContactEvent);
    expressionTip_.ShowWindow(SW_HIDE);
    if (dialogRootNode) {
        Plugin_Redraw(dialogRootNode, 0);
    }
    if (rootNode) {
        Plugin_Redraw(rootNode, 0);
    }
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        ReportRefused();
        return 0;
    }
    // A chooser set in contactChooser_ replaces the standard selection dialog. No value means the
    // choice was cancelled and leaves text and focus alone; an empty list still moves the focus to
    // the editor.
    const std::optional<std::vector<SelectedRecipient>> chosen =
        contactChooser_ ? contactChooser_() : ChooseContacts();
    if (!chosen) {
        return 0;
    }
    const std::wstring all = GetText() + ContactInsertText(*chosen);
    SetText(all);
    editor.SetFocus();
    // Start and end are equal, so nothing is selected and typing goes on after the inserted
    // contacts.
    editor.SetSel(static_cast<int>(all.size()), static_cast<int>(all.size()));
    return 0;
}

LRESULT CQuickReplyWnd::OnExpressionLeave(IPlugin*, int, int) {
    expressionTip_.ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQuickReplyWnd::OnContactLeave(IPlugin*, int, int) {
    contactTip_.ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQuickReplyWnd::OnMouseMove(WPARAM, LPARAM lParam) {
    if (!SessionConnected()) {
        return 0;
    }
    // The casts through short keep the sign: 0xFFFF becomes -1 instead of 65535, which matters
    // when the pointer is left of or above the window.
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const auto follow = [this, at](CToolTipWnd& tip, IPlugin* node, UINT textId, SIZE size) {
        if (!tip.GetSafeHwnd()) {
            return;
        }
        // PointIn is false for a null node, so IsDisabled is not called on one. A disabled button
        // shows no tip.
        if (!PointIn(node, at) || node->IsDisabled()) {
            tip.ShowWindow(SW_HIDE);
            return;
        }
        // A tip already on screen is left alone, so it is not placed anew at each mouse move. Its
        // top left corner lies on the button's own.
        if (!tip.IsWindowVisible()) {
            RECT r{};
            node->GetRect(&r);
            POINT corner{r.left, r.top};
            ClientToScreen(&corner);
            tip.ShowTip(Str(textId),
                        RECT{corner.x, corner.y, corner.x + size.cx, corner.y + size.cy});
        }
    };
    follow(expressionTip_, Node(skin::kInsertExpression), kExpressionTipId, kExpressionTipSize);
    follow(contactTip_, Node(skin::kInsertContact), kContactTipId, kContactTipSize);
    return CSkinWnd::DefWindowProc(WM_MOUSEMOVE, 0, lParam);
}

LRESULT CQuickReplyWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CQuickReplyWnd>(*this, kEvents, node, args);
}
