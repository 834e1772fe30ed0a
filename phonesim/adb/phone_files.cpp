/*
 * Carries out file operations on phone paths below a host folder. Resolve walks a path one folder
 * at a time with openat and yields an open descriptor of the parent plus the last name; the file
 * operations then act on that pair, so renaming a folder above does not change what they reach.
 * New contents are written under a hidden name in the target folder, held by a NewFile, and Commit
 * renames them into place, for single new files and for copies alike. Failures come back as errno
 * values, which must be read before another call can change them.
 */
#include "phonesim/adb/phone_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vexa::phonesim::adb {

namespace {

// O_NOFOLLOW makes openat fail on a link and O_DIRECTORY on anything that is not a folder, so each
// step down enters a real folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Drops empty parts and ".", so "/data//local/./tmp/" gives data, local and tmp, and "/" gives
// nothing. ".." is kept for Resolve to refuse. The views point into path's characters, which must
// outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// The process id and the counter keep simultaneous writes of the same name apart: "a.txt" may
// become ".a.txt.part812-3".
std::string HiddenNameFor(const std::string& leaf) {
    static std::atomic<unsigned> counter{0};
    return "." + leaf + ".part" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// The names in a folder, without "." and "..".
int NamesIn(int folderFd, std::vector<std::string>* out) {
    // closedir also closes the descriptor under the stream, so the stream gets a duplicate and the
    // caller can go on using folderFd.
    const int own = dup(folderFd);
    DIR* dir = own >= 0 ? fdopendir(own) : nullptr;
    if (dir == nullptr) {
        // close may overwrite errno, so the reason is saved first.
        const int error = errno;
        if (own >= 0) {
            close(own);
        }
        return error;
    }
    // A duplicate shares its read position with folderFd, so an earlier reading could have left it
    // at the end.
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            out->push_back(name);
        }
    }
    closedir(dir);
    return 0;
}

// Works depth first, because AT_REMOVEDIR takes only an empty folder. Anything that is not a
// folder, a link included, is unlinked by name. The first error ends the walk, and what was
// already removed stays removed.
int RemoveAt(int folderFd, const std::string& name) {
    struct stat status;
    if (fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return unlinkat(folderFd, name.c_str(), 0) == 0 ? 0 : errno;
    }
    platform::UniqueFd folder(openat(folderFd, name.c_str(), kFolderFlags));
    std::vector<std::string> names;
    if (!folder.valid()) {
        return errno;
    }
    // The names are gathered before the first one is removed, so deletions do not disturb a
    // directory reading in progress.
    if (const int error = NamesIn(folder.get(), &names); error != 0) {
        return error;
    }
    for (const std::string& inner : names) {
        if (const int error = RemoveAt(folder.get(), inner); error != 0) {
            return error;
        }
    }
    return unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Copies until read returns 0. A write may take less than it was given: with 1000 bytes read and
// 600 written, done is 600 and the next write gets the remaining 400. EINTR on either side only
// repeats the call.
int CopyBytes(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t written =
                write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (written < 0 && errno != EINTR) {
                return errno;
            }
            done += written > 0 ? written : 0;
        }
    }
}

// Copies what the name holds into a new name of the target folder; links and other
// special files are skipped.
int CopyAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
    struct stat status;
    if (fstatat(fromFolder, fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (S_ISDIR(status.st_mode)) {
        // mkdirat fails with EEXIST on a taken name, so a folder is not merged into an existing
        // one.
        if (mkdirat(toFolder, toName.c_str(), status.st_mode & 0777) != 0) {
            return errno;
        }
        platform::UniqueFd source(openat(fromFolder, fromName.c_str(), kFolderFlags));
        platform::UniqueFd target(openat(toFolder, toName.c_str(), kFolderFlags));
        std::vector<std::string> names;
        if (!source.valid() || !target.valid()) {
            return errno;
        }
        if (const int error = NamesIn(source.get(), &names); error != 0) {
            return error;
        }
        for (const std::string& name : names) {
            if (const int error = CopyAt(source.get(), name, target.get(), name); error != 0) {
                return error;
            }
        }
        return 0;
    }
    // Success without a copy lets the loop over the enclosing folder go on to the next name.
    if (!S_ISREG(status.st_mode)) {
        return 0;
    }
    platform::UniqueFd source(
        openat(fromFolder, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const std::string hidden = HiddenNameFor(toName);
    // O_EXCL ensures that the bytes go into a file created by this call. The umask applies to this
    // mode, unlike in CreateFile, which follows up with fchmod.
    platform::UniqueFd file(openat(toFolder, hidden.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   status.st_mode & 0777));
    platform::UniqueFd folder(dup(toFolder));
    if (!source.valid() || !file.valid() || !folder.valid()) {
        return errno;
    }
    // The NewFile below takes over the descriptor, so its number is kept for writing. From then on
    // an early return removes the hidden file through the destructor.
    const int raw = file.get();
    NewFile copy(std::move(folder), hidden, toName, std::move(file));
    if (const int error = CopyBytes(source.get(), raw); error != 0) {
        return error;
    }
    // The copy gets the source's modification time in whole seconds.
    return copy.Commit(status.st_mtim.tv_sec);
}

}  // namespace

// Takes over both descriptors. hiddenName must be a name in folder and file the open descriptor of
// it, since Commit and Discard reach the file by that name.
NewFile::NewFile(platform::UniqueFd folder, std::string hiddenName, std::string finalName,
                 platform::UniqueFd file)
    : folder_(std::move(folder)),
      hiddenName_(std::move(hiddenName)),
      finalName_(std::move(finalName)),
      file_(std::move(file)) {}

NewFile::~NewFile() {
    Discard();
}

// The members are default-constructed before the assignment, so its Discard finds no hidden name
// and does nothing.
NewFile::NewFile(NewFile&& other) noexcept {
    *this = std::move(other);
}

// The file held so far is discarded before the other one is taken over. std::exchange leaves the
// other's hidden name surely empty, which a plain move does not promise, so its destructor has
// nothing to remove.
NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        Discard();
        folder_ = std::move(other.folder_);
        hiddenName_ = std::exchange(other.hiddenName_, {});
        finalName_ = std::move(other.finalName_);
        file_ = std::move(other.file_);
    }
    return *this;
}

// A non-empty hiddenName_ means that an unfinished file is still to be removed. Clearing it makes
// a second call do nothing, and Commit clears it after the rename so that the destructor leaves
// the finished file alone.
void NewFile::Discard() {
    if (folder_.valid() && !hiddenName_.empty()) {
        unlinkat(folder_.get(), hiddenName_.c_str(), 0);
    }
    hiddenName_.clear();
}

int NewFile::Commit(std::int64_t modifiedSeconds) {
    if (!file_.valid()) {
        return EBADF;
    }
    // The first entry is the access time, the second the modification time. They are set after the
    // caller's last write, because a later write would change the modification time again.
    const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(modifiedSeconds), 0}};
    futimens(file_.get(), times);
    file_.Reset();
    // Both names lie in the same folder, so the rename swaps the finished file in as one step,
    // replacing an existing file of that name.
    if (renameat(folder_.get(), hiddenName_.c_str(), folder_.get(), finalName_.c_str()) != 0) {
        // Discard calls unlinkat, which may change errno.
        const int error = errno;
        Discard();
        return error;
    }
    hiddenName_.clear();
    return 0;
}

PhoneFiles::PhoneFiles(std::filesystem::path hostRoot) : hostRoot_(std::move(hostRoot)) {}

// Opens each folder above the last part and keeps only the latest. For "/data/app/x.apk", out gets
// the descriptor of app, the leaf "x.apk" and the relative path "data/app/x.apk". The last part
// itself is not looked up: it may be missing or a link, and callers must check it. For "/" the
// leaf is empty and parent is the root folder itself. out is filled only on success.
int PhoneFiles::Resolve(std::string_view phonePath, bool createParents, Resolved* out) const {
    const std::vector<std::string_view> parts = SplitPath(phonePath);
    for (std::string_view part : parts) {
        if (part == "..") {
            return EACCES;
        }
    }
    // There is no O_NOFOLLOW here, so the host root itself may be reached through a link; links
    // are refused only below it.
    platform::UniqueFd folder(open(hostRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return errno;
    }
    std::string relative;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string name(parts[i]);
        platform::UniqueFd next(openat(folder.get(), name.c_str(), kFolderFlags));
        if (!next.valid() && errno == ENOENT && createParents) {
            // EEXIST means that the folder appeared after the first openat. The openat below then
            // decides whether it can be entered.
            if (mkdirat(folder.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
                return errno;
            }
            next.Reset(openat(folder.get(), name.c_str(), kFolderFlags));
        }
        if (!next.valid()) {
            return errno;
        }
        folder = std::move(next);
        relative += name + "/";
    }
    out->parent = std::move(folder);
    out->leaf = parts.empty() ? std::string() : std::string(parts.back());
    out->relative = relative + out->leaf;
    // SplitPath loses a trailing slash, so it is recorded here for StatResolved to check.
    out->mustBeFolder = !phonePath.empty() && phonePath.back() == '/';
    return 0;
}

int PhoneFiles::StatResolved(const Resolved& path, struct stat* out) const {
    // With an empty leaf the parent descriptor is the root, the very thing to examine.
    const int rc = path.leaf.empty()
                       ? fstat(path.parent.get(), out)
                       : fstatat(path.parent.get(), path.leaf.c_str(), out, AT_SYMLINK_NOFOLLOW);
    if (rc != 0) {
        return errno;
    }
    // "name/" names a folder; a link is not followed to one.
    return path.mustBeFolder && !S_ISDIR(out->st_mode) ? ENOTDIR : 0;
}

int PhoneFiles::Stat(std::string_view phonePath, struct stat* out) const {
    Resolved path;
    const int error = Resolve(phonePath, false, &path);
    return error != 0 ? error : StatResolved(path, out);
}

int PhoneFiles::List(std::string_view phonePath, std::vector<DirectoryEntry>* out) const {
    Resolved path;
    if (const int error = Resolve(phonePath, false, &path); error != 0) {
        return error;
    }
    platform::UniqueFd folder(path.leaf.empty()
                                  ? dup(path.parent.get())
                                  : openat(path.parent.get(), path.leaf.c_str(), kFolderFlags));
    if (!folder.valid()) {
        return errno;
    }
    DIR* dir = fdopendir(folder.get());
    if (dir == nullptr) {
        return errno;
    }
    folder.Release();  // the directory stream owns the descriptor now
    out->clear();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        DirectoryEntry item{name, {}};
        // An entry whose status cannot be read, for instance because it was removed after readdir
        // returned it, is left out and the listing goes on.
        if (fstatat(dirfd(dir), name.c_str(), &item.status, AT_SYMLINK_NOFOLLOW) == 0) {
            out->push_back(std::move(item));
        }
    }
    closedir(dir);
    return 0;
}

int PhoneFiles::OpenForReading(std::string_view phonePath, platform::UniqueFd* out) const {
    Resolved path;
    if (const int error = Resolve(phonePath, false, &path); error != 0) {
        return error;
    }
    struct stat status;
    if (const int error = StatResolved(path, &status); error != 0) {
        return error;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(status.st_mode)) {
        // Links are not followed; devices and pipes are not files to copy.
        return EACCES;
    }
    // O_NOFOLLOW still refuses the name if it has become a link since its status was read.
    out->Reset(openat(path.parent.get(), path.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return out->valid() ? 0 : errno;
}

int PhoneFiles::CreateFile(std::string_view phonePath, mode_t mode, NewFile* out) const {
    Resolved path;
    if (const int error = Resolve(phonePath, true, &path); error != 0) {
        return error;
    }
    if (path.leaf.empty()) {
        return EISDIR;
    }
    struct stat status;
    // An error here, such as ENOENT for a new file, does not stop the creation. A folder is
    // refused now, before data is written, since a file cannot be renamed over it.
    if (StatResolved(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    const std::string hidden = HiddenNameFor(path.leaf);
    platform::UniqueFd file(openat(path.parent.get(), hidden.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   mode & 0777));
    // The file gets the mode the sender asked for, whatever this process's umask takes away.
    if (!file.valid() || fchmod(file.get(), mode & 0777) != 0) {
        return errno;
    }
    *out = NewFile(std::move(path.parent), hidden, path.leaf, std::move(file));
    return 0;
}

int PhoneFiles::Remove(std::string_view phonePath) const {
    Resolved path;
    if (const int error = Resolve(phonePath, false, &path); error != 0) {
        return error;
    }
    if (path.leaf.empty()) {
        return EISDIR;
    }
    return unlinkat(path.parent.get(), path.leaf.c_str(), 0) == 0 ? 0 : errno;
}

int PhoneFiles::MakeFolder(std::string_view phonePath) const {
    Resolved path;
    if (const int error = Resolve(phonePath, true, &path); error != 0) {
        return error;
    }
    struct stat status;
    // This also answers for "/": its leaf is empty, StatResolved examines the root folder, and
    // mkdirat is not reached.
    if (StatResolved(path, &status) == 0) {
        return S_ISDIR(status.st_mode) ? 0 : EEXIST;
    }
    return mkdirat(path.parent.get(), path.leaf.c_str(), 0755) == 0 ? 0 : errno;
}

int PhoneFiles::RemoveTree(std::string_view phonePath) const {
    Resolved path;
    if (const int error = Resolve(phonePath, false, &path); error != 0) {
        return error;
    }
    return path.leaf.empty() ? EBUSY : RemoveAt(path.parent.get(), path.leaf);
}

namespace {

// Whether `inner` is `outer` or lies below it (clean relative paths).
bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    // The slash test keeps siblings apart: "a/bc" begins with "a/b" but does not lie below it,
    // while "a/b/c" does.
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            inner[outer.size()] == '/');
}

}  // namespace

int PhoneFiles::ResolveSourceAndTarget(std::string_view from, std::string_view to, Resolved* source,
                                       Resolved* target) const {
    if (const int error = Resolve(from, false, source); error != 0) {
        return error;
    }
    // Parents are not created for the target either, so a missing target folder ends in ENOENT.
    if (const int error = Resolve(to, false, target); error != 0) {
        return error;
    }
    if (source->leaf.empty() || target->leaf.empty()) {
        return EBUSY;
    }
    if (IsSameOrBelow(target->relative, source->relative)) {
        return EINVAL;
    }
    return 0;
}

int PhoneFiles::Rename(std::string_view from, std::string_view to) const {
    Resolved source;
    Resolved target;
    if (const int error = ResolveSourceAndTarget(from, to, &source, &target); error != 0) {
        return error;
    }
    // RENAME_NOREPLACE makes the kernel check for an existing target and rename in one step, so no
    // separate check is needed.
    return renameat2(source.parent.get(), source.leaf.c_str(), target.parent.get(),
                     target.leaf.c_str(), RENAME_NOREPLACE) == 0
               ? 0
               : errno;
}

int PhoneFiles::Copy(std::string_view from, std::string_view to) const {
    Resolved source;
    Resolved target;
    if (const int error = ResolveSourceAndTarget(from, to, &source, &target); error != 0) {
        return error;
    }
    struct stat status;
    // This must come before CopyAt: Commit's rename replaces an existing file, and the clean-up
    // after an error would delete a target that was there before.
    if (fstatat(target.parent.get(), target.leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    const int error = CopyAt(source.parent.get(), source.leaf, target.parent.get(), target.leaf);
    if (error != 0) {
        RemoveAt(target.parent.get(), target.leaf);  // no half copy stays behind
    }
    return error;
}

// The result is built from the cleaned relative path, which has no leading slash. With an absolute
// path on its right, operator/ would drop hostRoot_.
int PhoneFiles::HostPathOfFile(std::string_view phonePath, std::filesystem::path* out) const {
    Resolved path;
    if (const int error = Resolve(phonePath, false, &path); error != 0) {
        return error;
    }
    struct stat status;
    if (const int error = StatResolved(path, &status); error != 0) {
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        return S_ISDIR(status.st_mode) ? EISDIR : EACCES;
    }
    *out = hostRoot_ / path.relative;
    return 0;
}

}  // namespace vexa::phonesim::adb
