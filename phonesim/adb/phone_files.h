// The simulated phone's file tree: a folder on the host stands for the phone's "/".
// Phone paths never leave that folder: a ".." part is refused, and no symbolic link is
// followed on the way (a link itself can be listed, examined and removed).
// Errors are errno values; 0 is success.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/unique_fd.h"

namespace vexa::phonesim::adb {

struct DirectoryEntry {
    std::string name;
    struct stat status {};
};

// A file being written under a hidden name; it replaces its target only on Commit and
// disappears when dropped uncommitted, so that an interrupted transfer leaves nothing.
class NewFile {
  public:
    NewFile() = default;
    NewFile(platform::UniqueFd folder, std::string hiddenName, std::string finalName,
            platform::UniqueFd file);
    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;

    int fd() const { return file_.get(); }
    // Sets the modification time and moves the file into place.
    int Commit(std::int64_t modifiedSeconds);

  private:
    void Discard();

    platform::UniqueFd folder_;
    std::string hiddenName_;
    std::string finalName_;
    platform::UniqueFd file_;
};

class PhoneFiles {
  public:
    // hostRoot must be an existing folder.
    explicit PhoneFiles(std::filesystem::path hostRoot);

    const std::filesystem::path& hostRoot() const { return hostRoot_; }

    // The status of the path itself (a link is not followed).
    int Stat(std::string_view phonePath, struct stat* out) const;
    // The entries of a folder, without "." and "..".
    int List(std::string_view phonePath, std::vector<DirectoryEntry>* out) const;
    int OpenForReading(std::string_view phonePath, platform::UniqueFd* out) const;
    // Creates missing parent folders and a new file of exactly that mode (the umask does
    // not apply) that replaces phonePath on Commit.
    int CreateFile(std::string_view phonePath, mode_t mode, NewFile* out) const;
    // Removes a file or a link (not a folder).
    int Remove(std::string_view phonePath) const;
    // Creates a folder and any missing folder above it; an existing folder is no error.
    int MakeFolder(std::string_view phonePath) const;
    // Removes a file, a link or a folder with everything in it; links inside are removed,
    // never followed. The root itself stays.
    int RemoveTree(std::string_view phonePath) const;
    // Renames or moves within the tree; an existing target is not replaced (EEXIST), and
    // a folder does not move into itself.
    int Rename(std::string_view from, std::string_view to) const;
    // Copies a file, or a folder with its files and folders (links are skipped), to a new
    // path; an existing target is not replaced, and a folder is not copied into itself.
    // Each file appears only once it is whole.
    int Copy(std::string_view from, std::string_view to) const;
    // Where the regular file at phonePath lies on the host.
    int HostPathOfFile(std::string_view phonePath, std::filesystem::path* out) const;

  private:
    struct Resolved {
        platform::UniqueFd parent;
        std::string leaf;           // empty for the root itself
        std::string relative;       // the clean path below the root
        bool mustBeFolder = false;  // the path ended in "/"
    };
    int Resolve(std::string_view phonePath, bool createParents, Resolved* out) const;
    // Both ends of a rename or copy: neither is the phone's root, and the target is not the
    // source or below it. 0, or the error to answer.
    int ResolveSourceAndTarget(std::string_view from, std::string_view to, Resolved* source,
                               Resolved* target) const;
    int StatResolved(const Resolved& path, struct stat* out) const;

    std::filesystem::path hostRoot_;
};

}  // namespace vexa::phonesim::adb
