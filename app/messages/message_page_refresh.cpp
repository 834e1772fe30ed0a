// Bringing the messages page up to date after changes: the conversations rebuilt, an
// incoming SMS (deferred while the page is busy), and a contact added for a number.
#include <chrono>
#include <iterator>

#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"

namespace {

constexpr UINT kConversationsRootText = 390;

}  // namespace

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

void CMessagePage::OnSmsArrived(const std::wstring& number) {
    if (refreshPending) {
        return;  // the waiting refresh is for another number; the next rebuild shows this one
    }
    if (busy) {
        refreshPending = true;
        pendingNumber = number;
        StopRefreshThread();  // an earlier, finished thread
        stopRefresh_ = false;
        refreshRunning_ = true;
        refreshThread = std::thread(&CMessagePage::RefreshThreadProc, this);
        return;
    }
    RefreshConversation(number, true, 1);
}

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
        std::lock_guard lock(refreshMutex_);
        stopRefresh_ = true;
    }
    refreshWake_.notify_all();
    refreshThread.join();
}

LRESULT CMessagePage::OnDeferredRefresh(WPARAM, LPARAM) {
    RefreshConversation(pendingNumber, true, 1);
    refreshPending = false;
    return 0;
}

void CMessagePage::RefreshConversation(const std::wstring& number, bool added, int count) {
    if (count == 0) {
        return;
    }
    UpdateConversation(number, added, count);
    totalViewStale = conversationViewStale = true;
    RefreshCurrentView();
}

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
        if (info.kind != 2 || info.index >= static_cast<int>(summaries.size())) {
            continue;
        }
        const auto summary = std::next(summaries.begin(), info.index);
        if (summary->number != number) {
            continue;
        }
        const int newCount = added ? summary->messageCount + count : summary->messageCount - count;
        if (newCount > 0) {
            summaries = listModel.conversationSummaries;
            SortConversations();
            RefreshLeaves();
            return true;
        }
        // Its last messages went: the next conversation is shown, else the previous one.
        const auto next = std::next(summary);
        if (next == summaries.end() && summary == summaries.begin()) {
            noConversationToSelect = true;
            RebuildConversations();
            return false;
        }
        const typCONFERINFO neighbour = next != summaries.end() ? *next : *std::prev(summary);
        const int position = scrollBar ? scrollBar->GetScrollPos() : 0;
        RebuildConversations();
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
    RebuildConversations();
    return false;
}

LRESULT CMessagePage::OnContactAdded(WPARAM wParam, LPARAM) {
    auto* number = reinterpret_cast<std::wstring*>(wParam);
    if (!number) {
        return 0;
    }
    busy = true;
    StripNumberPrefix(*number);
    if (UpdateConversationName(*number)) {
        if (sortByName) {
            SortSummariesByName(summaries, sortAscending);
            RefreshLeaves();
        }
        if (viewKind == 1 && shownNumber_ == *number) {
            SetCaption(DisplayNameForNumber(*number, contactSystem));
            conversationViewStale = true;
        }
        totalViewStale = draftViewStale = true;
        RefreshCurrentView();
    }
    busy = false;
    return 0;
}
