// Bringing the messages page up to date after changes: the conversations rebuilt, an
// incoming SMS (deferred while the page is busy), a message sent or saved as a draft, the
// refresh button, and a contact added for a number.
#include <chrono>
#include <iterator>

#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/messages/msg_page_views.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace {

constexpr UINT kConversationsRootText = 390;
constexpr int kRefreshClickedEvent = 277;
// The compose box's edit mode of an edited draft.
constexpr int kEditedDraft = 2;

// Gives null as soon as the manager, the session or the message system is missing, so the caller
// has one pointer to test.
vexa::TShortMsgSystem* SessionShortMsgs() {
    vexa::IConnectionManager* manager = korGetBridge();
    vexa::TSession* session = manager ? manager->GetSession() : nullptr;
    return session ? session->GetShortMsgSystem() : nullptr;
}

}  // namespace

// The order matters. Each tree entry stores a position in summaries, so the tree and treeItems go
// before the list they point into, and SortConversations runs before BuildTree so that the new
// entries get the final positions. The selection is restored last, once there are items to select.
void CMessagePage::RebuildConversations() {
    ClearTree();
    treeItems.clear();
    summaries.clear();
    listModel.conversationList.clear();
    listModel.conversationSummaries.clear();
    listModel.BuildConversationList();
    summaries = listModel.conversationSummaries;
    SortConversations();
    BuildTree();
    ReselectCurrentItem();
    if (treeList) {
        Plugin_Redraw(treeList, 1);
    }
}

// An idle page is refreshed within this call. A busy one parks the number in pendingNumber and
// leaves a thread to wait for the end of the command; only one number is parked at a time.
void CMessagePage::OnSmsArrived(const std::wstring& number) {
    if (refreshPending) {
        return;  // the waiting refresh is for another number; the next rebuild shows this one
    }
    if (busy) {
        // Both values are set before the thread starts, because OnDeferredRefresh ignores its
        // message unless refreshPending is up and then reads pendingNumber.
        refreshPending = true;
        pendingNumber = number;
        StartRefreshThread();
        return;
    }
    RefreshConversation(number, true, 1);
}

// Assigning to a std::thread that is still joinable ends the program, so the previous thread is
// joined first, even if it has already run out. stopRefresh_ is lowered only after that join,
// since StopRefreshThread raises it and the new thread would otherwise leave at once.
void CMessagePage::StartRefreshThread() {
    StopRefreshThread();  // an earlier, finished thread
    stopRefresh_ = false;
    refreshRunning_ = true;
    refreshThread = std::thread(&CMessagePage::RefreshThreadProc, this);
}

// Handlers such as OnContactAdded clear busy without notifying refreshWake_, so the wait is timed
// and the flag is looked at again about every kRefreshPollMs milliseconds. The result is posted,
// not sent: the thread never waits for the page, which may itself be blocked in
// StopRefreshThread's join.
void CMessagePage::RefreshThreadProc() {
    {
        std::unique_lock lock(refreshMutex_);
        while (busy && !stopRefresh_) {
            refreshWake_.wait_for(lock, std::chrono::milliseconds(kRefreshPollMs));
        }
    }
    // The refresh touches windows: the page runs it on its own thread.
    if (!stopRefresh_) {
        ::PostMessage(GetSafeHwnd(), kDeferredRefresh, 0, 0);
    }
    refreshRunning_ = false;
}

void CMessagePage::StopRefreshThread() {
    if (!refreshThread.joinable()) {
        return;
    }
    {
        // The waiting thread tests stopRefresh_ with this mutex held, so setting it under the same
        // mutex keeps the wake-up from falling between that test and the wait, where it would be
        // lost until the timeout.
        std::lock_guard lock(refreshMutex_);
        stopRefresh_ = true;
    }
    refreshWake_.notify_all();
    refreshThread.join();
}

LRESULT CMessagePage::OnDeferredRefresh(WPARAM, LPARAM) {
    // Nothing is parked, so there is no number to refresh.
    if (!refreshPending) {
        return 0;
    }
    if (busy) {
        // The page became busy again before this message came (a command's modal loop
        // handles it): wait once more rather than change the lists under that command.
        StartRefreshThread();
        return 0;
    }
    // pendingNumber is passed by reference, and refreshPending stays up until the refresh is over,
    // so an OnSmsArrived reached meanwhile returns early and cannot overwrite the number in use.
    RefreshConversation(pendingNumber, true, 1);
    refreshPending = false;
    return 0;
}

// count is a magnitude and added gives its direction. UpdateConversation must come first, because
// it may leave a pending selection that RefreshCurrentView then acts on. The drafts view is not
// marked stale, as conversations do not change it.
void CMessagePage::RefreshConversation(const std::wstring& number, bool added, int count) {
    if (count == 0) {
        return;
    }
    UpdateConversation(number, added, count);
    totalViewStale = conversationViewStale = true;
    RefreshCurrentView();
}

// Returns true when the conversation survives and its leaves are merely refreshed, false when the
// whole tree was rebuilt. The model is reloaded at once, but summaries keeps the old list for now:
// the tree's positions and the search for a neighbour depend on it.
bool CMessagePage::UpdateConversation(const std::wstring& number, bool added, int count) {
    listModel.conversationList.clear();
    listModel.conversationSummaries.clear();
    listModel.BuildConversationList();
    if (IPlugin* caption = conversationsRoot ? conversationsRoot->GetFirstChild() : nullptr) {
        std::wstring format = LoadResString(kConversationsRootText);
        wchar_t text[256];
        std::swprintf(text, std::size(text), format.c_str(),
                      static_cast<int>(listModel.conversationList.size()));
        caption->SetText(text);
        Plugin_Redraw(caption, 1);
    }
    for (const auto& [item, info] : treeItems) {
        // Only kind 2 entries stand for conversations, and a position past the end of summaries
        // must not reach std::next.
        if (info.kind != 2 || info.index >= static_cast<int>(summaries.size())) {
            continue;
        }
        const auto summary = std::next(summaries.begin(), info.index);
        if (summary->number != number) {
            continue;
        }
        // With 3 messages listed, removing 2 leaves 1 and the conversation stays; removing 3 gives
        // 0 and it has to leave the tree.
        const int newCount = added ? summary->messageCount + count : summary->messageCount - count;
        if (newCount > 0) {
            summaries = listModel.conversationSummaries;
            SortConversations();
            RefreshLeaves();
            return true;
        }
        // Its last messages went: the next conversation is shown, else the previous one.
        const auto next = std::next(summary);
        // It was the only conversation. The flag makes the next refresh of the conversation view
        // fall back to SelectInitialView.
        if (next == summaries.end() && summary == summaries.begin()) {
            noConversationToSelect = true;
            RebuildConversations();
            return false;
        }
        // A copy, since RebuildConversations clears summaries and would leave a reference
        // dangling. In a list A, B, C, losing B selects C and losing C selects B; std::prev is
        // valid because the single-conversation case has already returned.
        const typCONFERINFO neighbour = next != summaries.end() ? *next : *std::prev(summary);
        const int position = scrollBar ? scrollBar->GetScrollPos() : 0;
        RebuildConversations();
        // RefreshCurrentView picks this pair up and opens the neighbour in the conversation view;
        // the calls below only move the tree's selection to it.
        pendingSummary = neighbour;
        pendingSelection = true;
        if (scrollBar) {
            scrollBar->SetScrollPos(position);
        }
        SelectConversationByNumber(neighbour.number);
        if (treeList) {
            treeList->RelayoutItems();
            Plugin_Redraw(treeList, 1);
        }
        return false;
    }
    // No leaf has this number, as with the first message of a new conversation, so the tree needs
    // a new item.
    RebuildConversations();
    return false;
}

// wParam points to the sender's string, and the prefix is stripped from it in place. The page is
// busy throughout, so an SMS arriving meanwhile is deferred.
LRESULT CMessagePage::OnContactAdded(WPARAM wParam, LPARAM) {
    auto* number = reinterpret_cast<std::wstring*>(wParam);
    if (!number) {
        return 0;
    }
    busy = true;
    StripNumberPrefix(*number);
    if (UpdateConversationName(*number)) {
        // A new name can move a conversation only when the list is sorted by name.
        if (sortByName) {
            SortSummariesByName(summaries, sortAscending);
            RefreshLeaves();
        }
        // The shown number is stripped like the contact's, so that the two compare in the same
        // form.
        std::wstring shown = ShownNumber();
        StripNumberPrefix(shown);
        // The caption names the shown conversation only.
        if (viewKind == 1 && conversationView_ && shown == *number) {
            typCONFERINFO renamed;
            renamed.number = *number;
            renamed.displayName = DisplayNameForNumber(*number, contactSystem);
            SetConversationCaption(renamed);
            conversationViewStale = true;
        }
        totalViewStale = draftViewStale = true;
        RefreshCurrentView();
    }
    busy = false;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Sent and saved messages

int CMessagePage::OnSendOutcome(const QuickReplyOutcome& record, int editMode) {
    // State 1 touches the drafts alone, while state 0 also rebuilds the conversations. Any other
    // state changes nothing and comes back less one, so 3 returns 2; the two handled states return
    // 0.
    if (record.state == 1) {
        listModel.ReloadDrafts();
        UpdateDraftCount();
        draftViewStale = true;
    } else if (record.state == 0) {
        RebuildConversations();
        draftViewStale = true;
        UpdateDraftCount();
        if (!record.number.empty() && editMode == kEditedDraft && viewKind == 2) {
            // The edited draft went out as a message: the stored draft goes.
            if (vexa::TShortMsgSystem* messages = SessionShortMsgs()) {
                messages->DeleteShortMsgById(static_cast<std::uint64_t>(record.draftId));
            }
            // The drafts are read and counted again because the count above was taken before the
            // deletion.
            listModel.ReloadDrafts();
            UpdateDraftCount();
        }
        totalViewStale = conversationViewStale = true;
    } else {
        return record.state - 1;
    }
    RefreshCurrentView();
    return 0;
}

LRESULT CMessagePage::OnQuickReplyOutcome(WPARAM wParam, LPARAM lParam) {
    const auto* record = reinterpret_cast<const QuickReplyOutcome*>(wParam);
    if (!record) {
        return 0;
    }
    busy = true;
    const int result = OnSendOutcome(*record, static_cast<int>(lParam));
    busy = false;
    return result;
}

// Unlike OnQuickReplyOutcome, this leaves busy as it finds it.
LRESULT CMessagePage::OnEditDialogOutcome(WPARAM wParam, LPARAM lParam) {
    const auto* record = reinterpret_cast<const QuickReplyOutcome*>(wParam);
    return record ? OnSendOutcome(*record, static_cast<int>(lParam)) : 0;
}

// ---------------------------------------------------------------------------------------
// The refresh button

LRESULT CMessagePage::OnRefreshClicked(IPlugin*, int, int) {
    tlyo_record(kRefreshClickedEvent);
    // busy stays up after this handler returns and is lowered by RestoreAfterRefresh, so messages
    // arriving while the page data is reloaded are deferred.
    busy = true;
    refreshRequested = true;
    ClearPage();
    if (currentView && currentView->GetSafeHwnd()) {
        currentView->ShowWindow(SW_HIDE);
    }
    RequestPageData(true);
    return 0;
}

// The second half of a refresh, run once the lists are filled again. If the conversation on show
// is gone, the tree selection is left to SelectInitialView, reached through RefreshCurrentView.
// The stale flags go up before that call, which would otherwise do nothing, and busy comes down
// last.
void CMessagePage::RestoreAfterRefresh() {
    if (viewKind == 1 && conversationView_) {
        const typCONFERINFO shown = conversationView_->GetSummary();
        if (FindConversationIndex(shown.number) < 0) {
            noConversationToSelect = true;
        }
        SetConversationCaption(shown);
    }
    if (!noConversationToSelect) {
        ReselectCurrentItem();
    }
    totalViewStale = conversationViewStale = draftViewStale = true;
    RefreshCurrentView();
    if (currentView && currentView->GetSafeHwnd()) {
        currentView->ShowWindow(SW_SHOW);
    }
    busy = false;
    refreshRequested = false;
}
