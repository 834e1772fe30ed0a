// What the main frame does with the phone's pushes while a session is open: reminder toasts
// for incoming calls and new short messages, and the reply to a pushed message.
#include <atomic>

#include "app/messages/message_page.h"
#include "app/messages/pushed_sms_show_and_reply_dlg.h"
#include "app/shell/main_frame.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/short_msg.h"
#include "common/short_msg_system.h"
#include "outside/jotter/jotter.h"
#include "platform/base/win_time.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_endpoint_adapter.h"
#include "settings/QLM.h"

namespace {

constexpr UINT kSendingTextId = 403;  // "正在发送信息..."
constexpr UINT kSentTextId = 404;
constexpr UINT kSendTitleId = 405;
constexpr UINT kNotSentTextId = 406;
constexpr UINT kNotSentTitleId = 407;
constexpr UINT kLoadFailedTextId = 355;

// A setting that cannot be read counts as off.
bool IsReminderOn(int (*query)(int*)) {
    int on = 0;
    return query(&on) && on != 0;
}

// Sends a new message with the reply through the current session; false when it was not
// sent. Inside a device operation.
bool SendReply(const std::wstring& number, const std::wstring& text, int simChoice) {
    // A missing bridge, session or message system leaves each later pointer null, so one test of
    // `reply` covers them all.
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TShortMsgSystem* messages = session ? session->GetShortMsgSystem() : nullptr;
    vexa::ShortMsg* reply = messages ? messages->NewShortMsg() : nullptr;
    if (!reply) {
        return false;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    reply->SetStatus(vexa::ShortMsg::kSent);
    reply->SetNumber(number.c_str());
    reply->SetDate(now);
    reply->SetMessage(text.c_str());
    reply->SetSendUseSim(static_cast<std::uint8_t>(simChoice));
    const bool sent = messages->SendShortMsg(reply);
    // A message the phone gave an id has joined the session's store; any other stays ours.
    if (!sent && reply->GetId() == 0) {
        delete reply;
    }
    return sent;
}

}  // namespace

LRESULT CMainFrame::OnIncomingCall(WPARAM, LPARAM) {
    if (m_bConnected && IsReminderOn(QLM_IsNotifyCallIn)) {
        ShowToast(nullptr);
    }
    return 0;
}

LRESULT CMainFrame::OnNewShortMessage(WPARAM wParam, LPARAM) {
    auto* message = reinterpret_cast<vexa::ShortMsg*>(wParam);
    // The session flag is tested before the message is read, because a push handled after a
    // disconnect may point at a message that went with its session.
    if (!message || !m_bConnected || !IsReminderOn(QLM_IsNotifyMessageIn)) {
        return 0;
    }
    // Copied before the toast is made, as the toast hands back just the address. A message at an
    // address used before replaces the older copy.
    m_pushedMessages[message] = {message->GetNumber(), message->GetMessageW()};
    ShowToast(message);
    if (CMessagePage* page = MessagePage(); page && page->GetSafeHwnd()) {
        page->OnSmsArrived(message->GetNumber());
    }
    return 0;
}

void CMainFrame::ShowToast(vexa::ShortMsg* message) {
    auto toast = std::make_unique<CSmsAndCallRemindDlg>();
    toast->shortMsg = message;
    // With one modal dialog open the depth is 1, so the toast starts with viewing off.
    toast->viewEnabled = ModalDialogDepth() == 0;
    if (!toast->Create()) {
        LOG_Error("[CMainFrame] A reminder cannot be shown.%s:%d", __FILE__, __LINE__);
        return;
    }
    toast->ShowWindow(SW_SHOWNOACTIVATE);
    m_toasts.push_back(std::move(toast));
}

LRESULT CMainFrame::OnShowPushedSms(WPARAM wParam, LPARAM) {
    const auto found = m_pushedMessages.find(reinterpret_cast<const vexa::ShortMsg*>(wParam));
    if (found == m_pushedMessages.end()) {
        return 0;  // a toast of a session that has ended
    }
    // A copy, not a reference: the dialog runs a message loop, in which OnDeviceReleased can clear
    // the map under the found entry.
    const PushedMessage pushed = found->second;
    RestoreAndRaise(*this);
    CPushedSmsShowAndReplyDlg dialog;
    dialog.SetNumber(pushed.number);
    dialog.SetContent(pushed.text);
    if (dialog.DoModal() != IDOK) {
        return 0;
    }
    bool sent = false;
    // IDCANCEL is tested first, so a wait dialog closed early shows the load-failure text whatever
    // `sent` holds.
    if (SendPushedSmsReply(pushed.number, dialog.replyText, dialog.replyChoice, sent) == IDCANCEL) {
        ShowMessageBoxById(0, kLoadFailedTextId, MB_OK, this);
    } else if (sent) {
        ShowMessageBoxById(kSendTitleId, kSentTextId, MB_OK, this);
        PostMessage(vexa::VM_REFRESH_MESSAGES, 0, 0);
    } else {
        ShowMessageBoxById(kNotSentTitleId, kNotSentTextId, MB_OK, this);
    }
    return 0;
}

int CMainFrame::SendPushedSmsReply(const std::wstring& number, const std::wstring& text,
                                   int simChoice, bool& sent) {
    CAnimateDialog dialog(this);
    dialog.SetTipText(LoadResString(kSendingTextId));
    std::atomic<bool> done{false};
    int result = IDCANCEL;
    {
        // Everything the worker takes by reference is declared before this block, and the block's
        // end waits for it, so `done` is final when it is copied to `sent`.
        WorkerTask worker([&] {
            dialog.m_hShownEvent.Wait();
            DeviceOperationScope operation(__FILE__, __LINE__);
            // The operation scope must hold for the whole send, so that a disconnect waits with
            // the release; when it is refused nothing is sent and `done` stays false.
            done = operation && SendReply(number, text, simChoice);
            // Closing with 1 makes DoModal return something other than IDCANCEL, which tells a
            // finished attempt from a dialog closed early.
            dialog.Close(1);
        });
        worker.Start();
        result = static_cast<int>(dialog.DoModal());
        // If the dialog never opened, the worker still waits for this event; without the call the
        // block's end would hang.
        dialog.m_hShownEvent.Set();
    }  // the worker has ended here
    sent = done;
    return result;
}
