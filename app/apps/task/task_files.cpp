/*
 * Wraps the file calls that tasks need, taking wide paths and converting them to UTF-8 for the
 * system. Failures come back as an empty optional or false, not as exceptions of their own.
 * MoveToUniqueName combines the two helpers: it tries a rename that refuses to replace, and
 * numbers the name until one is free.
 */
#include "app/apps/task/task_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/text_convert.h"

namespace vexa::task {

namespace {

using text::WideToUtf8;

std::wstring Numbered(const std::wstring& path, int n) {
    const auto dot = path.rfind(L'.');
    const auto slash = path.find_last_of(L"\\/");
    // A dot before the last separator belongs to a folder: "a.b/file" becomes "a.b/file(1)", while
    // "maps.v2.apk" becomes "maps.v2(1).apk".
    const bool hasExtension =
        dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    const std::wstring::size_type at = hasExtension ? dot : path.size();
    return path.substr(0, at) + L"(" + std::to_wstring(n) + L")" + path.substr(at);
}

// Renames without ever replacing a file at the target; EEXIST when one is there.
int RenameNoReplace(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors mean that the file system or the kernel lacks the flag; any other error is
    // the real outcome of the rename.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: look first, then rename.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0)
        return EEXIST;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::wstring TaskFileTitle(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    std::wstring title = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, unlike Numbered, which splits at the last one; a name that starts
    // with a dot gives an empty title.
    const auto dot = title.find(L'.');
    if (dot != std::wstring::npos)
        title.resize(dot);
    return title;
}

std::optional<std::uint64_t> TaskFileLength(const std::wstring& path) {
    const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool TaskFileExists(const std::wstring& path) {
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return !path.empty() && ::lstat(WideToUtf8(path).c_str(), &info) == 0;
}

std::optional<std::wstring> MoveToUniqueName(const std::wstring& source,
                                             const std::wstring& target) {
    const std::string from = WideToUtf8(source);
    std::wstring candidate = target;
    for (int n = 1;; ++n) {
        const int error = RenameNoReplace(from, WideToUtf8(candidate));
        if (error == 0)
            return candidate;
        // Only a taken name is worth another try; repeating after other errors, such as a missing
        // source, would loop without end.
        if (error != EEXIST && error != ENOTEMPTY)
            return std::nullopt;
        // Numbers the original target, not the last candidate, so the second try after "a.apk" is
        // "a(2).apk" and not "a(1)(2).apk".
        candidate = Numbered(target, n);
    }
}

}  // namespace vexa::task
