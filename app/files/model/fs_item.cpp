/*
 * Builds nodes from the phone's folder listings, links them into a tree and derives paths, free
 * space and display texts from them. LoadChildren appends what TFileSystem lists; AddChild,
 * RemoveChild and SetParent then keep folders, files and children in step. A path is put together
 * from the parent links at each request, so a rename or a move shows at once in the paths of
 * everything below. Nothing here takes the model's lock: callers must hold it while they read or
 * change the tree.
 */
#include "app/files/model/fs_item.h"

#include <algorithm>
#include <cwctype>

#include "app/files/model/fs_model.h"
#include "app/files/model/fs_texts.h"
#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "platform/base/text_compare.h"

namespace {

// Takes the first match out of the list and leaves the node itself alive; false when the list does
// not hold it.
bool Erase(std::vector<FsItem*>& list, FsItem* item) {
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

std::wstring TimeTextOf(const SYSTEMTIME& time) {
    wchar_t text[32] = {};
    swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute);
    return text;
}

// LoadChildren has already dropped hidden entries when it calls this, so no hidden bit is mapped.
std::uint32_t AttributesOf(const vexa::FileItem& entry) {
    std::uint32_t attributes = 0;
    if (entry.IsDirecotry())
        attributes |= kFsFolder;
    if (entry.IsSystem())
        attributes |= kFsSystem;
    if (entry.IsVolume())
        attributes |= kFsVolume;
    if (entry.IsArchive())
        attributes |= kFsArchive;
    return attributes;  // never read-only: the phone's bit is not taken over
}

}  // namespace

FsItem::~FsItem() {
    DestroyChildren();
}

// Deletion goes through folders and files, because children repeats the same pointers. Each
// deleted node does the same for its own subtree. The loaded flag stays as it was, so a caller
// that wants a fresh listing must see to it.
void FsItem::DestroyChildren() {
    if (ownsChildren) {
        for (FsItem* child : folders)
            delete child;
        for (FsItem* child : files)
            delete child;
    }
    folders.clear();
    files.clear();
    children.clear();
}

// Afterwards both nodes point at the same child nodes. If both owned them they would be deleted
// twice, so a caller that keeps both must empty one node's lists, as FsModel::CopyItem does.
void FsItem::Assign(const FsItem& other) {
    parent = other.parent;
    attributes = other.attributes;
    size = other.size;
    name = other.name;
    timeText = other.timeText;
    folders = other.folders;
    files = other.files;
    children = other.children;
    loaded = other.loaded;
}

// Appends without emptying the lists first, so a second call alone would double the nodes;
// FsModel::Expand clears them before it calls this.
bool FsItem::LoadChildren(FsModel& model) {
    vexa::TFileSystem* fs = model.FileSystem();
    const std::wstring path = GetPath();
    if (!fs || !fs->ListFolder(path.c_str(), L"")) {
        return false;
    }
    for (int i = 0; i < fs->GetCount(); ++i) {
        const vexa::FileItem* entry = fs->GetAt(i);
        wchar_t buffer[kFsMaxPath + 1] = {};
        if (!entry || !entry->GetFileName(buffer, static_cast<int>(kFsMaxPath + 1)) ||
            buffer[0] == L'\0') {
            continue;
        }
        const std::wstring childName = buffer;
        // The 1 is the slash: below a folder path of 200 characters a name of 54 fits (255 in
        // all), one of 55 is left out.
        if (path.size() + 1 + childName.size() > kFsMaxPath)
            continue;
        if (!parent && childName == L"external_sd")
            continue;  // the memory card's own root
        if (entry->IsHidden())
            continue;
        auto* child = new FsItem;
        child->parent = this;
        // Must be set before AddChild, which sorts the node into folders or files by the folder
        // bit.
        child->attributes = AttributesOf(*entry);
        child->name = childName;
        child->timeText = TimeTextOf(entry->GetFileDate());
        child->size = static_cast<std::uint32_t>(entry->GetFileSize());
        AddChild(child);
    }
    return true;
}

// A root named "/sdcard" with DCIM and a.jpg below it gives "/sdcard/DCIM/a.jpg".
std::wstring FsItem::GetPath() const {
    return parent ? parent->GetPath() + L"/" + name : name;
}

// A root has no parent part to join, so it gives its present path and ignores newName.
std::wstring FsItem::GetPathWithNewName(const std::wstring& newName) const {
    return parent ? parent->GetPath() + L"/" + newName : name;
}

const FsItem* FsItem::Root() const {
    const FsItem* node = this;
    while (node->parent)
        node = node->parent;
    return node;
}

// The flag sits on the root node alone, hence the walk up from wherever the node is.
bool FsItem::IsOnPhoneStorage() const {
    return Root()->isPhoneStorageRoot;
}

void FsItem::AddChild(FsItem* child) {
    (child->IsFolder() ? folders : files).push_back(child);
    children.push_back(child);
}

// The first line stops after folders if the node was there. The answer comes from children, so
// that list must be in step with the other two. The node is not deleted and keeps its parent
// pointer.
bool FsItem::RemoveChild(FsItem* child) {
    Erase(folders, child) || Erase(files, child);
    return Erase(children, child);
}

// The old parent lets go before the new one takes the node, so it is never listed twice. With null
// the node ends up in no tree, and the caller has to keep or delete it.
void FsItem::SetParent(FsItem* newParent) {
    if (parent)
        parent->RemoveChild(this);
    if (newParent)
        newParent->AddChild(this);
    parent = newParent;
}

// Restores the order folders, then files, which AddChild loses by appending. The reference is to
// the node's own list: a later add, removal or rebuild can invalidate iterators into it, so long
// walks copy it.
const std::vector<FsItem*>& FsItem::RebuildChildList() {
    children = folders;
    children.insert(children.end(), files.begin(), files.end());
    return children;
}

bool FsItem::HasChildNamed(const std::wstring& childName) {
    for (const FsItem* child : RebuildChildList()) {
        if (child->ownsChildren && vexa::text::EqualsIgnoringCase(child->name, childName)) {
            return true;
        }
    }
    return false;
}

FsItem* FsItem::FindChild(const std::wstring& childName) {
    for (FsItem* child : RebuildChildList()) {
        if (vexa::text::EqualsIgnoringCase(child->name, childName))
            return child;
    }
    return nullptr;
}

bool FsItem::NameEquals(const FsItem* other) const {
    return other && other->name == name;
}

// With NewFolder0 and NewFolder2 present the result is "NewFolder1". The list is finite, so a free
// number is reached.
std::wstring FsItem::NewFolderName() const {
    if (!IsFolder())
        return {};
    for (unsigned n = 0;; ++n) {
        const std::wstring candidate = L"NewFolder" + std::to_wstring(n);
        const bool taken = std::any_of(folders.begin(), folders.end(),
                                       [&](const FsItem* f) { return f->name == candidate; });
        if (!taken)
            return candidate;
    }
}

// The slash that PathIsBelow demands keeps "/sdcard/ab" from counting as inside "/sdcard/a".
bool FsItem::IsSameOrInside(const FsItem& other) const {
    const std::wstring path = GetPath();
    const std::wstring otherPath = other.GetPath();
    return vexa::text::EqualsIgnoringCase(path, otherPath) || PathIsBelow(path, otherPath);
}

std::uint64_t FsItem::GetStorageFreeSpace() const {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TFileSystem* fs = session ? session->GetFileSystem() : nullptr;
    if (!fs)
        return 0;
    fs->RefreshStorage();
    const std::wstring phoneRoot = fs->GetPhoneStoragePath() ? fs->GetPhoneStoragePath() : L"";
    const std::wstring cardRoot = fs->GetSdCardPath() ? fs->GetSdCardPath() : L"";
    const std::wstring path = GetPath();
    const auto on = [&](const std::wstring& root) {
        return !root.empty() && path.compare(0, root.size(), root) == 0;
    };
    const auto free = [](std::int64_t bytes) { return bytes > 0 ? std::uint64_t(bytes) : 0u; };
    // One root may lie inside the other, so the longer is tried first. With "/sdcard" and
    // "/sdcard/external_sd", a path on the card begins with both, and the shorter root would
    // report the phone's space.
    if (cardRoot.size() >= phoneRoot.size()) {
        if (on(cardRoot))
            return free(fs->GetSdCardFree());
        if (on(phoneRoot))
            return free(fs->GetPhoneStorageFree());
    } else {
        if (on(phoneRoot))
            return free(fs->GetPhoneStorageFree());
        if (on(cardRoot))
            return free(fs->GetSdCardFree());
    }
    return 0;
}

std::wstring FsItem::GetAttributeText() const {
    static const struct {
        std::uint32_t bit;
        const wchar_t* letter;
    } kLetters[] = {{kFsHidden, L"H,"},
                    {kFsReadOnly, L"R,"},
                    {kFsSystem, L"S,"},
                    {kFsVolume, L"V,"},
                    {kFsArchive, L"A,"}};
    std::wstring text;
    for (const auto& letter : kLetters) {
        if (attributes & letter.bit)
            text += letter.letter;
    }
    // Every letter brings its own comma, so the last one goes: read-only plus archive builds
    // "R,A," and gives "R,A". A plain folder has no letter and gives an empty text.
    if (!text.empty())
        text.pop_back();
    return text;
}

std::wstring FsItem::GetTypeText() const {
    if (attributes == 0)
        return {};
    if (attributes == kFsFolder)
        return fs_text::Load(fs_text::kFolderType);
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return {};
    // "photo.jpg" gives "JPG" followed by the loaded suffix.
    std::wstring extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return extension + fs_text::Load(fs_text::kFileSuffix);
}

std::wstring FsItem::GetSizeText() const {
    if (attributes == 0 || attributes == kFsFolder)
        return {};
    return FormatSizeInKb(size);
}

std::wstring FormatSizeInKb(std::uint64_t bytes) {
    // 1 to 999 bytes show as 1 so that a file with content does not look empty; 1499 gives 1, 1500
    // gives 2.
    const std::uint64_t units = bytes == 0 ? 0 : bytes < 1000 ? 1 : (bytes + 500) / 1000;
    std::wstring digits = std::to_wstring(units);
    // Works from the right so that the positions still to come stay valid: "1234567" becomes
    // "1234,567" at 4, then "1,234,567" at 1. Three digits start at 0 and get no comma.
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, L',');
    }
    return digits + L"KB";
}

// "/sdcard/a.txt" gives "a.txt"; a text that ends with the separator also gives an empty result.
std::wstring TextAfterLast(wchar_t separator, const std::wstring& text) {
    const std::size_t at = text.rfind(separator);
    return at == std::wstring::npos || at == 0 ? std::wstring() : text.substr(at + 1);
}

std::wstring PathUpToLastSlash(const std::wstring& text) {
    const std::size_t at = text.rfind(L'/');
    return at == std::wstring::npos || at == 0 ? std::wstring() : text.substr(0, at + 1);
}

// At least one character must follow the slash, so a folder is not below itself, with or without a
// trailing slash.
bool PathIsBelow(const std::wstring& path, const std::wstring& folder) {
    return path.size() > folder.size() + 1 &&
           vexa::text::StartsWithIgnoringCase(path, folder + L"/");
}
