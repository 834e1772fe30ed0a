/*
 * Keeps a map from tree nodes to model folders beside the tree control, and answers every lookup
 * between the two from it. InsertFolder adds an entry, and OnDeleteItem drops it when a node goes.
 * selectedNode_ remembers the last folder chosen through SelectFolder, so RestoreSelection can
 * bring it back after a drag has moved the highlight.
 */
#include "app/files/ui/dir_tree.h"

#include "app/files/model/fs_item.h"
#include "app/files/model/fs_texts.h"
#include "app/files/ui/drop_checks.h"
#include "platform/ui/shell_icons.h"

void CDirTree::InitImages() {
    selectedNode_ = nullptr;
    const QIcon folder = vexa::ui::ShellIcon(vexa::ui::ShellIconIndex(L"", true));
    const QIcon storage = QIcon::fromTheme("drive-harddisk", folder);
    const QIcon card = QIcon::fromTheme("media-flash", storage);
    // The order must match the image constants in the header: 0 phone storage, 1 memory card, 2
    // folder.
    SetImageList({storage, card, folder});
}

HTREEITEM CDirTree::InsertFolder(FsItem* folder) {
    if (!folder)
        return nullptr;
    HTREEITEM node = nullptr;
    if (folder->parent) {
        HTREEITEM parentNode = FindTreeItem(folder->parent);
        // Parents have to be inserted before their children; otherwise the child gets no node.
        if (!parentNode)
            return nullptr;
        node = InsertItem(folder->name, kFolderImage, kFolderImage, parentNode);
    } else if (folder->IsOnPhoneStorage()) {
        node = InsertItem(fs_text::Load(fs_text::kPhoneStorage), kPhoneStorageImage,
                          kPhoneStorageImage);
    } else {
        node = InsertItem(fs_text::Load(fs_text::kMemoryCard), kMemoryCardImage, kMemoryCardImage);
    }
    if (node)
        nodeMap_[node] = folder;
    return node;
}

FsItem* CDirTree::RemoveFolder(FsItem* folder) {
    HTREEITEM node = FindTreeItem(folder);
    if (!node)
        return nullptr;
    // The node to stay is looked up before the deletion, while the handle is still valid: next
    // sibling, then previous, then parent. A root that stands alone has none of these, so it is
    // kept and null is returned.
    HTREEITEM stays = GetNextSiblingItem(node);
    if (!stays)
        stays = GetPrevSiblingItem(node);
    if (!stays)
        stays = GetParentItem(node);
    if (!stays)
        return nullptr;
    if (selectedNode_ == node)
        selectedNode_ = nullptr;
    DeleteItem(node);
    return GetFsItem(stays);
}

void CDirTree::UpdateFolderName(FsItem* folder) {
    if (HTREEITEM node = FindTreeItem(folder))
        SetItemText(node, folder->name);
}

HTREEITEM CDirTree::FindTreeItem(const FsItem* folder) const {
    // The map is keyed by node, so this direction is a linear search by pointer.
    for (const auto& [node, item] : nodeMap_) {
        if (item == folder)
            return node;
    }
    return nullptr;
}

FsItem* CDirTree::GetFsItem(HTREEITEM node) const {
    const auto found = nodeMap_.find(node);
    return found == nodeMap_.end() ? nullptr : found->second;
}

void CDirTree::SelectFolder(HTREEITEM node) {
    selectedNode_ = node;
    SelectItem(node);
    SelectDropTarget(node);
}

void CDirTree::RestoreSelection() {
    SelectItem(selectedNode_);
    SelectDropTarget(selectedNode_);
}

bool CDirTree::CanDropOn(HTREEITEM node, const std::vector<FsItem*>& items) const {
    return CanDropOnFolder(GetFsItem(node), items);
}

void CDirTree::OnDeleteItem(HTREEITEM node) {
    // A stale entry would let FindTreeItem hand out a node that no longer exists.
    nodeMap_.erase(node);
    if (selectedNode_ == node)
        selectedNode_ = nullptr;
}
