/*
 * Gives one job a folder of its own and takes it away again. PrivateWorkFolder checks the purpose,
 * prepares the parent, sweeps it once per process, then makes and opens the new folder; the
 * WorkFolder it returns owns path and descriptor and removes the tree when destroyed or assigned
 * over. The process id written into the name is what lets a later process tell abandoned folders
 * from those whose process still runs.
 */
#include "platform/base/work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/known_folders.h"
#include "platform/base/remove_tree.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/safe_paths.h"

namespace vexa::platform {

namespace {

constexpr std::time_t kStaleAfterSeconds = 24 * 60 * 60;
constexpr std::size_t kRandomPartLength = 6;  // mkdtemp's "XXXXXX"

// Creates every missing folder of the path with mode 0700.
bool CreateFolders(const std::string& path) {
    // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b", where npos lets substr
    // take the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// The process id in a work folder's name "<purpose>-<pid>-XXXXXX"; 0 for other names.
pid_t OwnerOf(const std::string& name) {
    // For "scan-412-Ab3dE9" the rest is "scan-412" and the result 412; the length test also keeps
    // the index from wrapping below zero.
    if (name.size() < kRandomPartLength + 3 || name[name.size() - kRandomPartLength - 1] != '-') {
        return 0;
    }
    const std::string rest = name.substr(0, name.size() - kRandomPartLength - 1);
    const std::size_t dash = rest.rfind('-');
    if (dash == std::string::npos || dash + 1 == rest.size() || dash == 0) {
        return 0;
    }
    pid_t pid = 0;
    for (std::size_t i = dash + 1; i < rest.size(); ++i) {
        // The bound is tested before the digit is added, so pid ends at 1000000009 at most and
        // cannot overflow.
        if (rest[i] < '0' || rest[i] > '9' || pid > 100000000) {
            return 0;
        }
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
}

bool ProcessIsGone(pid_t pid) {
    // Signal 0 only tests for existence; EPERM means the process lives under another user, so just
    // ESRCH counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::vector<std::string> StaleWorkFolders(const std::string& parent) {
    std::vector<std::string> stale;
    DIR* listing = ::opendir(parent.c_str());
    if (!listing) {
        return stale;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const pid_t owner = OwnerOf(name);
        struct stat info {};
        if (owner <= 0 || owner == ::getpid() ||
            ::fstatat(::dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            now - info.st_mtime > kStaleAfterSeconds && ProcessIsGone(owner)) {
            stale.push_back(parent + "/" + name);
        }
    }
    ::closedir(listing);
    return stale;
}

void SweepOnce(const std::string& parent) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Recorded before the sweep, so another thread neither sweeps this parent again nor waits
        // for it.
        if (!swept.insert(parent).second) {
            return;
        }
    }
    for (const std::string& folder : StaleWorkFolders(parent)) {
        RemoveTreeNoFollow(folder);
    }
}

}  // namespace

WorkFolder::~WorkFolder() {
    Remove();
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)) {
    // A moved-from string may keep its text, and the destructor would then remove the folder the
    // new owner holds.
    other.path_.clear();
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        fd_ = std::move(other.fd_);
        other.path_.clear();
    }
    return *this;
}

void WorkFolder::Remove() {
    fd_.Reset();
    if (!path_.empty()) {
        RemoveTreeNoFollow(path_);
        path_.clear();
    }
}

std::string DefaultWorkFolderParent() {
    return UserCacheFolder() + "/work";
}

std::optional<WorkFolder> PrivateWorkFolder(std::string_view purpose, const std::string& parent) {
    if (!IsPlainLocalName(purpose)) {
        return std::nullopt;
    }
    std::string folder = parent;
    // Only the default parent is made here; a parent named by the caller must exist, or mkdtemp
    // fails and nothing is returned.
    if (folder.empty()) {
        folder = DefaultWorkFolderParent();
        if (!CreateFolders(folder) || !EnsurePrivateFolder(folder)) {
            return std::nullopt;
        }
    }
    // Makes "/a/" and "/a" one entry in the sweep's set; a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    SweepOnce(folder);
    std::string pattern =
        folder + "/" + std::string(purpose) + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        return std::nullopt;
    }
    UniqueFd fd(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        ::rmdir(pattern.c_str());
        return std::nullopt;
    }
    return WorkFolder(std::move(pattern), std::move(fd));
}

}  // namespace vexa::platform
