// Whether rows dragged in the file manager may be dropped on a folder of the tree or on a row
// of the list. A folder inside a dragged folder passes here; the move check refuses it.
#pragma once

#include <vector>

class FsItem;

// On a tree folder: refused for the item itself, the folder that holds it already, and a
// folder of the other storage. An empty selection is accepted.
bool CanDropOnFolder(const FsItem* folder, const std::vector<FsItem*>& items);
// On a list row: only a folder, and none of the dragged items itself.
bool CanDropOnListItem(const FsItem* target, const std::vector<FsItem*>& items);
