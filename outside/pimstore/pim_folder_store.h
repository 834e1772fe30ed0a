// The PC's personal information store: a folder in the vdir convention, one item per file
// ("<id>.vcf" for a contact, "<id>.ics" for an event), the file's name without its extension
// being the item's id. The store lists, reads and replaces its items and never touches files
// of other kinds (hidden files, other extensions, sub-folders).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // The bytes of an item; none when it cannot be read.
    std::optional<std::string> Read(std::string_view id) const;

    // Replaces the item atomically (readers see the old file or the new one); false when the id
    // is refused or the file could not be written whole (the old one then stays).
    bool Write(std::string_view id, std::string_view bytes) const;

    // A fresh id no item of the folder has yet (a random UUID in its text form).
    std::string NewId() const;

  private:
    std::string folder_;
    std::string extension_;
};

// The default folder of a kind of item ("contacts", "calendar"): "pim/<kind>" in the suite's
// folder of the user's data folder ("$XDG_DATA_HOME/VexaPhoneZunari", else
// "~/.local/share/VexaPhoneZunari").
std::string DefaultPimFolder(std::string_view kind);

}  // namespace vexa::pim
