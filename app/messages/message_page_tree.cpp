// The conversation tree of the messages page and its sorting: the roots and leaves cloned
// from the layout's templates, their captions, counts and unread marks, and the sort key
// menu and direction button.
#include <cwchar>
#include <iterator>

#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/ui/string_table.h"
#include "app/ui/text_fitting.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_compare.h"

namespace {

constexpr UINT kConversationsRootText = 390;
constexpr UINT kDraftsRootText = 391;
constexpr UINT kDraftsName = 167;
constexpr UINT kSortByTimeText = 382;
constexpr UINT kSortByNameText = 383;
constexpr UINT kSortByCountText = 384;
constexpr UINT kTimeLabel = 158;
constexpr UINT kNameLabel = 164;
constexpr UINT kCountLabel = 165;
constexpr int kSortByTimeEvent = 256;
constexpr int kSortByNameEvent = 257;
constexpr int kSortByCountEvent = 258;
constexpr int kSortDirectionEvent = 259;
constexpr wchar_t kUpArrow = L'\u2191';
constexpr wchar_t kDownArrow = L'\u2193';

// A string-table text with its "%d" filled in.
std::wstring FormatCount(const std::wstring& format, int count) {
    // The filled text must fit 256 characters with its terminator. swprintf reports a longer one
    // as a negative length, and the caller then gets the text with its "%d" still in it rather
    // than a cut one.
    wchar_t buffer[256];
    const int length = std::swprintf(buffer, std::size(buffer), format.c_str(), count);
    return length < 0 ? format : std::wstring(buffer, static_cast<std::size_t>(length));
}

int ListSize(const MsgInfoList& list) {
    return static_cast<int>(list.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The sort menu

void CSortMenu::CheckById(UINT id, bool checked) {
    // The marks of the other entries stay as they are, so a caller that wants one checked key out
    // of three has to clear the other two itself. An id that is not in the menu changes nothing.
    for (MenuCommand& item : items_) {
        if (item.id == id) {
            item.checked = checked;
        }
    }
}

// Positions count from 0 in the order in which CreateSortMenu appends the entries: 0 is time, 1 is
// name, 2 is count. A position past the end is ignored.
void CSortMenu::CheckByPosition(std::size_t position, bool checked) {
    if (position < items_.size()) {
        items_[position].checked = checked;
    }
}

// An id that is not in the menu counts as unchecked.
bool CSortMenu::IsChecked(UINT id) const {
    for (const MenuCommand& item : items_) {
        if (item.id == id) {
            return item.checked;
        }
    }
    return false;
}

// The point is in screen coordinates, so OnSortMenuClicked converts the button's corner before it
// calls this. The owner is the window whose OnCommand handles the chosen id.
void CSortMenu::Track(POINT at, HWND owner) const {
    TrackPopupMenu(items_, at, owner);
}

// ---------------------------------------------------------------------------------------
// Building the tree

void CMessagePage::BuildTree() {
    // Builds from the top down: the conversations root, its leaves, then the drafts root. Without
    // the tree or one of the two templates nothing is built.
    if (!treeList || !rootTemplate || !leafTemplate) {
        return;
    }
    conversationsRoot = Plugin_Clone(rootTemplate, treeList, treeList->GetLastChild(), 0);
    if (!conversationsRoot) {
        return;
    }
    // treeItems maps a node to its kind and index, and the search functions below rely on it. Kind
    // 1 is the conversations root, 2 a conversation leaf and 3 the drafts root; for a leaf the
    // index is its position in summaries, for the roots it is 0.
    treeItems[conversationsRoot] = {1, 0};
    IPlugin* caption = conversationsRoot->GetFirstChild();
    const std::wstring rootText =
        FormatCount(LoadResString(kConversationsRootText), ListSize(listModel.conversationList));
    // The holder is the container inside the root into which AddConversationLeaves clones the
    // leaves; it is made visible here so that they can show.
    IPlugin* holder = conversationsRoot->GetItemHolder(0);
    Plugin_SetClonedVisible(conversationsRoot, 1);
    if (caption) {
        caption->SetText(rootText.c_str());
        Plugin_SetVisible(caption, 1);
    }
    if (holder) {
        Plugin_SetVisible(holder, 1);
    }
    treeList->RelayoutItems();
    Plugin_Redraw(conversationsRoot, 1);

    // This needs conversationsRoot, because the leaves go into that root's holder.
    AddConversationLeaves(leafTemplate);

    draftsRoot = Plugin_Clone(rootTemplate, treeList, conversationsRoot, 1);
    if (draftsRoot) {
        treeItems[draftsRoot] = {3, 0};
        Plugin_SetClonedVisible(draftsRoot, 1);
        // The drafts root has no leaves: its own text names it, without an expander.
        IPlugin* draftCaption = draftsRoot->GetFirstChild();
        if (IPlugin* expander = draftCaption ? draftCaption->GetNextSibling() : nullptr) {
            Plugin_SetVisible(expander, 0);
        }
        // The count follows the name in brackets: with three drafts the text ends in "(3)".
        const std::wstring text = LoadResString(kDraftsName) + L"(" +
                                  std::to_wstring(ListSize(listModel.draftList)) + L")";
        draftsRoot->SetText(text.c_str());
    }
    // A hidden tree is shown only now that its items have been added.
    if (!Plugin_IsVisible(treeList)) {
        Plugin_SetVisible(treeList, 1);
    }
    treeList->RelayoutItems();
    Plugin_Redraw(treeList, 1);
}

void CMessagePage::AddConversationLeaves(IPlugin* leafTemplateNode) {
    // Without a conversations root or its holder there is no place for leaves, and the tree stays
    // as it is.
    IPlugin* holder = conversationsRoot ? conversationsRoot->GetItemHolder(0) : nullptr;
    if (!holder) {
        return;
    }
    // Counts along with summaries, so leaf i stands for the conversation at position i.
    // RefreshLeaves and UpdateConversationName use the stored index to get from a leaf back to its
    // summary.
    int i = 0;
    for (const typCONFERINFO& summary : summaries) {
        IPlugin* leaf = Plugin_Clone(leafTemplateNode, holder, holder->GetLastChild(), i);
        // A failed clone ends the loop: the leaves made so far stay, and the remaining
        // conversations get none.
        if (!leaf) {
            break;
        }
        Plugin_SetClonedVisible(leaf, 1);
        treeItems[leaf] = {2, i};
        ++i;
        SetLeafText(summary, leaf);
        SetUnreadMark(leaf, summary.unreadCount > 0);
    }
    treeList->RelayoutItems();
}

void CMessagePage::SetUnreadMark(IPlugin* leaf, bool shown) {
    // The mark is found by its place in the template, as the sibling right after the leaf's first
    // child, the caption. Another order of these children in the layout would make this code
    // switch the wrong node.
    IPlugin* caption = leaf ? leaf->GetFirstChild() : nullptr;
    IPlugin* mark = caption ? caption->GetNextSibling() : nullptr;
    // Visibility is compared first, so a mark that is already right is not redrawn.
    if (mark && (Plugin_IsVisible(mark) != 0) != shown) {
        Plugin_SetVisible(mark, shown ? 1 : 0);
        Plugin_Redraw(mark, 1);
    }
}

void CMessagePage::SetLeafText(const typCONFERINFO& summary, IPlugin* leaf) {
    IPlugin* caption = leaf ? leaf->GetFirstChild() : nullptr;
    if (!caption) {
        return;
    }
    // A negative count is shown as 0: 12 messages give "(12)", -1 gives "(0)".
    const std::wstring suffix = L"(" + std::to_wstring(std::max(0, summary.messageCount)) + L")";
    SetPluginTextFitted(caption, 0, summary.displayName, suffix);
    Plugin_SetVisible(caption, 1);
    Plugin_Redraw(caption, 1);
}

void CMessagePage::RefreshLeaves() {
    // Leaves are not moved or cloned again after a sort. Leaf n stays in its place and takes the
    // name, count and mark of whatever conversation is now at position n: if a sort brings the
    // fifth conversation to the front, leaf 0 shows it from here on.
    for (const auto& [item, info] : treeItems) {
        // Roots are skipped, and so is a leaf whose index lies outside summaries, for instance
        // index 5 when five conversations are left.
        if (info.kind != 2 || info.index < 0 || info.index >= static_cast<int>(summaries.size())) {
            continue;
        }
        const typCONFERINFO& summary = *std::next(summaries.begin(), info.index);
        SetUnreadMark(item, summary.unreadCount > 0);
        SetLeafText(summary, item);
    }
    // The conversation on show may have gone to another leaf, so the selection has to be looked up
    // again once the leaves have their new texts.
    ReselectCurrentItem();
    if (treeList) {
        Plugin_Redraw(treeList, 1);
    }
}

void CMessagePage::UpdateDraftCount() {
    // Ends at the first entry of kind 3. Without a drafts root nothing happens.
    for (const auto& [item, info] : treeItems) {
        if (info.kind == 3) {
            const std::wstring text =
                FormatCount(LoadResString(kDraftsRootText), ListSize(listModel.draftList));
            item->SetText(text.c_str());
            Plugin_Redraw(item, 1);
            return;
        }
    }
}

// Gives a conversation the name its number has in the contacts now. True means that a leaf was
// found and rewritten.
bool CMessagePage::UpdateConversationName(const std::wstring& number) {
    const std::wstring name = DisplayNameForNumber(number, contactSystem);
    // DisplayNameForNumber hands the number back when no contact has it, so a name equal to the
    // number means that there is nothing new to show.
    if (vexa::text::EqualsIgnoringCase(name, number)) {
        return false;
    }
    for (const auto& [item, info] : treeItems) {
        if (info.kind != 2 || info.index >= static_cast<int>(summaries.size())) {
            continue;
        }
        typCONFERINFO& summary = *std::next(summaries.begin(), info.index);
        // The summary is changed as well as the leaf, since the next RefreshLeaves or sort by name
        // reads the name from the summary.
        if (summary.number == number) {
            summary.displayName = name;
            SetLeafText(summary, item);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Finding and selecting items

TreeItemInfo CMessagePage::FindTreeEntry(IPlugin* item) const {
    // A node that is not in the tree gives a default-made entry instead of an error.
    const auto found = treeItems.find(item);
    return found == treeItems.end() ? TreeItemInfo{} : found->second;
}

// The map is keyed by node, so finding one by kind and index means walking through it. Null when
// there is no such entry, for instance leaf 5 when there are five leaves.
IPlugin* CMessagePage::FindTreeItem(int kind, int index) const {
    for (const auto& [item, info] : treeItems) {
        if (info.kind == kind && info.index == index) {
            return item;
        }
    }
    return nullptr;
}

// The numbers must match exactly; no operator prefix is tried, so "+86123" and "123" are two
// conversations here. The position found is also the index of the leaf, and -1 means that there is
// none.
int CMessagePage::FindConversationIndex(const std::wstring& number) const {
    int index = 0;
    for (const typCONFERINFO& summary : summaries) {
        if (summary.number == number) {
            return index;
        }
        ++index;
    }
    return -1;
}

bool CMessagePage::SelectConversationByNumber(const std::wstring& number) {
    const int index = FindConversationIndex(number);
    if (index < 0 || !treeList) {
        return false;
    }
    // The index counts in summaries and leaves carry the same index, so kind 2 with this index
    // leads to the leaf.
    treeList->SetCurrentItem(FindTreeItem(2, index));
    return true;
}

void CMessagePage::ReselectCurrentItem() {
    if (!treeList) {
        return;
    }
    // View kinds and tree kinds are numbered differently: view 0 selects the root of kind 1, view
    // 1 a leaf of kind 2, view 2 the root of kind 3.
    switch (viewKind) {
        case 0:
            treeList->SetCurrentItem(FindTreeItem(1, 0));
            break;
        case 2:
            treeList->SetCurrentItem(FindTreeItem(3, 0));
            break;
        case 1:
            // The conversation the conversation view shows.
            if (const std::wstring number = ShownNumber(); !number.empty()) {
                SelectConversationByNumber(number);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Sorting

void CMessagePage::SortConversations() {
    // Reorders summaries by the active key and nothing else; the tree shows the new order once
    // RefreshLeaves has run. With no key set the order stays as it is.
    if (sortByTime) {
        SortSummariesByTime(summaries, sortAscending);
    } else if (sortByName) {
        SortSummariesByName(summaries, sortAscending);
    } else if (sortByCount) {
        SortSummariesByCount(summaries, sortAscending);
    }
}

void CMessagePage::CreateSortMenu() {
    // Old entries go first, so a second call does not append the three keys again. Their order has
    // to stay time, name, count, because OnCommand checks some of them by position.
    sortMenu.Destroy();
    sortMenu.Append(kSortByTime, LoadResString(kSortByTimeText));
    sortMenu.Append(kSortByName, LoadResString(kSortByNameText));
    sortMenu.Append(kSortByCount, LoadResString(kSortByCountText));
    // Sets the check mark alone; the sort flags are not touched here.
    sortMenu.CheckById(kSortByTime, true);
}

LRESULT CMessagePage::OnSortMenuClicked(IPlugin*, int, int) {
    // Marks the page as busy for as long as the menu is open.
    busy = true;
    IPlugin* anchor =
        GetPluginByName(GetSafeHwnd(), vexa::messages::message_page_skin::kSortMenuButton);
    // If the button is not found the rectangle stays zero, and the menu opens at the top left
    // corner of the page's client area.
    RECT rect{};
    if (anchor) {
        anchor->GetRect(&rect);
    }
    // The menu hangs from the button's lower left corner. TrackPopupMenu wants screen coordinates,
    // the rectangle is in client ones.
    POINT corner{rect.left, rect.bottom};
    ClientToScreen(&corner);
    sortMenu.Track(corner, GetSafeHwnd());
    busy = false;
    return 0;
}

BOOL CMessagePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) {
        // A child control's notification, not a menu command.
        return CTabPageWnd::OnCommand(wParam, lParam);
    }
    busy = true;
    const UINT command = LOWORD(wParam);
    // Choosing a key from the menu always sorts descending.
    const auto choose = [this](int event, bool& key, UINT textId) {
        tlyo_record(event);
        // The choice is refused only if this key is active and already descending. With the list
        // sorted by name ascending, choosing name turns it to descending; choosing name once more
        // returns false.
        if (key && !sortAscending) {
            return false;
        }
        // `key` refers to one of these three flags, so it has to be set after they are cleared. In
        // the other order the choice would be wiped out again.
        sortByTime = sortByName = sortByCount = false;
        key = true;
        sortAscending = false;
        SetSortButtonCaption(LoadResString(textId), false);
        return true;
    };
    // Stays true for a command that is none of the three keys; the leaves are then refreshed
    // without a sort.
    bool sorted = true;
    switch (command) {
        case kSortByTime:
            if ((sorted = choose(kSortByTimeEvent, sortByTime, kTimeLabel))) {
                sortMenu.CheckById(kSortByTime, true);
                sortMenu.CheckById(kSortByName, false);
                sortMenu.CheckById(kSortByCount, false);
                SortSummariesByTime(summaries, false);
            }
            break;
        case kSortByName:
            if ((sorted = choose(kSortByNameEvent, sortByName, kNameLabel))) {
                // Position 1 is the name entry, 0 time and 2 count, as CreateSortMenu appended
                // them.
                sortMenu.CheckByPosition(1, true);
                sortMenu.CheckByPosition(0, false);
                sortMenu.CheckByPosition(2, false);
                SortSummariesByName(summaries, false);
            }
            break;
        case kSortByCount:
            if ((sorted = choose(kSortByCountEvent, sortByCount, kCountLabel))) {
                sortMenu.CheckByPosition(2, true);
                sortMenu.CheckByPosition(0, false);
                sortMenu.CheckByPosition(1, false);
                SortSummariesByCount(summaries, false);
            }
            break;
        default:
            break;
    }
    if (!sorted) {
        // Already sorted so, newest or largest first: nothing changes.
        busy = false;
        return TRUE;
    }
    // summaries may have a new order now, and this brings the leaves into line with it.
    RefreshLeaves();
    busy = false;
    return TRUE;
}

LRESULT CMessagePage::OnSortDirectionClicked(IPlugin*, int, int) {
    tlyo_record(kSortDirectionEvent);
    busy = true;
    // The key's label is taken back from the button's own caption: "Time" with a down arrow
    // becomes "Time" and gets an up arrow below. This works because SetSortButtonCaption puts
    // exactly one character after the label.
    std::wstring label = sortButton && sortButton->GetText() ? sortButton->GetText() : L"";
    if (!label.empty()) {
        label.pop_back();  // the arrow
    }
    // Turns the direction round and keeps the key. The flag has to change before
    // SortConversations, which reads it.
    sortAscending = !sortAscending;
    SetSortButtonCaption(label, sortAscending);
    SortConversations();
    RefreshLeaves();
    busy = false;
    return 0;
}

void CMessagePage::SetSortButtonCaption(const std::wstring& label, bool ascending) {
    if (!sortButton) {
        return;
    }
    // The arrow must stay a single character at the end, since OnSortDirectionClicked removes one
    // character to get the label back.
    const std::wstring text = label + (ascending ? kUpArrow : kDownArrow);
    sortButton->SetText(text.c_str());
    Plugin_Redraw(sortButton, 1);
}
