// FsItem: one node of the file manager's tree of the phone: a storage root, a folder or a
// file. Paths join names with "/"; a root's name is its storage's root path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FsModel;

// The Windows file-attribute bits that phone entries carry.
inline constexpr std::uint32_t kFsReadOnly = 0x01;
inline constexpr std::uint32_t kFsHidden = 0x02;
inline constexpr std::uint32_t kFsSystem = 0x04;
inline constexpr std::uint32_t kFsVolume = 0x08;
inline constexpr std::uint32_t kFsFolder = 0x10;
inline constexpr std::uint32_t kFsArchive = 0x20;

// The longest phone path the tree holds, and the longest a new folder may have.
inline constexpr std::size_t kFsMaxPath = 255;
inline constexpr std::size_t kFsMaxNewFolderPath = 254;

class FsItem {
  public:
    FsItem() = default;
    // With ownsChildren set, every node in folders and files goes too.
    ~FsItem();
    FsItem(const FsItem&) = delete;
    FsItem& operator=(const FsItem&) = delete;

    // Copies parent, attributes, size, name, time text, the three lists (the pointers) and
    // loaded; the root and ownership flags stay.
    void Assign(const FsItem& other);

    // Lists the folder on the phone and adds its children; false when the listing failed.
    bool LoadChildren(FsModel& model);

    std::wstring GetPath() const;
    std::wstring GetPathWithNewName(const std::wstring& newName) const;
    const std::wstring& GetName() const { return name; }
    void SetName(const std::wstring& text) { name = text; }
    bool IsFolder() const { return (attributes & kFsFolder) != 0; }
    bool IsOnPhoneStorage() const;
    // The root of the node's tree (the node itself for a root).
    const FsItem* Root() const;

    void AddChild(FsItem* child);
    bool RemoveChild(FsItem* child);
    void SetParent(FsItem* newParent);
    const std::vector<FsItem*>& RebuildChildList();
    // Destroys every child node (when owned) and empties the lists.
    void DestroyChildren();

    // A child bearing the name, letter case ignored.
    bool HasChildNamed(const std::wstring& childName);
    // The first child (folders first) bearing the name, letter case ignored; null if none.
    FsItem* FindChild(const std::wstring& childName);
    bool NameEquals(const FsItem* other) const;
    // "NewFolder0", "NewFolder1", ...: the first that no child folder bears exactly.
    std::wstring NewFolderName() const;
    // The path equals other's, or lies below it (letter case ignored).
    bool IsSameOrInside(const FsItem& other) const;
    // Free bytes of the storage that holds the node, from the current session; 0 without.
    std::uint64_t GetStorageFreeSpace() const;

    std::wstring GetAttributeText() const;
    std::wstring GetTypeText() const;
    std::wstring GetSizeText() const;

    std::uint32_t attributes = 0;
    std::uint32_t size = 0;
    std::wstring timeText;  // "%04d-%02d-%02d %02d:%02d"; empty for roots and new folders
    std::wstring name;
    FsItem* parent = nullptr;
    std::vector<FsItem*> folders;
    std::vector<FsItem*> files;
    std::vector<FsItem*> children;  // folders then files, rebuilt on demand
    bool loaded = false;
    bool isSdCardRoot = false;
    bool isPhoneStorageRoot = false;
    bool ownsChildren = true;
};

// The part after the last separator; empty when there is none or it is the first character.
std::wstring TextAfterLast(wchar_t separator, const std::wstring& text);
// The text up to and including the last "/"; empty when there is none or it is first.
std::wstring PathUpToLastSlash(const std::wstring& text);
// Whether path lies strictly below folder (folder + "/" begins it), letter case ignored.
bool PathIsBelow(const std::wstring& path, const std::wstring& folder);
// A size in units of 1000 bytes, rounded half up ("1,235KB").
std::wstring FormatSizeInKb(std::uint64_t bytes);
