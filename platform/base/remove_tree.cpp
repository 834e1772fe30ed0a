/*
 * Deletes a tree depth first, working from open folder descriptors and single names instead of
 * whole paths. RemoveTreeNoFollow splits the path into parent and last name, opens the parent and
 * hands the name to RemoveEntry, which calls itself for the names EntryNames lists. One entry that
 * fails does not stop its siblings, but it makes the final result false.
 */
#include "platform/base/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"

namespace vexa::platform {

namespace {

// Collects the names before the caller deletes anything, so no listing is open while entries go.
// The duplicate shares its read position with folderFd, hence the rewind. A folder that cannot be
// listed gives an empty result; if it does hold entries, removing it then fails.
std::vector<std::string> EntryNames(int folderFd) {
    std::vector<std::string> names;
    // fdopendir takes ownership of the descriptor it is given.
    const int listingFd = ::dup(folderFd);
    if (listingFd < 0) {
        return names;
    }
    DIR* listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

// Removes the entry `name` of the open folder.
bool RemoveEntry(int parentFd, const std::string& name) {
    struct stat info {};
    if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that vanished in the meantime counts as removed.
        return errno == ENOENT;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT;
    }
    UniqueFd folder(
        ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // EACCES here can mean that the folder's own mode denies reading, so the owner bits are added
    // and the open is tried once more: 0000 becomes 0700.
    if (!folder.valid() && errno == EACCES) {
        ::fchmodat(parentFd, name.c_str(), (info.st_mode & 07777) | S_IRWXU, 0);
        folder.Reset(
            ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder.valid()) {
        return false;
    }
    // Deleting entries needs write and search permission, not just the read that let the folder
    // open: 0555 becomes 0755 here.
    if ((info.st_mode & S_IRWXU) != S_IRWXU) {
        ::fchmod(folder.get(), (info.st_mode & 07777) | S_IRWXU);
    }
    bool emptied = true;
    for (const std::string& entry : EntryNames(folder.get())) {
        // The call stands left of && so that it still runs after an earlier entry has failed.
        emptied = RemoveEntry(folder.get(), entry) && emptied;
    }
    folder.Reset();
    return emptied && (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

}  // namespace

bool RemoveTreeNoFollow(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string trimmed = path;
    // With its trailing slash, "/a/b/" would split into "/a/b" and an empty name; trimmed, it
    // gives "/a" and "b".
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    if (trimmed == "/") {
        return false;
    }
    const std::size_t slash = trimmed.rfind('/');
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (name == "." || name == "..") {
        return false;
    }
    // O_PATH is enough for the *at calls and needs no read permission on the parent. Links on the
    // way to the parent are followed; only the last name is not.
    UniqueFd parentFd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.valid()) {
        return errno == ENOENT;
    }
    return RemoveEntry(parentFd.get(), name);
}

}  // namespace vexa::platform
