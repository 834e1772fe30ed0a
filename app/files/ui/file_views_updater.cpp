/*
 * Turns model events into changes of the tree's nodes and the list's rows. ShowFolder records in
 * shown_ which folder the list holds, and Apply compares with it to decide whether an added item,
 * or a listed, reloaded or removed folder, concerns the list as well as the tree.
 */
#include "app/files/ui/file_views_updater.h"

#include "app/files/model/fs_model.h"
#include "app/files/ui/dir_tree.h"
#include "app/files/ui/file_list_ctrl.h"

void FileViewsUpdater::ShowFolder(FsItem* folder) {
    shown_ = folder;
    list_.DeleteAllItems();
    if (!folder)
        return;
    for (FsItem* child : folder->RebuildChildList())
        list_.AddItem(child);
}

void FileViewsUpdater::RemoveChildNodes(FsItem* folder) {
    HTREEITEM node = tree_.FindTreeItem(folder);
    if (!node)
        return;
    // Deleting the first child makes the next one the first, so the loop ends when none is left.
    // The folder's own node stays.
    while (HTREEITEM child = tree_.GetChildItem(node))
        tree_.DeleteItem(child);
}

void FileViewsUpdater::Apply(int event, FsItem* item) {
    switch (event) {
        case kFsEventFolderReloading:
            // Has to arrive before the children are destroyed, as CFileWnd::Refresh sends it, so
            // that no node or row keeps a pointer to a freed item.
            RemoveChildNodes(item);
            if (item == shown_)
                list_.DeleteAllItems();
            break;
        case kFsEventFolderListed: {
            HTREEITEM node = tree_.FindTreeItem(item);
            if (node) {
                for (FsItem* folder : item->folders) {
                    // A folder can be listed again while its nodes still stand; this keeps it from
                    // getting a second node.
                    if (!tree_.FindTreeItem(folder))
                        tree_.InsertFolder(folder);
                }
                tree_.Expand(node);
            }
            if (item == shown_)
                ShowFolder(item);
            break;
        }
        case kFsEventFolderDeleted:
        case kFsEventFolderRemoved:
            tree_.RemoveFolder(item);
            // ShowFolder(nullptr) clears shown_ as well as the rows, so later events are not
            // compared with a folder that has gone.
            if (item == shown_)
                ShowFolder(nullptr);
            break;
        case kFsEventItemRemoved:
        case kFsEventFileLeaving:
            list_.RemoveItem(item);
            break;
        case kFsEventFolderRenamed:
            tree_.UpdateFolderName(item);
            break;
        case kFsEventItemRenamed:
            list_.UpdateItem(item);
            break;
        case kFsEventFolderAdded:
            tree_.InsertFolder(item);
            if (item->parent == shown_)
                list_.AddItem(item);
            break;
        case kFsEventFileAdded:
            if (item->parent == shown_)
                list_.AddItem(item);
            break;
        default:
            break;
    }
}
