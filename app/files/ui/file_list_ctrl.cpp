/*
 * Shows items as rows whose item data is the FsItem pointer, so updates, removals and drags find
 * their way between row and item. A drag runs from OnBeginDrag, which notes the selected rows,
 * through OnDragMove, which sets the cursor, to OnDragEnd, which asks the host to carry out the
 * move. Init has to come first, since it supplies the tree and host that the drag code uses.
 */
#include "app/files/ui/file_list_ctrl.h"

#include "app/files/model/fs_item.h"
#include "app/files/model/fs_model.h"
#include "app/files/model/fs_texts.h"
#include "app/files/ui/dir_tree.h"
#include "app/files/ui/drop_checks.h"
#include "app/files/ui/file_list_sort.h"
#include "platform/ui/shell_icons.h"

namespace {

constexpr unsigned kColumnTexts[] = {1062, 1064, 1063, 1065};  // name, size, type, time
constexpr int kColumnWidth = 120;

bool Contains(const RECT& rect, POINT point) {
    // The right and bottom edges lie outside: a rectangle from 0 to 100 contains 99 but not 100.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

}  // namespace

int FileIconIndex(const FsItem& item) {
    return vexa::ui::ShellIconIndex(item.name, item.IsFolder());
}

void CFileListCtrl::Init(CDirTree* tree, IFileListHost* host) {
    tree_ = tree;
    host_ = host;
    SetViewMode(kIconView);
    dragging = 0;
    for (int& flag : sortAscending)
        flag = 0;
    SetImageSource([](int index) { return vexa::ui::ShellIcon(index); });
    for (int column = 0; column < 4; ++column) {
        InsertColumn(column, fs_text::Load(kColumnTexts[column]),
                     column == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, kColumnWidth);
    }
    dropTarget.Register(this);
}

void CFileListCtrl::SetViewMode(int mode) {
    viewMode = mode;
    SetView(mode == kReportView ? LVS_REPORT : LVS_ICON);
}

int CFileListCtrl::AddItem(FsItem* item) {
    // Passing the current count as the index appends the row at the end.
    const int row = InsertItem(GetItemCount(), item->name, FileIconIndex(*item));
    if (row < 0)
        return row;
    SetItemText(row, 1, item->GetSizeText());
    SetItemText(row, 2, item->GetTypeText());
    SetItemText(row, 3, item->timeText);
    // FindItemData in UpdateItem and RemoveItem relies on this pointer, so a row should be removed
    // before its item is destroyed.
    SetItemData(row, reinterpret_cast<DWORD_PTR>(item));
    return row;
}

int CFileListCtrl::UpdateItem(FsItem* item) {
    const int row = FindItemData(reinterpret_cast<DWORD_PTR>(item));
    if (row < 0)
        return -1;
    SetItemText(row, 0, item->name);
    SetItemImage(row, FileIconIndex(*item));
    return row;
}

int CFileListCtrl::RemoveItem(FsItem* item) {
    const int row = FindItemData(reinterpret_cast<DWORD_PTR>(item));
    if (row >= 0)
        DeleteItem(row);
    return row;
}

FsItem* CFileListCtrl::ItemAt(int row) const {
    return reinterpret_cast<FsItem*>(GetItemData(row));
}

void CFileListCtrl::OnHeaderClick(int column) {
    // Same order as the columns set up in Init; the bound check below keeps the index within these
    // four.
    static const CompareFunc kComparers[] = {CompareByName, CompareBySize, CompareByAttributes,
                                             CompareByTime};
    if (column < 0 || column > 3)
        return;
    // Flags start at 0, so the first click on a column sorts with 1, the second with 0. Other
    // columns keep their flags. The comparer receives the flag's address, not its value.
    sortAscending[column] = !sortAscending[column];
    SortItems(kComparers[column], reinterpret_cast<LPARAM>(&sortAscending[column]));
}

bool CFileListCtrl::OnBeginDrag(int row) {
    (void)row;
    if (dragDisabled)
        return false;
    dragging = 1;
    // Row numbers are stored, not items, and DraggedItems looks them up again on each call, so
    // rows must not be added, removed or sorted during a drag.
    dragRows = GetSelectedRows();
    return !dragRows.empty();
}

std::vector<FsItem*> CFileListCtrl::DraggedItems() const {
    std::vector<FsItem*> items;
    for (int row : dragRows)
        items.push_back(ItemAt(row));
    return items;
}

FsItem* CFileListCtrl::HostItemAt(POINT screen) const {
    CWnd* window = GetParent();
    if (!host_ || !window)
        return nullptr;
    // The host expects coordinates in its own client area, not the list's, so the conversion goes
    // through the parent window.
    window->ScreenToClient(&screen);
    return host_->ListItemAt(screen.x, screen.y);
}

void CFileListCtrl::OnDragMove(POINT screen) {
    if (!dragging || dragRows.empty())
        return;
    const std::vector<FsItem*> items = DraggedItems();
    RECT treeRect{}, listRect{};
    if (tree_)
        tree_->GetWindowRect(&treeRect);
    GetWindowRect(&listRect);
    bool allowed = false;
    if (tree_ && Contains(treeRect, screen)) {
        POINT point = screen;
        tree_->ScreenToClient(&point);
        HTREEITEM node = tree_->HitTest(point);
        // Highlights the node under the pointer as the drag passes; OnDragEnd undoes this with
        // RestoreSelection.
        tree_->SelectDropTarget(node);
        allowed = node && tree_->CanDropOn(node, items);
    } else if (Contains(listRect, screen)) {
        FsItem* target = HostItemAt(screen);
        // Blank space in the list yields no target, so the cursor shows that a drop is refused
        // there.
        allowed = target && CanDropOnListItem(target, items);
    }
    SetDragCursor(allowed);
}

void CFileListCtrl::OnDragEnd(POINT screen) {
    if (dragging && !dragRows.empty()) {
        // Items are collected before the host is called, since a move may change the rows that
        // dragRows refers to.
        const std::vector<FsItem*> items = DraggedItems();
        POINT inList = screen;
        ScreenToClient(&inList);
        // A hit on a list row settles the drop: if that row refuses the items, the tree is not
        // tried.
        if (HitTest(inList) >= 0) {
            FsItem* target = HostItemAt(screen);
            if (target && CanDropOnListItem(target, items) && host_) {
                host_->MoveDroppedItems(items, target);
            }
        } else if (tree_) {
            POINT inTree = screen;
            tree_->ScreenToClient(&inTree);
            HTREEITEM node = tree_->HitTest(inTree);
            // The node under the pointer is already held in a local, so the highlight can return
            // to the shown folder before the move starts.
            tree_->RestoreSelection();
            if (node && tree_->CanDropOn(node, items) && host_) {
                host_->MoveDroppedItems(items, tree_->GetFsItem(node));
            }
        }
    }
    // Reached however the drag ended, so the flag is cleared and the host is told even when
    // nothing was moved.
    dragging = 0;
    Invalidate();
    if (host_)
        host_->Update(kFsEventSelectionChanged, nullptr);
}
