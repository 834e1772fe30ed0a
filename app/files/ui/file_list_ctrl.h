// CFileListCtrl: the file manager's list of the items of one folder (or of search results).
// Each row carries its FsItem. Header clicks sort by a column, each column turning its own
// order round; rows dragged onto a folder row or a tree folder ask the window to move them;
// files dropped from other programs go to the window as VM_FILE_DROPPED.
#pragma once

#include <vector>

#include "app/files/ui/file_list_drop_target.h"
#include "platform/ui/list_ctrl.h"

class CDirTree;
class FsItem;

// What the list asks of the file manager window.
class IFileListHost {
  public:
    virtual ~IFileListHost() = default;
    // The item of the list row under a point of the window's client area; null elsewhere.
    virtual FsItem* ListItemAt(int x, int y) = 0;
    // Moves the dragged items into the folder.
    virtual void MoveDroppedItems(std::vector<FsItem*> items, FsItem* target) = 0;
    // The window's model observer: (256, null) after every drag.
    virtual void Update(int event, FsItem* item) = 0;
};

// The icon of an item: a folder's, or a file kind's by the extension of its name.
int FileIconIndex(const FsItem& item);

class CFileListCtrl : public CListCtrl {
  public:
    static constexpr UINT kControlId = 33002;
    static constexpr int kReportView = 1;
    static constexpr int kIconView = 2;

    // Icon view, no drag, all sort flags clear, the drop target registered, four columns.
    void Init(CDirTree* tree, IFileListHost* host);
    int AddItem(FsItem* item);
    // The row's name and icon follow the item; the other columns stay as they were.
    int UpdateItem(FsItem* item);
    int RemoveItem(FsItem* item);
    FsItem* ItemAt(int row) const;
    void SetViewMode(int mode);

    int viewMode = kIconView;
    int dragging = 0;
    std::vector<int> dragRows;
    int dragDisabled = 0;  // set while search results are shown
    int sortAscending[4] = {};
    CFileListDropTarget dropTarget;

  protected:
    void OnHeaderClick(int column) override;
    bool OnBeginDrag(int row) override;
    void OnDragMove(POINT screen) override;
    void OnDragEnd(POINT screen) override;

  private:
    std::vector<FsItem*> DraggedItems() const;
    // The item of the list row under a screen point, asked of the window.
    FsItem* HostItemAt(POINT screen) const;
    CDirTree* tree_ = nullptr;
    IFileListHost* host_ = nullptr;
};
