/*
 * Supplies the base content view with what differs between the three pages: the page and data file
 * names, the list to copy and the writer to call. On a load the base calls CopyMessages to fill
 * entries from the shared model and WriteViewData to turn them into the page's data file. Without
 * a model, entries stay as they are.
 */
#include "app/messages/msg_page_views.h"

#include "app/messages/conversation_view_data.h"

namespace {
// The views' kinds, as the page and its reports name them.
constexpr int kTotalKind = 0;
constexpr int kConversationKind = 1;
constexpr int kDraftKind = 2;
}  // namespace

CMsgPageTotalConfView::CMsgPageTotalConfView()
    : CMsgContentView(kTotalKind, L"TotalConfView.htm", L"TotalConfView.js") {}

void CMsgPageTotalConfView::CopyMessages() {
    MessageListModel* model = Model();
    if (!model) {
        return;
    }
    if (groupByNumber) {
        entries = model->conversationList;
        return;
    }
    // Rebuilds the model's own day list, not just this view's copy; clearing it first drops what
    // an earlier load left.
    model->dayOrderedList.clear();
    SortMessagesByDay(model->conversationList, model->dayOrderedList);
    entries = model->dayOrderedList;
}

bool CMsgPageTotalConfView::WriteViewData() {
    const vexa::messages::ViewDataInput input = DataInput(true);
    return groupByNumber ? vexa::messages::WriteTotalViewDataByNumber(input, DataFiles())
                         : vexa::messages::WriteTotalViewDataByDay(input, DataFiles());
}

CMsgPageConfView::CMsgPageConfView()
    : CMsgContentView(kConversationKind, L"ConfView.htm", L"ConfView.js") {}

// The summary must be stored before the reload, because WriteViewData takes the conversation's
// number from it.
void CMsgPageConfView::SetSummary(const typCONFERINFO& value) {
    summary = value;
    Reload();
}

void CMsgPageConfView::CopyMessages() {
    if (MessageListModel* model = Model()) {
        entries = model->conversationList;
    }
}

bool CMsgPageConfView::WriteViewData() {
    return vexa::messages::WriteConversationViewData(DataInput(true), summary.number, DataFiles());
}

void CMsgPageConfView::ClearMessages() {
    CMsgContentView::ClearMessages();
    // With the entries gone, an earlier "all selected" state no longer describes anything.
    allSelected = false;
}

CMsgPageDraftView::CMsgPageDraftView()
    : CMsgContentView(kDraftKind, L"DraftView.htm", L"DraftView.js") {}

void CMsgPageDraftView::CopyMessages() {
    if (MessageListModel* model = Model()) {
        entries = model->draftList;
    }
}

bool CMsgPageDraftView::WriteViewData() {
    return vexa::messages::WriteDraftViewData(DataInput(false), DataFiles());
}
