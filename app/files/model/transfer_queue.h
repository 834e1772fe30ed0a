// The entries of the file manager's transfer queues: PC-to-phone and phone-to-PC transfers
// (tagTransportWork) and copies or moves on the phone (PastWork). A queue holds them by value
// in the order they run; a folder's entry always comes before the entries of its contents.
// The model builds and executes them (FsModel::Build...Queue, FsModel::...Item).
//
// Paths are kept whole: an entry whose path passes kFsMaxPath characters is never cut, its
// execution fails with code 8 instead. Local (PC) paths use the local separator "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FsItem;

inline constexpr int kTransferExport = 1;  // phone to PC
inline constexpr int kTransferImport = 2;  // PC to phone
inline constexpr wchar_t kLocalSeparator = L'/';

struct tagTransportWork {
    FsItem* destFolder = nullptr;  // imports: the target folder; the folder search starts here
    std::wstring phonePath;        // exports: set on file entries only
    std::wstring pcPath;           // imports: set on file entries only
    int direction = 0;
    int isFolder = 0;
    std::uint64_t size = 0;  // imports: the PC file's whole size; exports: the node's size
    // Exports: the PC folder chosen for the whole export, which every pcPath stays below.
    std::wstring pcRoot;
    // Exports: a phone name on the way that cannot be a local name; the entry fails (code 5).
    bool refusedName = false;
};

struct PastWork {
    FsItem* item = nullptr;        // the source
    FsItem* baseFolder = nullptr;  // the folder of the selected item this entry descends from
    FsItem* destFolder = nullptr;  // the paste target; the folder search starts here
    std::wstring targetPath;       // the phone folder this entry goes into
    std::int32_t size = 0;
    int isFolder = 0;
    std::wstring name;  // the name the entry is created under
};

using TransportQueue = std::vector<tagTransportWork>;
using PastQueue = std::vector<PastWork>;

// After the user kept the existing item beside a new one: the queued paths at and below
// oldPath (letter case ignored) get newName for oldPath's last component, from the first
// entry at oldPath up to the first entry that lies elsewhere. Exports rewrite pcPath,
// imports phonePath; the rest of each path keeps its stored letter case.
void RenameInTransportQueue(TransportQueue& queue, int direction, const std::wstring& oldPath,
                            const std::wstring& newName);
// The same over targetPath + "/" + name of each copy or move entry.
void RenameInPastQueue(const std::wstring& oldPath, const std::wstring& newName, PastQueue& queue);
