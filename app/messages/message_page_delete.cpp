// Deleting messages from the messages page: the toolbar's delete button (everything
// selected in the shown view) and a view's delete action on one message share one flow:
// confirm, delete on the phone on a worker behind a progress dialog (MMS one by one, SMS in
// batches), find out which messages are really gone, let the view drop exactly those, and
// bring the lists, the tree and the view up to date by the kind of view shown.
#include <chrono>
#include <cstdio>
#include <iterator>
#include <set>
#include <thread>
#include <utility>

#include "app/messages/message_page.h"
#include "app/messages/msg_content_view.h"
#include "app/messages/msg_page_views.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/tallyo/tallyo.h"

namespace {

constexpr UINT kSelectedCountQuestion = 170;
constexpr UINT kNoticeTitle = 330;
constexpr UINT kNothingSelected = 385;
constexpr UINT kDeleteTitle = 386;
constexpr UINT kDeleting = 387;
constexpr UINT kPartlyFailed = 389;
constexpr UINT kDeleteOneQuestion = 564;
constexpr int kDeleteClickedEvent = 276;
constexpr int kDeleteOneEvent = 281;
constexpr int kWorkerStartDelayMs = 100;
constexpr wchar_t kSourceName[] = L"MessagePage";

constexpr std::int32_t kSmsType = 0;
constexpr std::int32_t kMmsType = 1;

// Puts the count into the table's text. swprintf returns a negative value when the result does not
// fit the 256 characters, terminator included, and then the unformatted text is returned, so the
// user still gets a question.
std::wstring CountQuestion(std::size_t count) {
    const std::wstring format = LoadResString(kSelectedCountQuestion);
    wchar_t text[256];
    const int length =
        std::swprintf(text, std::size(text), format.c_str(), static_cast<int>(count));
    return length < 0 ? format : std::wstring(text, static_cast<std::size_t>(length));
}

}  // namespace

LRESULT CMessagePage::OnDeleteClicked(IPlugin*, int, int) {
    tlyo_record(kDeleteClickedEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    // Set after the guard's early return, so that a refusal cannot leave the page marked busy.
    // There is no scope object here: a return added between this line and the reset would have to
    // clear the flag itself.
    busy = true;
    if (currentView && currentView->OutputDone() != 0) {
        DeleteSelection(false, currentView->GetSelection());
    }
    busy = false;
    return 0;
}

LRESULT CMessagePage::OnDeleteOne(WPARAM wParam, LPARAM) {
    tlyo_record(kDeleteOneEvent);
    const auto* selected = reinterpret_cast<const SelectedMessage*>(wParam);
    if (selected) {
        // The message is copied into a request of one, so the sender's pointer is not needed once
        // the dialogs open.
        DeleteSelection(true, {*selected});
    }
    return 0;
}

// Works from what ConfirmAndDelete reports as gone, not from what was asked for, so messages that
// survived stay in the view. An empty result, as after a refused question, changes nothing.
void CMessagePage::DeleteSelection(bool single, const std::vector<SelectedMessage>& request) {
    const std::vector<SelectedMessage> deleted = ConfirmAndDelete(this, single, request);
    if (deleted.empty()) {
        return;
    }
    // Kept because the refresh below may change viewKind, while the marks must be cleared in the
    // view that was shown at the start.
    const int shownKind = viewKind;
    if (currentView) {
        currentView->MarkDeleted(deleted);
    }
    switch (viewKind) {
        case 2:
            ReloadDrafts();
            break;
        case 1:
            if (conversationView_) {
                // An open conversation is refreshed by its number and told how many messages went,
                // instead of having all conversations rebuilt as in case 0.
                RefreshConversation(conversationView_->GetSummary().number, false,
                                    static_cast<int>(deleted.size()));
            }
            break;
        case 0:
            RebuildConversations();
            totalViewStale = conversationViewStale = true;
            RefreshCurrentView();
            break;
        default:
            break;
    }
    // The refresh has used them.
    if (CMsgContentView* view = View(shownKind)) {
        view->ClearDeleted();
    }
}

// Returns the messages that are really gone; an empty list also stands for a declined question or
// an empty request. The single form asks a fixed question, the other one names the count.
std::vector<SelectedMessage> CMessagePage::ConfirmAndDelete(
    CWnd* parent, bool single, const std::vector<SelectedMessage>& request) {
    const std::wstring title = LoadResString(kDeleteTitle);
    if (single) {
        if (ShowMessageBoxById(kDeleteTitle, kDeleteOneQuestion, MB_OKCANCEL, parent) != IDOK) {
            return {};
        }
    } else if (request.empty()) {
        ShowMessageBox(title.c_str(), LoadResString(kNothingSelected).c_str(), MB_OK, nullptr, -1);
        return {};
    } else if (ShowMessageBox(title.c_str(), CountQuestion(request.size()).c_str(), MB_OKCANCEL,
                              nullptr, -1) != IDOK) {
        return {};
    }

    CVexaProgressDlg dialog(nullptr);
    dialog.m_strTitle = title;
    dialog.m_strRemind = LoadResString(kDeleting);
    dialog.m_bCancellable = 1;
    dialog.m_bCancelRequested = false;
    std::vector<SelectedMessage> result;
    bool interrupted = false;
    {
        // The worker gets its own copy of the request but writes to result and interrupted by
        // reference. Both are declared before this block and read only after it, when the task has
        // been destroyed.
        WorkerTask worker([&, copy = request] { DeleteWorker(dialog, copy, result, interrupted); });
        worker.Start();
        dialog.DoModal();
        dialog.m_hReadyEvent.Set();  // a dialog that never opened releases the worker
    }
    // The worker has ended: its result and flag are ours now.
    if (result.size() < request.size() && !interrupted) {
        ShowMessageBox(LoadResString(kNoticeTitle).c_str(), LoadResString(kPartlyFailed).c_str(),
                       MB_OK, nullptr, -1);
    }
    return result;
}

void CMessagePage::DeleteWorker(CVexaProgressDlg& dialog,
                                const std::vector<SelectedMessage>& request,
                                std::vector<SelectedMessage>& result, bool& interrupted) {
    // Progress must not be sent to a dialog that is not up yet, so the worker waits for the ready
    // event and then a little longer.
    dialog.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerStartDelayMs));
    const auto total = static_cast<UINT>(request.size());
    dialog.SetProgress(0, total, 1);
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    // Leaves result empty and interrupted false, so ConfirmAndDelete reports the failure to the
    // user.
    if (!session) {
        dialog.PostEnd(IDCANCEL);  // posted, only while the dialog runs
        return;
    }
    std::size_t deleted = 0;
    UINT done = 0;
    bool stopped = false;
    std::vector<std::uint64_t> batch;
    for (std::size_t i = 0; i < request.size(); ++i) {
        // Tested before each message, so a request to stop takes effect between deletions. SMS
        // still waiting in the batch are then not sent for deletion.
        if (dialog.m_bCancelRequested || !session->IsConnected()) {
            stopped = true;
            break;
        }
        const SelectedMessage& message = request[i];
        if (message.type == kSmsType) {
            batch.push_back(static_cast<std::uint64_t>(message.id));
        } else if (message.type == kMmsType) {
            if (listModel.DeleteMessageById(kMmsType, static_cast<std::uint64_t>(message.id))) {
                ++deleted;
            }
            dialog.SetProgress(++done, total, 1);
        }
        const bool last = i + 1 == request.size();
        // A batch goes out when it is full or when the request ends, even if the last message is
        // an MMS. Were kSmsDeleteBatch 3, seven SMS would go as 3, 3 and 1. Progress counts
        // attempts, so it moves on after a failed batch too.
        if (batch.size() == kSmsDeleteBatch || (last && !batch.empty())) {
            if (listModel.DeleteShortMsgsById(batch)) {
                deleted += batch.size();
            }
            done += static_cast<UINT>(batch.size());
            dialog.SetProgress(done, total, 1);
            batch.clear();
        }
    }
    interrupted = stopped;
    // Only when every deletion reported success is the request taken as the result. Otherwise the
    // reloaded lists decide, which also covers a batch that failed as a whole but removed some of
    // its messages.
    if (deleted == request.size()) {
        result = request;
    } else {
        // The phone data systems' caches say what is gone.
        if (viewKind == 2) {
            listModel.ReloadDrafts();
            CollectDeleted(listModel.draftList, request, result);
        } else {
            listModel.conversationList.clear();
            listModel.conversationSummaries.clear();
            listModel.BuildConversationList();
            CollectDeleted(listModel.conversationList, request, result);
        }
    }
    // Posted last, after result and interrupted have been written.
    dialog.PostEnd(stopped ? IDCANCEL : IDOK);
}

// Appends the requested messages that the list no longer holds, in request order. The key pairs id
// with type, so an SMS and an MMS with the same id stay apart: for a request of (5,0), (5,1) and
// (9,0) and a list holding only (5,1), the result is (5,0) and (9,0).
void CMessagePage::CollectDeleted(const MsgInfoList& list,
                                  const std::vector<SelectedMessage>& request,
                                  std::vector<SelectedMessage>& result) {
    // One pass over the list, so that a large request costs what the two are.
    std::set<std::pair<std::int64_t, std::int32_t>> listed;
    for (const MSGINFO& entry : list) {
        listed.emplace(static_cast<std::int64_t>(entry.id), static_cast<std::int32_t>(entry.type));
    }
    for (const SelectedMessage& message : request) {
        if (!listed.contains({message.id, message.type})) {
            result.push_back(message);
        }
    }
}
