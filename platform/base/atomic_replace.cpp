/*
 * Replaces files by writing the new content to a temporary file in the same folder and renaming it
 * over the target. AtomicReplaceFile flushes the content before the rename and the folder after
 * it. BatchedFileReplace puts off the flush: Stage only writes and records the pair of names, and
 * Commit flushes once, renames in order and then flushes each folder once. Failing steps remove
 * their temporary file and keep errno from the step that failed.
 */
#include "platform/base/atomic_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/unique_fd.h"

namespace vexa::platform {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/etc/a.txt" gives "/etc".
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself survive a power cut.
void SyncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

}  // namespace

bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the loop goes on with the rest. An interrupted
        // call has written nothing, and the same bytes are tried again.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool CopyAllBytes(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (!WriteAllBytes(to, std::string_view(buffer, static_cast<std::size_t>(got)))) {
            return false;
        }
    }
}

namespace {

// A new file "<path>.XXXXXX" beside `path` (created exclusively) filled by the writer, with
// the mode, flushed to disk when asked; its path, or empty (nothing left behind) on failure.
std::string WriteTemporaryBeside(const std::string& path, const FileWriter& writer, mode_t mode,
                                 bool flush) {
    // A path ending in a slash names no file. The empty test comes first because back() needs at
    // least one character.
    if (path.empty() || path.back() == '/') {
        return {};
    }
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the X characters in place, so temporary holds the real name afterwards.
    UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid()) {
        return {};
    }
    // The steps stop at the first failure. The mode is set before the file can appear under its
    // final name, and Close counts as well because some write errors are reported only there.
    const bool written = writer(file.get()) && ::fchmod(file.get(), mode) == 0 &&
                         (!flush || ::fsync(file.get()) == 0) && file.Close();
    if (!written) {
        // unlink may change errno, so the first error is saved and put back for the caller.
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return {};
    }
    return temporary;
}

bool RenameOver(const std::string& temporary, const std::string& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

bool AtomicReplaceFile(const std::string& path, const FileWriter& writer, mode_t mode) {
    // The content must be on disk before the rename, or a crash could leave the new name pointing
    // at incomplete data.
    const std::string temporary = WriteTemporaryBeside(path, writer, mode, true);
    if (temporary.empty() || !RenameOver(temporary, path)) {
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

BatchedFileReplace::~BatchedFileReplace() {
    Discard();
}

void BatchedFileReplace::Discard() {
    for (const auto& [temporary, target] : staged_) {
        ::unlink(temporary.c_str());
    }
    staged_.clear();
}

bool BatchedFileReplace::Stage(const std::string& path, std::string_view bytes) {
    // No flush here; Commit does it for the whole batch.
    std::string temporary = WriteTemporaryBeside(
        path, [bytes](int fd) { return WriteAllBytes(fd, bytes); }, mode_, false);
    if (temporary.empty()) {
        return false;
    }
    staged_.emplace_back(std::move(temporary), path);
    return true;
}

bool BatchedFileReplace::Commit() {
    if (staged_.empty()) {
        return true;
    }
    // One flush of the file system puts every new content on disk before any rename.
    bool flushed = false;
    {
        UniqueFd folder(
            ::open(FolderOf(staged_.front().second).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        flushed = folder.valid() && ::syncfs(folder.get()) == 0;
    }
    bool all = true;
    for (const auto& [temporary, target] : staged_) {
        // If the common flush failed, each file is flushed by itself before its rename. One that
        // cannot be flushed is removed and its target keeps the old content, while the others
        // still go ahead.
        if (!flushed) {
            UniqueFd file(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
            if (!file.valid() || ::fsync(file.get()) != 0) {
                ::unlink(temporary.c_str());
                all = false;
                continue;
            }
        }
        // RenameOver stands first so that it runs even after an earlier failure; the other way
        // round, && would skip the remaining renames.
        all = RenameOver(temporary, target) && all;
    }
    std::vector<std::string> folders;
    for (const auto& [temporary, target] : staged_) {
        std::string folder = FolderOf(target);
        // A thousand targets in one folder lead to a single folder flush.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    // The folder names have been copied out by now, and with the list empty the destructor has
    // nothing left to unlink.
    staged_.clear();
    for (const std::string& folder : folders) {
        SyncFolder(folder);
    }
    return all;
}

bool AtomicReplaceFileBytes(const std::string& path, std::string_view bytes, mode_t mode) {
    // The lambda holds only a view, which suffices because the writer runs before this call
    // returns.
    return AtomicReplaceFile(
        path, [bytes](int fd) { return WriteAllBytes(fd, bytes); }, mode);
}

}  // namespace vexa::platform
