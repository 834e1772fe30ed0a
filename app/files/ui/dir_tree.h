// CDirTree: the file manager's folder tree. Each node stands for a folder node of the model
// (the storage roots at the top); the nodes keep the order in which the window adds them.
#pragma once

#include <map>
#include <vector>

#include "platform/ui/tree_ctrl.h"

class FsItem;

class CDirTree : public CTreeCtrl {
  public:
    static constexpr UINT kControlId = 33001;
    // Node images.
    static constexpr int kPhoneStorageImage = 0;
    static constexpr int kMemoryCardImage = 1;
    static constexpr int kFolderImage = 2;

    void InitImages();
    // A node for the folder under its parent's node (a root at the top level); null when
    // the parent has none.
    HTREEITEM InsertFolder(FsItem* folder);
    // Removes the folder's node and subtree; the folder of the node that stays in view, or
    // null when nothing was removed.
    FsItem* RemoveFolder(FsItem* folder);
    void UpdateFolderName(FsItem* folder);
    HTREEITEM FindTreeItem(const FsItem* folder) const;
    FsItem* GetFsItem(HTREEITEM node) const;
    void SelectFolder(HTREEITEM node);
    void RestoreSelection();
    bool CanDropOn(HTREEITEM node, const std::vector<FsItem*>& items) const;
    std::size_t NodeCount() const { return nodeMap_.size(); }

  protected:
    void OnDeleteItem(HTREEITEM node) override;

  private:
    std::map<HTREEITEM, FsItem*> nodeMap_;
    HTREEITEM selectedNode_ = nullptr;
};
