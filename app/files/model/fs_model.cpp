/*
 * Carries out operations on the phone and brings the tree into line once the phone has agreed,
 * then tells the observers. Folders are listed lazily: Expand fills a node on first need, and
 * FindFolder expands its way down to a path. Each operation takes the recursive lock, so one can
 * call another and notify without blocking itself. The session has to be set first; without it the
 * phone operations fail and the tree stays unlisted.
 */
#include "app/files/model/fs_model.h"

#include <algorithm>

#include "app/files/model/fs_texts.h"
#include "common/file_system.h"
#include "common/session.h"
#include "platform/base/text_compare.h"

using vexa::text::EqualsIgnoringCase;

FsModel::FsModel() : sdCardRoot(new FsItem), phoneStorageRoot(new FsItem) {
    sdCardRoot->isSdCardRoot = true;
    phoneStorageRoot->isPhoneStorageRoot = true;
}

// Deleting the two roots takes both trees along. Observers are not owned and are merely forgotten.
FsModel::~FsModel() {
    delete sdCardRoot;
    delete phoneStorageRoot;
    observers.clear();
}

vexa::TFileSystem* FsModel::FileSystem() const {
    return session ? session->GetFileSystem() : nullptr;
}

void FsModel::AddObserver(IObserver* observer) {
    auto lock = Lock();
    observers.push_back(observer);
}

// Removes every entry of the observer, so one that was added twice is gone after one call.
void FsModel::RemoveObserver(IObserver* observer) {
    auto lock = Lock();
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

// The loop walks the live list, so Update must not add or remove observers: the recursive lock
// would let it through on this thread and the iteration would break.
void FsModel::Notify(int event, FsItem* item) {
    auto lock = Lock();
    for (IObserver* observer : observers)
        observer->Update(event, item);
}

// A storage that is not mounted leaves its root untouched. A root that was never named has no
// folder bit, so FindFolder returns null for it. True means that a session was there, not that a
// storage was found.
bool FsModel::LoadRoots() {
    auto lock = Lock();
    vexa::TFileSystem* fs = FileSystem();
    if (!fs)
        return false;
    if (fs->IsPhoneStorageMounted() && fs->GetPhoneStoragePath()) {
        phoneStorageRoot->name = fs->GetPhoneStoragePath();
        phoneStorageRoot->attributes = kFsFolder;
    }
    if (fs->IsSdCardMounted() && fs->GetSdCardPath()) {
        sdCardRoot->name = fs->GetSdCardPath();
        sdCardRoot->attributes = kFsFolder;
    }
    return true;
}

void FsModel::Expand(FsItem* folder) {
    auto lock = Lock();
    if (!folder || folder->loaded)
        return;
    // CreateFolder may have put nodes into an unlisted folder; without this the listing would add
    // them a second time.
    folder->DestroyChildren();
    if (folder->LoadChildren(*this)) {
        // Set after success alone, so a failed listing is tried again at the next call, and before
        // the event, so observers see a finished folder.
        folder->loaded = true;
        Notify(kFsEventFolderListed, folder);
    } else {
        folder->DestroyChildren();
        NotifyError(kFsErrorList);
    }
}

FsItem* FsModel::FindFolder(FsItem* start, const std::wstring& path) {
    auto lock = Lock();
    if (!start || !start->IsFolder())
        return nullptr;
    if (EqualsIgnoringCase(start->GetPath(), path))
        return start;
    if (!start->loaded)
        Expand(start);
    // All direct children are compared before any is entered, which spares listing their subtrees
    // when the match is this close.
    for (FsItem* child : start->folders) {
        if (EqualsIgnoringCase(child->GetPath(), path))
            return child;
    }
    // A copy: listing a deeper folder never changes this one's list, but stay safe.
    const std::vector<FsItem*> subfolders = start->folders;
    for (FsItem* child : subfolders) {
        if (FsItem* found = FindFolder(child, path))
            return found;
    }
    return nullptr;
}

// The limit counts the whole path: below "/sdcard" (7 characters plus the slash) a name of 246
// passes with 254, and one of 247 is refused. That case shows a message; the other failures just
// return null.
FsItem* FsModel::CreateFolder(FsItem* parent, const std::wstring& name) {
    auto lock = Lock();
    vexa::TFileSystem* fs = FileSystem();
    if (!parent || !fs)
        return nullptr;
    const std::wstring path = parent->GetPath() + L"/" + name;
    if (path.size() > kFsMaxNewFolderPath) {
        if (messageBox_)
            messageBox_(fs_text::Load(fs_text::kPathNameTooLong));
        return nullptr;
    }
    if (!fs->CreateFolder(path.c_str()))
        return nullptr;
    auto* folder = new FsItem;
    folder->attributes = kFsFolder;
    folder->name = name;
    folder->parent = parent;
    parent->AddChild(folder);
    return folder;
}

// This and the next two change the phone alone; the caller updates the tree and reports errors. A
// null item or no session gives false.
bool FsModel::DeleteOnPhone(FsItem* item) {
    auto lock = Lock();
    vexa::TFileSystem* fs = FileSystem();
    return item && fs && fs->DeleteFile(item->GetPath().c_str());
}

bool FsModel::RenameOnPhone(FsItem* item, const std::wstring& newPath) {
    auto lock = Lock();
    vexa::TFileSystem* fs = FileSystem();
    return item && fs && fs->RenameFile(item->GetPath().c_str(), newPath.c_str());
}

bool FsModel::CopyOnPhone(FsItem* item, const std::wstring& newPath) {
    auto lock = Lock();
    vexa::TFileSystem* fs = FileSystem();
    return item && fs && fs->CopyFile(item->GetPath().c_str(), newPath.c_str());
}

bool FsModel::RenameItem(FsItem* item, const std::wstring& newName) {
    auto lock = Lock();
    // The phone goes first, and the old path is read before SetName, since GetPath is built from
    // the name.
    if (!item || !RenameOnPhone(item, item->GetPathWithNewName(newName))) {
        NotifyError(kFsErrorRename);
        return false;
    }
    item->SetName(newName);
    if (item->IsFolder())
        Notify(kFsEventFolderRenamed, item);
    Notify(kFsEventItemRenamed, item);
    return true;
}

void FsModel::RemoveExisting(const std::wstring& name, FsItem* folder) {
    auto lock = Lock();
    if (!folder)
        return;
    const std::vector<FsItem*>& children = folder->RebuildChildList();
    const auto found = std::find_if(children.begin(), children.end(), [&](const FsItem* child) {
        return EqualsIgnoringCase(child->name, name);
    });
    if (found == children.end())
        return;
    // Kept as a pointer because the iterator does not outlive the changes to the list below.
    FsItem* child = *found;
    if (!DeleteOnPhone(child)) {
        NotifyError(kFsErrorDelete);
        if (child->IsFolder())
            Notify(kFsEventItemRemoved, child);
        return;
    }
    // The events go out while the node is still whole and in its folder, so observers can read it.
    // They must drop the pointer then, as it is deleted right after.
    if (child->IsFolder())
        Notify(kFsEventFolderRemoved, child);
    Notify(kFsEventItemRemoved, child);
    folder->RemoveChild(child);
    delete child;
}

// Names are tested with HasChildNamed, so letter case does not make a name free. Without a folder
// the first candidate is returned.
std::wstring FsModel::MakeCopyName(const std::wstring& name, FsItem* folder) {
    auto lock = Lock();
    const std::wstring pattern = fs_text::Load(fs_text::kCopyPrefix);
    for (unsigned n = 1;; ++n) {
        // The number goes where the text has "%d"; the text is never used as a format.
        std::wstring prefix = pattern;
        const std::size_t at = prefix.find(L"%d");
        if (at != std::wstring::npos)
            prefix.replace(at, 2, std::to_wstring(n));
        const std::wstring candidate = prefix + name;
        if (!folder || !folder->HasChildNamed(candidate))
            return candidate;
    }
}

namespace {

std::wstring RootPathOf(const FsItem& item) {
    return item.Root()->GetPath();
}

}  // namespace

// Refuses at the first rule broken, in the order of the tests, and leaves message alone when it
// returns true. An empty selection passes.
bool CheckMoveSelection(const std::vector<FsItem*>& selection, FsItem* target,
                        std::wstring& message) {
    const auto refuse = [&](unsigned id) {
        message = fs_text::Load(id);
        return false;
    };
    if (!target)
        return refuse(fs_text::kSourceMissing);
    const std::wstring targetPath = target->GetPath();
    for (const FsItem* node : selection) {
        if (!node)
            return refuse(fs_text::kSourceMissing);
        const std::wstring path = node->GetPath();
        // Moving "/sdcard/a" to "/sdcard/a/b" would put a folder inside itself; the target being
        // the node is refused too.
        if (EqualsIgnoringCase(targetPath, path) || PathIsBelow(targetPath, path)) {
            return refuse(fs_text::kIntoItself);
        }
        if (!EqualsIgnoringCase(RootPathOf(*node), RootPathOf(*target))) {
            return refuse(fs_text::kCannotMoveBetweenStorages);
        }
        // The item already lies in the target, so a move would meet its own name there.
        if (node->parent && EqualsIgnoringCase(node->parent->GetPath(), targetPath)) {
            return refuse(fs_text::kSameNameAtTarget);
        }
    }
    // With "/sdcard/a" and "/sdcard/a/x" both selected, moving the first would take the second
    // along and its path would no longer hold. Both orders of a pair are visited, so one direction
    // of the test is enough.
    for (const FsItem* first : selection) {
        for (const FsItem* second : selection) {
            if (first != second && PathIsBelow(first->GetPath(), second->GetPath())) {
                return refuse(fs_text::kItemsContainEachOther);
            }
        }
    }
    return true;
}
