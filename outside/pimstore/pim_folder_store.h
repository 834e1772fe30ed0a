// The PC's personal information store: a folder in the vdir convention, one item per file
// ("<id>.vcf" for a contact, "<id>.ics" for an event), the file's name without its extension
// being the item's id. The store lists, reads and replaces its items and never touches files
// of other kinds (hidden files, other extensions, sub-folders).
#pragma once

#include <optional>
#include <string>

#include <string_view>
#include <vector>
#include "platform/base/atomic_replace.h"

namespace vexa::pim {

struct PimItemFile {
    std::string id;    // the file name without the extension
    std::string path;  // the whole path
};

class PimFolderStore {
  public:
    // `extension` without its dot ("vcf", "ics").
    PimFolderStore(std::string folder, std::string extension);

    const std::string& Folder() const { return folder_; }

    // Makes the folder (and its parents) when it is missing; true when it is there now.
    bool EnsureFolder() const;

    // Every regular file "<id>.<extension>" directly in the folder, sorted by id. Links,
    // hidden files and other files are left out. Empty when the folder is missing.
    std::vector<PimItemFile> List() const;

    // The path of an item; none for an id that is not a plain file name (a path, "..",
    // a hidden name, control characters).
    std::optional<std::string> PathOf(std::string_view id) const;

    // The bytes of an item; none when it cannot be read or holds more than `limit` bytes.
    std::optional<std::string> Read(std::string_view id,
                                    std::size_t limit = static_cast<std::size_t>(-1)) const;

    // Replaces the item atomically (readers see the old file or the new one); false when the id
    // is refused or the file could not be written whole (the old one then stays).
    bool Write(std::string_view id, std::string_view bytes) const;

    // A fresh id no item of the folder has yet (a random UUID in its text form).
    std::string NewId() const;

    // The bytes of a file of the store's own beside the items (a hidden name such as
    // ".vexa-links"); none when it is missing, is no regular file or exceeds `limit`.
    std::optional<std::string> ReadOwnFile(std::string_view name, std::size_t limit) const;

  private:
    friend class PimWriteBatch;

    std::string folder_;
    std::string extension_;
};

// The writes of one run over a store: each item (and the store's own files) replaced
// atomically as PimFolderStore::Write does, but the disk flushed once for all at Commit
// instead of once per file. Until Commit no file changes; a batch ended without Commit
// changes nothing.
class PimWriteBatch {
  public:
    explicit PimWriteBatch(const PimFolderStore& store) : store_(store) {}

    // False when the id is refused or the content could not be written whole.
    bool Write(std::string_view id, std::string_view bytes);
    // A file of the store's own: a plain name of the folder.
    bool WriteOwnFile(std::string_view name, std::string_view bytes);
    // True when every write now holds; the folder is made when it is missing.
    bool Commit();
    std::size_t Pending() const { return batch_.Staged(); }

  private:
    const PimFolderStore& store_;
    platform::BatchedFileReplace batch_;
};

// The default folder of a kind of item ("contacts", "calendar"): "pim/<kind>" in the suite's
// folder of the user's data folder ("$XDG_DATA_HOME/VexaPhoneZunari", else
// "~/.local/share/VexaPhoneZunari").
std::string DefaultPimFolder(std::string_view kind);

}  // namespace vexa::pim
