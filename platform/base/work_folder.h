// Private work folders: a fresh folder of this user for the files of one job, removed with
// everything in it when the job is done.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace vexa::platform {

// A folder made by PrivateWorkFolder; removes its whole tree (links as links) when it goes.
class WorkFolder {
  public:
    WorkFolder(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    ~WorkFolder();
    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }
    // The folder, open, for creating files in it with OpenNewFileNoFollow.
    int fd() const { return fd_.get(); }

  private:
    void Remove();

    std::string path_;
    UniqueFd fd_;
};

// The default parent of work folders: "<UserCacheFolder()>/work". Large staged files go there
// rather than into the runtime folder, which is a small memory file system.
std::string DefaultWorkFolderParent();

// A new folder "<purpose>-<pid>-XXXXXX" of mode 0700 (mkdtemp) in `parent`, by default
// DefaultWorkFolderParent() (created private when missing); a caller that renames results
// into place names a parent on the same file system. The first call for a parent in a process
// first removes the work folders there of processes that are gone, when older than a day.
// Nothing when the purpose is no plain name or the folder cannot be made.
std::optional<WorkFolder> PrivateWorkFolder(std::string_view purpose,
                                            const std::string& parent = std::string());

}  // namespace vexa::platform
