// FsModel: the file manager's tree of the phone for one opening of the file manager, the
// operations that change files on the phone and keep the tree in step, and the observers
// that hear of every change.
//
// Threads: the window's thread, the one running transfer worker and the keyword search all
// use the model. Every operation holds the model's lock (a recursive mutex) while it reads
// or changes the tree and talks to the phone, so they never race; a caller that walks the
// tree itself (the search, the controls reading nodes) holds Lock() while it does. Observers
// are called on the thread of the operation, with the lock held: they must not wait for
// another thread that takes it (the window only posts itself messages).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/files/model/fs_item.h"
#include "app/files/model/transfer_queue.h"
#include "common/korlib_callbacks.h"

namespace vexa {
class TSession;
class TFileSystem;
}  // namespace vexa

// Event codes of IObserver::Update.
enum FsEvent : int {
    kFsEventError = 0,  // the item argument carries an FsError code
    kFsEventFolderReloading = 2,
    kFsEventFolderListed = 3,
    kFsEventFolderDeleted = 4,
    kFsEventItemRemoved = 5,
    kFsEventFolderRenamed = 6,
    kFsEventItemRenamed = 7,
    kFsEventFileLeaving = 9,
    kFsEventFileAdded = 17,
    kFsEventFolderRemoved = 18,
    kFsEventFolderAdded = 19,
    kFsEventSelectionChanged = 256,
};

// Error codes carried by kFsEventError.
enum FsError : int {
    kFsErrorList = 1,
    kFsErrorDelete = 2,
    kFsErrorRename = 3,
    kFsErrorUpload = 4,
    kFsErrorDownload = 5,
    kFsErrorCopy = 7,
    kFsErrorPathTooLong = 8,
    kFsErrorUnknown = 16,
    kFsErrorNoSpace = 17,
};

class IObserver {
  public:
    virtual ~IObserver() = default;
    // For kFsEventError, item is no node: FsErrorOf(item) gives the code.
    virtual void Update(int event, FsItem* item) = 0;
};

inline FsItem* FsErrorAsItem(int code) {
    return reinterpret_cast<FsItem*>(static_cast<std::intptr_t>(code));
}
inline int FsErrorOf(const FsItem* item) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(item));
}

class FsModel {
  public:
    FsModel();
    ~FsModel();
    FsModel(const FsModel&) = delete;
    FsModel& operator=(const FsModel&) = delete;

    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }

    void SetSession(vexa::TSession* s) { session = s; }
    vexa::TFileSystem* FileSystem() const;
    // Shows a message to the user (the window's message box); unset shows nothing.
    void SetMessageBox(std::function<void(const std::wstring&)> show) { messageBox_ = show; }

    void AddObserver(IObserver* observer);
    void RemoveObserver(IObserver* observer);
    void Notify(int event, FsItem* item);
    void NotifyError(int code) { Notify(kFsEventError, FsErrorAsItem(code)); }

    // Names the mounted storage roots; false without a session.
    bool LoadRoots();
    // Lists an unloaded folder from the phone (event 3, or event 0 with code 1).
    void Expand(FsItem* folder);
    // The folder whose path equals path (letter case ignored), depth first from start,
    // listing every unloaded folder on the way.
    FsItem* FindFolder(FsItem* start, const std::wstring& path);
    // Creates parent/name on the phone and adds its node (not notified); null on failure.
    FsItem* CreateFolder(FsItem* parent, const std::wstring& name);
    bool DeleteOnPhone(FsItem* item);
    bool RenameOnPhone(FsItem* item, const std::wstring& newPath);
    bool CopyOnPhone(FsItem* item, const std::wstring& newPath);
    // Renames on the phone and in the tree (events 6 for a folder, then 7; or 0 with 3).
    bool RenameItem(FsItem* item, const std::wstring& newName);
    // Deletes folder's child of that name from the phone and the tree, if there is one.
    void RemoveExisting(const std::wstring& name, FsItem* folder);
    // "复件1_name", "复件2_name", ...: the first no child of folder bears.
    std::wstring MakeCopyName(const std::wstring& name, FsItem* folder);

    // Transfer queues. The progress callback (the window's) gets each transfer's figures with
    // the context the executor was given; false stops that transfer.
    void SetTransferProgress(ProgressCallback progress) { progress_ = progress; }
    void BuildDownloadQueue(const std::vector<FsItem*>& selection, const std::wstring& pcFolder,
                            TransportQueue& queue);
    void BuildUploadQueue(const std::vector<std::wstring>& pcPaths, FsItem* target,
                          TransportQueue& queue);
    void BuildPastQueue(const std::vector<FsItem*>& selection, FsItem* target, PastQueue& queue);
    // Execute one entry. replace 1: the user chose to replace the item of the same name: a
    // file is deleted first, a folder is merged into (nothing in it is deleted here). A file
    // entry never replaces a folder.
    bool MoveItem(const PastWork& entry, int replace);
    bool CopyItem(const PastWork& entry, int replace);
    bool UploadItem(int replace, void* context, const tagTransportWork& entry);
    bool DownloadItem(void* context, const tagTransportWork& entry);
    // Uploads one PC file; phonePath receives the path the phone used.
    bool UploadFile(const std::wstring& pcPath, std::wstring& phonePath, void* context);

    std::vector<IObserver*> observers;
    vexa::TSession* session = nullptr;
    FsItem* sdCardRoot = nullptr;
    FsItem* phoneStorageRoot = nullptr;
    std::wstring pendingCopyPath;

  private:
    enum class ReplaceStep { kGoOn, kMergeInto, kRefused };
    void AddDownloadWork(FsItem* node, const std::wstring& pcFolder, const std::wstring& pcRoot,
                         bool refused, TransportQueue& queue);
    void AddUploadWork(const std::wstring& pcPath, const std::wstring& base, FsItem* target,
                       TransportQueue& queue);
    void AddPastWork(FsItem* node, FsItem* base, FsItem* target, PastQueue& queue);
    // What a replace answer does with target's item named name before the entry runs.
    ReplaceStep Replace(const std::wstring& name, FsItem* target, bool entryIsFolder,
                        FsItem*& mergeInto);
    // A folder entry's folder at the target: made anew (event 19), or the existing one.
    FsItem* PlaceFolder(FsItem* target, const std::wstring& name, ReplaceStep step,
                        FsItem* mergeInto);
    enum class Arrival { kFailed, kFolderPlaced, kFileToCome };
    // Applies the replace answer to target's item named name; a folder entry is placed here.
    Arrival SettleArrival(const std::wstring& name, FsItem* target, bool isFolder, int replace);

    mutable std::recursive_mutex mutex_;
    ProgressCallback progress_ = nullptr;
    std::function<void(const std::wstring&)> messageBox_;
};

// Whether the selection may be moved into target; on refusal false with the text to show.
bool CheckMoveSelection(const std::vector<FsItem*>& selection, FsItem* target,
                        std::wstring& message);
