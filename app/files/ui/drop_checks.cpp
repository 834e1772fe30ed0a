/*
 * Decides by path, ignoring case, whether dragged items may land on a target. Both checks stop at
 * the first item that rules the drop out.
 */
#include "app/files/ui/drop_checks.h"

#include "app/files/model/fs_item.h"
#include "platform/base/text_compare.h"

using vexa::text::EqualsIgnoringCase;

bool CanDropOnFolder(const FsItem* folder, const std::vector<FsItem*>& items) {
    // Tested before the folder, so an empty selection passes even when the folder is null.
    if (items.empty())
        return true;
    if (!folder)
        return false;
    const std::wstring target = folder->GetPath();
    const std::wstring targetRoot = folder->Root()->GetPath();
    for (const FsItem* item : items) {
        if (!item)
            return false;
        if (EqualsIgnoringCase(target, item->GetPath()))
            return false;
        // Dropping /a/b/x on /a/b is refused, as it would move nothing. Storage roots have no
        // parent and skip this test.
        if (item->parent && EqualsIgnoringCase(target, item->parent->GetPath()))
            return false;
        if (!EqualsIgnoringCase(targetRoot, item->Root()->GetPath()))
            return false;
    }
    return true;
}

bool CanDropOnListItem(const FsItem* target, const std::vector<FsItem*>& items) {
    if (!target || !target->IsFolder())
        return false;
    const std::wstring path = target->GetPath();
    for (const FsItem* item : items) {
        // Null items are passed over here, whereas CanDropOnFolder refuses the whole drop for one.
        if (item && EqualsIgnoringCase(path, item->GetPath()))
            return false;
    }
    return true;
}
