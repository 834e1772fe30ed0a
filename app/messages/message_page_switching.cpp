// Which content view the messages page shows and when: clicks in the conversation tree,
// builds and refreshes; how a view is made, hosted in the layout and refreshed lazily
// through its stale flag; the search; the caption line with the select-all check box and
// the grouping buttons; and the export and delete buttons following the view's selection.
#include <iterator>
#include <memory>

#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/messages/msg_page_views.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::messages::message_page_skin;

namespace {

constexpr UINT kConversationCaptionFrame = 392;
constexpr UINT kConversationCaption = 393;
constexpr UINT kAllConversationsCaption = 394;
constexpr UINT kDraftsCaption = 395;
constexpr int kAllConversationsEvent = 260;
constexpr int kConversationOpenedEvent = 261;
constexpr int kDraftsOpenedEvent = 262;
constexpr int kSearchEvent = 278;
constexpr int kGroupByNumberEvent = 285;
constexpr int kGroupByDayEvent = 286;
// The widest a conversation's caption may be, in pixels of the page's font.
constexpr int kCaptionWidth = 480;
// Appended to the caption of a number without a contact, before the add-to-contacts button.
constexpr wchar_t kAddButtonLead[] = L"   ━━";
constexpr wchar_t kSwitchError[] = L"Error when swtiching window of message.";
constexpr wchar_t kSourceName[] = L"MessagePage";

// A search text of white space alone counts as no search.
bool IsBlank(const std::wstring& text) {
    return TrimWhiteSpace(text).empty();
}

bool IsChecked(IPlugin* box) {
    return box && box->GetCheck() != 0;
}

// Acts only on a real change of visibility, which spares needless redraws; a null node is ignored.
void ShowNode(IPlugin* node, bool shown) {
    if (node && (Plugin_IsVisible(node) != 0) != shown) {
        Plugin_SetVisible(node, shown ? 1 : 0);
        Plugin_Redraw(node, 1);
    }
}

// Sets the page's busy flag for a handler and gives back the value it found, so that a
// handler running inside another command leaves that command busy.
class BusyFlag {
  public:
    // The old value is read before the flag is raised. In a nested handler the inner object finds
    // true and puts back true; only the outer one, which found false, makes the page idle again.
    explicit BusyFlag(CMessagePage& page) : page_(page), before_(page.IsBusy()) {
        page_.SetBusy(true);
    }
    ~BusyFlag() { page_.SetBusy(before_); }
    // A copy would restore the flag a second time, possibly after another command had set it.
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

  private:
    CMessagePage& page_;
    bool before_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Clicks in the tree

LRESULT CMessagePage::OnTreeItemClicked(IPlugin*, int, int) {
    IPlugin* item = treeList ? treeList->GetCurrentItem() : nullptr;
    if (!item) {
        return -1;
    }
    BusyFlag busyFlag(*this);
    if (item == conversationsRoot) {
        // Clicks on the root row arrive here whichever part was hit, so the focus decides: the
        // node after the caption opens all conversations, and the rest of the row goes to
        // SwitchToItem.
        IPlugin* caption = item->GetFirstChild();
        IPlugin* expander = caption ? caption->GetNextSibling() : nullptr;
        if (expander && GetFocusPlugin(GetSafeHwnd()) == expander) {
            tlyo_record(kAllConversationsEvent);
            ShowAllConversations();
        } else {
            SwitchToItem(item);
        }
    } else if (item == draftsRoot) {
        SwitchToItem(item);
    } else {
        treeList->SetCurrentItem(item);
        SwitchToItem(item);
    }
    return 0;
}

// Tree kinds and view kinds are numbered differently: a kind 2 item opens view 1, a kind 3 item
// opens view 2, and kind 1 leaves the view alone.
void CMessagePage::SwitchToItem(IPlugin* item) {
    const TreeItemInfo entry = FindTreeEntry(item);
    const int oldKind = viewKind;
    switch (entry.kind) {
        case 2:
            tlyo_record(kConversationOpenedEvent);
            EmptySearchBox();
            OpenConversation(entry.index, item);
            return;
        case 1:
            return;
        case 3:
            tlyo_record(kDraftsOpenedEvent);
            EmptySearchBox();
            viewKind = 2;
            SetCaption(false, LoadResString(kDraftsCaption));
            break;
        default:
            // Nothing else changes.
            ShowMessageBox(nullptr, kSwitchError, MB_OK, nullptr, -1);
            return;
    }
    // Only the drafts case gets here. A click on drafts already on show does nothing unless the
    // view still holds a search, which SwitchView then drops by reloading.
    if (viewKind != oldKind || (currentView && !IsBlank(currentView->SearchText()))) {
        SwitchView();
    }
}

void CMessagePage::ShowAllConversations() {
    if (viewKind == 0) {
        return;
    }
    EmptySearchBox();
    // Set before SetCaption, which reads viewKind to decide on the grouping buttons and the
    // select-all check.
    viewKind = 0;
    SetCaption(false, LoadResString(kAllConversationsCaption));
    SwitchView();
}

// A position outside summaries is ignored. Reading the conversation clears its unread count in
// three places: the page's list, the leaf's mark and the model.
void CMessagePage::OpenConversation(int index, IPlugin* leaf) {
    if (index < 0 || index >= static_cast<int>(summaries.size())) {
        return;
    }
    const typCONFERINFO summary = *std::next(summaries.begin(), index);
    // Clicking the conversation already on show keeps the view as it is, unless a search is hiding
    // part of it.
    if (conversationView_ && viewKind == 1 &&
        conversationView_->GetSummary().number == summary.number &&
        IsBlank(conversationView_->SearchText())) {
        return;
    }
    viewKind = 1;
    ShowConversation(summary);
    if (summary.unreadCount > 0) {
        // The position is looked up again by number rather than trusting index, in case the list
        // changed while the conversation was being shown.
        const int current = FindConversationIndex(summary.number);
        if (current >= 0) {
            std::next(summaries.begin(), current)->unreadCount = 0;
        }
        SetUnreadMark(leaf, false);
        listModel.SetConversationRead(summary.number);
    }
}

// The caller sets viewKind to 1 first, since SwitchView goes by it. SwitchView comes before
// SetSummary because it may be what creates the conversation view, and that view loads its
// messages only when given a summary.
void CMessagePage::ShowConversation(const typCONFERINFO& summary) {
    const typCONFERINFO shown = summary;  // the caller's may live in `summaries`
    ShowNode(quickReplyLine, true);
    ShowNode(quickReplyHost, true);
    if (quickReply_ && quickReply_->GetSafeHwnd()) {
        // Text typed for the previous conversation is dropped before the recipient changes below.
        quickReply_->SetText(L"");
    }
    SwitchView();
    SetConversationCaption(shown);
    if (conversationView_) {
        conversationView_->SetSummary(shown);
    }
    if (quickReply_ && quickReply_->GetSafeHwnd()) {
        quickReply_->SetSingleRecipient(shown.number);
    }
}

// Opens the first conversation, or the view of all conversations when there are none.
// RefreshCurrentView also uses it when the conversation on show has disappeared.
void CMessagePage::SelectInitialView() {
    if (summaries.empty()) {
        viewKind = 0;
        if (treeList) {
            treeList->SetCurrentItem(conversationsRoot);
        }
        SetCaption(false, LoadResString(kAllConversationsCaption));
        SwitchView();
        return;
    }
    viewKind = 1;
    if (treeList) {
        // Leaf 0 is the item of summaries.front(), which is opened below.
        treeList->SetCurrentItem(FindTreeItem(2, 0));
    }
    const typCONFERINFO first = summaries.front();
    ShowConversation(first);
    MarkConversationRead(first);
}

// Goes by the number and reads the count from summaries, because the summary passed in may be a
// view's own older copy. With nothing unread it returns before touching the tree or the model.
void CMessagePage::MarkConversationRead(const typCONFERINFO& summary) {
    const std::wstring number = summary.number;
    const int index = FindConversationIndex(number);
    if (index < 0) {
        return;
    }
    typCONFERINFO& listed = *std::next(summaries.begin(), index);
    if (listed.unreadCount <= 0) {
        return;
    }
    listed.unreadCount = 0;
    SetUnreadMark(FindTreeItem(2, index), false);
    listModel.SetConversationRead(number);
}

// ---------------------------------------------------------------------------------------
// The views

CMsgContentView* CMessagePage::View(int kind) const {
    // Null for a view not made yet as well as for an unknown kind; the page keeps ownership of the
    // view.
    switch (kind) {
        case 0:
            return totalView_.get();
        case 1:
            return conversationView_.get();
        case 2:
            return draftView_.get();
        default:
            return nullptr;
    }
}

IPlugin* CMessagePage::GetViewHost(int kind) const {
    // Indexed by view kind, so the order must match the cases in View.
    static const wchar_t* const kHosts[] = {skin::kTotalViewHost, skin::kConversationViewHost,
                                            skin::kDraftViewHost};
    if (kind < 0 || kind > 2 || !rootNode) {
        return nullptr;
    }
    return rootNode->FindChild(kHosts[kind]);
}

// Makes the view of viewKind current, so callers set viewKind beforehand. The old view and host
// are remembered and hidden only after the new ones are ready.
void CMessagePage::SwitchView() {
    CMsgContentView* oldView = currentView;
    IPlugin* oldHost = currentViewHost;
    currentView = View(viewKind);
    // Runs once currentView is set and before the window is shown, so a view marked stale while
    // hidden is brought up to date first.
    RefreshCurrentView();
    if (viewKind != 1) {
        ShowNode(quickReplyLine, false);
        ShowNode(quickReplyHost, false);
    }
    if (currentView) {
        if (!currentView->GetSafeHwnd()) {
            // DestroyCurrentView is about to delete this object; without the reset, the hiding
            // step further down would use a dangling pointer.
            if (oldView == currentView) {
                oldView = nullptr;
            }
            DestroyCurrentView();
            CreateView();
        } else if (!IsBlank(currentView->SearchText())) {
            currentView->Reload();  // drops the search
        }
        currentViewHost = GetViewHost(viewKind);
        // A status of 0 means nothing is selected, which disables the buttons. currentView is
        // tested again because CreateView leaves it null on failure.
        SetExportDeleteEnabled(!currentView || currentView->GetSelectorsStatus() == 0);
    } else {
        // A view that is only now being made has no selection yet, so there is nothing to export
        // or delete.
        SetExportDeleteEnabled(true);
        CreateView();
    }
    if (currentView != oldView && oldView && oldView->GetSafeHwnd()) {
        oldView->ShowWindow(SW_HIDE);
    }
    // Comparing hosts avoids hiding and showing the same node when the view kind has not changed.
    if (currentViewHost != oldHost) {
        ShowNode(oldHost, false);
        ShowNode(currentViewHost, true);
    }
    if (currentView && currentView->GetSafeHwnd() && !currentView->IsWindowVisible()) {
        currentView->ShowWindow(SW_SHOW);
    }
}

// Makes the view that viewKind names, loads it and places its window in the layout. On failure the
// half-made view is destroyed and currentView is null, which callers must allow for.
void CMessagePage::CreateView() {
    switch (viewKind) {
        case 0:
            totalView_ = std::make_unique<CMsgPageTotalConfView>();
            // Set before the Reload below, which lays the list out by it, and matching the button
            // state that ResetViews restores.
            totalView_->groupByNumber = 1;
            break;
        case 1:
            conversationView_ = std::make_unique<CMsgPageConfView>();
            break;
        case 2:
            draftView_ = std::make_unique<CMsgPageDraftView>();
            break;
        default:
            return;
    }
    currentView = View(viewKind);
    if (!currentView->CreateView(this)) {
        LOG_Error("[CMessagePage] Content view %d cannot be made.%s:%d", viewKind, __FILE__,
                  __LINE__);
        DestroyCurrentView();
        return;
    }
    if (viewKind != 1) {
        currentView->Reload();  // the conversation view loads with its summary
    }
    currentViewHost = GetViewHost(viewKind);
    if (currentViewHost) {
        // The host takes a window handle, so this has to follow a successful CreateView.
        currentViewHost->AttachWindow(currentView->GetSafeHwnd());
        Plugin_SetVisible(currentViewHost, 0);  // SwitchView shows it
    }
}

void CMessagePage::DestroyCurrentView() {
    if (!currentView) {
        return;
    }
    // currentView only borrows the object, so its owner is found by comparison and reset, and the
    // borrowed pointer is then cleared.
    if (currentView == totalView_.get()) {
        totalView_.reset();
    } else if (currentView == conversationView_.get()) {
        conversationView_.reset();
    } else if (currentView == draftView_.get()) {
        draftView_.reset();
    }
    currentView = nullptr;
}

// The disabled button is the grouping in force. A new total view starts grouped by number, so that
// button is disabled and the time button enabled.
void CMessagePage::ResetViews() {
    DestroyViews();
    if (groupByTimeButton) {
        groupByTimeButton->SetDisabled(0);
    }
    if (groupByNumberButton) {
        groupByNumberButton->SetDisabled(1);
    }
}

// Only the view on show is refreshed; the stale flags of the others stay up until SwitchView
// brings them forward.
void CMessagePage::RefreshCurrentView() {
    switch (viewKind) {
        case 0:
            if (totalViewStale) {
                // Lowered even when the view does not exist yet, since CreateView loads a new one
                // in full.
                totalViewStale = false;
                SetSelectAllCheck(false);
                if (totalView_) {
                    totalView_->Refresh();
                }
            }
            break;
        case 1:
            if (!conversationViewStale) {
                break;
            }
            // Lowered before the calls below, because ShowConversation and SelectInitialView come
            // back here through SwitchView; with the flag still up they would repeat the refresh.
            conversationViewStale = false;
            SetSelectAllCheck(false);
            if (!conversationView_) {
                break;
            }
            // A chosen neighbour takes precedence over the fallback to the first conversation.
            // Each flag is cleared before it is acted on, so it serves once.
            if (pendingSelection) {
                pendingSelection = false;
                ShowConversation(pendingSummary);
            } else if (noConversationToSelect) {
                noConversationToSelect = false;
                // This may change viewKind to 0 when no conversation is left.
                SelectInitialView();
            } else {
                // The user is looking at this conversation, so messages that have just arrived in
                // it are marked read rather than left as unread.
                MarkConversationRead(conversationView_->GetSummary());
                conversationView_->Refresh();
            }
            break;
        case 2:
            if (draftViewStale) {
                draftViewStale = false;
                SetSelectAllCheck(false);
                if (draftView_) {
                    draftView_->Refresh();
                }
            }
            break;
        default:
            break;
    }
}

// Empty until a conversation view has been made.
std::wstring CMessagePage::ShownNumber() const {
    return conversationView_ ? conversationView_->GetSummary().number : std::wstring();
}

void CMessagePage::EmptySearchBox() {
    if (searchBox.GetSafeHwnd()) {
        searchBox.SetText(L"");
    }
}

// ---------------------------------------------------------------------------------------
// The caption line

void CMessagePage::SetCaption(bool withAddButton, const std::wstring& text) {
    // withAddButton both appends the lead text and shows the button that follows it.
    const std::wstring caption = withAddButton ? text + kAddButtonLead : text;
    if (captionNode) {
        captionNode->SetText(caption.c_str());
        captionNode->SetMeasureText(caption.c_str());
        Plugin_Redraw(captionNode, 1);
    }
    ShowNode(selectAllCheckbox, true);
    ShowNode(addToContactsButton, withAddButton);
    if (listCaptionNode) {
        listCaptionNode->RefreshItems();
    }
    CMsgContentView* view = View(viewKind);
    // The conversation view starts unchecked, since ShowConversation sets the caption before
    // giving the view its new summary. The other views report their own state.
    if (view && viewKind != 1) {
        SetSelectAllCheck(view->AllSelected());
    } else {
        SetSelectAllCheck(false);
    }
    ShowNode(groupByNumberButton, viewKind == 0);
    ShowNode(groupByTimeButton, viewKind == 0);
}

void CMessagePage::SetConversationCaption(const typCONFERINFO& summary) {
    std::wstring name = DisplayNameForNumber(summary.number, contactSystem);
    // DisplayNameForNumber giving back the number itself is taken to mean there is no contact. The
    // comparison has to come before the name is shortened, or a long number could look like a
    // name.
    const bool noContact = name == summary.number;
    FitTextWithEllipsis(name, LoadResString(kConversationCaptionFrame), kCaptionWidth);
    std::wstring caption = LoadResString(kConversationCaption);
    // The name is put in by replacement, not by a format call, so a percent sign in it stays plain
    // text. With a caption of "Chat: %s", the two characters at 6 give way to the name.
    if (const std::size_t at = caption.find(L"%s"); at != std::wstring::npos) {
        caption.replace(at, 2, name);
    }
    SetCaption(noContact, caption);
}

void CMessagePage::SetSelectAllCheck(bool checked) {
    if (selectAllCheckbox && IsChecked(selectAllCheckbox) != checked) {
        selectAllCheckbox->SetCheck(checked ? 1 : 0);
        Plugin_Redraw(selectAllCheckbox, 1);
    }
}

// The argument is the disabled state: true turns both buttons off, false turns them on.
void CMessagePage::SetExportDeleteEnabled(bool disabled) {
    for (IPlugin* button : {exportButton, deleteButton}) {
        if (button) {
            button->SetDisabled(disabled ? 1 : 0);
            Plugin_Redraw(button, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Search, selection and grouping

LRESULT CMessagePage::OnSearchTextChanged(WPARAM wParam, LPARAM) {
    tlyo_record(kSearchEvent);
    const auto* text = reinterpret_cast<const std::wstring*>(wParam);
    BusyFlag busyFlag(*this);
    if (currentView && text) {
        currentView->Search(*text);
    }
    return 0;
}

// With wParam 0 the view is asked for its state; otherwise lParam carries it. With -1, part of the
// list is selected, so the check box is clear but the buttons work; 0 is nothing selected and 1
// everything.
LRESULT CMessagePage::OnSelectionChanged(WPARAM wParam, LPARAM lParam) {
    BusyFlag busyFlag(*this);
    int state = static_cast<int>(lParam);
    if (wParam == 0) {
        state = currentView ? currentView->GetSelectorsStatus() : 0;
    }
    switch (state) {
        case -1:
            SetSelectAllCheck(false);
            SetExportDeleteEnabled(false);
            break;
        case 0:
            SetSelectAllCheck(false);
            SetExportDeleteEnabled(true);
            break;
        case 1:
            SetSelectAllCheck(true);
            SetExportDeleteEnabled(false);
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CMessagePage::OnSelectAllClicked(IPlugin*, int, int) {
    BusyFlag busyFlag(*this);
    // When the scope cannot be entered, the selection is left as it is.
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    const int state = selectAllCheckbox ? selectAllCheckbox->GetCheck() : 0;
    if (currentView && currentView->GetSafeHwnd()) {
        currentView->SendMessage(CMsgContentView::kSelectAll, static_cast<WPARAM>(state), 0);
    }
    // Sent with wParam 0, so the handler asks the view what is really selected and sets the check
    // box and buttons from that. It runs inside this one, and its BusyFlag leaves the page busy.
    SendMessage(kSelectionChanged, 0, 0);
    return 0;
}

// Does nothing unless the total view is on show. The new grouping is set before Reload so that the
// list is built with it, and the button of the grouping in force is disabled.
void CMessagePage::GroupTotalView(bool byNumber) {
    if (viewKind != 0 || !totalView_) {
        return;
    }
    totalView_->groupByNumber = byNumber ? 1 : 0;
    totalView_->Reload();  // also forgets the all-selected state
    SetSelectAllCheck(false);
    if (groupByNumberButton) {
        groupByNumberButton->SetDisabled(byNumber ? 1 : 0);
        Plugin_Redraw(groupByNumberButton, 1);
    }
    if (groupByTimeButton) {
        groupByTimeButton->SetDisabled(byNumber ? 0 : 1);
        Plugin_Redraw(groupByTimeButton, 1);
    }
    // Reload dropped the view's search, so the box must not go on showing the old text.
    EmptySearchBox();
}

LRESULT CMessagePage::OnGroupByNumberClicked(IPlugin*, int, int) {
    tlyo_record(kGroupByNumberEvent);
    GroupTotalView(true);
    return 0;
}

LRESULT CMessagePage::OnGroupByTimeClicked(IPlugin*, int, int) {
    tlyo_record(kGroupByDayEvent);
    GroupTotalView(false);
    return 0;
}

// The wheel should move the list wherever the focus was, so a visible scroll bar takes the focus
// before the message gets its default handling.
LRESULT CMessagePage::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    if (scrollBar && Plugin_IsVisible(scrollBar) && GetFocusPlugin(GetSafeHwnd()) != scrollBar) {
        SetFocusPlugin(GetSafeHwnd(), scrollBar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}
