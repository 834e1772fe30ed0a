/*
 * Checks names from outside and builds local paths from them. IsPlainLocalName is the one test for
 * a single component: LocalNameFromOutside applies it to the last part of a name,
 * OpenNewFileNoFollow to the file it creates, and JoinUnder, through SplitRelative, to each
 * component before ExistingPartIsLinkFree looks at the disk. The wide overloads convert to UTF-8,
 * call the narrow ones and convert back.
 */
#include "platform/base/safe_paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/base/text_convert.h"

namespace vexa::platform {

namespace {

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// C1 control characters (U+0080..U+009F) are "\xC2\x80".."\xC2\x9F" in UTF-8.
bool HoldsControlCharacter(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters below 0x20; the cast prevents that.
        const auto byte = static_cast<unsigned char>(name[i]);
        if (IsControl(byte)) {
            return true;
        }
        if (byte == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return true;
            }
        }
    }
    return false;
}

bool IsDriveLetterForm(std::string_view component) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return component.size() >= 2 && isLetter(component[0]) && component[1] == ':';
}

// The views returned point into the caller's text, which must outlive them unchanged. "a/b" gives
// "a" and "b"; "a//b" and "a/" are refused because an empty component is no plain name. The
// drive-letter test covers the first component only, so "x/c:d" passes.
std::optional<std::vector<std::string_view>> SplitRelative(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') {
        return std::nullopt;
    }
    std::vector<std::string_view> components;
    for (;;) {
        const std::size_t slash = relative.find('/');
        // Without a further slash the count is npos, which takes the whole rest as the last
        // component.
        const std::string_view component = relative.substr(0, slash);
        if (!IsPlainLocalName(component) || (components.empty() && IsDriveLetterForm(component))) {
            return std::nullopt;
        }
        components.push_back(component);
        if (slash == std::string_view::npos) {
            return components;
        }
        relative.remove_prefix(slash + 1);
    }
}

// Walks the components that exist below the root without following links. False when one of
// them is a link, or when one that has more below it is no folder.
bool ExistingPartIsLinkFree(const std::string& root,
                            const std::vector<std::string_view>& components) {
    UniqueFd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        // A root that does not exist yet holds no links and passes; any other failure to open it
        // refuses the path.
        return errno == ENOENT;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string name(components[i]);
        struct stat info {};
        if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Nothing can exist below a missing component, so the walk ends here with success.
            return errno == ENOENT;
        }
        if (S_ISLNK(info.st_mode)) {
            return false;
        }
        // The last component may be a file or a folder; it only must not be a link.
        if (i + 1 == components.size()) {
            return true;
        }
        if (!S_ISDIR(info.st_mode)) {
            return false;
        }
        // The argument is evaluated before Reset runs, so openat still looks the name up in the
        // current folder. O_NOFOLLOW also refuses a link that took the folder's place after
        // fstatat.
        folder.Reset(
            ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsPlainLocalName(std::string_view name) {
    // A backslash is an ordinary character in Linux file names, but it is refused here because the
    // functions below read it as a separator.
    return !name.empty() && name != "." && name != ".." && name.size() <= kMaxLocalNameBytes &&
           name.find_first_of("/\\") == std::string_view::npos && !HoldsControlCharacter(name);
}

std::optional<std::string> LocalNameFromOutside(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) {
        name.remove_prefix(separator + 1);
    }
    if (!IsPlainLocalName(name)) {
        return std::nullopt;
    }
    return std::string(name);
}

std::optional<std::wstring> LocalNameFromOutside(std::wstring_view name) {
    const auto local = LocalNameFromOutside(text::WideToUtf8(name));
    return local ? std::optional<std::wstring>(text::Utf8ToWide(*local)) : std::nullopt;
}

std::optional<std::string> JoinUnder(const std::string& root, std::string_view relative) {
    if (root.empty()) {
        return std::nullopt;
    }
    // The components are views into this copy, so it must not change between the split and the
    // link check. With root "/srv", "a\b.txt" ends as "/srv/a/b.txt".
    std::string path(relative);
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto components = SplitRelative(path);
    if (!components || !ExistingPartIsLinkFree(root, *components)) {
        return std::nullopt;
    }
    return (root.back() == '/' ? root : root + "/") + path;
}

std::optional<std::wstring> JoinUnder(const std::wstring& root, std::wstring_view relative) {
    const auto joined = JoinUnder(text::WideToUtf8(root), text::WideToUtf8(relative));
    return joined ? std::optional<std::wstring>(text::Utf8ToWide(*joined)) : std::nullopt;
}

UniqueFd OpenNewFileNoFollow(int folderFd, const std::string& name) {
    if (!IsPlainLocalName(name)) {
        // No system call has run yet, so errno is set by hand to keep the promise that a failure
        // explains itself.
        errno = EINVAL;
        return UniqueFd();
    }
    return UniqueFd(::openat(folderFd, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

}  // namespace vexa::platform
