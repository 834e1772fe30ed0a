// The model's transfer queues: building them from a selection and executing one entry.
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "app/files/model/fs_model.h"
#include "common/file_system.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"

namespace {

// Paths are wide text in the tree and the queues; the local file calls here take the UTF-8 form.
std::string Local(const std::wstring& path) {
    return vexa::text::WideToUtf8(path);
}

// Gives an uploaded file's node the same time layout as listed ones, from the PC's local clock.
// tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become "2024-03".
std::wstring NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t text[32] = {};
    swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

// The PC file's attribute bits: archive, and read-only when its owner may not write it.
std::uint32_t LocalAttributes(const struct stat& status) {
    std::uint32_t attributes = S_ISDIR(status.st_mode) ? kFsFolder : kFsArchive;
    // The owner's write bit alone decides: mode 0444 gives archive plus read-only, 0x21.
    if (!(status.st_mode & S_IWUSR))
        attributes |= kFsReadOnly;
    return attributes;
}

// The export's PC path checked again where it lands: below the chosen folder, through no
// link. Empty when the entry may not write there.
std::wstring SafeExportPath(const tagTransportWork& entry) {
    // The length test comes first so that the index in the last test is in range. With root
    // "/home/u/out" the path "/home/u/out/DCIM/a.jpg" leaves "DCIM/a.jpg", while
    // "/home/u/output/a.jpg" shares the prefix but has no separator at that place and is refused.
    if (entry.refusedName || entry.pcRoot.empty() ||
        entry.pcPath.size() <= entry.pcRoot.size() + 1 ||
        entry.pcPath.compare(0, entry.pcRoot.size(), entry.pcRoot) != 0 ||
        entry.pcPath[entry.pcRoot.size()] != kLocalSeparator) {
        return {};
    }
    const std::wstring relative = entry.pcPath.substr(entry.pcRoot.size() + 1);
    return vexa::platform::JoinUnder(entry.pcRoot, relative).value_or(std::wstring());
}

}  // namespace

// --- building ------------------------------------------------------------------------------

void FsModel::BuildDownloadQueue(const std::vector<FsItem*>& selection,
                                 const std::wstring& pcFolder, TransportQueue& queue) {
    // pcFolder goes in twice: as the folder that grows with each level, and as the fixed root that
    // DownloadItem later checks against. Null nodes are skipped.
    auto lock = Lock();
    for (FsItem* node : selection) {
        if (node)
            AddDownloadWork(node, pcFolder, pcFolder, false, queue);
    }
}

void FsModel::AddDownloadWork(FsItem* node, const std::wstring& pcFolder,
                              const std::wstring& pcRoot, bool refused, TransportQueue& queue) {
    // A phone name becomes a local name only when it is one as it stands.
    const auto localName = vexa::platform::LocalNameFromOutside(node->name);
    // Refusal is inherited, because the path of everything below runs through the refused name.
    // Such entries are still queued, and each fails with an error of its own in DownloadItem.
    refused = refused || !localName || *localName != node->name;
    tagTransportWork entry;
    entry.direction = kTransferExport;
    entry.pcPath = pcFolder + kLocalSeparator + node->name;
    entry.pcRoot = pcRoot;
    entry.refusedName = refused;
    if (node->IsFolder()) {
        entry.isFolder = 1;
        // The folder goes in before its contents, since DownloadItem creates one level at a time
        // and needs the parent to be there.
        queue.push_back(entry);
        if (!node->loaded)
            Expand(node);
        // A copy, because an observer called by a nested Expand could have this list rebuilt
        // during the walk.
        const std::vector<FsItem*> children = node->RebuildChildList();
        for (FsItem* child : children)
            AddDownloadWork(child, entry.pcPath, pcRoot, refused, queue);
    } else {
        entry.size = node->size;
        // Folder entries carry no phone path: for them DownloadItem just makes a local folder.
        entry.phonePath = node->GetPath();
        queue.push_back(entry);
    }
}

void FsModel::BuildUploadQueue(const std::vector<std::wstring>& pcPaths, FsItem* target,
                               TransportQueue& queue) {
    auto lock = Lock();
    for (const std::wstring& pcPath : pcPaths) {
        const std::size_t last = pcPath.rfind(kLocalSeparator);
        // The part to cut off later: for "/home/u/pics" it is "/home/u", so the chosen item's own
        // name survives in the phone path.
        const std::wstring base = last == std::wstring::npos ? L"" : pcPath.substr(0, last);
        AddUploadWork(pcPath, base, target, queue);
    }
}

void FsModel::AddUploadWork(const std::wstring& pcPath, const std::wstring& base, FsItem* target,
                            TransportQueue& queue) {
    // With base "/home/u" and target "/sdcard", "/home/u/pics/a.jpg" becomes "/sdcard/pics/a.jpg".
    // An empty base can leave no leading slash, so one is put in.
    std::wstring relative = pcPath.substr(base.size());
    if (relative.empty() || relative[0] != L'/')
        relative.insert(relative.begin(), L'/');
    tagTransportWork entry;
    entry.destFolder = target;
    entry.direction = kTransferImport;
    entry.phonePath = (target ? target->GetPath() : L"") + relative;
    std::error_code error;
    // A link to a folder is not entered: it could lead back up the tree for ever.
    const auto status = std::filesystem::symlink_status(Local(pcPath), error);
    if (std::filesystem::is_directory(status)) {
        entry.isFolder = 1;
        queue.push_back(entry);
        // In the order the file system gives; an entry that cannot be read ends the listing.
        for (std::filesystem::directory_iterator it(Local(pcPath), error), end; !error && it != end;
             it.increment(error)) {
            AddUploadWork(
                pcPath + kLocalSeparator + vexa::text::Utf8ToWide(it->path().filename().string()),
                base, target, queue);
        }
    } else if (!std::filesystem::is_symlink(status) ||
               !std::filesystem::is_directory(std::filesystem::status(Local(pcPath), error))) {
        entry.pcPath = pcPath;
        entry.size = std::filesystem::file_size(Local(pcPath), error);
        // On failure file_size returns the largest value of its type, which would wreck a total.
        // The entry stays in the queue, and UploadItem reports the file if it still cannot be
        // read.
        if (error)
            entry.size = 0;
        queue.push_back(entry);
    }
}

void FsModel::BuildPastQueue(const std::vector<FsItem*>& selection, FsItem* target,
                             PastQueue& queue) {
    auto lock = Lock();
    for (FsItem* node : selection) {
        // Storage roots have no parent and are passed over; AddPastWork reads the parent without a
        // test.
        if (node && node->parent)
            AddPastWork(node, node->parent, target, queue);
    }
}

// Needs a target and a node with a parent. base stays the folder of the selected item through the
// whole recursion, which is what keeps the subfolder structure.
void FsModel::AddPastWork(FsItem* node, FsItem* base, FsItem* target, PastQueue& queue) {
    const std::wstring parentPath = node->parent->GetPath();
    PastWork entry;
    entry.item = node;
    entry.baseFolder = base;
    entry.destFolder = target;
    // The folder the entry goes into, without its own name. With base "/sdcard/A", the item
    // "/sdcard/A/B/c.txt" and target "/sdcard/T", the parent path minus the base is "/B" and the
    // result is "/sdcard/T/B". For a selected item itself nothing is left over, and the target is
    // used as it is.
    entry.targetPath = target->GetPath() + parentPath.substr(base->GetPath().size());
    entry.name = node->name;
    if (node->IsFolder()) {
        entry.isFolder = 1;
        // Folder first: the entries below look for their target folder by path, and this entry is
        // the one that makes it.
        queue.push_back(entry);
        if (!node->loaded)
            Expand(node);
        const std::vector<FsItem*> children = node->RebuildChildList();
        for (FsItem* child : children)
            AddPastWork(child, base, target, queue);
    } else {
        entry.size = static_cast<std::int32_t>(node->size);
        queue.push_back(entry);
    }
}

// --- executing -----------------------------------------------------------------------------

FsModel::ReplaceStep FsModel::Replace(const std::wstring& name, FsItem* target, bool entryIsFolder,
                                      FsItem*& mergeInto) {
    // An unlisted target has no children in the tree, so a name clash would go unnoticed.
    if (!target->loaded)
        Expand(target);
    FsItem* existing = target->FindChild(name);
    if (!existing)
        return ReplaceStep::kGoOn;
    if (existing->IsFolder()) {
        // Only what the user is asked about item by item is ever deleted: a folder is
        // merged into, and a file does not take a folder's place.
        if (!entryIsFolder)
            return ReplaceStep::kRefused;
        // Listed now so that the entries which follow into this folder find their own clashes.
        if (!existing->loaded)
            Expand(existing);
        mergeInto = existing;
        return ReplaceStep::kMergeInto;
    }
    // RemoveExisting searches the same order with the same comparison, so it meets this very
    // child. On success the node is deleted, and existing must not be used after the call.
    RemoveExisting(name, target);
    return ReplaceStep::kGoOn;
}

FsItem* FsModel::PlaceFolder(FsItem* target, const std::wstring& name, ReplaceStep step,
                             FsItem* mergeInto) {
    if (step == ReplaceStep::kMergeInto)
        return mergeInto;
    FsItem* folder = CreateFolder(target, name);
    if (folder) {
        // A folder just made is empty, so its list is complete. Left unlisted, a later Expand
        // would destroy the nodes added meanwhile and ask the phone again.
        folder->loaded = true;
        Notify(kFsEventFolderAdded, folder);
    }
    return folder;
}

// Shared by move, copy and upload. With replace 1, a folder meeting a folder is merged and placed,
// a file meeting a folder fails, and a file meeting a file has the old one removed and is still to
// come. With another value the target is not searched for the name. The caller reports a failure
// with its own error code.
FsModel::Arrival FsModel::SettleArrival(const std::wstring& name, FsItem* target, bool isFolder,
                                        int replace) {
    FsItem* mergeInto = nullptr;
    const ReplaceStep step =
        replace == 1 ? Replace(name, target, isFolder, mergeInto) : ReplaceStep::kGoOn;
    if (step == ReplaceStep::kRefused) {
        return Arrival::kFailed;
    }
    if (!isFolder) {
        return Arrival::kFileToCome;
    }
    return PlaceFolder(target, name, step, mergeInto) ? Arrival::kFolderPlaced : Arrival::kFailed;
}

// Runs one entry of the queue from BuildPastQueue. Entries have to run in queue order, since
// targetPath of a nested one names a folder that an earlier entry placed.
bool FsModel::MoveItem(const PastWork& entry, int replace) {
    auto lock = Lock();
    FsItem* target = FindFolder(entry.destFolder, entry.targetPath);
    if (!target || !entry.item) {
        NotifyError(kFsErrorRename);
        return false;
    }
    const Arrival arrival = SettleArrival(entry.name, target, entry.isFolder == 1, replace);
    if (arrival == Arrival::kFailed) {
        NotifyError(kFsErrorRename);
        return false;
    }
    // A folder entry is done once its place exists: the files below have entries of their own, and
    // the source folder is not touched here.
    if (arrival == Arrival::kFolderPlaced) {
        return true;
    }
    const std::wstring newPath = entry.targetPath + L"/" + entry.name;
    if (newPath.size() > kFsMaxPath) {
        NotifyError(kFsErrorPathTooLong);
        return false;
    }
    // The phone moves the file before the tree changes, so a refusal leaves the node where it was.
    if (!RenameOnPhone(entry.item, newPath)) {
        NotifyError(kFsErrorRename);
        return false;
    }
    // Sent while the node is still in its old folder, so observers can find it there; the event
    // after SetParent shows it in the new one.
    Notify(kFsEventFileLeaving, entry.item);
    entry.item->SetName(entry.name);
    entry.item->SetParent(target);
    Notify(kFsEventFileAdded, entry.item);
    return true;
}

bool FsModel::CopyItem(const PastWork& entry, int replace) {
    auto lock = Lock();
    FsItem* target = FindFolder(entry.destFolder, entry.targetPath);
    if (!target || !entry.item) {
        NotifyError(kFsErrorCopy);
        pendingCopyPath.clear();
        return false;
    }
    const Arrival arrival = SettleArrival(entry.name, target, entry.isFolder == 1, replace);
    if (arrival == Arrival::kFailed) {
        NotifyError(kFsErrorCopy);
        return false;
    }
    if (arrival == Arrival::kFolderPlaced) {
        return true;
    }
    // Holds the destination while the copy is under way; each way out from here on clears it.
    pendingCopyPath = entry.targetPath + L"/" + entry.name;
    if (pendingCopyPath.size() > kFsMaxPath) {
        NotifyError(kFsErrorPathTooLong);
        pendingCopyPath.clear();
        return false;
    }
    if (!CopyOnPhone(entry.item, pendingCopyPath)) {
        pendingCopyPath.clear();
        NotifyError(kFsErrorCopy);
        return false;
    }
    auto* copy = new FsItem;
    // Size, attributes and time text come from the source node, so the phone is not asked again.
    copy->Assign(*entry.item);
    copy->folders.clear();  // a file has none; never share another node's children
    copy->files.clear();
    copy->children.clear();
    // Assign brought the source's parent, but the copy is in no list yet; with null, SetParent has
    // just the new folder to deal with.
    copy->parent = nullptr;
    copy->SetName(entry.name);
    copy->SetParent(target);
    Notify(kFsEventFileAdded, copy);
    pendingCopyPath.clear();
    return true;
}

// phonePath goes in as the wanted path and may come back changed. The lock is held for the whole
// transfer, so other users of the model wait, and the progress callback must not wait for a thread
// that needs the lock.
bool FsModel::UploadFile(const std::wstring& pcPath, std::wstring& phonePath, void* context) {
    auto lock = Lock();
    vexa::TFileSystem* fs = FileSystem();
    return fs && fs->UploadFile(pcPath.c_str(), phonePath, progress_, context);
}

bool FsModel::UploadItem(int replace, void* context, const tagTransportWork& entry) {
    auto lock = Lock();
    if (entry.phonePath.size() > kFsMaxPath) {
        NotifyError(kFsErrorPathTooLong);
        return false;
    }
    // "/sdcard/pics/a.jpg" splits into the name "a.jpg" and the folder "/sdcard/pics". A path that
    // ends with a slash, or whose one slash is the first character, gives no name and is refused
    // without an event. That also means the rfind below finds a slash past the start.
    const std::wstring name = TextAfterLast(L'/', entry.phonePath);
    if (entry.phonePath.empty() || name.empty())
        return false;
    FsItem* target =
        FindFolder(entry.destFolder, entry.phonePath.substr(0, entry.phonePath.rfind(L'/')));
    if (!target) {
        NotifyError(kFsErrorUpload);
        return false;
    }
    // Another value is neither file nor folder and is turned away before SettleArrival can delete
    // or create something.
    if (entry.isFolder != 0 && entry.isFolder != 1)
        return false;
    const Arrival arrival = SettleArrival(name, target, entry.isFolder == 1, replace);
    if (arrival == Arrival::kFailed) {
        NotifyError(kFsErrorUpload);
        return false;
    }
    if (arrival == Arrival::kFolderPlaced) {
        return true;
    }
    struct stat status {};
    std::wstring usedPath = entry.phonePath;
    // stat comes first, so an unreadable file does not reach the phone, and its result supplies
    // the node's size and attributes. It follows links, so a linked file gets the figures of the
    // file it leads to.
    if (stat(Local(entry.pcPath).c_str(), &status) != 0 ||
        !UploadFile(entry.pcPath, usedPath, context)) {
        NotifyError(kFsErrorUpload);
        return false;
    }
    auto* node = new FsItem;
    // The phone may have chosen a free name beside an existing file: show the one it used.
    const std::wstring usedName = TextAfterLast(L'/', usedPath);
    node->name = usedName.empty() ? name : usedName;
    node->attributes = LocalAttributes(status);
    node->size = static_cast<std::uint32_t>(status.st_size);
    node->timeText = NowText();
    // Comes after the attributes, by which AddChild picks the list, and before the event, so
    // observers find the node in its folder.
    node->SetParent(target);
    Notify(kFsEventFileAdded, node);
    return true;
}

// Writes to the PC alone, so the tree stays as it is and success sends no event. The path is
// checked here and not just when the queue is built, because the local folders may have changed in
// between.
bool FsModel::DownloadItem(void* context, const tagTransportWork& entry) {
    auto lock = Lock();
    if (entry.pcPath.size() > kFsMaxPath) {
        NotifyError(kFsErrorPathTooLong);
        return false;
    }
    if (entry.isFolder != 0 && entry.isFolder != 1)
        return false;
    const std::wstring localPath = SafeExportPath(entry);
    if (localPath.empty()) {
        NotifyError(kFsErrorDownload);
        return false;
    }
    if (entry.isFolder == 0) {
        vexa::TFileSystem* fs = FileSystem();
        if (!fs ||
            !fs->DownloadFile(entry.phonePath.c_str(), localPath.c_str(), progress_, context)) {
            NotifyError(kFsErrorDownload);
            return false;
        }
        return true;
    }
    std::error_code error;
    // symlink_status does not follow links, so a link standing in for the folder is not accepted
    // as one. A real folder that already exists is fine; it is tested first because
    // create_directory returns false when it creates nothing.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(Local(localPath), error)) &&
        !std::filesystem::create_directory(Local(localPath), error)) {
        NotifyError(kFsErrorDownload);  // its contents are still tried, and fail one by one
    }
    return true;
}
