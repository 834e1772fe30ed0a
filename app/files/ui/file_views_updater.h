// Keeps the folder tree and the file list in step with the model's events. The window calls
// Apply on its own thread for every event it receives (re-sent to itself from any thread,
// so that the item is still alive).
#pragma once

class CDirTree;
class CFileListCtrl;
class FsItem;

class FileViewsUpdater {
  public:
    FileViewsUpdater(CDirTree& tree, CFileListCtrl& list) : tree_(tree), list_(list) {}

    // Shows the folder's children in the list (its folders, then its files).
    void ShowFolder(FsItem* folder);
    FsItem* ShownFolder() const { return shown_; }
    void Apply(int event, FsItem* item);

  private:
    void RemoveChildNodes(FsItem* folder);
    CDirTree& tree_;
    CFileListCtrl& list_;
    FsItem* shown_ = nullptr;
};
